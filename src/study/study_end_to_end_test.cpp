// terraquake-study run end to end: generated motions and cases in a scratch folder, the study's
// files against those of terraquake-suite on each site's case and of the program's own runs, the
// shares of a randomised study collected against one process, and the sites' layer read back by
// a GIS library where one is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using terraquake::test_support::filesBelow;
using terraquake::test_support::readFile;
using terraquake::test_support::writeFile;
using terraquake::test_support::writeFileMakingFolders;

// The text of a file the test expects to be there.
std::string existing(const fs::path& path) {
  EXPECT_TRUE(fs::is_regular_file(path)) << path << " is not there";
  return readFile(path);
}

// The bundled example's profile with its third layer softer and deeper: another site class.
std::string softerCase() {
  std::string text = readFile(TERRAQUAKE_EXAMPLE_CASE);
  const std::string from = "  3   7.000    0     X        320.00";
  const std::string to = "  3  12.000    0     X        180.00";
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The executable `name` in a folder of PATH; empty when there is none.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / name;
    std::error_code status;
    if (fs::is_regular_file(candidate, status)) return candidate.string();
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
  }
  return {};
}

// The suite's files of a site, which the study writes for each site.
const char* const kSuiteFiles[] = {"summary.csv",       "statistics.csv",      "mean-spectra.txt",
                                   "median-spectra.txt", "geomean-spectra.txt", "site.csv"};

class StudyTest : public terraquake::test_support::ScratchFolderTest {
 protected:
  StudyTest() : ScratchFolderTest((fs::temp_directory_path() / "study-e2e-").string()) {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    // Two motions in the program's layout at the case's DT, one PEER record with its own DT.
    generate({"1", "4000", "0.01", "0.30"}, "m1.txt");
    generate({"2", "4000", "0.01", "0.20", "12", "0.5"}, "m2.txt");
    generate({"--peer", "3", "3000", "0.005", "0.25"}, "m3.AT2");
    writeFileMakingFolders(dir_ / "cases" / "example.case", readFile(TERRAQUAKE_EXAMPLE_CASE));
    writeFile(dir_ / "cases" / "softer.case", softerCase());
  }

  void generate(std::vector<std::string> arguments, const std::string& name) const {
    arguments.insert(arguments.begin(), SYNTHETIC_ACCELEROGRAM_BINARY);
    terraquake::test_support::ProgramRun program;
    program.argv = arguments;
    program.folder = dir_;
    program.input = terraquake::platform::kNullDevice;
    program.outFile = dir_ / name;
    program.errFile = dir_ / ".generator-errors";
    ASSERT_EQ(terraquake::test_support::runProgram(program).status, 0);
  }

  terraquake::test_support::ProgramResult run(const std::string& binary,
                                              std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), binary);
    terraquake::test_support::ProgramRun program;
    program.argv = arguments;
    program.folder = dir_;
    program.input = terraquake::platform::kNullDevice;
    program.outFile = dir_ / ".stdout";
    program.errFile = dir_ / ".stderr";
    return terraquake::test_support::runProgram(program);
  }

  terraquake::test_support::ProgramResult study(std::vector<std::string> arguments) const {
    return run(TERRAQUAKE_STUDY_BINARY, std::move(arguments));
  }

  // The suite on `caseFile` against the three motions into `outDir`, with `options`.
  void suite(const std::string& caseFile, const std::string& outDir,
             const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {caseFile, "m1.txt", "m2.txt", "m3.AT2", "-o",
                                          outDir,   "--terraquake", TERRAQUAKE_BINARY};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto ran = run(TERRAQUAKE_SUITE_BINARY, arguments);
    ASSERT_EQ(ran.status, 0) << ran.err;
  }
};

