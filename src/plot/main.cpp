// terraquake-plot: draws a spectra file as one SVG page, the bedrock and surface PSA in one panel
// and Asa, Asa* in the other, with Te and Ts of the results file marked when it is given, and the
// surface spectra of other spectra files (the motions of a suite) drawn light under its own.
//
// usage: terraquake-plot SPECTRA_FILE [-o OUT.svg] [--results RESULTS_FILE]
//                       [--overlay SPECTRA_FILE...]
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "plot/spectra_table.h"
#include "plot/svg_plot.h"
#include "plot/table_length.h"
#include "textio/input_stream.h"
#include "textio/run_error.h"
#include "textio/tool_files.h"

namespace {

using terraquake::textio::openToolInput;
using terraquake::textio::printWarnings;
using terraquake::textio::refuse;
using terraquake::textio::writeToolOutput;

constexpr const char* kUsage =
    "usage: terraquake-plot SPECTRA_FILE [-o OUT.svg] [--results RESULTS_FILE]"
    " [--overlay SPECTRA_FILE...]";

struct Arguments {
  bool help = false;  // -h or --help: the usage line, and nothing else
  std::string spectraFile;
  std::string outputFile;                 // empty: the spectra file's name with ".svg" appended
  std::string resultsFile;                // empty: no Te and Ts marks
  std::vector<std::string> overlayFiles;  // their PSA-surface drawn under the file's own
};

Arguments parseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "-h" || word == "--help") {
      arguments.help = true;
      return arguments;
    }
    if (word == "-o" || word == "--results") {
      if (i + 1 >= argc) refuse("%s needs a file name\n%s", argv[i], kUsage);
      (word == "-o" ? arguments.outputFile : arguments.resultsFile) = argv[++i];
      continue;
    }
    if (word == "--overlay") {
      // Every file name up to the next option.
      const std::size_t before = arguments.overlayFiles.size();
      while (i + 1 < argc && !(argv[i + 1][0] == '-' && argv[i + 1][1] != '\0')) {
        arguments.overlayFiles.emplace_back(argv[++i]);
      }
      if (arguments.overlayFiles.size() == before) {
        refuse("--overlay needs at least one spectra file\n%s", kUsage);
      }
      continue;
    }
    if (word.size() > 1 && word.front() == '-') refuse("unknown option %s\n%s", argv[i], kUsage);
    if (!arguments.spectraFile.empty()) refuse("more than one spectra file given\n%s", kUsage);
    arguments.spectraFile = word;
  }
  if (arguments.spectraFile.empty()) refuse("no spectra file given\n%s", kUsage);
  if (arguments.outputFile.empty()) arguments.outputFile = arguments.spectraFile + ".svg";
  return arguments;
}

// Reads the tool's input file `name` with `read(input, error)`, and refuses with its error.
template <typename Read>
void readToolInput(const std::string& name, Read&& read) {
  const int fd = openToolInput(name);
  terraquake::textio::InputStream input(fd);
  std::string error;
  const bool complete = read(input, error);
  terraquake::platform::closeFile(fd);
  if (!complete) refuse("%s", error.c_str());
}

int runPlot(int argc, char** argv) {
  using namespace terraquake;
  const Arguments arguments = parseArguments(argc, argv);
  if (arguments.help) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  textio::refuseOutputOverInput(arguments.outputFile, arguments.spectraFile, "the spectra file");
  if (!arguments.resultsFile.empty()) {
    textio::refuseOutputOverInput(arguments.outputFile, arguments.resultsFile, "the results file");
  }
  for (const std::string& name : arguments.overlayFiles) {
    textio::refuseOutputOverInput(arguments.outputFile, name, "the overlaid spectra file");
  }

  static plot::SpectraTable table;
  readToolInput(arguments.spectraFile, [&](textio::InputStream& input, std::string& error) {
    return plot::readSpectraTable(input, arguments.spectraFile, table, error);
  });

  plot::PeriodMarks marks;
  if (!arguments.resultsFile.empty()) {
    std::string warnings;
    readToolInput(arguments.resultsFile, [&](textio::InputStream& input, std::string& error) {
      return plot::readPeriodMarks(input, arguments.resultsFile, marks, error, warnings);
    });
    // The table against the period grid of the run's case file: a table cut short looks whole.
    plot::RunFileNames names;
    readToolInput(arguments.resultsFile, [&](textio::InputStream& input, std::string& error) {
      return plot::readRunFileNames(input, arguments.resultsFile, names, error);
    });
    if (!names.caseFile.empty()) {
      const std::string casePath = plot::caseFilePath(arguments.resultsFile, names);
      textio::refuseOutputOverInput(arguments.outputFile, casePath, "the case file");
      const std::string lengthWarning =
          plot::tableLengthWarning(table, arguments.spectraFile, casePath, arguments.resultsFile);
      if (!lengthWarning.empty()) warnings += lengthWarning + "\n";
    }
    printWarnings(warnings);
  }

  std::vector<std::unique_ptr<plot::SpectraTable>> overlays;
  std::vector<const plot::SpectraTable*> overlaid;
  for (const std::string& name : arguments.overlayFiles) {
    overlays.push_back(std::make_unique<plot::SpectraTable>());
    plot::SpectraTable& overlay = *overlays.back();
    readToolInput(name, [&](textio::InputStream& input, std::string& error) {
      return plot::readSpectraTable(input, name, overlay, error);
    });
    overlaid.push_back(&overlay);
  }

  std::string svg;
  plot::renderSpectraSvg(table, marks, overlaid, arguments.spectraFile, svg);
  writeToolOutput(arguments.outputFile, svg);

  std::printf("%s: %d %s plotted into %s\n", arguments.spectraFile.c_str(), table.rowCount,
              table.rowCount == 1 ? "row" : "rows", arguments.outputFile.c_str());
  if (table.rowCount == 0 && table.skippedRows == 0) {
    std::printf("  the file holds its heading only: empty panels\n");
  }
  if (!overlaid.empty()) {
    std::printf("  under it the PSA-surface of %zu overlaid %s\n", overlaid.size(),
                overlaid.size() == 1 ? "file" : "files");
  }
  if (table.skippedValues > 0) {
    std::printf("  %d %s not a finite number (NaN, Infinity or asterisks): not plotted\n",
                table.skippedValues, table.skippedValues == 1 ? "value is" : "values are");
  }
  if (table.skippedRows > 0) {
    std::printf("  %d %s no row of five values: left out\n", table.skippedRows,
                table.skippedRows == 1 ? "line is" : "lines are");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return terraquake::textio::runTool(argc, argv, runPlot);
}
