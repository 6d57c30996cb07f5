// The output folder of a suite belongs to one run of it. The suite writes a marker file there
// that lists everything it may make: the run folders and the suite's own files with their
// temporary names. The next suite into that folder removes what the marker lists, and nothing
// else; a folder holding anything the marker does not list is refused, and so is one holding the
// suite's own inputs.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace terraquake::suite {

// The marker, in the output folder.
constexpr const char* kMarkerName = ".terraquake-suite";

// The first line of the marker: what it is and what it is for.
constexpr std::string_view kMarkerSignature =
    "terraquake-suite output folder: the next suite into it removes what is listed here, and "
    "nothing else";

// The files the suite may make in a run folder: the only ones ever removed from one.
constexpr std::array<std::string_view, 9> kRunFileNames = {
    "site.case",   "motion.txt",  "answers.txt", "console.txt",       "errors.txt",
    "results.txt", "spectra.txt", "convert.txt", "convert-errors.txt"};

// What a suite makes in its output folder.
struct OutputPlan {
  std::string folder;                   // OUTDIR, as given
  std::vector<std::string> runFolders;  // one per motion
  std::vector<std::string> files;       // the suite's files and their temporary names
};

// A file the suite reads, which its output folder must not hold.
struct SuiteInput {
  std::string path;  // as given
  std::string what;  // "the case file", "the motion"
};

// Makes `plan.folder` the suite's: refuses it, returning false with `error` set and nothing
// removed, when it is not a folder, holds one of `inputs` (below it, through any link), or is not
// empty and holds anything but an earlier suite's output as its marker lists it (and in a listed
// run folder, anything but kRunFileNames). Otherwise removes that earlier output, makes the folder
// when there is none, and writes the marker of `plan`; false with `error` set when any of that
// fails.
bool prepareOutputFolder(const OutputPlan& plan, const std::vector<SuiteInput>& inputs,
                         std::string& error);

// The marker's text for `plan`: the signature, then a line "folder NAME" or "file NAME" for each
// name, CR LF ended.
std::string markerText(const OutputPlan& plan);

}  // namespace terraquake::suite
