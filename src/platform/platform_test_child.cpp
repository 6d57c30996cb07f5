// The child program of the process tests (the platform's and the suite's). It shows each argument
// between brackets on a line of its own, then its standard input as it came, on standard output;
// names its working folder on standard error; and ends with status 3. Its line ends go through
// the C runtime's stdio, so that they show whether the console is in binary mode. Given --sleep
// alone, it only waits half a minute (a program that has to be ended).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"

int main(int argc, char** argv) {
  namespace platform = terraquake::platform;
  platform::prepareConsole();
  if (argc == 2 && std::string_view(argv[1]) == "--sleep") {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  std::fflush(stdout);
  char buffer[4096];
  long got = 0;
  while ((got = platform::readSome(platform::kStandardInput, buffer, sizeof buffer)) > 0) {
    platform::writeAll(platform::kStandardOutput,
                       std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  const std::u8string folder = std::filesystem::current_path().filename().u8string();
  std::fprintf(stderr, "in %s\n", std::string(folder.begin(), folder.end()).c_str());
  return 3;
}
