// terraquake-suite run end to end: the bundled example's case against motions made by the
// synthetic generator, through the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using terraquake::test_support::readFile;
using terraquake::test_support::writeFile;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every regular file below `root`, by its path relative to `root`.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path());
    }
  }
  return files;
}

using Ran = terraquake::test_support::ProgramResult;

// Runs `argv` in `folder` with standard input from `input` (or /dev/null), the console in files.
Ran run(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& input = {}) {
  terraquake::test_support::ProgramRun program;
  program.argv = argv;
  program.folder = folder;
  program.input = input.empty() ? fs::path("/dev/null") : input;
  program.outFile = folder / ".stdout";
  program.errFile = folder / ".stderr";
  program.signalStatus = terraquake::test_support::SignalStatus::MinusOne;
  const Ran ran = terraquake::test_support::runProgram(program);
  fs::remove(program.outFile);
  fs::remove(program.errFile);
  return ran;
}

// The value a results file prints after `label` (the 8 columns after the 50-column label).
std::string printedValue(const std::string& results, const std::string& label) {
  for (const std::string& line : linesOf(results)) {
    if (line.rfind(label, 0) == 0) {
      std::string value = line.substr(50, 8);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return "(no " + label + ")";
}

// A six-decimal value as a whole number of millionths, straight from its digits.
int64_t millionths(std::string field) {
  field.erase(0, field.find_first_not_of(' '));
  const bool negative = !field.empty() && field[0] == '-';
  if (negative) field.erase(0, 1);
  const std::size_t point = field.find('.');
  const int64_t whole = point == 0 ? 0 : std::stoll(field.substr(0, point));
  const int64_t value = whole * 1000000 + std::stoll(field.substr(point + 1));
  return negative ? -value : value;
}

// Millionths back to F12.6 text.
std::string f12(int64_t value) {
  const bool negative = value < 0;
  const int64_t magnitude = negative ? -value : value;
  std::string decimals = std::to_string(magnitude % 1000000);
  decimals.insert(0, 6 - decimals.size(), '0');
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000000) + "." + decimals;
  return std::string(12 - text.size(), ' ') + text;
}

// The mean, column by column, of spectra files; each mean of the printed millionths rounded to
// the nearest millionth, a half away from zero.
std::string meanSpectra(const std::vector<std::string>& files) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& file : files) rows.push_back(linesOf(file));
  std::string out = rows[0][0] + "\r\n";
  const int64_t n = static_cast<int64_t>(files.size());
  for (std::size_t j = 1; j < rows[0].size(); ++j) {
    out += rows[0][j].substr(0, 12);
    for (std::size_t c = 1; c < 5; ++c) {
      int64_t sum = 0;
      for (const auto& file : rows) sum += millionths(file[j].substr(12 * c, 12));
      const int64_t magnitude = sum < 0 ? -sum : sum;
      const int64_t q = magnitude / n;
      const int64_t rounded = 2 * (magnitude - q * n) >= n ? q + 1 : q;
      out += f12(sum < 0 ? -rounded : rounded);
    }
    out += "\r\n";
  }
  return out;
}

// Runs `argv` in `folder` with standard error on a terminal (a pseudo-terminal) and standard
// output in a file; returns what the terminal showed.
std::string runOnTerminal(const std::vector<std::string>& argv, const fs::path& folder) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no terminal)";
  const std::string terminal = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int errFd = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
    const int outFd = open("/dev/null", O_WRONLY);
    if (errFd < 0 || outFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  std::string shown;
  std::array<char, 4096> buffer{};
  // Reads until the program has ended and the terminal holds nothing more.
  while (true) {
    pollfd ready{master, POLLIN, 0};
    const int polled = poll(&ready, 1, 200);
    if (polled > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = read(master, buffer.data(), buffer.size());
      if (got <= 0) break;
      shown.append(buffer.data(), static_cast<std::size_t>(got));
      continue;
    }
    if (polled != 0 || waitpid(pid, nullptr, WNOHANG) == pid) break;
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return shown;
}

class SuiteEndToEnd : public terraquake::test_support::ScratchFolderTest {
 protected:
  SuiteEndToEnd() : ScratchFolderTest((fs::temp_directory_path() / "terraquake-suite-").string()) {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    if (HasFatalFailure()) return;
    fs::copy_file(TERRAQUAKE_EXAMPLE_CASE, dir_ / "site.case");
    generate("quake-a.txt", "1");
    generate("quake-b.txt", "2");
    // The third motion has a field that is no F9.6 value on its fourth data line.
    generate("broken.txt", "3");
    std::string broken = readFile(dir_ / "broken.txt");
    std::size_t line = 0;
    for (int i = 0; i < 4; ++i) line = broken.find('\n', line) + 1;
    broken.replace(line + 18, 9, " 0.0x1234");
    writeFile(dir_ / "broken.txt", broken);
  }

  void generate(const std::string& name, const std::string& seed) {
    const Ran ran = run({SYNTHETIC_ACCELEROGRAM_BINARY, seed, "800", "0.01", "0.2"}, dir_);
    ASSERT_EQ(ran.status, 0);
    writeFile(dir_ / name, ran.out);
  }

  Ran suite(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TERRAQUAKE_SUITE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, dir_);
  }
};

