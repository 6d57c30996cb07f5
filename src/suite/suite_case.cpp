#include "suite/suite_case.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <type_traits>

#include "case/case_file.h"
#include "suite/child_process.h"
#include "textio/channels.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/record_layout.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

// The case comes back from the reader's process as its bytes.
static_assert(std::is_trivially_copyable_v<cases::AnalysisCase>);

// The longest file name the program's name fields hold.
constexpr std::size_t kNameColumns = 30;

// The one case each forked copy works on (the profile is large for the stack).
cases::AnalysisCase& workCase() {
  static cases::AnalysisCase held;
  return held;
}

// A name as a quoted free-form text value, so that blanks, commas and slashes stay part of it.
std::string quotedAnswer(std::string_view name) {
  std::string answer = "'";
  for (const char c : name) {
    if (c == '\'') answer += '\'';
    answer += c;
  }
  answer += "'\r\n";
  return answer;
}

// The child's side of readCaseFile: the console answers with the case name, the case goes back
// through `resultFd`.
void loadInChild(const fs::path& folder, const std::string& name, int resultFd) {
  std::array<int, 2> answers{};
  const int console = ::open("/dev/null", O_WRONLY);
  if (::pipe(answers.data()) != 0 || console < 0) {
    std::fprintf(stderr, "cannot make the reader's console: %s\n", std::strerror(errno));
    std::exit(1);
  }
  const std::string answer = quotedAnswer(name);
  if (::write(answers[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
    std::exit(1);
  }
  ::close(answers[1]);
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
    std::exit(1);
  }
  textio::attachConsole(answers[0], console);
  cases::loadCaseFile(workCase());
  textio::closeAllChannels();
  const char* bytes = reinterpret_cast<const char*>(&workCase());
  std::size_t left = sizeof(cases::AnalysisCase);
  while (left > 0) {
    const ssize_t written = ::write(resultFd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) std::exit(1);
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

bool readCaseFile(const std::string& path, cases::AnalysisCase& analysisCase, std::string& error) {
  std::error_code status;
  if (!fs::is_regular_file(path, status)) {
    // The reader would leave an empty file of that name behind; the suite refuses first.
    error = "no case file " + path;
    return false;
  }
  const fs::path file(path);
  const std::string name = file.filename().string();
  if (name.size() > kNameColumns) {
    error = "the case file name " + name + " is longer than the program's 30-character name field";
    return false;
  }
  std::string bytes;
  if (!runForked([&](int resultFd) { loadInChild(file.parent_path(), name, resultFd); }, bytes,
                 error)) {
    return false;
  }
  if (bytes.size() != sizeof(cases::AnalysisCase)) {
    error = "the case reader returned no case";
    return false;
  }
  std::memcpy(&analysisCase, bytes.data(), sizeof(cases::AnalysisCase));
  return true;
}

bool writeRunCase(const cases::AnalysisCase& analysisCase, const std::string& folder,
                  const RunMotion& motion, std::string& error) {
  std::string nothing;
  return runForked(
      [&](int) {
        if (::chdir(folder.c_str()) != 0) {
          std::fprintf(stderr, "cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
          std::exit(1);
        }
        cases::AnalysisCase& runCase = workCase();
        runCase = analysisCase;
        runCase.caseFileName = textio::FileName::from(kRunCaseName);
        runCase.motion.accelerogramFile = textio::FileName::from(kRunMotionName);
        runCase.motion.pointCount = motion.pointCount;
        runCase.motion.DT = motion.DT;
        cases::saveCaseFile(runCase);
        textio::closeAllChannels();
      },
      nothing, error);
}

bool roundedInCaseFile(float DT, float& held) {
  std::string field;
  textio::formatReal(DT, 8, 5, field);
  textio::InputStream input(field);
  held = 0.0f;
  const std::array<textio::Target, 1> target = {textio::Target(held)};
  const bool read = textio::readFreeFormValues(input, target) == textio::ReadStatus::Ok;
  return !read || held != DT;
}

}  // namespace terraquake::suite
