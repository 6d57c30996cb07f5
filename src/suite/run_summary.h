// The summary of a suite: one CSV row per motion with the figures of its results file (Te, N,
// Ts, Aa, Av, Asa,p*, Asa,r*) read back from the labelled value lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terraquake::suite {

// One value of the results file: the number in the 8 columns after its 50-character label, or
// none when those columns hold no number (a field of asterisks); `printed` is the field as it
// stands, without blanks.
struct Figure {
  bool known = false;
  float real = 0.0f;  // the real figures (F8.3)
  int32_t count = 0;  // N (I8)
  std::string printed;
};

struct RunFigures {
  Figure Te;        // predominant excitation period (s)
  Figure N;         // number of significant cycles
  Figure Ts;        // non-linear soil period (s)
  Figure Aa;        // amplification of peak ground acceleration
  Figure Av;        // amplification of peak ground velocity
  Figure AsaPStar;  // peak value of the normalised spectral amplification
  Figure AsaRStar;  // residual value of the normalised spectral amplification
};

// Reads the seven figures from the text of a results file, each from the first line that starts
// with its label. Returns false with `error` set when a label is missing or its line is too short
// for the value field.
bool readRunFigures(std::string_view resultsText, RunFigures& figures, std::string& error);

// One motion of the suite as the summary shows it.
struct SummaryRow {
  std::string motion;        // the motion file as named on the command line
  bool prepared = false;     // the run's case was written: points and DT are known
  int32_t pointCount = 0;    // points of the run's case
  float DT = 0.0f;           // time step of the run's case (s)
  bool figuresRead = false;  // the run's results file was read back into `figures`
  RunFigures figures{};
  bool completed = false;  // the run completed and is part of the mean spectra
  std::string status;      // "completed", or "failed: " and why
};

// The heading line of summary.csv, CR LF ended.
void formatSummaryHeading(std::string& out);

// One row of summary.csv, CR LF ended: the motion, points, DT as the case file holds it (F8.5),
// Te, N, Ts, Aa, Av, Asa,p*, Asa,r* as the results file prints them (empty cells when it was not
// read), and the status. A cell holding a comma, a quotation mark or a line end is quoted, its
// quotation marks doubled.
void formatSummaryRow(const SummaryRow& row, std::string& out);

}  // namespace terraquake::suite
