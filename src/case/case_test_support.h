// Test support for the case file and the dialog: each test runs in a fresh temporary folder with
// the console attached to two files there, one holding the typed answers and one collecting what
// the console shows.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "textio/channels.h"

namespace terraquake::cases::testing_support {

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "terraquake-case-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workDir_ = pattern;
    std::filesystem::current_path(workDir_);
  }

  void TearDown() override {
    textio::closeAllChannels();
    closeConsole();
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(workDir_);
  }

  // Attaches the console: `answers` is what the user types, the output starts empty.
  void type(const std::string& answers) {
    closeConsole();
    writeFile(kAnswers, answers);
    inputFd_ = open(kAnswers, O_RDONLY);
    outputFd_ = open(kConsole, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(inputFd_, 0);
    ASSERT_GE(outputFd_, 0);
    textio::attachConsole(inputFd_, outputFd_);
  }

  // Everything the console has shown since type().
  std::string console() const { return readFile(kConsole); }

 private:
  static constexpr const char* kAnswers = "console-input";
  static constexpr const char* kConsole = "console-output";

  void closeConsole() {
    if (inputFd_ >= 0) close(inputFd_);
    if (outputFd_ >= 0) close(outputFd_);
    inputFd_ = -1;
    outputFd_ = -1;
  }

  std::filesystem::path previousDir_;
  std::filesystem::path workDir_;
  int inputFd_ = -1;
  int outputFd_ = -1;
};

}  // namespace terraquake::cases::testing_support
