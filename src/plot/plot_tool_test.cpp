// terraquake-plot run as a program: its arguments, default output name, messages, exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_system.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using terraquake::test_support::readFile;
using terraquake::test_support::writeFile;
using ToolRun = terraquake::test_support::ProgramResult;

class PlotTool : public terraquake::test_support::ToolTest {
 protected:
  PlotTool() : ToolTest(::testing::TempDir() + "plot_tool_", TERRAQUAKE_PLOT_BINARY) {}
};

const std::string kSpectra =
    "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n"
    "    0.000000    0.250000    0.289669    1.158677    1.000000\r\n"
    "    0.100000    0.500000    0.600000    1.200000    1.100000\r\n"
    "    0.200000    0.400000    0.440000    1.100000    1.050000\r\n";

const std::string kUsage =
    "usage: terraquake-plot SPECTRA_FILE [-o OUT.svg|.png|.pdf] [--results RESULTS_FILE] "
    "[--overlay SPECTRA_FILE...]\n"
    "                       [--statistics STATISTICS_CSV] [--centre median|geomean|mean]\n"
    "                       [--band percentile|sigma|range] [--summary SUMMARY_CSV]\n"
    "                       [--design SPEC]... [--log-period] [--title TEXT] [--png] [--pdf]\n"
    "       terraquake-plot --profile CASE_FILE [--realisation CASE_FILE...] [-o OUT] "
    "[--title TEXT] [--png] [--pdf]\n"
    "       terraquake-plot --scaling SCALING_CSV [--overlay SPECTRA_FILE...] [-o OUT] "
    "[--log-period] [--title TEXT] [--png] [--pdf]\n"
    "       terraquake-plot --methods SPECTRA_FILE EQL_SPECTRA_FILE [-o OUT] [--log-period] "
    "[--title TEXT] [--png] [--pdf]\n"
    "SPEC: ec8:TYPE:GROUND:AG (ec8:1:C:0.25), asce7:SDS:SD1:TL (asce7:1.0:0.6:8) or "
    "file:TARGET_FILE\n";

const std::string kResults =
    "  - Non-linear soil period Ts (sec)              =   0.177\r\n"
    "  - Predominant excitation period Te (sec)       =   0.100\r\n";

TEST_F(PlotTool, DefaultOutputNameAndMarks) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "site.res", kResults);
  const ToolRun result = run({"site.spc", "--results", "site.res"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "site.spc: 3 rows plotted into site.spc.svg\n");
  EXPECT_EQ(result.err, "");
  const std::string svg = readFile(dir_ / "site.spc.svg");
  EXPECT_NE(svg.find("<title>Terraquake spectra: site.spc</title>"), std::string::npos);
  EXPECT_NE(svg.find("<line class=\"mark-te\""), std::string::npos);
  EXPECT_NE(svg.find("<line class=\"mark-ts\""), std::string::npos);
}

TEST_F(PlotTool, NamedOutputHeadingOnlyAndNonFinite) {
  writeFile(dir_ / "empty.spc", "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n");
  const ToolRun empty = run({"-o", "plot.svg", "empty.spc"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out,
            "empty.spc: 0 rows plotted into plot.svg\n"
            "  the file holds its heading only: empty panels\n");
  EXPECT_NE(readFile(dir_ / "plot.svg").find("No spectrum rows in this file"), std::string::npos);

  writeFile(dir_ / "nan.spc",
            "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n"
            "    0.000000         NaN         NaN         NaN         NaN\r\n");
  const ToolRun nan = run({"nan.spc"});
  EXPECT_EQ(nan.status, 0) << nan.err;
  EXPECT_EQ(nan.out,
            "nan.spc: 1 row plotted into nan.spc.svg\n"
            "  4 values are not a finite number (NaN, Infinity or asterisks): not plotted\n");
}

// Every refusal is one line on standard error and exit status 1, and no SVG is written.
TEST_F(PlotTool, Refusals) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "empty.txt", "");
  writeFile(dir_ / "other.res", "  - Predominant excitation period Te (sec)       =   0.100\r\n");
  const std::string usage = kUsage;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{}, "terraquake: error: no spectra file given\n" + usage},
      {{"site.spc", "-x"}, "terraquake: error: unknown option -x\n" + usage},
      {{"site.spc", "-o"}, "terraquake: error: -o needs a file name\n" + usage},
      {{"site.spc", "more.spc"}, "terraquake: error: more than one spectra file given\n" + usage},
      {{"missing.spc"}, "terraquake: error: cannot open missing.spc: No such file or directory\n"},
      {{"empty.txt"},
       "terraquake: error: empty.txt is empty: a spectra file starts with its heading line\n"},
      {{"site.spc", "--results", "other.res"},
       "terraquake: error: other.res has no line \"  - Non-linear soil period Ts (sec)         "
       "     =\": is it a results file?\n"},
      {{"site.spc", "--overlay"},
       "terraquake: error: --overlay needs at least one spectra file\n" + usage},
      {{"site.spc", "--overlay", "-o", "x.svg"},
       "terraquake: error: --overlay needs at least one spectra file\n" + usage},
      {{"site.spc", "--overlay", "site.spc", "missing.spc"},
       "terraquake: error: cannot open missing.spc: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "site.spc.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "empty.txt.svg"));
}