TEST_F(StudyTest, EachSitesFilesAndReportsAreThoseOfTheSuiteAndTheProgram) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nexample, 12.4964, 41.9028, example.case\r\n"
            "softer, -70.65, -33.45, softer.case\r\n");
  const auto ran = study({"cases/sites.csv", "m1.txt", "m2.txt", "m3.AT2", "-o", "out",
                          "--keep-reports"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "out/sites.csv: 2 sites, 6 of 6 runs completed\n");

  for (const char* site : {"example", "softer"}) {
    SCOPED_TRACE(site);
    const std::string suiteDir = std::string("suite-") + site;
    suite("cases/" + std::string(site) + ".case", suiteDir);
    const fs::path siteDir = dir_ / "out" / "sites" / site;
    for (const char* file : kSuiteFiles) {
      EXPECT_EQ(existing(siteDir / file), readFile(dir_ / suiteDir / file)) << file;
    }
    EXPECT_EQ(existing(siteDir / "site.case"),
              readFile(dir_ / "cases" / (std::string(site) + ".case")));
    // Each run's case and the program's two reports, as the suite's run of the program left them.
    for (const char* runFolder : {"0001-m1", "0002-m2", "0003-m3"}) {
      for (const char* file : {"site.case", "results.txt", "spectra.txt"}) {
        EXPECT_EQ(existing(siteDir / "runs" / runFolder / file),
                  readFile(dir_ / suiteDir / runFolder / file))
            << runFolder << "/" << file;
      }
    }
  }
  // The classes as site.csv gives them: with the blow counts' velocities 87.8 x 8^0.282 and
  // 107 x 15^0.274, the example's Vs30 is 30 / (3/157.8214 + 5.5/224.7154 + 7/320 + 14.5/850)
  // = 363.998 m/s.
  const std::string sites = readFile(dir_ / "out" / "sites.csv");
  EXPECT_EQ(sites.substr(0, sites.find('\n') + 1),
            "site,lon,lat,Vs30,EC8 ground type,ASCE 7-16 site class,ASCE 7-22 site class,runs,"
            "completed,median Aa,median Av,median Te,median N,median Ts,status\r\n");
  EXPECT_NE(sites.find("\r\nexample,12.4964,41.9028,363.998,E,D,CD,3,3,"), std::string::npos)
      << sites;
}

TEST_F(StudyTest, MotionsScaledToATargetAsTheSuiteScalesThemOnEachSitesCase) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nexample, 12.4964, 41.9028, example.case\r\n"
            "softer, -70.65, -33.45, softer.case\r\n");
  // EC8 for the example's ground type (its code spectrum in the statistics), fitted and raised;
  // ASCE 7 left short of its check, with another code spectrum given.
  const std::vector<std::vector<std::string>> scalings = {
      {"--scale-to", "ec8:1:E:0.3", "--t1", "0.5"},
      {"--scale-to", "asce7:1.2:0.6:8", "--period-range", "0.1:1.5", "--no-raise",
       "--code-spectrum", "ec8:2:C:0.25"},
  };
  for (const std::vector<std::string>& scaling : scalings) {
    SCOPED_TRACE(scaling[1]);
    std::vector<std::string> arguments = {"cases/sites.csv", "m1.txt", "m2.txt", "m3.AT2", "-o",
                                          "out"};
    arguments.insert(arguments.end(), scaling.begin(), scaling.end());
    const auto ran = study(arguments);
    ASSERT_EQ(ran.status, 0) << ran.err;
    for (const char* site : {"example", "softer"}) {
      SCOPED_TRACE(site);
      const std::string suiteDir = std::string("suite-") + site;
      suite("cases/" + std::string(site) + ".case", suiteDir, scaling);
      const fs::path siteDir = dir_ / "out" / "sites" / site;
      for (const char* file : {"summary.csv", "statistics.csv", "scaling.csv", "site.csv"}) {
        EXPECT_EQ(existing(siteDir / file), readFile(dir_ / suiteDir / file)) << file;
      }
    }
  }
  // The factors are a column of the summary, and the statistics hold the code spectrum.
  const std::string summary = readFile(dir_ / "out" / "sites" / "example" / "summary.csv");
  EXPECT_NE(summary.substr(0, summary.find('\n')).find("scale factor"), std::string::npos);
  const std::string statistics = readFile(dir_ / "out" / "sites" / "example" / "statistics.csv");
  EXPECT_NE(statistics.substr(0, statistics.find('\n')).find("code"), std::string::npos)
      << statistics.substr(0, statistics.find('\n'));
}

