// Test support for the case file and the dialog: each test runs in a fresh temporary folder with
// the console attached to two files there, one holding the typed answers and one collecting what
// the console shows.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "textio/channels.h"

namespace terraquake::cases::testing_support {

using test_support::readFile;
using test_support::writeFile;

class ConsoleTest : public test_support::ScratchFolderTest {
 protected:
  ConsoleTest()
      : ScratchFolderTest((std::filesystem::temp_directory_path() / "terraquake-case-").string(),
                          test_support::WorkIn::ScratchFolder) {}

  void TearDown() override {
    textio::closeAllChannels();
    closeConsole();
    ScratchFolderTest::TearDown();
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

  int inputFd_ = -1;
  int outputFd_ = -1;
};

}  // namespace terraquake::cases::testing_support