// -h or --help prints the usage line and ends the tool with status 0, without reading or writing a
// file; an argument before it is refused first when it is wrong.
TEST_F(PlotTool, Help) {
  const std::string usage = kUsage;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"missing.spc", "-h", "-x"}}) {
    const ToolRun result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments.front();
    EXPECT_EQ(result.out, usage);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing.spc.svg"));
  const ToolRun wrongFirst = run({"-x", "--help"});
  EXPECT_EQ(wrongFirst.status, 1);
  EXPECT_EQ(wrongFirst.err, "terraquake: error: unknown option -x\n" + usage);
}

// A suite's mean spectrum with each motion's surface spectrum under it.
TEST_F(PlotTool, Overlay) {
  writeFile(dir_ / "mean.spc", kSpectra);
  writeFile(dir_ / "a.spc", kSpectra);
  writeFile(dir_ / "b.spc", kSpectra);
  const ToolRun result = run({"mean.spc", "--overlay", "a.spc", "b.spc", "-o", "suite.svg"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "mean.spc: 3 rows plotted into suite.svg\n"
            "  under it the PSA-surface of 2 overlaid files\n");
  const std::string svg = readFile(dir_ / "suite.svg");
  std::size_t overlays = 0;
  for (std::size_t at = svg.find("<polyline class=\"overlay-psa-surface\"");
       at != std::string::npos; at = svg.find("<polyline class=\"overlay-psa-surface\"", at + 1)) {
    ++overlays;
  }
  EXPECT_EQ(overlays, 2u);
}

// A Te written as asterisks is warned about and left unmarked.
TEST_F(PlotTool, UnreadableMarkIsWarned) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "site.res",
            "  - Non-linear soil period Ts (sec)              =   0.177\r\n"
            "  - Predominant excitation period Te (sec)       =********\r\n");
  const ToolRun result = run({"site.spc", "--results", "site.res"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "terraquake: warning: site.res: Te is not a number there; it is not marked\n");
  const std::string svg = readFile(dir_ / "site.spc.svg");
  EXPECT_EQ(svg.find("mark-te"), std::string::npos);
  EXPECT_NE(svg.find("mark-ts"), std::string::npos);
}

// A degenerate run's table saved again with commas, and a tab-separated table of four columns:
// the five values are read between the commas, the four-column line is left out, and both are
// counted on the console and on the page.
TEST_F(PlotTool, ResavedTable) {
  writeFile(dir_ / "resaved.csv",
            "Tstr(sec),PSA-bedrock,PSA-surface,Asa,Asa*\r\n"
            "0.001000,0.299924,NaN,NaN,NaN\r\n"
            "0.002000\t0.3\tNaN\t0.4\r\n");
  const ToolRun result = run({"resaved.csv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "resaved.csv: 1 row plotted into resaved.csv.svg\n"
            "  3 values are not a finite number (NaN, Infinity or asterisks): not plotted\n"
            "  1 line is no row of five values: left out\n");
  const std::string svg = readFile(dir_ / "resaved.csv.svg");
  // PSA-bedrock is the one point at 0.299924 g, under the axis' top tick of 0.30 g.
  EXPECT_NE(svg.find("<circle class=\"psa-bedrock\""), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"end\">0.30</text>"), std::string::npos);
  EXPECT_EQ(svg.find("text-anchor=\"end\">0.35</text>"), std::string::npos);
  EXPECT_NE(svg.find(">3 values are not a finite number (NaN, Infinity or asterisks) and not "
                     "plotted; 1 line is no row of five values and left out</text>"),
            std::string::npos);
}

// The example run (examples/) made by the program in a folder "runs" below the one the plot runs
// in: its case file, its results file and its spectra file.
class PlotExampleRun : public PlotTool {
 protected:
  void SetUp() override {
    PlotTool::SetUp();
    const fs::path runs = dir_ / "runs";
    fs::create_directory(runs);
    for (const char* name : {"site.case", "bedrock-motion.txt", "example.answers"}) {
      fs::copy_file(fs::path(TERRAQUAKE_EXAMPLES_FOLDER) / name, runs / name);
    }
    const ToolRun example =
        terraquake::test_support::runInFolder({TERRAQUAKE_BINARY}, runs, runs / "example.answers");
    ASSERT_EQ(example.status, 0) << example.err;
    ASSERT_TRUE(fs::exists(runs / "example-spectra.txt"));
  }
};

