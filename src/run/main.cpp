// Terraquake: simplified one-dimensional seismic site-response analysis of a layered soil column
// on bedrock, driven by a console dialog. Takes no arguments.
#include "platform/platform.h"
#include "run/console_pause.h"
#include "run/run_sequence.h"
#include "textio/channels.h"

int main() {
  namespace platform = terraquake::platform;
  platform::prepareConsole();
  terraquake::textio::RunChannels channels;
  const int status = terraquake::run::runToCompletion(channels);
  // Started with a double-click, the window would close over the error report.
  if (status != 0 &&
      terraquake::run::pauseAfterError(platform::ownsConsoleAlone(),
                                       platform::isTerminal(platform::kStandardInput))) {
    platform::waitForEnter();
  }
  return status;
}
