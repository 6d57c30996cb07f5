// The two reports of a run: the results file and the spectra file. They format the values they are
// given and compute nothing; their value lines, heading and rows are the report records of
// report_formats.h.
#pragma once

#include "case/analysis_case.h"
#include "excitation/excitation_analysis.h"
#include "site/site_response.h"
#include "textio/channels.h"
#include "textio/fixed_text.h"

namespace terraquake::reports {

// The names of the run's two reports.
struct ReportNames {
  textio::FileName resultsFileName;
  textio::FileName spectraFileName;
};

// The results file: file names, soil profile, soil properties, excitation data, factors.
void writeResultsFile(textio::RunChannels& channels, const cases::AnalysisCase& analysisCase,
                      const site::SoilProperties& soil,
                      const excitation::ExcitationData& excitation,
                      const site::AmplificationFactors& factors, const ReportNames& names);

// The spectra file: one heading, then one row per period of the grid with the bedrock and surface
// spectra and the two amplifications, as `surface` holds them.
void writeSpectraFile(textio::RunChannels& channels, const site::SurfaceSpectrum& surface,
                      const excitation::ExcitationData& excitation, const ReportNames& names);

}  // namespace terraquake::reports