// The example's spectra file as a signal would leave it: the whole rows up to T = 1.8 s. The
// example's grid (0 to 3 s by 0.02 s) has 151 periods, the first 91 of them up to 1.8 s.
TEST_F(PlotExampleRun, TableCutShort) {
  const std::string spectra = readFile(dir_ / "runs" / "example-spectra.txt");
  std::size_t end = 0;
  for (int line = 0; line < 1 + 91; ++line) end = spectra.find("\r\n", end) + 2;
  writeFile(dir_ / "runs" / "cut-spectra.txt", spectra.substr(0, end));

  const ToolRun whole = run({"runs/example-spectra.txt", "--results", "runs/example-results.txt"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(whole.out,
            "runs/example-spectra.txt: 151 rows plotted into runs/example-spectra.txt.svg\n");
  // The run's site under the title: Vs30 of the example's 15.5 m column on 850 m/s,
  // 30 / (3/157.82 + 5.5/224.72 + 7/320 + 14.5/850) = 364.0 m/s, and its classes; the sources
  // and the panels below it.
  const std::string page = readFile(dir_ / "runs" / "example-spectra.txt.svg");
  const std::size_t site = page.find(
      "<text class=\"site-figure\" x=\"590\" y=\"79\" text-anchor=\"middle\" font-size=\"15\">"
      "Vs30 = 364.0 m/s: EC8 ground type E; ASCE 7-16 site class D; ASCE 7-22 site class "
      "CD</text>");
  EXPECT_NE(site, std::string::npos);
  const std::size_t sources = page.find("<text class=\"sources\" x=\"590\" y=\"101\"");
  EXPECT_GT(sources, site);
  EXPECT_NE(page.find("<text class=\"panel-heading\" x=\"90\" y=\"132\""), std::string::npos);

  const ToolRun cut = run({"runs/cut-spectra.txt", "--results", "runs/example-results.txt"});
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.err,
            "terraquake: warning: runs/cut-spectra.txt holds 91 of the 151 periods of the period "
            "grid of runs/site.case (0 to 3 s by 0.02 s): the table is cut short\n");
  EXPECT_EQ(cut.out, "runs/cut-spectra.txt: 91 rows plotted into runs/cut-spectra.txt.svg\n");

  // A last row cut in its middle is left out; the whole rows before it are still short.
  writeFile(dir_ / "runs" / "cut-spectra.txt", spectra.substr(0, end + 30));
  const ToolRun midRow = run({"runs/cut-spectra.txt", "--results", "runs/example-results.txt"});
  EXPECT_EQ(midRow.status, 0) << midRow.err;
  EXPECT_EQ(midRow.err, cut.err);
  EXPECT_EQ(midRow.out,
            "runs/cut-spectra.txt: 91 rows plotted into runs/cut-spectra.txt.svg\n"
            "  1 line is no row of five values: left out\n");
}

// When the case file cannot tell the grid, the warning says that the length is not checked.
TEST_F(PlotExampleRun, LengthNotChecked) {
  const std::string spectra = readFile(dir_ / "runs" / "example-spectra.txt");
  fs::rename(dir_ / "runs" / "site.case", dir_ / "runs" / "moved.case");
  const ToolRun noCase = run({"runs/example-spectra.txt", "--results", "runs/example-results.txt"});
  EXPECT_EQ(noCase.status, 0) << noCase.err;
  EXPECT_EQ(noCase.err,
            "terraquake: warning: the case file runs/site.case of runs/example-results.txt cannot "
            "be read (there is no such file): the length of runs/example-spectra.txt is not "
            "checked\n");
  EXPECT_FALSE(fs::exists(dir_ / "runs" / "site.case"));
  EXPECT_EQ(readFile(dir_ / "runs" / "example-spectra.txt.svg").find("site-figure"),
            std::string::npos);  // no case, no site

  // A case edited since the run: another step.
  std::string edited = readFile(dir_ / "runs" / "moved.case");
  edited.replace(edited.rfind("0.020"), 5, "0.025");
  writeFile(dir_ / "runs" / "site.case", edited);
  const ToolRun otherGrid =
      run({"runs/example-spectra.txt", "--results", "runs/example-results.txt"});
  EXPECT_EQ(otherGrid.status, 0) << otherGrid.err;
  EXPECT_EQ(otherGrid.err,
            "terraquake: warning: row 2 of runs/example-spectra.txt is for the period 0.02 s, not "
            "0.025 s of the period grid of runs/site.case (0 to 3 s by 0.025 s): the length of "
            "runs/example-spectra.txt is not checked\n");
}

// xmllint's verdict on the file; true when xmllint is not installed.
bool wellFormed(const fs::path& file) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return true;
  const std::string command = "xmllint --noout '" + file.string() + "'";
  return std::system(command.c_str()) == 0;
}

