// The channels of one run: the console (answers in, prompts and messages out) and the two file
// channels, held together in one object that the dialog and the file stages are handed. Every
// operation either completes or throws RunError with its report; callers never check for failure.
//
// Files are opened by name, created empty when they do not exist. A name that denotes the file
// already open on a channel keeps that file open where it is ("the same file stays open"), so that
// a spectra file given the results file's name continues it.
//
// Warnings ("terraquake: warning: ...") go to standard error as they arise, one line each, so that
// each stands after the answer it is about. A name read into a text field of more than one
// character (a file name) and cut to the field gives one, naming the name as kept.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "textio/fixed_text.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/record_layout.h"
#include "textio/run_error.h"

namespace terraquake::textio {

class RunChannels {
 public:
  // The process's console: standard input and standard output (see platform::prepareConsole).
  RunChannels();
  // A console in memory: the answers are read from `answers` (which must outlive the channels),
  // and everything the console shows is appended to `shown`. The warning lines are kept apart
  // and dropped.
  RunChannels(std::string_view answers, std::string& shown);
  // As above, with the warning lines appended to `warned` (which may be `shown` itself, so that
  // each line stands where it arose in the dialog).
  RunChannels(std::string_view answers, std::string& shown, std::string& warned);
  // Closes both file channels.
  ~RunChannels();
  RunChannels(const RunChannels&) = delete;
  RunChannels& operator=(const RunChannels&) = delete;

  // File names are opened inside `folder` (empty: the current folder); the reports still show the
  // names as given.
  void setFileFolder(std::string folder);

  // Writes `layout` with `values` to the console output or the writing channel. Records for the
  // writing channel are held in a buffer and go out in large writes; finishWriting() (or any other
  // operation of the run's channels) writes them out.
  void writeRecords(Channel channel, const Layout& layout,
                    std::initializer_list<Value> values = {});

  // Reads free-form values into `targets` from the console input or the reading channel. An empty
  // list consumes exactly one line.
  void readFreeForm(Channel channel, std::initializer_list<Target> targets = {});

  // Consumes one line of the console input, whatever it holds. Returns false, and reports nothing,
  // when the input has ended.
  bool consumeLineIfAny(Channel channel);

  // Reads one line of the reading channel as the Fw.d fields of `layout` into `targets`.
  void readFixedFields(Channel channel, const Layout& layout, std::span<float> targets);

  // Open-or-create `name` (without its blanks) on the reading or the writing channel.
  void openForReading(const FileName& name);
  void openForWriting(const FileName& name);

  // One warning line "terraquake: warning: <message>" on standard error (or the memory console's
  // warning lines).
  void warn(std::string_view message);

  // Whether the names `a` and `b` (without their blanks, in the file folder) both denote an
  // existing file and it is one file: the same name, another name or a link to it. A name under
  // which no file exists yet denotes none.
  bool nameSameFile(const FileName& a, const FileName& b) const;

  // Every record given to the writing channel is in its file.
  void finishWriting();

  // Closes the reading and writing channels, with every record written that can be.
  void closeAll();

  // The file name the error reports show for `channel`: "CONOUT$", "CONIN$", or the name of the
  // file last opened on the reading or writing channel (without its blanks).
  std::string_view fileName(Channel channel) const;

  // Throws the RunError of `report` on `channel`, naming the channel's file.
  [[noreturn]] void fail(Report report, Channel channel) const;

 private:
  // One file channel: the open file (or none), its identity for "same file" and its name.
  struct FileChannel {
    int fd = -1;
    bool readOnly = false;  // opened for reading only: its first record gives report 47
    platform::FileIdentity identity;
    std::string name;  // the trimmed name as given
  };
  enum class Purpose { Reading, Writing };

  InputStream* inputOf(Channel channel);
  std::string pathOf(std::string_view trimmed) const;
  void warnOfCutNames(Channel channel, std::span<const Target> targets, std::span<const bool> cut);
  void reportReadStatus(ReadStatus status, Channel channel, Report syntaxReport) const;
  bool openOnChannel(const FileName& name, Channel channel, FileChannel& fileChannel,
                     Purpose purpose);
  void writeConsole(std::string_view text);
  void flushWriting();
  void closeChannel(FileChannel& channel);

  int consoleOutputFd_ = 1;
  std::string* shownOutput_ = nullptr;   // the console in memory, when there is one
  std::string* warnedOutput_ = nullptr;  // its warning lines
  std::string droppedWarnings_;
  std::unique_ptr<InputStream> consoleInput_;
  FileChannel reading_;
  std::unique_ptr<InputStream> readingInput_;
  FileChannel writing_;
  std::string writingBuffer_;  // records of the writing channel not yet in its file
  std::string record_;         // the characters of one console write, reused
  std::string folder_;
};

}  // namespace terraquake::textio
