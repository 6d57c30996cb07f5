// The pause after an error report in a console window of the program's own. Started with a
// double-click, the program has a window that closes as soon as it ends, and an error report
// would vanish with it before it could be read.
#pragma once

namespace terraquake::run {

// Whether to wait for ENTER after an error report: only when the process owns its console window
// alone (started from the desktop, not from a prompt) and reads its answers from that window
// (not from a redirected file or pipe).
bool pauseAfterError(bool ownsConsoleAlone, bool inputIsConsole);

}  // namespace terraquake::run
