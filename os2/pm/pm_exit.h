// The platform layer's own ends of a run (the README's table of exit codes):
// the program's windows have nowhere to go, or its response-file run cannot
// go on. Either writes its message to standard error, flushes every stream
// and ends the process at once from any thread, without exit handlers (they
// would wait for a renderer or a player that never comes).
#pragma once

#include <string>

// No X display that opens and no response file, or an unknown OS2_PM.
constexpr int kExitNoDisplay = 69;
// The response file does not match the program (the message names the
// line), cannot be read, or the transcript cannot be written.
constexpr int kExitScriptFailed = 70;

[[noreturn]] void pm_exit_no_display(const std::string& message);
[[noreturn]] void pm_exit_script_failed(const std::string& message);