// The width and height of a PNG file from its IHDR chunk; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || png.compare(0, signature.size(), signature) != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto word = [&](std::size_t at) {
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {word(16), word(20)};
}

// The attribute `name` of the root element of an SVG page.
int svgDimension(const std::string& svg, const std::string& name) {
  const std::size_t root = svg.find("<svg ");
  const std::size_t at = svg.find(" " + name + "=\"", root);
  return at == std::string::npos ? -1 : std::stoi(svg.substr(at + name.size() + 3));
}

TEST_F(PlotTool, Version) {
  const ToolRun result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "terraquake-plot 2.1.1\n");
  EXPECT_EQ(result.err, "");
}

// The options of a report's page, refused as one line with the usage; nothing is written.
TEST_F(PlotTool, ReportOptionRefusals) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "bad-target.txt", "0.1 0.5\r\n0.05 0.4\r\n");
  const std::string syntax =
      "a design spectrum is ec8:TYPE:GROUND:AG (ec8:1:C:0.25), asce7:SDS:SD1:TL (asce7:1.0:0.6:8) "
      "or file:TARGET_FILE";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"site.spc", "--design", "ec8:1:Z:0.25"},
       "terraquake: error: --design ec8:1:Z:0.25: the ground type is 'Z', not A, B, C, D or E (S1 "
       "and S2 need a site study: draw its spectrum with file:)\n" +
           kUsage},
      // Values beyond a plausible design range, the largest float among them: refused, no label.
      {{"site.spc", "--design", "ec8:1:A:3.4e38"},
       "terraquake: error: --design ec8:1:A:3.4e38: the design ground acceleration ag (g) is "
       "'3.4e38', not a number from 0.001 to 2\n" +
           kUsage},
      {{"site.spc", "--design", "asce7:1e-9:0.6:8"},
       "terraquake: error: --design asce7:1e-9:0.6:8: SDS (g) is '1e-9', not a number from 0.001 "
       "to 5\n" +
           kUsage},
      {{"site.spc", "--design", "asce7:1.0:0.6:1e30"},
       "terraquake: error: --design asce7:1.0:0.6:1e30: TL (s) is '1e30', not a number from 0.1 "
       "to 20\n" +
           kUsage},
      {{"site.spc", "--design", "nz:1"},
       "terraquake: error: --design nz:1: " + syntax + "\n" + kUsage},
      {{"site.spc", "--design"}, "terraquake: error: --design needs a design spectrum\n" + kUsage},
      {{"site.spc", "--centre", "mode"},
       "terraquake: error: --centre is median, geomean or mean, not mode\n" + kUsage},
      {{"site.spc", "--band", "iqr"},
       "terraquake: error: --band is percentile, sigma or range, not iqr\n" + kUsage},
      {{"site.spc", "--title"}, "terraquake: error: --title needs a title\n" + kUsage},
      {{"site.spc", "--design", "file:missing.txt"},
       "terraquake: error: cannot open missing.txt: No such file or directory\n"},
      {{"site.spc", "--design", "file:bad-target.txt"},
       "terraquake: error: line 2 of bad-target.txt: the period 0.05 s is not above the one "
       "before, 0.1 s\n"},
      {{"site.spc", "--statistics", "site.spc"},
       "terraquake: error: site.spc has no column \"Tstr(sec)\": is it a suite's "
       "statistics.csv?\n"},
      {{"site.spc", "--design", "file:bad-target.txt", "-o", "bad-target.txt"},
       "terraquake: error: cannot create bad-target.txt: it is the target spectrum "
       "bad-target.txt\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  std::vector<std::string> seven = {"site.spc"};
  for (int k = 0; k < 7; ++k) {
    seven.push_back("--design");
    seven.push_back("asce7:1:0.6:8");
  }
  EXPECT_EQ(run(seven).err, "terraquake: error: at most 6 design spectra on one page\n" + kUsage);
  EXPECT_FALSE(fs::exists(dir_ / "site.spc.svg"));
}