TEST_F(SuiteEndToEnd, TwoRunsCompleteOneFailsWithTheProgramsReport) {
  const Ran ran = suite({"site.case", "quake-a.txt", "quake-b.txt", "broken.txt", "-j", "3"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "suite/summary.csv: 2 of 3 motions completed\n");
  // Standard error is no terminal here: the failure, and no progress line.
  EXPECT_EQ(ran.err,
            "terraquake-suite: broken.txt: failed: exit status 1: terraquake: severe (64): input "
            "conversion error, unit 5, file motion.txt\n");

  const fs::path out = dir_ / "suite";
  const std::vector<std::string> folders = {"1-quake-a", "2-quake-b", "3-broken"};
  const std::vector<std::string> motions = {"quake-a.txt", "quake-b.txt", "broken.txt"};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(readFile(out / folders[i] / "motion.txt"), readFile(dir_ / motions[i]));
  }

  // The summary holds what each results file prints.
  std::vector<std::string> expected = {
      "motion,points,DT,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",status"};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string results = readFile(out / folders[i] / "results.txt");
    std::string row = motions[i] + ",800,0.01000";
    for (const char* label : {"  - Predominant excitation period Te (sec)       =",
                              "  - Number of significant cycles N               =",
                              "  - Non-linear soil period Ts (sec)              =",
                              "  - Amplification of peak ground acceleration Aa =",
                              "  - Amplification of peak ground velocity Av     =",
                              "  - Peak value of normalised spectra Asa,p*      =",
                              "  - Residual value of normalised spectra Asa,r*  ="}) {
      row += "," + printedValue(results, label);
    }
    expected.push_back(row + ",completed");
  }
  expected.push_back(
      "broken.txt,800,0.01000,,,,,,,,\"failed: exit status 1: terraquake: severe (64): input "
      "conversion error, unit 5, file motion.txt\"");
  EXPECT_EQ(linesOf(readFile(out / "summary.csv")), expected);
  EXPECT_NE(readFile(out / "summary.csv").find("completed\r\n"), std::string::npos);

  // The mean spectrum is the mean of the two completed runs' spectra files, digit for digit.
  EXPECT_EQ(readFile(out / "mean-spectra.txt"),
            meanSpectra({readFile(out / folders[0] / "spectra.txt"),
                         readFile(out / folders[1] / "spectra.txt")}));
  EXPECT_EQ(linesOf(readFile(out / "mean-spectra.txt")).size(), 152u);  // 0 to 3 s by 0.02 s
  EXPECT_FALSE(fs::exists(out / folders[2] / "results.txt"));
}

TEST_F(SuiteEndToEnd, EachRunIsTheProgramRunByHand) {
  ASSERT_EQ(suite({"site.case", "quake-b.txt", "-o", "out"}).status, 0);

  // By hand: the example's case naming the motion and its 800 points, then the dialog.
  const fs::path hand = dir_ / "hand";
  fs::create_directories(hand);
  std::string caseText = readFile(dir_ / "site.case");
  caseText.replace(caseText.find("bedrock-motion.txt"), 18, "motion.txt        ");
  caseText.replace(caseText.find("    2400"), 8, "     800");
  writeFile(hand / "site.case", caseText);
  fs::copy_file(dir_ / "quake-b.txt", hand / "motion.txt");
  writeFile(hand / "answers", "1\nsite.case\n0\n0\nresults.txt\nspectra.txt\n\n");
  const Ran byHand = run({TERRAQUAKE_BINARY}, hand, hand / "answers");
  ASSERT_EQ(byHand.status, 0) << byHand.err;

  const fs::path runFolder = dir_ / "out" / "1-quake-b";
  EXPECT_EQ(readFile(runFolder / "site.case"), caseText);
  EXPECT_EQ(readFile(runFolder / "results.txt"), readFile(hand / "results.txt"));
  EXPECT_EQ(readFile(runFolder / "spectra.txt"), readFile(hand / "spectra.txt"));
  EXPECT_EQ(readFile(runFolder / "console.txt"), byHand.out);
  // One run: the mean spectrum is its spectrum.
  EXPECT_EQ(readFile(dir_ / "out" / "mean-spectra.txt"), readFile(hand / "spectra.txt"));
}

