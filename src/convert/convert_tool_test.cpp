// terraquake-convert run as a program: its arguments, output file, messages and exit status.
#include <gtest/gtest.h>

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

class ConvertTool : public terraquake::test_support::ToolTest {
 protected:
  ConvertTool() : ToolTest(::testing::TempDir() + "convert_tool_", TERRAQUAKE_CONVERT_BINARY) {}
};

const std::string kPeer =
    "PEER NGA STRONG MOTION DATABASE RECORD\r\n"
    "SYNTHETIC EVENT, TEST STATION, 090\r\n"
    "ACCELERATION TIME HISTORY IN UNITS OF G\r\n"
    "NPTS=   10, DT=   .0200 SEC\r\n"
    "  .1234500E-01  -.2500000E+00   .3000000E+00  -.1000000E-02   .5000000E-02\r\n"
    "  .6000000E-02  -.7000000E-02   .8000000E-02  -.9000000E-02   .1000000E-01\r\n";

TEST_F(ConvertTool, PeerRecord) {
  writeFile(dir_ / "rec.at2", kPeer);
  const ToolRun result = run({"rec.at2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "terraquake: warning: with 10 points the program reads 1 whole records of eight "
            "samples; the last 2 samples count as 0.0\n");
  EXPECT_EQ(result.out,
            "rec.at2: 10 points, DT 0.02 s, peak 0.3 g at sample 3 (t = 0.06 s)\n"
            "Wrote rec.at2.txt. Type into the case:\n"
            "  Accelerogram file -> rec.at2.txt\n"
            "  Number of points  -> 10\n"
            "  DT (sec)          -> 0.02\n");
  EXPECT_EQ(readFile(dir_ / "rec.at2.txt"),
            "Converted from rec.at2 (PEER record: SYNTHETIC EVENT, TEST STATION, 090): 10 points, "
            "DT 0.02 s, acceleration in g\r\n"
            " 0.012345-0.250000 0.300000-0.001000 0.005000 0.006000-0.007000 0.008000\r\n"
            "-0.009000 0.010000\r\n");
}

// Two columns in cm/s2 to a named output whose name needs quotes at the prompt.
TEST_F(ConvertTool, ColumnsInCentimetres) {
  writeFile(dir_ / "acc.txt",
            "# t (s)   a (cm/s2)\n"
            "0.01   -980.665\n0.02   490.3325\n0.03   0\n0.04   9.80665\n"
            "0.05   1\n0.06   2\n0.07   3\n0.08   4\n");
  const ToolRun result = run({"acc.txt", "--units", "cm/s2", "-o", "site motion.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "acc.txt: 8 points, DT 0.01 s, peak 1 g at sample 1 (t = 0.01 s)\n"
            "Wrote site motion.txt. Type into the case:\n"
            "  Accelerogram file -> 'site motion.txt'\n"
            "  Number of points  -> 8\n"
            "  DT (sec)          -> 0.01\n");
  EXPECT_EQ(readFile(dir_ / "site motion.txt"),
            "Converted from acc.txt (time and acceleration columns): 8 points, DT 0.01 s, "
            "acceleration in g\r\n"
            "-1.000000 0.500000 0.000000 0.010000 0.001020 0.002039 0.003059 0.004079\r\n");
}

// More than 9999 points are all written; the program's limit is pointed out.
TEST_F(ConvertTool, MoreThanTheProgramReads) {
  std::string values;
  for (int i = 0; i < 10001; ++i) values += i == 5000 ? "-0.5\n" : "0.001\n";
  writeFile(dir_ / "long.txt", values);
  const ToolRun result = run({"long.txt", "--dt", "0.01"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "terraquake: warning: 10001 points written, but the program reads at most 9999: type "
            "9999 to analyse the first 99.99 s\n"
            "terraquake: warning: with 9999 points the program reads 1249 whole records of eight "
            "samples; the last 7 samples count as 0.0\n");
  EXPECT_EQ(result.out,
            "long.txt: 10001 points, DT 0.01 s, peak 0.5 g at sample 5001 (t = 50.01 s)\n"
            "Wrote long.txt.txt. Type into the case:\n"
            "  Accelerogram file -> long.txt.txt\n"
            "  Number of points  -> 9999\n"
            "  DT (sec)          -> 0.01\n");
  const std::string text = readFile(dir_ / "long.txt.txt");
  std::size_t records = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++records;
  }
  EXPECT_EQ(records, 1u + 1251u);  // header, 1250 full records, one of a single sample
  EXPECT_EQ(text.substr(text.size() - 11), " 0.001000\r\n");
}

// Fewer than eight points give the program nothing to read.
TEST_F(ConvertTool, FewerThanEightPoints) {
  writeFile(dir_ / "short.txt", "0.00 0.1\n0.01 -0.2\n0.02 0.3\n");
  const ToolRun result = run({"short.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "terraquake: warning: with 3 points the program reads no sample: it reads whole "
            "records of eight\n");
  EXPECT_EQ(readFile(dir_ / "short.txt.txt"),
            "Converted from short.txt (time and acceleration columns): 3 points, DT 0.01 s, "
            "acceleration in g\r\n"
            " 0.100000-0.200000 0.300000\r\n");
}

// A name longer than the case's 30 characters is pointed out.
TEST_F(ConvertTool, LongOutputName) {
  writeFile(dir_ / "acc.txt", "1\n2\n3\n4\n5\n6\n7\n8\n");
  const std::string name = "a-rather-long-accelerogram-name.txt";
  const ToolRun result = run({"acc.txt", "--dt", "0.01", "-o", name});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "terraquake: warning: the case keeps file names of at most 30 characters and " + name +
                " has 35: choose a shorter one with -o\n");
}

// Every refusal is one line on standard error, exit status 1, and no output file.
TEST_F(ConvertTool, Refusals) {
  writeFile(dir_ / "rec.at2", kPeer);
  writeFile(dir_ / "wide.txt", "0 0.1\n0.01 -12.5\n");
  writeFile(dir_ / "one.txt", "0.1\n0.2\n");
  const std::string usage =
      "usage: terraquake-convert IN [-o OUT] [--dt DT] [--units g|m/s2|cm/s2]\n"
      "                          [--format NAME] [--channel K] [--resample DT] [--window]\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{}, "terraquake: error: no input file given\n" + usage},
      {{"rec.at2", "-q"}, "terraquake: error: unknown option -q\n" + usage},
      {{"rec.at2", "--dt"}, "terraquake: error: --dt needs a value\n" + usage},
      {{"rec.at2", "x.at2"}, "terraquake: error: more than one input file given\n" + usage},
      {{"rec.at2", "--units", "ft/s2"},
       "terraquake: error: --units takes g, m/s2 or cm/s2, not \"ft/s2\"\n"},
      {{"rec.at2", "--dt", "-0.01"},
       "terraquake: error: --dt needs a positive time step in seconds, not \"-0.01\"\n"},
      {{"rec.at2", "--dt", "fast"},
       "terraquake: error: --dt needs a positive time step in seconds, not \"fast\"\n"},
      {{"missing.at2"}, "terraquake: error: cannot open missing.at2: No such file or directory\n"},
      {{"one.txt"},
       "terraquake: error: one.txt has one column (acceleration only): give the time step with "
       "--dt\n"},
      {{"wide.txt"},
       "terraquake: error: sample 2 (t = 0.02 s) is -12.5 g, which the F9.6 fields of an "
       "accelerogram file cannot hold (-9.999999 to 99.999999 g): are the values in m/s2 or "
       "cm/s2 (--units)?\n"},
      {{"rec.at2", "--units", "cm/s2", "--dt", "0"},
       "terraquake: error: --dt needs a positive time step in seconds, not \"0\"\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "rec.at2.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "wide.txt.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "one.txt.txt"));
}

// --help and --version answer on standard output with status 0 and convert nothing.
TEST_F(ConvertTool, HelpAndVersion) {
  writeFile(dir_ / "rec.at2", kPeer);
  const std::string help =
      "usage: terraquake-convert IN [-o OUT] [--dt DT] [--units g|m/s2|cm/s2]\n"
      "                          [--format NAME] [--channel K] [--resample DT] [--window]\n"
      "NAME: cosmos, smc, csmip, esm, knet, peer or columns (without --format, the layout is "
      "chosen by the file's content)\n";
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"--help"}, help},
      {{"rec.at2", "-h"}, help},
      {{"--version"}, "terraquake-convert 2.1.1\n"},
  };
  for (const auto& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, 0) << c.out;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "rec.at2.txt"));
}

