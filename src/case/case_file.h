// The case file: an analysis case as text records (headings and values) that a later run reads
// back instead of the dialog. Written with fixed fields, read free-form, so a hand-edited file
// need only keep each value on its record.
#pragma once

#include "case/analysis_case.h"
#include "textio/channels.h"

namespace terraquake::cases {

// Writes the 15 + layerCount records of the case file named by caseFileName.
void saveCaseFile(textio::RunChannels& channels, const AnalysisCase& analysisCase);

// Asks for the case file name and fills the whole case from the file, with Htot and the velocities
// derived from blow counts.
void loadCaseFile(textio::RunChannels& channels, AnalysisCase& analysisCase);

}  // namespace terraquake::cases
