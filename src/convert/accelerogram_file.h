// The accelerogram file in the program's input layout: one header line, then the samples in g as
// 8F9.6 records (columns 1-9, 10-18, ..., 64-72), each ended by CR LF, the last record holding
// the samples left over.
#pragma once

#include <string>
#include <string_view>

#include "convert/source_record.h"

namespace terraquake::convert {

// Returns false with `error` naming the first sample that an F9.6 field cannot hold: one that
// textio::formatReal writes as asterisks (99.9999995 g or more, -9.9999995 g or less) or one
// that is not a finite number.
bool checkSamplesFit(const SourceRecord& record, std::string& error);

// The header line (without its line end): where the samples come from, their count and DT.
std::string headerText(const SourceRecord& record, std::string_view sourceName);

// Appends the whole file: `header`, then the samples of `record`, eight to a record.
void formatAccelerogram(const SourceRecord& record, std::string_view header, std::string& out);

}  // namespace terraquake::convert