// Input that the line reader refuses: a line longer than 4096 characters.
TEST_F(ConvertTool, UnreadableInput) {
  writeFile(dir_ / "long.txt", "0.1\n0.2\n" + std::string(5000, '3') + "\n");
  const ToolRun longLine = run({"long.txt", "--dt", "0.01"});
  EXPECT_EQ(longLine.status, 1);
  EXPECT_EQ(longLine.err, "terraquake: error: line 3 of long.txt is longer than 4096 characters\n");
  EXPECT_EQ(longLine.out, "");
  EXPECT_FALSE(fs::exists(dir_ / "long.txt.txt"));
}

// Evenly spaced times from 1000 s: accepted, their step is DT, and --dt replaces it with a
// warning.
TEST_F(ConvertTool, LateTimeColumn) {
  writeFile(dir_ / "late.txt",
            "1000.000 0.01\n1000.005 0.01\n1000.010 0.01\n1000.015 0.01\n"
            "1000.020 0.01\n1000.025 0.01\n1000.030 0.01\n1000.035 0.01\n");
  const ToolRun result = run({"late.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "terraquake: warning: the record's peak 0.01 g is below 0.1 g: its samples are written "
            "multiplied by 10^1 (peak 0.1 g) to keep six significant digits of its shape, which is "
            "all the program uses\n");
  EXPECT_EQ(result.out,
            "late.txt: 8 points, DT 0.005 s, peak 0.01 g at sample 1 (t = 0.005 s)\n"
            "Wrote late.txt.txt. Type into the case:\n"
            "  Accelerogram file -> late.txt.txt\n"
            "  Number of points  -> 8\n"
            "  DT (sec)          -> 0.005\n");
  const ToolRun given = run({"late.txt", "--dt", "0.01", "-o", "given.txt"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err,
            "terraquake: warning: --dt 0.01 s replaces the step 0.005 s of the time column of "
            "late.txt\n"
            "terraquake: warning: the record's peak 0.01 g is below 0.1 g: its samples are written "
            "multiplied by 10^1 (peak 0.1 g) to keep six significant digits of its shape, which is "
            "all the program uses\n");
  // A peak below 0.1 g is written x 10^k, bringing it into [0.1, 1) g.
  EXPECT_EQ(readFile(dir_ / "given.txt"),
            "Converted from late.txt (time and acceleration columns; scaled by 10^1, true peak "
            "0.01 g): 8 points, DT 0.01 s, acceleration in g\r\n"
            " 0.100000 0.100000 0.100000 0.100000 0.100000 0.100000 0.100000 0.100000\r\n");
}

#ifndef _WIN32
// One column of `count` samples, 0.001 g each.
std::string samplesText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "0.001\n";
  return text;
}

using terraquake::test_support::limitFileSize;

// A full disk (files may grow to 4096 bytes): the output is refused, the good file of that name
// stays as it was, and no temporary file is left behind.
TEST_F(ConvertTool, FullDiskKeepsTheOldFile) {
  // 2000 samples are 250 records of 74 characters: beyond the limit.
  writeFile(dir_ / "long.txt", samplesText(2000));
  writeFile(dir_ / "long.txt.txt", "the good old file\r\n");
  const ToolRun full = run({"long.txt", "--dt", "0.01"}, limitFileSize);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "terraquake: error: cannot write long.txt.txt\n");
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(readFile(dir_ / "long.txt.txt"), "the good old file\r\n");

  const ToolRun fresh = run({"long.txt", "--dt", "0.01", "-o", "new.txt"}, limitFileSize);
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(fresh.err, "terraquake: error: cannot write new.txt\n");
  EXPECT_EQ(entriesOf(dir_),
            (std::set<std::string>{".stderr", ".stdout", "long.txt", "long.txt.txt"}));

  // Without the limit the old file is replaced whole.
  const ToolRun room = run({"long.txt", "--dt", "0.01"});
  EXPECT_EQ(room.status, 0) << room.err;
  std::string converted =
      "Converted from long.txt (acceleration column; scaled by 10^2, true peak 0.001 g): 2000 "
      "points, DT 0.01 s, acceleration in g\r\n";
  for (int record = 0; record < 250; ++record) {
    for (int k = 0; k < 8; ++k) converted += " 0.100000";
    converted += "\r\n";
  }
  EXPECT_EQ(readFile(dir_ / "long.txt.txt"), converted);
  EXPECT_EQ(entriesOf(dir_),
            (std::set<std::string>{".stderr", ".stdout", "long.txt", "long.txt.txt"}));
}