TEST_F(SuiteEndToEnd, OneJobAndFourJobsGiveTheSameFiles) {
  const std::vector<std::string> motions = {"site.case",   "quake-a.txt", "broken.txt",
                                            "quake-b.txt", "quake-a.txt", "quake-b.txt"};
  std::vector<std::string> one = motions;
  one.insert(one.end(), {"-j", "1", "-o", "one"});
  std::vector<std::string> four = motions;
  four.insert(four.end(), {"-o", "four", "-j", "4"});
  const Ran first = suite(one);
  const Ran second = suite(four);
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(first.err, second.err);
  const auto filesOne = filesBelow(dir_ / "one");
  EXPECT_EQ(filesOne, filesBelow(dir_ / "four"));
  // The summary and the mean; seven files of each of the four complete runs, five of the failed
  // one.
  EXPECT_EQ(filesOne.size(), 2u + 4u * 7u + 5u);
  EXPECT_EQ(filesOne.count("1-quake-a/results.txt"), 1u);
}

TEST_F(SuiteEndToEnd, ARunWithoutFiniteSpectraIsLeftOutOfTheMean) {
  // This record has too few strong cycles: N = 0, and the program prints Asa,p* and the surface
  // spectrum as no finite numbers.
  generate("weak.txt", "12");
  const Ran ran = suite({"site.case", "weak.txt", "quake-a.txt"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "suite/summary.csv: 1 of 2 motions completed\n");
  EXPECT_EQ(ran.err,
            "terraquake-suite: weak.txt: failed: left out of the mean: the spectra file's row 1 "
            "holds a value that is not a finite number\n");
  const std::vector<std::string> summary = linesOf(readFile(dir_ / "suite" / "summary.csv"));
  ASSERT_EQ(summary.size(), 3u);
  const std::string results = readFile(dir_ / "suite" / "1-weak" / "results.txt");
  EXPECT_EQ(printedValue(results, "  - Number of significant cycles N               ="), "0");
  EXPECT_EQ(
      summary[1].rfind(
          "weak.txt,800,0.01000," +
              printedValue(results, "  - Predominant excitation period Te (sec)       =") + ",0,",
          0),
      0u)
      << summary[1];
  EXPECT_NE(summary[1].find(",failed: left out of the mean: "), std::string::npos);
  EXPECT_EQ(readFile(dir_ / "suite" / "mean-spectra.txt"),
            readFile(dir_ / "suite" / "2-quake-a" / "spectra.txt"));
}

TEST_F(SuiteEndToEnd, ProgressLineOnATerminal) {
  const std::string shown = runOnTerminal(
      {TERRAQUAKE_SUITE_BINARY, "site.case", "quake-a.txt", "broken.txt", "-j", "1"}, dir_);
  // Rewritten in place while the runs go, then cleared for the report of the failure. The
  // terminal shows each line end as CR LF.
  EXPECT_EQ(shown,
            "\rterraquake-suite: 0/2 done, 0 failed, 1 running\033[K"
            "\rterraquake-suite: 1/2 done, 0 failed, 1 running\033[K"
            "\r\033[K"
            "terraquake-suite: broken.txt: failed: exit status 1: terraquake: severe (64): input "
            "conversion error, unit 5, file motion.txt\r\n");
}

// The samples of a file in the program's layout, each as its F9.6 field prints it.
std::vector<std::string> samplesOf(const std::string& accelerogram) {
  std::vector<std::string> samples;
  const std::vector<std::string> lines = linesOf(accelerogram);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    for (std::size_t c = 0; c + 9 <= lines[i].size(); c += 9) {
      std::string field = lines[i].substr(c, 9);
      field.erase(0, field.find_first_not_of(' '));
      samples.push_back(field);
    }
  }
  return samples;
}

