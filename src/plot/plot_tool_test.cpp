// terraquake-plot run as a program: its arguments, default output name, messages, exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
  const std::string usage =
      "usage: terraquake-plot SPECTRA_FILE [-o OUT.svg] [--results RESULTS_FILE] [--overlay "
      "SPECTRA_FILE...]\n";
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
  const std::string usage =
      "usage: terraquake-plot SPECTRA_FILE [-o OUT.svg] [--results RESULTS_FILE] [--overlay "
      "SPECTRA_FILE...]\n";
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

}  // namespace
