#include "run/console_pause.h"

namespace terraquake::run {

bool pauseAfterError(bool ownsConsoleAlone, bool inputIsConsole) {
  return ownsConsoleAlone && inputIsConsole;
}

}  // namespace terraquake::run
