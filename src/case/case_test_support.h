// Test support for the case file and the dialog: each test runs in a fresh temporary folder with
// the console attached to two files there, one holding the typed answers and one collecting what
// the console shows.
#pragma once

#include <gtest/gtest.h>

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
    test_support::closeConsoleFiles(console_);
    ScratchFolderTest::TearDown();
  }

  // Attaches the console: `answers` is what the user types, the output starts empty.
  void type(const std::string& answers) {
    test_support::openConsoleFiles(kAnswers, answers, kConsole, console_);
    ASSERT_GE(console_.inputFd, 0);
    ASSERT_GE(console_.outputFd, 0);
    textio::attachConsole(console_.inputFd, console_.outputFd);
  }

  // Everything the console has shown since type().
  std::string console() const { return readFile(kConsole); }

 private:
  static constexpr const char* kAnswers = "console-input";
  static constexpr const char* kConsole = "console-output";

  test_support::ConsoleFiles console_;
};

}  // namespace terraquake::cases::testing_support