TEST_F(StudyTest, RecordsWindowedAndResampledAsTheSuiteHasThem) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nexample, 1, 2, example.case\r\n");
  const std::vector<std::string> options = {"--window", "--resample", "0.01"};
  std::vector<std::string> arguments = {"cases/sites.csv", "m1.txt", "m3.AT2", "-o", "out"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const auto ran = study(arguments);
  ASSERT_EQ(ran.status, 0) << ran.err;
  arguments = {"cases/example.case", "m1.txt", "m3.AT2", "-o", "suite", "--terraquake",
               TERRAQUAKE_BINARY};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const auto suiteRan = run(TERRAQUAKE_SUITE_BINARY, arguments);
  ASSERT_EQ(suiteRan.status, 0) << suiteRan.err;
  for (const char* file : kSuiteFiles) {
    EXPECT_EQ(existing(dir_ / "out" / "sites" / "example" / file), readFile(dir_ / "suite" / file))
        << file;
  }
  // The PEER record at 0.005 s, sampled again at 0.01 s.
  EXPECT_NE(readFile(dir_ / "suite" / "summary.csv").find(",0.01000,record,"), std::string::npos);
}

TEST_F(StudyTest, WarnedRunsKeptApartAsTheSuiteKeepsThem) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nexample, 1, 2, example.case\r\n");
  // At the ratio 0.7 the PEER record has no significant cycles: N = 0, a run the program warns
  // of, kept out of the statistics unless --include-warned puts it in.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--ratio", "0.7"},
        std::vector<std::string>{"--ratio", "0.7", "--include-warned"}}) {
    SCOPED_TRACE(options.size());
    const std::string out = "out-" + std::to_string(options.size());
    const std::string suiteDir = "suite-" + std::to_string(options.size());
    std::vector<std::string> arguments = {"cases/sites.csv", "m1.txt", "m2.txt", "m3.AT2", "-o",
                                          out};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto ran = study(arguments);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, out + "/sites.csv: 1 site, 2 of 3 runs completed, 1 warned\n");
    EXPECT_NE(readFile(dir_ / out / "sites.csv").find(",warned: 1 of 3 runs\r\n"),
              std::string::npos);
    arguments = {"cases/example.case", "m1.txt", "m2.txt", "m3.AT2", "-o", suiteDir,
                 "--terraquake", TERRAQUAKE_BINARY};
    arguments.insert(arguments.end(), options.begin(), options.end());
    run(TERRAQUAKE_SUITE_BINARY, arguments);
    EXPECT_NE(readFile(dir_ / suiteDir / "summary.csv").find(",warned: N = 0: "),
              std::string::npos);
    for (const char* file : kSuiteFiles) {
      EXPECT_EQ(existing(dir_ / out / "sites" / "example" / file),
                readFile(dir_ / suiteDir / file))
          << file;
    }
  }
}

