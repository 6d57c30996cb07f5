// Terraquake: simplified one-dimensional seismic site-response analysis of a layered soil column
// on bedrock, driven by a console dialog. Takes no arguments.
#include "run/run_sequence.h"

int main() {
  terraquake::run::runAnalysis();
  return 0;
}