// A suite's folder as the suite leaves it, in small: three motions, one failed with spectra that
// are no numbers, statistics and summary. The summary is found beside the statistics.
class PlotSuiteFolder : public PlotTool {
 protected:
  void SetUp() override {
    PlotTool::SetUp();
    fs::create_directories(dir_ / "suite" / "0001-m1");
    fs::create_directories(dir_ / "suite" / "0002-m2");
    fs::create_directories(dir_ / "suite" / "0003-m3");
    writeFile(dir_ / "suite" / "0001-m1" / "spectra.txt", kSpectra);
    writeFile(dir_ / "suite" / "0002-m2" / "spectra.txt",
              "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n"
              "    0.000000    0.250000         NaN         NaN         NaN\r\n"
              "    0.100000    0.500000         NaN         NaN         NaN\r\n");
    writeFile(dir_ / "suite" / "0003-m3" / "spectra.txt", kSpectra);
    writeFile(dir_ / "suite" / "median-spectra.txt", kSpectra);
    writeFile(dir_ / "suite" / "statistics.csv",
              "Tstr(sec),PSA-bedrock mean,PSA-bedrock geomean,PSA-bedrock sigma_ln,PSA-bedrock "
              "median,PSA-bedrock p16,PSA-bedrock p84,PSA-surface mean,PSA-surface geomean,"
              "PSA-surface sigma_ln,PSA-surface median,PSA-surface p16,PSA-surface p84,Asa mean,"
              "Asa geomean,Asa sigma_ln,Asa median,Asa p16,Asa p84\r\n"
              "0.000000,0.25,0.25,0,0.25,0.25,0.25,0.29,0.29,0,0.29,0.28,0.30,1.16,1.16,0,1.16,"
              "1.1,1.2\r\n"
              "0.100000,0.5,0.5,0,0.5,0.5,0.5,0.6,0.6,0,0.6,0.5,0.7,1.2,1.2,0,1.2,1.1,1.3\r\n"
              "0.200000,0.4,0.4,0,0.4,0.4,0.4,0.44,0.44,0,0.44,0.4,0.5,1.1,1.1,0,1.1,1.0,1.2\r\n");
    writeFile(dir_ / "suite" / "summary.csv",
              "motion,points,DT,DT from,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",\"Aa x amax,b\","
              "\"Ts,el\",\"Vs,o\",Tb,\"amax,b\",status\r\n"
              "m1.txt,2400,0.01000,case file,0.260,6,0.280,1.731,1.515,1.332,0.711,0.433,0.210,"
              "295.157,0.073,0.250,completed\r\n"
              "m2.txt,2400,0.01000,case file,0.520,0,0.280,Infinity,Infinity,Infinity,Infinity,,"
              "0.210,295.157,0.073,0.250,\"failed: N = 0: no significant cycles at ratio 0.65; the "
              "amplification formulas give Infinity\"\r\n"
              "m3.txt,2400,0.01000,case file,0.360,3,0.280,1.563,1.314,1.313,0.765,0.391,0.210,"
              "295.157,0.073,0.250,completed\r\n");
  }
};