// The output may not replace the record being converted, even by a link's name (every other name
// is in tool_files' unit test); the refusal comes before anything is read or written.
TEST_F(ConvertTool, OutputNamedAfterItsInput) {
  writeFile(dir_ / "rec.at2", kPeer);
  fs::create_symlink("rec.at2", dir_ / "link.at2");
  const ToolRun result = run({"rec.at2", "-o", "link.at2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "terraquake: error: cannot create link.at2: it is the input record rec.at2\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(readFile(dir_ / "rec.at2"), kPeer);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.at2"));
  EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{".stderr", ".stdout", "link.at2", "rec.at2"}));
}

// Only a regular file is read: a pipe that would wait for a writer is refused at once (the other
// kinds are in tool_files' unit test).
TEST_F(ConvertTool, InputThatIsNoRegularFile) {
  ASSERT_TRUE(terraquake::test_support::makeFifo(dir_ / "pipe.txt"));
  const ToolRun result = run({"pipe.txt", "--dt", "0.01", "-o", "out.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "terraquake: error: cannot open pipe.txt: it is not a regular file\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

// An output that may not be written is refused and left as it is (a link written through, a
// device and a folder are in tool_files' unit test).
TEST_F(ConvertTool, AReadOnlyOutputIsRefused) {
  writeFile(dir_ / "acc.txt", samplesText(8));
  writeFile(dir_ / "kept.txt", "kept\r\n");
  fs::permissions(dir_ / "kept.txt", fs::perms::owner_read);
  const ToolRun readOnly = run({"acc.txt", "--dt", "0.01", "-o", "kept.txt"},
                               terraquake::test_support::dropFileModeCapabilities);
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_EQ(readOnly.err, "terraquake: error: cannot create kept.txt: Permission denied\n");
  EXPECT_EQ(readFile(dir_ / "kept.txt"), "kept\r\n");
  EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{".stderr", ".stdout", "acc.txt", "kept.txt"}));
}

// Ended by a stop signal while it writes, the converter leaves no temporary file. The signal is
// sent as soon as the temporary file shows, while the 3.7 MB of a long record are written (a
// conversion that ends before it is seen is run again).
TEST_F(ConvertTool, AStopSignalWhileWritingLeavesNoTemporaryFile) {
  writeFile(dir_ / "long.txt", samplesText(400000));
  const auto temporaryFiles = [this] {
    std::set<std::string> found;
    for (const std::string& name : entriesOf(dir_)) {
      if (name.starts_with(".terraquake-")) found.insert(name);
    }
    return found;
  };
  int caught = 0;
  for (int attempt = 0; attempt < 20 && caught == 0; ++attempt) {
    terraquake::test_support::BackgroundRun tool(terraquake::test_support::programInFolder(
        {TERRAQUAKE_CONVERT_BINARY, "long.txt", "--dt", "0.01", "-o", "out.txt"}, dir_));
    ASSERT_NE(tool.systemId(), -1);
    while (terraquake::test_support::processIsRunning(tool.systemId())) {
      if (!temporaryFiles().empty()) {
        ASSERT_TRUE(tool.sendStopSignal(terraquake::platform::StopSignal::Interrupt));
        ++caught;
        break;
      }
    }
    const ToolRun ended = tool.wait();
    // Ended by the signal itself (-1), or finished before it was seen.
    EXPECT_EQ(ended.status, caught == 1 ? -1 : 0) << ended.err;
    EXPECT_EQ(temporaryFiles(), std::set<std::string>{});
    fs::remove(dir_ / "out.txt");
  }
  EXPECT_EQ(caught, 1) << "the temporary file never showed while the converter ran";
}
#endif

}  // namespace
