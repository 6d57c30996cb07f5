#include <cstddef>
#include <cstdint>

#include "excitation/period_grid.h"
#include "reports/reports.h"
#include "site/site_response.h"
#include "textio/channels.h"

namespace terraquake::reports {
namespace {

using textio::Channel;
using textio::Layout;

// Record 1: five 12-column headings, each right-aligned over its field.
constexpr Layout kHeading = "'   Tstr(sec) PSA-bedrock PSA-surface' '         Asa        Asa*'";
// Record 1 + j: T_j, PSA-bedrock, PSA-surface, Asa, Asa* (the spectra first, then Asa before
// Asa*).
constexpr Layout kPeriodRow = "5F12.6";

}  // namespace

// Given:    range       Tmin, Tmax, Tstep (s) of the period grid
//           excitation  PSA-bedrock (g), position j for period T_j of the grid
//           soil        Ts (s)
//           factors     Aa, Asa,p*, Asa,r*
//           names       spectraFileName
// Returned: the spectra file, nT + 1 records, opened on the writing channel and left open there.
//
// The grid is walked exactly as the bedrock spectrum walked it, so row j shows and scales the
// bedrock value of its own period. Each row's surface values are formed just before it is written.
// Opening the spectra file closes the results file, or continues it when the names are the same.
void writeSpectraFile(textio::RunChannels& channels, const cases::SpectrumRange& range,
                      const excitation::ExcitationData& excitation,
                      const site::SoilProperties& soil, const site::AmplificationFactors& factors,
                      const ReportNames& names) {
  channels.openForWriting(names.spectraFileName);
  channels.writeRecords(Channel::Writing, kHeading);

  // The grid holds at most kMaxPeriods periods, the capacity of PSA-bedrock.
  const excitation::PeriodGrid grid = excitation::periodGrid(range);
  grid.walk([&](int32_t j, float T) {
    const float bedrock = excitation.psaBedrock[static_cast<std::size_t>(j)];
    const site::SurfaceSpectrumRow row = site::surfaceSpectrumRow(
        T, bedrock, soil.Ts, factors.Aa, factors.AsaPStar, factors.AsaRStar);
    channels.writeRecords(Channel::Writing, kPeriodRow,
                          {T, bedrock, row.psaSurface, row.Asa, row.AsaStar});
  });
  channels.finishWriting();
}

}  // namespace terraquake::reports