TEST_F(StudyTest, LayersWithATemplateGiveTheCaseTheyDescribe) {
  // The bundled example written as the layers table, its other values from itself as template.
  writeFile(dir_ / "sites.csv", "site, lon, lat\r\nexample, 12.4964, 41.9028\r\n");
  writeFile(dir_ / "layers.csv",
            "site, layer, height, nspt, soil, vs\r\nexample, 1, 3.0, 8, S,\r\n"
            "example, 2, 5.5, 15, c,\r\nexample, 3, 7, 0, X, 320\r\nexample, 4, , 0, X, 850\r\n");
  // And three motions whose runs fail, each row saying why in both: one of zeros in the program's
  // layout, which the program refuses to scale, one the converter refuses, and one in the
  // program's layout with no header and more points than the program reads, which is refused
  // rather than run on its first 9999.
  std::string zeros = "no motion\r\n";
  for (int line = 0; line < 50; ++line) {
    for (int field = 0; field < 8; ++field) zeros += " 0.000000";
    zeros += "\r\n";
  }
  writeFile(dir_ / "zeros.txt", zeros);
  writeFile(dir_ / "words.txt", "no motion\r\n0.1\r\n");
  std::string tooLong = "10000 points\r\n";
  for (int line = 0; line < 1250; ++line) {
    for (int field = 0; field < 8; ++field) tooLong += field % 2 == 0 ? " 0.010000" : "-0.010000";
    tooLong += "\r\n";
  }
  writeFile(dir_ / "long.txt", tooLong);
  const auto ran = study({"sites.csv", "m1.txt", "m2.txt", "m3.AT2", "zeros.txt", "words.txt",
                          "long.txt", "-o", "out", "--layers", "layers.csv", "--template",
                          "cases/example.case"});
  ASSERT_EQ(ran.status, 1) << ran.err;
  const auto suiteRan = run(TERRAQUAKE_SUITE_BINARY,
                            {"cases/example.case", "m1.txt", "m2.txt", "m3.AT2", "zeros.txt",
                             "words.txt", "long.txt", "-o", "suite", "--terraquake",
                             TERRAQUAKE_BINARY});
  ASSERT_EQ(suiteRan.status, 1) << suiteRan.err;
  const std::string summary = readFile(dir_ / "suite" / "summary.csv");
  EXPECT_NE(summary.find("\r\nzeros.txt,,,,,400,0.01000,case file,,,,,,,,,,,,,failed: exit status 1: "
                         "terraquake: error: the accelerogram has no non-zero sample to scale\r\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\r\nwords.txt,,,,,,,,,,,,,,,,,,,,\"failed: conversion, exit status 1: "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\r\nlong.txt,,,,,,,,,,,,,,,,,,,,\"failed: it has 10000 points (100 s), "
                         "more than the 9999 the program reads: "),
            std::string::npos)
      << summary;
  const fs::path siteDir = dir_ / "out" / "sites" / "example";
  EXPECT_EQ(existing(siteDir / "site.case"), readFile(dir_ / "cases" / "example.case"));
  for (const char* file : kSuiteFiles) {
    EXPECT_EQ(existing(siteDir / file), readFile(dir_ / "suite" / file)) << file;
  }
}

TEST_F(StudyTest, EachRealisationRunsAsTheProgramRunsItsCase) {
  writeFile(dir_ / "cases" / "sites.csv", "site, lon, lat, case\r\nw, 1, 2, softer.case\r\n");
  const auto ran = study({"cases/sites.csv", "m1.txt", "m3.AT2", "-o", "out", "--keep-reports",
                          "--realisations", "2", "--seed", "5", "--toro", "usgs-d"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const fs::path site = dir_ / "out" / "sites" / "w";
  const std::string summary = existing(site / "summary.csv");
  for (const char* r : {"1", "2"}) {
    SCOPED_TRACE(r);
    const std::string suiteDir = std::string("suite-") + r;
    const auto suiteRan =
        run(TERRAQUAKE_SUITE_BINARY, {(site / "cases" / (std::string("000") + r + ".case")).string(),
                                      "m1.txt", "m3.AT2", "-o", suiteDir, "--terraquake",
                                      TERRAQUAKE_BINARY});
    ASSERT_EQ(suiteRan.status, 0) << suiteRan.err;
    for (const char* motion : {"0001-m1", "0002-m3"}) {
      for (const char* file : {"site.case", "results.txt", "spectra.txt"}) {
        EXPECT_EQ(existing(site / "runs" / (std::string("r000") + r + "-" + motion) / file),
                  readFile(dir_ / suiteDir / motion / file))
            << motion << "/" << file;
      }
    }
    // The summary's rows of the realisation are the suite's, the motion named with it.
    const std::string suiteSummary = readFile(dir_ / suiteDir / "summary.csv");
    for (const char* motion : {"m1.txt", "m3.AT2"}) {
      const std::size_t at = suiteSummary.find(std::string("\r\n") + motion + ",");
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = suiteSummary.find("\r\n", at + 2);
      const std::string row = std::string(motion) + " (realisation " + r + ")" +
                              suiteSummary.substr(at + 2 + std::strlen(motion), end - at - 2 -
                                                                                    std::strlen(motion));
      EXPECT_NE(summary.find("\r\n" + row + "\r\n"), std::string::npos) << row << "\n" << summary;
    }
  }
}

TEST_F(StudyTest, ASiteWhoseCaseCannotBeReadFailsAloneAndTheOthersGoOn) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nghost, 1, 2, missing.case\r\nreal, 3, 4, example.case\r\n");
  const auto ran = study({"cases/sites.csv", "m1.txt", "m3.AT2", "-o", "out"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "out/sites.csv: 2 sites, 2 of 4 runs completed\n");
  const std::string sites = existing(dir_ / "out" / "sites.csv");
  EXPECT_NE(sites.find("\r\nghost,1,2,,,,,2,0,,,,,,failed: cannot read the case "), std::string::npos)
      << sites;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "sites" / "ghost"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "sites" / "real" / "statistics.csv"));
}

