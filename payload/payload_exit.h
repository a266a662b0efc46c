// Ending the process when the payload behind the installer is missing or
// damaged, with the payload's exit code (the README's table of exit codes).
#pragma once

// No header, more packages than supported, or a package marker missing or
// without its end.
constexpr int kExitPayloadDamaged = 2;

// Ends the process with kExitPayloadDamaged after the box that says why. It
// may run on the install worker's thread: every stream is flushed (the
// install log included) and the process ends without running exit handlers
// and destructors under the other threads.
[[noreturn]] void end_payload_process();
