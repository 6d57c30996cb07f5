// Interactive entry of an analysis case at the console.
#pragma once

#include "case/analysis_case.h"
#include "textio/channels.h"

namespace terraquake::cases {

// Leads the user through the soil profile, the motion settings, the period range and the name to
// save the case under; fills the case with Htot and the velocities derived from blow counts.
void enterCase(textio::RunChannels& channels, AnalysisCase& analysisCase);

}  // namespace terraquake::cases
