// Terraquake: simplified one-dimensional seismic site-response analysis of a layered soil column
// on bedrock, driven by a console dialog. Takes no arguments.
#include "platform/platform.h"
#include "run/run_sequence.h"
#include "textio/channels.h"

int main() {
  terraquake::platform::prepareConsole();
  terraquake::textio::RunChannels channels;
  return terraquake::run::runToCompletion(channels);
}
