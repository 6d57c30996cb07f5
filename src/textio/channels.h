// The four text channels of a run and the operations that every prompt, answer and file goes
// through. Every operation here either completes or ends the run with an error report; callers
// never check for failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/fixed_text.h"
#include "textio/free_form.h"
#include "textio/record_layout.h"

namespace terraquake::textio {

// Channel numbers as the error reports show them.
enum class Channel : int32_t {
  ConsoleOutput = -1,  // "CONOUT$": prompts, banner, messages (standard output)
  ConsoleInput = -4,   // "CONIN$": answers (standard input)
  Reading = 5,         // the case file being loaded, then the accelerogram file
  Writing = 6,         // the case file being saved, then the results file, then the spectra file
};

// Writes `layout` with `values` to the console output or the writing channel.
void writeRecords(Channel channel, const Layout& layout, std::initializer_list<Value> values = {});

// Reads free-form values into `targets` from the console input or the reading channel. An empty
// list consumes exactly one line.
void readFreeForm(Channel channel, std::initializer_list<Target> targets = {});

// Consumes one line of the console input, whatever it holds. Returns false, and reports nothing,
// when the input has ended.
bool consumeLineIfAny(Channel channel);

// Reads one line of the reading channel as the Fw.d fields of `layout` into `targets`.
void readFixedFields(Channel channel, const Layout& layout, std::span<float> targets);

// Open-or-create `name` (without its blanks) on the reading or the writing channel. A name that
// denotes the file already open on that channel keeps it open where it is.
void openForReading(const FileName& name);
void openForWriting(const FileName& name);

// Closes the reading and writing channels (all records already written). Called at every end of
// the run; the run never closes a file otherwise.
void closeAllChannels();

// The file name the error reports show for `channel`: "CONOUT$", "CONIN$", or the name of the
// file last opened on the reading or writing channel (without its blanks).
std::string_view channelFileName(Channel channel);

// Makes sure standard input, output and error are open descriptors, so that no file the run opens
// can take their place (a report written to a closed standard error would otherwise land in the
// case file opened after it). A closed one is opened on /dev/null for reading only: a closed
// input then reads as ended, and writes to a closed output fail as writes. Called once at the
// start of a run.
void reserveConsoleDescriptors();

// Test seam: the console channels use these descriptors instead of 0 and 1, and both file
// channels start empty again.
void attachConsole(int inputFd, int outputFd);

}  // namespace terraquake::textio
