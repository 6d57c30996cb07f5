// terraquake-convert: writes an accelerogram file in the program's input layout (a header line,
// then 8F9.6 records in g) from a PEER .AT2 record or a one- or two-column text record, and
// prints the number of points and DT to type into the case.
//
// usage: terraquake-convert IN [-o OUT] [--dt DT] [--units g|m/s2|cm/s2]

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "convert/accelerogram_file.h"
#include "convert/source_record.h"
#include "platform/platform.h"
#include "terraquake_version.h"
#include "textio/capacity.h"
#include "textio/fixed_text.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/run_error.h"
#include "textio/tool_files.h"

namespace {

using terraquake::textio::kCapacity;
using terraquake::textio::printWarnings;
using terraquake::textio::refuse;
using terraquake::textio::warn;
using terraquake::textio::writeToolOutput;
namespace convert = terraquake::convert;

constexpr const char* kUsage =
    "usage: terraquake-convert IN [-o OUT] [--dt DT] [--units g|m/s2|cm/s2]";

// The program reads whole records of eight samples.
constexpr int32_t kSamplesPerRecord = 8;

// What the command line asks for besides a conversion.
enum class Request { Convert, Help, Version };

struct Arguments {
  Request request = Request::Convert;
  std::string inputFile;
  std::string outputFile;  // empty: the input file's name with ".txt" appended
  convert::ConvertOptions options;
};

struct UnitName {
  std::string_view name;
  convert::Units units;
};

constexpr UnitName kUnitNames[] = {
    {"g", convert::Units::G},
    {"m/s2", convert::Units::MetresPerSecondSquared},
    {"cm/s2", convert::Units::CentimetresPerSecondSquared},
};

// --dt DT: a positive time step, read as any answer is.
float timeStep(const char* text) {
  float dt = NAN;
  terraquake::textio::InputStream input{std::string_view(text)};
  const terraquake::textio::Target targets[] = {dt};
  if (terraquake::textio::readFreeFormValues(input, targets) !=
          terraquake::textio::ReadStatus::Ok ||
      !(dt > 0) || !std::isfinite(dt)) {
    refuse("--dt needs a positive time step in seconds, not \"%s\"", text);
  }
  return dt;
}

Arguments parseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "-h" || word == "--help") {
      arguments.request = Request::Help;
      return arguments;
    }
    if (word == "--version") {
      arguments.request = Request::Version;
      return arguments;
    }
    if (word == "-o" || word == "--dt" || word == "--units") {
      if (i + 1 >= argc) refuse("%s needs a value\n%s", argv[i], kUsage);
      const char* value = argv[++i];
      if (word == "-o") {
        arguments.outputFile = value;
      } else if (word == "--dt") {
        arguments.options.dtGiven = true;
        arguments.options.DT = timeStep(value);
      } else {
        bool known = false;
        for (const UnitName& unit : kUnitNames) {
          if (unit.name == value) {
            arguments.options.units = unit.units;
            known = true;
          }
        }
        if (!known) refuse("--units takes g, m/s2 or cm/s2, not \"%s\"", value);
      }
      continue;
    }
    if (word.size() > 1 && word.front() == '-') refuse("unknown option %s\n%s", argv[i], kUsage);
    if (!arguments.inputFile.empty()) refuse("more than one input file given\n%s", kUsage);
    arguments.inputFile = word;
  }
  if (arguments.inputFile.empty()) refuse("no input file given\n%s", kUsage);
  if (arguments.outputFile.empty()) arguments.outputFile = arguments.inputFile + ".txt";
  return arguments;
}

// The file name as it is typed at the prompt: between apostrophes (doubled inside) when a blank,
// comma, slash or quote would end or change the answer.
std::string typedName(std::string_view name) {
  if (name.find_first_of(" \t,/'\"") == std::string_view::npos) return std::string(name);
  std::string typed = "'";
  for (char c : name) {
    typed += c;
    if (c == '\'') typed += '\'';
  }
  return typed + "'";
}

std::string numberText(const char* format, double value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

int runConvert(int argc, char** argv) {
  const Arguments arguments = parseArguments(argc, argv);
  if (arguments.request == Request::Help) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  if (arguments.request == Request::Version) {
    std::printf("terraquake-convert %s\n", terraquake::kVersion);
    return 0;
  }
  terraquake::textio::refuseOutputOverInput(arguments.outputFile, arguments.inputFile,
                                            "the input record");

  // The samples are large for the stack.
  const auto source = std::make_unique<convert::SourceRecord>();
  convert::SourceRecord& record = *source;
  std::string error;
  std::string warnings;
  {
    const int fd = terraquake::textio::openToolInput(arguments.inputFile);
    terraquake::textio::InputStream input(fd);
    const bool read = convert::readSourceRecord(input, arguments.inputFile, arguments.options,
                                                record, error, warnings);
    terraquake::platform::closeFile(fd);
    if (!read) refuse("%s", error.c_str());
  }
  if (!convert::checkSamplesFit(record, error)) refuse("%s", error.c_str());
  printWarnings(warnings);

  std::string text;
  convert::formatAccelerogram(record, convert::headerText(record, arguments.inputFile), text);
  writeToolOutput(arguments.outputFile, text);

  // The peak, as the program will find it before rescaling; sample i stands at time i x DT.
  int32_t peakIndex = 0;
  float peak = 0.0f;
  for (int32_t i = 0; i < record.pointCount; ++i) {
    const float magnitude = std::fabs(record.samples[static_cast<std::size_t>(i)]);
    if (magnitude > peak) {
      peak = magnitude;
      peakIndex = i;
    }
  }
  const double peakTime = static_cast<double>(peakIndex + 1) * record.DT;

  const int32_t usable = record.pointCount < kCapacity ? record.pointCount : kCapacity;
  if (record.pointCount > kCapacity) {
    warn(std::to_string(record.pointCount) + " points written, but the program reads at most " +
         std::to_string(kCapacity) + ": type " + std::to_string(kCapacity) +
         " to analyse the first " + numberText("%.6g", static_cast<double>(kCapacity) * record.DT) +
         " s");
  }
  if (usable < kSamplesPerRecord) {
    warn("with " + std::to_string(usable) +
         " points the program reads no sample: it reads whole records of eight");
  } else if (usable % kSamplesPerRecord != 0) {
    warn("with " + std::to_string(usable) + " points the program reads " +
         std::to_string(usable / kSamplesPerRecord) + " whole records of eight samples; the last " +
         std::to_string(usable % kSamplesPerRecord) + " samples count as 0.0");
  }
  if (arguments.outputFile.size() > terraquake::textio::FileName{}.chars.size()) {
    warn("the case keeps file names of at most 30 characters and " + arguments.outputFile +
         " has " + std::to_string(arguments.outputFile.size()) + ": choose a shorter one with -o");
  }

  std::printf("%s: %d points, DT %s s, peak %s g at sample %d (t = %s s)\n",
              arguments.inputFile.c_str(), record.pointCount, numberText("%.6g", record.DT).c_str(),
              numberText("%.6g", peak).c_str(), peakIndex + 1,
              numberText("%.6g", peakTime).c_str());
  std::printf("Wrote %s. Type into the case:\n", arguments.outputFile.c_str());
  std::printf("  Accelerogram file -> %s\n", typedName(arguments.outputFile).c_str());
  std::printf("  Number of points  -> %d\n", usable);
  std::printf("  DT (sec)          -> %s\n", numberText("%.6g", record.DT).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return terraquake::textio::runTool(argc, argv, runConvert);
}
