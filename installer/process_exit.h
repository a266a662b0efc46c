// Ending the process from any thread with one of the installer's exit codes.
#pragma once

// Flushes the install log, then ends the whole process with `code`.
[[noreturn]] void end_process(int code);