// The counts tell the truth: three motions overlaid, two drawn, the failed one named with its
// cause; the statistics of the two that completed; the title from the summary.
TEST_F(PlotSuiteFolder, CountsAndTitleFromTheSummary) {
  const ToolRun result = run({"suite/median-spectra.txt", "--statistics", "suite/statistics.csv",
                              "--overlay", "suite/0001-m1/spectra.txt", "suite/0002-m2/spectra.txt",
                              "suite/0003-m3/spectra.txt", "-o", "median.svg"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "suite/median-spectra.txt: 3 rows plotted into median.svg\n"
            "  under it the PSA-surface of 3 overlaid files\n"
            "  1 of them holds no finite value: not drawn\n"
            "  suite/summary.csv: 2 of 3 motions completed\n"
            "  with the median of suite/statistics.csv and its band, the smallest to largest of 2 "
            "motions\n"
            "  note: Overlaid: the PSA-surface of 3 spectra files, 2 drawn; not drawn, as it holds "
            "no finite value to plot: m2.txt (failed: N = 0: no significant cycles at ratio 0.65; "
            "the amplification formulas give Infinity).\n"
            "  note: Of the 3 motions of suite/summary.csv, 2 completed: the suite's spectra and "
            "statistics are of these 2. Left out: m2.txt (failed: N = 0: no significant cycles at "
            "ratio 0.65; the amplification formulas give Infinity).\n");
  const std::string svg = readFile(dir_ / "median.svg");
  EXPECT_TRUE(wellFormed(dir_ / "median.svg"));
  EXPECT_NE(svg.find(">Suite of 3 motions (suite/summary.csv)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Peak acceleration amax,b = 0.250 g at bedrock, Aa x amax,b = 0.391 to "
                     "0.433 g at the surface over the 2 motions that completed</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">m2.txt (not drawn)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">median PSA-surface, 2 motions</text>"), std::string::npos);
  // The notes in brief on the page, in full on the console above.
  EXPECT_NE(svg.find(">Not drawn, no finite value: m2.txt.</text>"), std::string::npos);
  EXPECT_NE(svg.find(">2 of 3 motions of suite/summary.csv completed; left out: m2.txt.</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<polygon class=\"band-psa-surface\""), std::string::npos);

  // --title overrides the title and its second line; --centre geomean names the statistic.
  const ToolRun titled =
      run({"suite/median-spectra.txt", "--statistics", "suite/statistics.csv", "--centre",
           "geomean", "--title", "Site X <uniform hazard>", "-o", "titled.svg"});
  EXPECT_EQ(titled.status, 0) << titled.err;
  const std::string page = readFile(dir_ / "titled.svg");
  EXPECT_NE(page.find("<title>Site X &lt;uniform hazard&gt;</title>"), std::string::npos);
  EXPECT_EQ(page.find("class=\"subtitle\""), std::string::npos);
  EXPECT_NE(page.find(">geomean PSA-surface, 2 motions</text>"), std::string::npos);

  // The page may not replace the summary found beside the statistics.
  const ToolRun over = run({"suite/median-spectra.txt", "--statistics", "suite/statistics.csv",
                            "-o", "suite/summary.csv"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "terraquake: error: cannot create suite/summary.csv: it is the suite's summary "
            "suite/summary.csv\n");
}

// The bundled example as a report's figure: log period axis, an EC8 spectrum beside it, the page
// also as PNG and PDF where librsvg is built (and refused, saying so, where it is not).
TEST_F(PlotExampleRun, ReportFigure) {
  const std::vector<std::string> arguments = {"runs/example-spectra.txt",
                                              "--results",
                                              "runs/example-results.txt",
                                              "--log-period",
                                              "--design",
                                              "ec8:1:C:0.25",
                                              "--png",
                                              "--pdf",
                                              "-o",
                                              "figure.svg"};
  const ToolRun result = run(arguments);
  if (!TERRAQUAKE_PLOT_RASTER) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "terraquake: error: --png: this terraquake-plot is built without librsvg and "
              "cairo, so it writes no PNG or PDF; the SVG page converts with rsvg-convert "
              "(librsvg2-bin)\n");
    EXPECT_FALSE(fs::exists(dir_ / "figure.svg"));
    GTEST_SKIP() << "built without librsvg: no PNG or PDF";
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "runs/example-spectra.txt: 151 rows plotted into figure.svg\n"
            "  and into figure.png\n"
            "  and into figure.pdf\n"
            "  beside it the design spectrum EC8 Type 1, ground C, ag = 0.25 g\n"
            "  1 row of period 0 left out of the logarithmic axis\n"
            "  note: Design spectra: EC8 Type 1, ground C, ag = 0.25 g (EN 1998-1, 3.2.2.2, "
            "horizontal elastic spectrum, recommended Type 1 values: S = 1.15, TB = 0.2 s, TC = "
            "0.6 s, TD = 2 s; eta = 1; drawn up to 4 s).\n");
  const std::string svg = readFile(dir_ / "figure.svg");
  EXPECT_TRUE(wellFormed(dir_ / "figure.svg"));
  EXPECT_NE(svg.find(">site.case, record bedrock-motion.txt</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Peak acceleration amax,b = 0.250 g at bedrock, Aa x amax,b = 0.343 g at "
                     "the surface</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<polyline class=\"design-spectrum\""), std::string::npos);
  EXPECT_NE(svg.find(">0.02</text>"), std::string::npos);
  // The PNG at twice the page's pixels, the PDF one page.
  const std::pair<uint32_t, uint32_t> size = pngSize(readFile(dir_ / "figure.png"));
  EXPECT_EQ(size.first, 2u * static_cast<uint32_t>(svgDimension(svg, "width")));
  EXPECT_EQ(size.second, 2u * static_cast<uint32_t>(svgDimension(svg, "height")));
  const std::string pdf = readFile(dir_ / "figure.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
  // Kept for a look: the build's figure of the bundled example.
  fs::copy_file(dir_ / "figure.png", fs::path(::testing::TempDir()) / "plot-report-figure.png",
                fs::copy_options::overwrite_existing);
}

// The page's format is the one its name asks for, told by the written file's first bytes; --png
// and --pdf add the other formats beside it; a name of no known format is refused.
TEST_F(PlotTool, FormatFromTheName) {
  writeFile(dir_ / "site.spc", kSpectra);
  const ToolRun svg = run({"site.spc", "-o", "f.svg"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(readFile(dir_ / "f.svg").substr(0, 5), "<?xml");
  const struct {
    std::string name;
    std::string magic;
    std::string option;
  } rasters[] = {{"f.png", "\x89PNG\r\n\x1a\n", "--png"}, {"F.PDF", "%PDF-", "--pdf"}};
  for (const auto& raster : rasters) {
    const ToolRun result = run({"site.spc", "-o", raster.name});
    if (!TERRAQUAKE_PLOT_RASTER) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "terraquake: error: -o " + raster.name +
                                ": this terraquake-plot is built without librsvg and cairo, so it "
                                "writes no PNG or PDF; the SVG page converts with rsvg-convert "
                                "(librsvg2-bin)\n");
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "site.spc: 3 rows plotted into " + raster.name + "\n");
    EXPECT_EQ(readFile(dir_ / raster.name).substr(0, raster.magic.size()), raster.magic);
  }
  if (TERRAQUAKE_PLOT_RASTER) {
    const ToolRun both = run({"site.spc", "-o", "g.png", "--png", "--pdf"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "site.spc: 3 rows plotted into g.png\n  and into g.pdf\n");
    EXPECT_EQ(readFile(dir_ / "g.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists(dir_ / "g.svg"));
  }
  for (const auto& [name, why] :
       {std::pair<std::string, std::string>{"f.jpg",
                                            "a page is written as .svg, .png or .pdf, "
                                            "not as .jpg"},
        {"figure", "the name of the page ends in .svg, .png or .pdf, its format"}}) {
    const ToolRun refused = run({"site.spc", "-o", name});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "terraquake: error: -o " + name + ": " + why + "\n" + kUsage);
    EXPECT_FALSE(fs::exists(dir_ / name));
  }
}

// A target spectrum from a file of two columns, drawn through its points.
TEST_F(PlotTool, TargetSpectrum) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "uhs.txt", "T(s) Sa(g)\r\n0.0 0.3\r\n0.1 0.7\r\n0.2 0.5\r\n");
  const ToolRun result = run({"site.spc", "--design", "file:uhs.txt", "--log-period"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "site.spc: 3 rows plotted into site.spc.svg\n"
            "  beside it the design spectrum Target uhs.txt\n"
            "  1 row of period 0 left out of the logarithmic axis\n"
            "  1 row of period 0 of the overlaid, statistics or target files left out of the "
            "logarithmic axis\n"
            "  note: Design spectra: Target uhs.txt (3 points).\n");
  const std::string svg = readFile(dir_ / "site.spc.svg");
  EXPECT_TRUE(wellFormed(dir_ / "site.spc.svg"));
  const std::size_t at = svg.find("<polyline class=\"design-spectrum\"");
  ASSERT_NE(at, std::string::npos);
  const std::size_t points = svg.find("points=\"", at);
  const std::string list = svg.substr(points, svg.find("\"/>", points) - points);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2);  // 0.1 and 0.2 s
}

// A log axis leaves out the periods of 0 and those below 0, each counted as what it is, on the
// console and on the page.
TEST_F(PlotTool, NegativePeriodsOnALogAxis) {
  writeFile(dir_ / "site.spc",
            "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n"
            "   -0.200000    0.250000    0.289669    1.158677    1.000000\r\n"
            "   -0.100000    0.250000    0.289669    1.158677    1.000000\r\n" +
                kSpectra.substr(kSpectra.find("\r\n") + 2));
  writeFile(dir_ / "uhs.txt", "0.0 0.3\r\n0.1 0.7\r\n");
  writeFile(dir_ / "other.spc",
            "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n"
            "   -0.100000    0.250000    0.289669    1.158677    1.000000\r\n"
            "    0.100000    0.500000    0.600000    1.200000    1.100000\r\n");
  const ToolRun result = run({"site.spc", "--log-period", "--design", "file:uhs.txt", "--overlay",
                              "other.spc", "-o", "p.svg"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "site.spc: 5 rows plotted into p.svg\n"
            "  under it the PSA-surface of 1 overlaid file\n"
            "  beside it the design spectrum Target uhs.txt\n"
            "  1 row of period 0 left out of the logarithmic axis\n"
            "  2 rows of a period below 0 left out of the logarithmic axis\n"
            "  1 row of period 0 of the overlaid, statistics or target files left out of the "
            "logarithmic axis\n"
            "  1 row of a period below 0 of the overlaid, statistics or target files left out of "
            "the logarithmic axis\n"
            "  note: Design spectra: Target uhs.txt (2 points).\n");
  EXPECT_NE(readFile(dir_ / "p.svg").find(">Not on the log axis: 3 rows of period 0 or below"),
            std::string::npos);
}

#ifndef _WIN32
using terraquake::test_support::limitFileSize;

// A full disk (files may grow to 4096 bytes; the page of three rows is larger): no page is
// written, the good one of that name stays, no temporary file is left. (A new output on a full
// disk is the converter's test.)
TEST_F(PlotTool, FullDiskKeepsTheOldPage) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "site.spc.svg", "<svg>the good old page</svg>\n");
  const ToolRun full = run({"site.spc"}, limitFileSize);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "terraquake: error: cannot write site.spc.svg\n");
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(readFile(dir_ / "site.spc.svg"), "<svg>the good old page</svg>\n");
  EXPECT_EQ(entriesOf(dir_),
            (std::set<std::string>{".stderr", ".stdout", "site.spc", "site.spc.svg"}));

  const ToolRun room = run({"site.spc"});
  EXPECT_EQ(room.status, 0) << room.err;
  const std::string svg = readFile(dir_ / "site.spc.svg");
  EXPECT_GT(svg.size(), 4096u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// Files may grow to 64 KiB: the SVG page of three rows fits, its PNG at twice its pixels does not.
void limitFileSizeUnderTheRaster() {
  terraquake::platform::limitFileSize(65536);
}

// The files of one call are written all or none: a PNG that cannot be written (its name a folder,
// a disk full under it) leaves the SVG written before it as it was, and no temporary file.
TEST_F(PlotTool, RefusedRasterKeepsTheOldPage) {
  if (!TERRAQUAKE_PLOT_RASTER) GTEST_SKIP() << "built without librsvg";
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "p.svg", "<svg>the good old page</svg>\n");
  fs::create_directory(dir_ / "p.png");
  const ToolRun folder = run({"site.spc", "-o", "p.svg", "--png"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "terraquake: error: cannot create p.png: it is a folder\n");
  EXPECT_EQ(readFile(dir_ / "p.svg"), "<svg>the good old page</svg>\n");
  fs::remove(dir_ / "p.png");

  const ToolRun full = run({"site.spc", "-o", "p.svg", "--png"}, limitFileSizeUnderTheRaster);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "terraquake: error: cannot write p.png\n");
  EXPECT_EQ(readFile(dir_ / "p.svg"), "<svg>the good old page</svg>\n");
  EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{".stderr", ".stdout", "site.spc", "p.svg"}));
}

