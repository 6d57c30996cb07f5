// Test helpers: a scratch directory the test runs in (so file names stay short enough for the
// 30-character name fields), and whole-file writes and reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace terraquake::excitation::testing_files {

// Makes a fresh directory under the test temporary directory the working directory, and goes
// back (leaving it behind for inspection) when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = ::testing::TempDir() + "terraquake_excitation_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
  }
  ~ScratchDirectory() { std::filesystem::current_path(previous_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline void writeFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

}  // namespace terraquake::excitation::testing_files
