// Test helpers: a scratch directory the test runs in (so file names stay short enough for the
// 30-character name fields), and whole-file writes and reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace terraquake::excitation::testing_files {

// Makes a fresh directory under the test temporary directory the working directory, and goes
// back (leaving it behind for inspection) when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    const std::filesystem::path folder =
        test_support::makeScratchFolder(::testing::TempDir() + "terraquake_excitation_");
    if (folder.empty()) std::abort();
    std::filesystem::current_path(folder);
  }
  ~ScratchDirectory() { std::filesystem::current_path(previous_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

using test_support::readFile;
using test_support::writeFile;

inline bool fileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

}  // namespace terraquake::excitation::testing_files
