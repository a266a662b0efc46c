// Starting a host program from an argument vector, never through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace os2cp {

// Starts argv[0] (searched in PATH when it has no '/') with the given
// environment (null: this process's), in cwd (empty: this process's), with
// standard input from /dev/null when asked. Returns 0 and the pid, or the
// errno of the failed start.
int spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>* env,
                  const std::string& cwd, bool null_stdin, pid_t& pid);

// Starts a child that writes message to standard error and ends with
// result code; 0 and the pid, or the errno of the failed start.
int spawn_complaint(const std::string& message, int result, pid_t& pid);

// Waits for a child; its exit code, or 128 + the signal that ended it.
int wait_process(pid_t pid);

}  // namespace os2cp
