#include "run/console_pause.h"

#include <gtest/gtest.h>

namespace terraquake::run {
namespace {

struct PauseCase {
  bool ownsConsoleAlone;
  bool inputIsConsole;
  bool pauses;
  const char* start;
};

TEST(ConsolePause, OnlyAWindowOfItsOwnWaitsForEnter) {
  const PauseCase cases[] = {
      {true, true, true, "a double-click: the window closes with the program"},
      {false, true, false, "from a command prompt, which keeps the window"},
      {true, false, false, "a window of its own, answers from a file (nothing to press)"},
      {false, false, false, "from a prompt with the answers redirected"},
  };
  for (const PauseCase& c : cases) {
    EXPECT_EQ(pauseAfterError(c.ownsConsoleAlone, c.inputIsConsole), c.pauses) << c.start;
  }
}

}  // namespace
}  // namespace terraquake::run
