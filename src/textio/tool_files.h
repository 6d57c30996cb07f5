// The files and messages of the companion tools (terraquake-convert, terraquake-plot): an input
// opened or refused, an output written whole or refused, and warning lines on standard error.
#pragma once

#include <string>
#include <string_view>

namespace terraquake::textio {

// The descriptor of `name` opened for reading; throws Refusal "cannot open NAME: REASON".
int openToolInput(const std::string& name);

// Writes `text` as the whole file `name`; throws Refusal "cannot create NAME: REASON" or
// "cannot write NAME".
void writeToolOutput(const std::string& name, const std::string& text);

// A companion tool's main: runs `tool`, and turns a Refusal or RunError thrown by it into its
// report line on standard error and status 1.
int runTool(int argc, char** argv, int (*tool)(int argc, char** argv));

// One "terraquake: warning: <message>" line on standard error.
void warn(std::string_view message);

// One warning line for each line of `warnings` (lines end with LF, the last one may not).
void printWarnings(std::string_view warnings);

}  // namespace terraquake::textio
