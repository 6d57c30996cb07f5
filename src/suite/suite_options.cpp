#include "suite/suite_options.h"

#include <charconv>
#include <system_error>

namespace terraquake::suite {
namespace {

// More parallel runs than this are a typing error rather than a machine.
constexpr int32_t kMaxJobs = 4096;

bool parseJobs(std::string_view text, int32_t& jobs) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  if (status != std::errc() || stop != end || value < 1 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

}  // namespace

bool parseSuiteOptions(const std::vector<std::string_view>& arguments, SuiteOptions& options,
                       std::string& error) {
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      options.help = true;
      return true;
    }
    const bool takesValue = argument == "-o" || argument == "-j" || argument == "--units" ||
                            argument == "--terraquake" || argument == "--convert";
    if (takesValue) {
      if (i + 1 >= arguments.size()) {
        error = "option " + std::string(argument) + " needs a value";
        return false;
      }
      const std::string_view value = arguments[++i];
      if (value.empty()) {
        error = "option " + std::string(argument) + " needs a value";
        return false;
      }
      if (argument == "-o") {
        options.outDir = value;
      } else if (argument == "-j") {
        if (!parseJobs(value, options.jobs)) {
          error = "-j needs a whole number of jobs from 1 to " + std::to_string(kMaxJobs) +
                  ", not '" + std::string(value) + "'";
          return false;
        }
      } else if (argument == "--units") {
        if (value != "g" && value != "m/s2" && value != "cm/s2") {
          error = "--units takes g, m/s2 or cm/s2, not '" + std::string(value) + "'";
          return false;
        }
        options.units = value;
      } else if (argument == "--terraquake") {
        options.terraquake = value;
      } else {
        options.convert = value;
      }
    } else if (argument.size() > 1 && argument.front() == '-') {
      error = "unknown option " + std::string(argument);
      return false;
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() < 2) {
    error = "a case file and at least one motion are needed";
    return false;
  }
  options.caseFile = files.front();
  options.motions.assign(files.begin() + 1, files.end());
  return true;
}

}  // namespace terraquake::suite