// The page may not replace a file the plot reads: the spectra file (by a link), the results file,
// an overlaid file, the case file the results file names. (Every other name of one file is in
// tool_files' unit test.)
TEST_F(PlotTool, OutputNamedAfterAnInput) {
  writeFile(dir_ / "site.spc", kSpectra);
  const std::string results = "  - Input file:   site.case                     \r\n" + kResults;
  writeFile(dir_ / "site.res", results);
  writeFile(dir_ / "site.case", "the case\r\n");
  writeFile(dir_ / "other.spc", kSpectra);
  fs::create_symlink("site.spc", dir_ / "link.spc");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"site.spc", "-o", "link.spc"},
       "terraquake: error: cannot create link.spc: it is the spectra file site.spc\n"},
      {{"link.spc"}, ""},  // link.spc.svg is a new file
      {{"site.spc", "--results", "site.res", "-o", "site.res"},
       "terraquake: error: cannot create site.res: it is the results file site.res\n"},
      {{"site.spc", "--overlay", "other.spc", "-o", "./other.spc"},
       "terraquake: error: cannot create ./other.spc: it is the overlaid spectra file "
       "other.spc\n"},
      {{"site.spc", "--results", "site.res", "-o", "site.case"},
       "terraquake: error: cannot create site.case: it is the case file site.case\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.err;
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
    }
  }
  EXPECT_EQ(readFile(dir_ / "site.spc"), kSpectra);
  EXPECT_EQ(readFile(dir_ / "other.spc"), kSpectra);
  EXPECT_EQ(readFile(dir_ / "site.res"), results);
  EXPECT_EQ(readFile(dir_ / "site.case"), "the case\r\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.spc"));
  EXPECT_TRUE(fs::exists(dir_ / "link.spc.svg"));
}