TEST_F(SuiteEndToEnd, ConvertedMotionsRunLikeTheSameRecordInTheProgramsLayout) {
  if (!fs::exists(fs::path(TERRAQUAKE_SUITE_BINARY).parent_path() / "terraquake-convert")) {
    GTEST_SKIP() << "no terraquake-convert in this build";
  }
  // quake-a's 800 samples as time and acceleration columns, as one column (DT from the case) and
  // as a PEER record, five values to a line after its four header lines.
  const std::vector<std::string> samples = samplesOf(readFile(dir_ / "quake-a.txt"));
  ASSERT_EQ(samples.size(), 800u);
  std::string columns = "# time (s), acceleration (g)\n";
  std::string column;
  std::string peer =
      "PEER NGA STRONG MOTION DATABASE RECORD\r\nSynthetic, seed 1\r\nACCELERATION TIME SERIES "
      "IN UNITS OF G\r\nNPTS=  800, DT=   .0100 SEC\r\n";
  for (std::size_t i = 0; i < samples.size(); ++i) {
    columns += std::to_string(i + 1) + "E-2 " + samples[i] + "\n";
    column += samples[i] + "\n";
    peer += "  " + samples[i] + (i % 5 == 4 ? "\r\n" : "");
  }
  writeFile(dir_ / "quake-a.csv", columns);
  writeFile(dir_ / "quake-a.acc", column);
  writeFile(dir_ / "RSN1_QUAKE_A.AT2", peer);
  writeFile(dir_ / "junk.txt", "x y z\n1 2 3\n");

  const Ran ran = suite(
      {"site.case", "quake-a.txt", "quake-a.csv", "quake-a.acc", "RSN1_QUAKE_A.AT2", "junk.txt"});
  EXPECT_EQ(ran.status, 1);
  const std::vector<std::string> summary = linesOf(readFile(dir_ / "suite" / "summary.csv"));
  ASSERT_EQ(summary.size(), 6u);
  const std::string figures = summary[1].substr(summary[1].find(','));
  EXPECT_EQ(summary[2], "quake-a.csv" + figures);
  EXPECT_EQ(summary[3], "quake-a.acc" + figures);
  EXPECT_EQ(summary[4], "RSN1_QUAKE_A.AT2" + figures);
  EXPECT_EQ(
      summary[5].rfind("junk.txt,,,,,,,,,,\"failed: conversion, exit status 1: terraquake: ", 0),
      0u)
      << summary[5];

  const fs::path out = dir_ / "suite";
  for (const char* folder : {"2-quake-a", "3-quake-a", "4-RSN1_QUAKE_A"}) {
    EXPECT_EQ(samplesOf(readFile(out / folder / "motion.txt")), samples) << folder;
    EXPECT_EQ(readFile(out / folder / "spectra.txt"), readFile(out / "1-quake-a" / "spectra.txt"))
        << folder;
    EXPECT_EQ(readFile(out / folder / "results.txt"), readFile(out / "1-quake-a" / "results.txt"))
        << folder;
  }
  EXPECT_EQ(readFile(out / "mean-spectra.txt"), readFile(out / "1-quake-a" / "spectra.txt"));
}

TEST_F(SuiteEndToEnd, NoRunCompletes) {
  // An all-zero record, which the program refuses to scale, and a motion that is not there.
  writeFile(dir_ / "silent.txt",
            "no motion\r\n 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
            "0.000000\r\n");
  fs::create_directories(dir_ / "a-folder");
  const Ran ran = suite({"site.case", "silent.txt", "missing.txt", "a-folder"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "suite/summary.csv: 0 of 3 motions completed\n");
  EXPECT_EQ(ran.err,
            "terraquake-suite: silent.txt: failed: exit status 1: terraquake: error: the "
            "accelerogram has no non-zero sample to scale\n"
            "terraquake-suite: missing.txt: failed: cannot read the motion file missing.txt\n"
            "terraquake-suite: a-folder: failed: cannot read the motion file a-folder\n");
  EXPECT_EQ(linesOf(readFile(dir_ / "suite" / "summary.csv")),
            (std::vector<std::string>{
                "motion,points,DT,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",status",
                "silent.txt,8,0.01000,,,,,,,,failed: exit status 1: terraquake: error: the "
                "accelerogram has no non-zero sample to scale",
                "missing.txt,,,,,,,,,,failed: cannot read the motion file missing.txt",
                "a-folder,,,,,,,,,,failed: cannot read the motion file a-folder"}));
  EXPECT_FALSE(fs::exists(dir_ / "suite" / "mean-spectra.txt"));
}

TEST_F(SuiteEndToEnd, RefusesToStart) {
  struct Refusal {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string usage =
      "usage: terraquake-suite CASE_FILE MOTION... [-o OUTDIR] [-j JOBS] [--ratio R] "
      "[--units g|m/s2|cm/s2] [--terraquake PATH] [--convert PATH]\n";
  const Refusal refusals[] = {
      {{"site.case"}, "terraquake-suite: a case file and at least one motion are needed\n" + usage},
      {{"site.case", "quake-a.txt", "-j", "none"},
       "terraquake-suite: -j needs a whole number of jobs from 1 to 4096, not 'none'\n" + usage},
      {{"none.case", "quake-a.txt"},
       "terraquake-suite: error: cannot read the case: no case file none.case\n"},
      {{"quake-a.txt", "quake-a.txt"},
       "terraquake-suite: error: cannot read the case: terraquake: severe (59): list-directed "
       "I/O syntax error, unit 5, file quake-a.txt\n"},
      {{"site.case", "quake-a.txt", "--terraquake", "no-program"},
       "terraquake-suite: error: no executable " + (dir_ / "no-program").string() + "\n"},
  };
  for (const Refusal& refusal : refusals) {
    const Ran ran = suite(refusal.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, refusal.err);
    EXPECT_FALSE(fs::exists(dir_ / "suite"));
    EXPECT_FALSE(fs::exists(dir_ / "none.case"));
  }
}

}  // namespace
