// The mean spectra of a suite: period by period, the mean of PSA-bedrock, PSA-surface, Asa and
// Asa* over the runs that completed, in the spectra file's own layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reports/report_formats.h"
#include "textio/capacity.h"

namespace terraquake::suite {

// A spectra file has one row per period of the grid, and the grid at most the capacity's periods.
constexpr int32_t kMaxSpectraRows = textio::kCapacity;

// The four spectral columns after the period.
constexpr int32_t kSpectralColumns = static_cast<int32_t>(reports::kSpectraColumns) - 1;

// The running sums of a suite's spectra files. Each value is summed as the whole number of
// millionths its six printed decimals give, so that the mean is the exact mean of the printed
// values, rounded to six decimals half away from zero like every F field of the program.
struct SpectraSums {
  int32_t fileCount = 0;
  int32_t rowCount = 0;                          // rows of the first file; every file the same
  std::array<float, kMaxSpectraRows> periods{};  // Tstr of each row, as read from the first file
  std::array<std::array<int64_t, kSpectralColumns>, kMaxSpectraRows> millionths{};
  // The file being added, held until all of it has been read.
  std::array<float, kMaxSpectraRows> filePeriods{};
  std::array<std::array<int64_t, kSpectralColumns>, kMaxSpectraRows> fileMillionths{};
};

// Adds the text of one spectra file: its heading record, then rows of 5F12.6. Returns false with
// `error` set, and adds nothing, when the heading is not the spectra heading, a row is not 60
// columns of five F12.6 values, a value lies beyond what F12.6 prints, the file has more than
// kMaxSpectraRows rows, or its rows or periods differ from the files added before.
bool addSpectraFile(std::string_view text, SpectraSums& sums, std::string& error);

// The mean spectra file: the spectra heading, then one 5F12.6 row per period holding the period
// and the means of the four columns over the files added; CR LF record ends. Nothing when no file
// was added.
void formatMeanSpectra(const SpectraSums& sums, std::string& out);

}  // namespace terraquake::suite