// Only regular files are read: a folder as the spectra file, a device that never ends as the
// results file, a pipe that would wait for a writer as an overlay are refused at once. (Each kind
// for any input is in tool_files' unit test.)
TEST_F(PlotTool, InputThatIsNoRegularFile) {
  writeFile(dir_ / "site.spc", kSpectra);
  fs::create_directory(dir_ / "folder");
  ASSERT_TRUE(terraquake::test_support::makeFifo(dir_ / "pipe"));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"folder", "-o", "out.svg"}, "terraquake: error: cannot open folder: it is a folder\n"},
      {{"site.spc", "--results", "/dev/zero", "-o", "out.svg"},
       "terraquake: error: cannot open /dev/zero: it is not a regular file\n"},
      {{"site.spc", "--overlay", "pipe", "-o", "out.svg"},
       "terraquake: error: cannot open pipe: it is not a regular file\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.svg"));
}

// A case file that is no regular file is named for what it is in the warning, and never read.
TEST_F(PlotExampleRun, CaseFileThatIsNoFile) {
  const fs::path caseFile = dir_ / "runs" / "site.case";
  const struct {
    void (*make)(const fs::path& name);
    std::string reason;
  } cases[] = {
      {[](const fs::path& name) { fs::create_directory(name); }, "it is a folder"},
      {[](const fs::path& name) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); },
       "it is a pipe (FIFO), not a file"},
      {[](const fs::path& name) { fs::create_symlink("/dev/null", name); },
       "it is a device, not a file"},
      {[](const fs::path& name) { fs::create_symlink(name.filename(), name); },
       "it is a loop of links"},
  };
  for (const auto& c : cases) {
    fs::remove(caseFile);
    c.make(caseFile);
    const ToolRun result =
        run({"runs/example-spectra.txt", "--results", "runs/example-results.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "terraquake: warning: the case file runs/site.case of "
              "runs/example-results.txt cannot be read (" +
                  c.reason +
                  "): the length of runs/example-spectra.txt is not "
                  "checked\n");
  }
}
#endif

}  // namespace