TEST_F(StudyTest, SharesCollectedAreOneProcessByteForByte) {
  std::string table = "site, lon, lat, case\r\n";
  for (int i = 1; i <= 7; ++i) {
    table += "s" + std::to_string(i) + ", " + std::to_string(i) + ".25, 4" + std::to_string(i) +
             ", " + (i % 2 == 0 ? "example.case" : "softer.case") + "\r\n";
  }
  writeFile(dir_ / "cases" / "sites.csv", table);
  const std::vector<std::string> common = {"cases/sites.csv", "m1.txt", "m3.AT2",
                                           "--realisations", "4", "--seed", "2026", "--toro",
                                           "usgs-c", "--layering"};
  auto arguments = common;
  arguments.insert(arguments.end(), {"-o", "one"});
  ASSERT_EQ(study(arguments).status, 0);
  const auto one = filesBelow(dir_ / "one");
  EXPECT_EQ(one.count("sites/s3/cases/0004.case"), 1u);
  EXPECT_EQ(one.count("sites/s3/cases/0005.case"), 0u);
  // A different seed gives other profiles.
  arguments = common;
  arguments[6] = "2027";
  arguments.insert(arguments.end(), {"-o", "other"});
  ASSERT_EQ(study(arguments).status, 0);
  EXPECT_NE(readFile(dir_ / "other" / "sites" / "s3" / "cases" / "0001.case"),
            one.at("sites/s3/cases/0001.case"));

  for (const int shares : {1, 3, 4}) {
    SCOPED_TRACE(shares);
    std::vector<std::string> folders;
    for (int k = 1; k <= shares; ++k) {
      const std::string folder = "share-" + std::to_string(shares) + "-" + std::to_string(k);
      arguments = common;
      arguments.insert(arguments.end(),
                       {"-o", folder, "--shard", std::to_string(k) + "/" + std::to_string(shares)});
      ASSERT_EQ(study(arguments).status, 0);
      folders.push_back(folder);
    }
    // Given in any order.
    std::reverse(folders.begin(), folders.end());
    std::vector<std::string> collect = {"collect", "-o", "all-" + std::to_string(shares)};
    collect.insert(collect.end(), folders.begin(), folders.end());
    const auto ran = study(collect);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(filesBelow(dir_ / ("all-" + std::to_string(shares))), one);
  }
}

TEST_F(StudyTest, CollectRefusesAnIncompleteOrMixedSetOfShares) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\na, 1, 2, example.case\r\nb, 3, 4, softer.case\r\n");
  for (const char* shard : {"1/2", "2/2"}) {
    ASSERT_EQ(study({"cases/sites.csv", "m1.txt", "-o", std::string("s") + shard[0], "--shard",
                     shard}).status,
              0);
  }
  ASSERT_EQ(study({"cases/sites.csv", "m2.txt", "-o", "other", "--shard", "2/2"}).status, 0);
  struct Case {
    std::vector<std::string> folders;
    const char* error;
  };
  const Case cases[] = {
      {{"s1"}, "terraquake-study: error: the share 2/2 is missing\n"},
      {{"s1", "s1"}, "terraquake-study: error: the share 1/2 is given twice\n"},
      {{"s1", "other"}, "terraquake-study: error: other is a share of another study or split "
                        "than s1\n"},
      {{"s1", "cases"}, "terraquake-study: error: cases is no study's folder: .terraquake-study "
                        "is not there\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"collect", "-o", "merged"};
    arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
    const auto ran = study(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, c.error);
  }
  EXPECT_FALSE(fs::exists(dir_ / "merged"));
}

