#include "suite/run_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace terraquake::suite {
namespace {

// The value lines of a results file as the program writes them, among the lines around them.
const std::string kResults =
    "* Soil Properties *\r\n"
    "  - Total height Htot (m)                        =  15.500\r\n"
    "  - Non-linear soil period Ts (sec)              =   0.280\r\n"
    "  - Bedrock period Tb (sec)                      =   0.073\r\n"
    "\r\n"
    "* Excitation Data (at bedrock) *\r\n"
    "  - Peak acceleration amax,b (g)                 =   0.250\r\n"
    "  - Predominant excitation period Te (sec)       =   0.500\r\n"
    "  - Number of significant cycles N               =      14\r\n"
    "\r\n"
    "* Terraquake Output *\r\n"
    "  - Amplification of peak ground acceleration Aa =   1.372\r\n"
    "  - Amplification of peak ground velocity Av     =-123.456\r\n"
    "  - Peak value of normalised spectra Asa,p*      =********\r\n"
    "  - Residual value of normalised spectra Asa,r*  =   0.831\r\n"
    "\r\n";

TEST(RunSummary, ReadsTheSevenFigures) {
  RunFigures figures;
  std::string error;
  ASSERT_TRUE(readRunFigures(kResults, figures, error)) << error;
  EXPECT_TRUE(figures.Te.known);
  EXPECT_EQ(figures.Te.real, 0.5f);
  EXPECT_EQ(figures.N.count, 14);
  EXPECT_EQ(figures.Ts.real, 0.28f);
  EXPECT_EQ(figures.Aa.real, 1.372f);
  EXPECT_EQ(figures.Av.real, -123.456f);  // a value filling its whole field
  EXPECT_EQ(figures.AsaRStar.real, 0.831f);
  EXPECT_TRUE(figures.AsaRStar.known);
  // A value too wide for its field is no number.
  EXPECT_FALSE(figures.AsaPStar.known);
  EXPECT_EQ(figures.AsaPStar.printed, "********");
}

TEST(RunSummary, FirstLineWithTheLabelAndLineFeedsAlone) {
  const std::string text =
      "  - Predominant excitation period Te (sec)       =   1.250\n"
      "  - Predominant excitation period Te (sec)       =   9.999\n"
      "  - Number of significant cycles N               =       3\n"
      "  - Non-linear soil period Ts (sec)              =   0.000\n"
      "  - Amplification of peak ground acceleration Aa =   1.000\n"
      "  - Amplification of peak ground velocity Av     =   1.000\n"
      "  - Peak value of normalised spectra Asa,p*      =   1.000\n"
      "  - Residual value of normalised spectra Asa,r*  =   1.000";
  RunFigures figures;
  std::string error;
  ASSERT_TRUE(readRunFigures(text, figures, error)) << error;
  EXPECT_EQ(figures.Te.real, 1.25f);
  EXPECT_EQ(figures.N.count, 3);
  EXPECT_EQ(figures.AsaRStar.real, 1.0f);
}

TEST(RunSummary, MissingOrCutValueLines) {
  RunFigures figures;
  std::string error;
  std::string withoutN = kResults;
  withoutN.erase(withoutN.find("  - Number"), 60);
  EXPECT_FALSE(readRunFigures(withoutN, figures, error));
  EXPECT_EQ(
      error,
      "the results file has no line '- Number of significant cycles N               = <value>'");

  std::string cutTs = kResults;
  cutTs.replace(cutTs.find("   0.280"), 8, "   0.2");  // 56 columns: no whole value field
  EXPECT_FALSE(readRunFigures(cutTs, figures, error));
  EXPECT_EQ(
      error,
      "the results file has no line '- Non-linear soil period Ts (sec)              = <value>'");

  EXPECT_FALSE(readRunFigures("", figures, error));
}

TEST(RunSummary, HeadingAndRows) {
  std::string out;
  formatSummaryHeading(out);
  EXPECT_EQ(out, "motion,points,DT,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",status\r\n");

  RunFigures figures;
  std::string error;
  ASSERT_TRUE(readRunFigures(kResults, figures, error));
  const SummaryRow completed{.motion = "records/kobe.AT2",
                             .prepared = true,
                             .pointCount = 4000,
                             .DT = 0.005f,
                             .figuresRead = true,
                             .figures = figures,
                             .completed = true,
                             .status = "completed"};
  out.clear();
  formatSummaryRow(completed, out);
  EXPECT_EQ(out,
            "records/kobe.AT2,4000,0.00500,0.500,14,0.280,1.372,-123.456,********,0.831,"
            "completed\r\n");

  // A failed run: its status holds the program's report, commas and all.
  const SummaryRow failed{.motion = "bad \"one\".txt",
                          .prepared = true,
                          .pointCount = 800,
                          .DT = 0.01f,
                          .status =
                              "failed: exit status 1: terraquake: severe (64): input "
                              "conversion error, unit 5, file motion.txt"};
  out.clear();
  formatSummaryRow(failed, out);
  EXPECT_EQ(out,
            "\"bad \"\"one\"\".txt\",800,0.01000,,,,,,,,\"failed: exit status 1: terraquake: "
            "severe (64): input conversion error, unit 5, file motion.txt\"\r\n");

  // Failed before its case was written: no points and DT either.
  const SummaryRow unprepared{.motion = "a,b.txt", .status = "failed: conversion, exit status 1"};
  out.clear();
  formatSummaryRow(unprepared, out);
  EXPECT_EQ(out, "\"a,b.txt\",,,,,,,,,,\"failed: conversion, exit status 1\"\r\n");

  // Read back, but left out of the mean: the figures stay.
  SummaryRow leftOut = completed;
  leftOut.completed = false;
  leftOut.status = "failed: left out of the mean";
  out.clear();
  formatSummaryRow(leftOut, out);
  EXPECT_EQ(out,
            "records/kobe.AT2,4000,0.00500,0.500,14,0.280,1.372,-123.456,********,0.831,"
            "failed: left out of the mean\r\n");
}

}  // namespace
}  // namespace terraquake::suite
