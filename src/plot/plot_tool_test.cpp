// terraquake-plot run as a program: its arguments, default output name, messages, exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <csignal>
#include <filesystem>
#include <set>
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

const std::string kUsage =
    "usage: terraquake-plot SPECTRA_FILE [-o OUT.svg] [--results RESULTS_FILE] [--overlay "
    "SPECTRA_FILE...]\n"
    "                       [--statistics STATISTICS_CSV] [--centre median|geomean] [--summary "
    "SUMMARY_CSV]\n"
    "                       [--design SPEC]... [--log-period] [--title TEXT] [--png] [--pdf]\n"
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
    terraquake::test_support::ProgramRun program;
    program.argv = {TERRAQUAKE_BINARY};
    program.folder = runs;
    program.input = runs / "example.answers";
    program.outFile = runs / ".stdout";
    program.errFile = runs / ".stderr";
    const ToolRun example = terraquake::test_support::runProgram(program);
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

#ifndef _WIN32
// A run of the tool with `inChild` called in it just before it starts (POSIX).
ToolRun runWith(const fs::path& folder, const std::vector<std::string>& arguments,
                void (*inChild)()) {
  terraquake::test_support::ProgramRun tool;
  tool.argv = {TERRAQUAKE_PLOT_BINARY};
  tool.argv.insert(tool.argv.end(), arguments.begin(), arguments.end());
  tool.folder = folder;
  tool.outFile = folder / ".stdout";
  tool.errFile = folder / ".stderr";
  tool.inChild = inChild;
  return terraquake::test_support::runProgram(tool);
}

// The names in `folder`, hidden ones too.
std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Files may grow to 4096 bytes; a write past that fails (the signal it would raise is ignored), as
// on a full disk. The page of three rows is larger.
constexpr rlimit kFileSizeLimit = {4096, 4096};
void limitFileSize() {
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &kFileSizeLimit);
}

// A full disk: no page is written, the good one of that name stays, no temporary file is left.
TEST_F(PlotTool, FullDiskKeepsTheOldPage) {
  writeFile(dir_ / "site.spc", kSpectra);
  writeFile(dir_ / "site.spc.svg", "<svg>the good old page</svg>\n");
  const ToolRun full = runWith(dir_, {"site.spc"}, limitFileSize);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "terraquake: error: cannot write site.spc.svg\n");
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(readFile(dir_ / "site.spc.svg"), "<svg>the good old page</svg>\n");

  const ToolRun fresh = runWith(dir_, {"site.spc", "-o", "new.svg"}, limitFileSize);
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(fresh.err, "terraquake: error: cannot write new.svg\n");
  EXPECT_EQ(entriesOf(dir_),
            (std::set<std::string>{".stderr", ".stdout", "site.spc", "site.spc.svg"}));

  const ToolRun room = run({"site.spc"});
  EXPECT_EQ(room.status, 0) << room.err;
  const std::string svg = readFile(dir_ / "site.spc.svg");
  EXPECT_GT(svg.size(), 4096u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// The page may not replace a file the plot reads, by any name or link: the spectra file, the
// results file, an overlaid file, the case file the results file names.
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
      {{"site.spc", "-o", "site.spc"},
       "terraquake: error: cannot create site.spc: it is the spectra file site.spc\n"},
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

// Only regular files are read: a device that never ends, a pipe that would wait for a writer and a
// folder are refused at once, as the spectra file, the results file or an overlay.
TEST_F(PlotTool, InputThatIsNoRegularFile) {
  writeFile(dir_ / "site.spc", kSpectra);
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"/dev/zero", "-o", "out.svg"},
       "terraquake: error: cannot open /dev/zero: it is not a regular file\n"},
      {{"pipe", "-o", "out.svg"},
       "terraquake: error: cannot open pipe: it is not a regular file\n"},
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
#endif

}  // namespace
