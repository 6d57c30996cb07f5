#include "case/case_file.h"

#include <cstddef>
#include <cstdint>

#include "textio/channels.h"

namespace terraquake::cases {
namespace {

using textio::Channel;
using textio::Layout;

// ---- The records of the case file --------------------------------------------------------------
//
// The writer puts each value in the fixed fields of its record; the reader takes the same values
// free-form, so a hand-edited file need only keep each value on its record. Headings are found by
// position and never compared: the reader consumes the record whatever it holds.

// A record of values under the heading that names them.
struct HeadedRecord {
  Layout heading;  // written as it stands, skipped by the reader
  Layout values;   // the writer's fields; the reader takes as many values free-form
};

// Records 1 and 2.
constexpr HeadedRecord kLayerCount = {"'NUMBER OF LAYERS (INCLUDING BEDROCK)'", "I8"};
// Record 3.
constexpr Layout kColumnHeading = "' No    H(m) Nspt Sand/Clay Vs(m/sec)'";
// Records 4 to 2 + L: row number, H, Nspt, soilType under the '/' of Sand/Clay, Vs.
constexpr Layout kSoilRow = "I3, F8.3, I5, 5X, A1, 4X, F10.2";
// Record 3 + L: the bedrock row has no height.
constexpr Layout kBedrockRow = "I3, 8X, I5, 5X, A1, 4X, F10.2";
// Records 4 + L to 15 + L.
constexpr HeadedRecord kAccelerogramFile = {"'ACCELEROGRAM FILE NAME'", "A30"};
constexpr HeadedRecord kPointCount = {"'NUMBER OF DATA POINTS'", "I8"};
constexpr HeadedRecord kTimeStep = {"'DT (sec)'", "F8.5"};
constexpr HeadedRecord kMaximumAcceleration = {"'MAXIMUM ACCELERATION FOR RESCALING (g)'", "F8.4"};
constexpr HeadedRecord kCycleRatio = {"'RATIO FOR NUMBER OF CYCLES'", "F8.3"};
constexpr HeadedRecord kPeriodRange = {"'SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)'",
                                       "3F8.3"};

// The file, record by record, in the one order the writer produces and the reader consumes.
// `Records` is the writer (with `Case` a const AnalysisCase) or the reader; each profile row
// comes with its row number, which the writer writes and the reader reads and throws away.
template <typename Records, typename Case>
void walkCaseFile(Records& records, Case& analysisCase) {
  records.layerCount(kLayerCount, analysisCase.layerCount);
  records.heading(kColumnHeading);
  const int32_t L = analysisCase.layerCount;
  for (int32_t i = 1; i <= L; ++i) {
    auto& layer = analysisCase.layers[static_cast<std::size_t>(i - 1)];
    if (i < L) {
      records.soilRow(kSoilRow, i, layer.H, layer.Nspt, layer.soilType, layer.Vs);
    } else {
      records.bedrockRow(kBedrockRow, i, layer.Nspt, layer.soilType, layer.Vs);
    }
  }
  auto& motion = analysisCase.motion;
  records.values(kAccelerogramFile, motion.accelerogramFile);
  records.values(kPointCount, motion.pointCount);
  records.values(kTimeStep, motion.DT);
  records.values(kMaximumAcceleration, motion.amax);
  records.values(kCycleRatio, motion.cycleRatio);
  auto& range = analysisCase.spectrumRange;
  records.values(kPeriodRange, range.Tmin, range.Tmax, range.Tstep);
}

// ---- Writing: fixed fields ---------------------------------------------------------------------

class CaseFileWriter {
 public:
  explicit CaseFileWriter(textio::RunChannels& channels) : channels_(channels) {}

  void heading(const Layout& heading) { channels_.writeRecords(Channel::Writing, heading); }

  template <typename... Fields>
  void values(const HeadedRecord& record, const Fields&... fields) {
    heading(record.heading);
    channels_.writeRecords(Channel::Writing, record.values, {fields...});
  }

  // The count was checked before the file was opened.
  void layerCount(const HeadedRecord& record, int32_t L) { values(record, L); }

  template <typename... Fields>
  void soilRow(const Layout& row, int32_t i, const Fields&... fields) {
    rowRecord(row, i, fields...);
  }
  template <typename... Fields>
  void bedrockRow(const Layout& row, int32_t i, const Fields&... fields) {
    rowRecord(row, i, fields...);
  }

 private:
  template <typename... Fields>
  void rowRecord(const Layout& row, int32_t i, const Fields&... fields) {
    channels_.writeRecords(Channel::Writing, row, {i, fields...});
  }

  textio::RunChannels& channels_;
};

// ---- Reading: free-form values -----------------------------------------------------------------

class CaseFileReader {
 public:
  CaseFileReader(textio::RunChannels& channels, AnalysisCase& analysisCase)
      : channels_(channels), case_(analysisCase) {}

  void heading(const Layout&) { channels_.readFreeForm(Channel::Reading); }

  template <typename... Fields>
  void values(const HeadedRecord& record, Fields&... fields) {
    heading(record.heading);
    channels_.readFreeForm(Channel::Reading, {fields...});
  }

  // The profile's size, refused before any row is read when the profile cannot hold it.
  void layerCount(const HeadedRecord& record, int32_t& L) {
    values(record, L);
    checkLayerCount(L);
  }

  // Htot, each partial sum stored as float; then the row's velocity from its blow count.
  template <typename... Fields>
  void soilRow(const Layout& row, int32_t i, Fields&... fields) {
    rowRecord(row, fields...);
    const SoilLayer& layer = case_.layers[static_cast<std::size_t>(i - 1)];
    case_.Htot = static_cast<float>(case_.Htot + static_cast<double>(layer.H));
    deriveVelocity(case_, i);
  }
  template <typename... Fields>
  void bedrockRow(const Layout& row, int32_t i, Fields&... fields) {
    rowRecord(row, fields...);
    deriveVelocity(case_, i);
  }

 private:
  // The row number is found by position only: a wrong one is read and thrown away.
  template <typename... Fields>
  void rowRecord(const Layout&, Fields&... fields) {
    int32_t rowNumber = 0;
    channels_.readFreeForm(Channel::Reading, {rowNumber, fields...});
  }

  textio::RunChannels& channels_;
  AnalysisCase& case_;
};

constexpr Layout kFileNameQuestion = "/ / / ' Input file name -> ' $";

}  // namespace

void saveCaseFile(textio::RunChannels& channels, const AnalysisCase& analysisCase) {
  // A case without a bedrock row, or with more rows than the profile holds, has no file form.
  checkLayerCount(analysisCase.layerCount);
  channels.openForWriting(analysisCase.caseFileName);
  CaseFileWriter writer(channels);
  walkCaseFile(writer, analysisCase);
  channels.finishWriting();
}

void loadCaseFile(textio::RunChannels& channels, AnalysisCase& analysisCase) {
  channels.writeRecords(Channel::ConsoleOutput, kFileNameQuestion);
  channels.readFreeForm(Channel::ConsoleInput, {analysisCase.caseFileName});
  channels.openForReading(analysisCase.caseFileName);
  // Htot is summed afresh from the rows read.
  analysisCase.Htot = 0.0f;
  CaseFileReader reader(channels, analysisCase);
  walkCaseFile(reader, analysisCase);
}

}  // namespace terraquake::cases