TEST_F(StudyTest, OutputFolderOfAnotherKindIsRefusedAndAnEarlierStudyReplaced) {
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\na, 1, 2, example.case\r\nb, 3, 4, softer.case\r\n");
  writeFileMakingFolders(dir_ / "busy" / "notes.txt", "mine\n");
  auto ran = study({"cases/sites.csv", "m1.txt", "-o", "busy"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "terraquake-study: error: the output folder busy is not empty and holds no "
                     "study's output\n");
  EXPECT_EQ(readFile(dir_ / "busy" / "notes.txt"), "mine\n");
  ran = study({"cases/sites.csv", "m1.txt", "-o", "cases"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "terraquake-study: error: the output folder cases holds the input "
                     "cases/sites.csv\n");

  ASSERT_EQ(study({"cases/sites.csv", "m1.txt", "m2.txt", "-o", "out"}).status, 0);
  writeFile(dir_ / "cases" / "sites.csv", "site, lon, lat, case\r\nb, 3, 4, softer.case\r\n");
  ASSERT_EQ(study({"cases/sites.csv", "m1.txt", "-o", "out"}).status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "sites" / "a"));
  EXPECT_EQ(filesBelow(dir_ / "out").count("sites/b/summary.csv"), 1u);
}

TEST_F(StudyTest, AFolderAnotherStudyIsUsingIsRefused) {
  writeFile(dir_ / "cases" / "sites.csv", "site, lon, lat, case\r\na, 1, 2, example.case\r\n");
  ASSERT_EQ(study({"cases/sites.csv", "m1.txt", "-o", "out"}).status, 0);
  const fs::path out = dir_ / "out";
  const auto before = filesBelow(out);
  const fs::path lockFile = out / ".terraquake-study.lock";
  terraquake::platform::LockResult held =
      terraquake::platform::lockFile(terraquake::test_support::utf8Name(lockFile));
  ASSERT_EQ(held.failure, terraquake::platform::LockFailure::None) << held.reason;
  const std::string refusal =
      "terraquake-study: error: another study is using the output folder out: wait until it has "
      "ended, or choose another folder with -o\n";
  auto ran = study({"cases/sites.csv", "m2.txt", "-o", "out"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, refusal);
  // A collect into a folder in use, the same.
  fs::create_directories(dir_ / "merged");
  const terraquake::platform::LockResult heldMerged = terraquake::platform::lockFile(
      terraquake::test_support::utf8Name(dir_ / "merged" / ".terraquake-study.lock"));
  ASSERT_EQ(heldMerged.failure, terraquake::platform::LockFailure::None) << heldMerged.reason;
  ran = study({"collect", "-o", "merged", "out"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "terraquake-study: error: another study is using the output folder merged: "
                     "wait until it has ended, or choose another folder with -o\n");
  EXPECT_EQ(filesBelow(dir_ / "merged").size(), 1u);
  auto after = filesBelow(out);
  after.erase(lockFile.filename().string());
  EXPECT_EQ(after, before);

  // Ended as a killed study ends: its lock gone, its file left.
  held.lock.releaseKeepingFile();
  ASSERT_TRUE(fs::exists(lockFile));
  ran = study({"cases/sites.csv", "m2.txt", "-o", "out"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  after = filesBelow(out);
  EXPECT_EQ(after.count(".terraquake-study.lock"), 0u);
  EXPECT_EQ(after.count("sites/a/summary.csv"), 1u);
  EXPECT_NE(after["sites/a/summary.csv"], before.at("sites/a/summary.csv"));
}

#ifndef _WIN32
// POSIX: the study is sent the signal as a shell's kill sends it. (A Windows console's control
// events reach a program through its console, which the platform's own tests cover.)
TEST_F(StudyTest, AStopSignalDropsTheSitesGoingWholeAndMarksThemInterrupted) {
  std::string table = "site, lon, lat, case\r\n";
  for (int i = 1; i <= 30; ++i) {
    table += "s" + std::to_string(i) + ", 1, 2, example.case\r\n";
  }
  writeFile(dir_ / "cases" / "sites.csv", table);
  struct Stop {
    terraquake::platform::StopSignal signal;
    int status;
    const char* name;
  };
  for (const Stop& stop : {Stop{terraquake::platform::StopSignal::Interrupt, 130, "SIGINT"},
                           Stop{terraquake::platform::StopSignal::Terminate, 143, "SIGTERM"}}) {
    SCOPED_TRACE(stop.name);
    const std::string out = std::string("out-") + stop.name;
    terraquake::test_support::BackgroundRun running(terraquake::test_support::programInFolder(
        {TERRAQUAKE_STUDY_BINARY, "cases/sites.csv", "m1.txt", "m2.txt", "-j", "1", "-o", out,
         "--realisations", "300", "--seed", "1", "--toro", "usgs-c"},
        dir_));
    // Once the first site is in place, the study is some way into the second.
    while (!fs::exists(dir_ / out / "sites" / "s1")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(running.sendStopSignal(stop.signal));
    const auto ended = running.wait();
    EXPECT_EQ(ended.status, stop.status);
    EXPECT_NE(ended.err.find(std::string("terraquake-study: interrupted by ") + stop.name),
              std::string::npos)
        << ended.err;
    const std::string sites = readFile(dir_ / out / "sites.csv");
    EXPECT_NE(sites.find("\r\ns1,1,2,"), std::string::npos);
    EXPECT_NE(sites.find("\r\ns30,1,2,,,,,600,0,,,,,,interrupted\r\n"), std::string::npos) << sites;
    // Nothing half-written: no partial file or folder, and each site in place is whole.
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / out)) {
      EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(dir_ / out / "sites")) {
      EXPECT_TRUE(fs::exists(entry.path() / "statistics.csv")) << entry.path();
    }
    // An interrupted share is run again, not collected.
    const auto collected = study({"collect", "-o", "merged", out});
    EXPECT_EQ(collected.status, 2);
    EXPECT_NE(collected.err.find(out + " was interrupted (its site "), std::string::npos)
        << collected.err;
  }
}
#endif

TEST_F(StudyTest, ProgressLineOnATerminalOnly) {
  writeFile(dir_ / "cases" / "sites.csv", "site, lon, lat, case\r\ns1, 1, 2, example.case\r\n");
  const std::string shown = terraquake::test_support::runOnTerminal(
      {TERRAQUAKE_STUDY_BINARY, "cases/sites.csv", "m3.AT2", "-o", "out"}, dir_);
  if (shown == "(no terminal)") GTEST_SKIP() << "no terminal here";
  // Written before the first site, rewritten as sites end, cleared before the notes.
  EXPECT_EQ(shown.rfind("\rterraquake-study: 0/1 sites done, 0 runs, 0 failed\033[K", 0), 0u)
      << shown;
  EXPECT_NE(shown.find("\r\033[K"), std::string::npos) << shown;
  const auto ran = study({"cases/sites.csv", "m3.AT2", "-o", "again"});
  EXPECT_EQ(ran.err.find('\r'), std::string::npos) << ran.err;
}

// The sites' layer as a GIS library reads it: GDAL's ogrinfo, where it is installed.
TEST_F(StudyTest, SitesLayerReadsBackInAGisLibrary) {
  const std::string ogrinfo = onPath("ogrinfo");
  if (ogrinfo.empty()) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  writeFile(dir_ / "cases" / "sites.csv",
            "site, lon, lat, case\r\nrome, 12.4964, 41.9028, example.case\r\n"
            "santiago, -70.65, -33.45, softer.case\r\n");
  ASSERT_EQ(study({"cases/sites.csv", "m1.txt", "m3.AT2", "-o", "out"}).status, 0);
  const auto ran = run(ogrinfo, {"-ro", "-al", "-q", "out/sites.geojson"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  for (const char* line : {"  site (String) = rome", "  EC8 ground type (String) = E",
                           "  runs (Integer) = 2", "  POINT (12.4964 41.9028)",
                           "  site (String) = santiago", "  POINT (-70.65 -33.45)"}) {
    EXPECT_NE(ran.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << ran.out;
  }
  const auto summary = run(ogrinfo, {"-ro", "-so", "-al", "out/sites.geojson"});
  EXPECT_NE(summary.out.find("Geometry: Point\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("Feature Count: 2\n"), std::string::npos) << summary.out;
}

}  // namespace
