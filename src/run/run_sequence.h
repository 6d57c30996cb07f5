// One run of the program: banner, case, excitation analysis, site response model, both reports,
// completion. Everything happens on one thread, strictly in this order.
#pragma once

namespace terraquake::run {

// Runs the whole dialog and analysis once. Returns after a completed run; any error has ended the
// process with its report before that.
void runAnalysis();

}  // namespace terraquake::run
