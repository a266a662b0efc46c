// Runs programs for the tests: the caller's environment (which a TestMachine
// has pointed at its drives) with DISPLAY dropped and the given settings on
// top, standard input from /dev/null, and no run longer than two minutes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct RunOptions {
  std::vector<std::string> env;  // "NAME=value", replacing a setting of the same name (later ones win)
  std::string argument0;         // argv[0] when not the program's path
  long file_size_limit = 0;      // RLIMIT_FSIZE in bytes, 0 for none
  bool errors_apart = false;     // standard error into ProgramRun::errors, not into output
  bool without_os2 = false;      // no OS2_* setting at all, as a desktop session starts programs
};

struct ProgramRun {
  int exit_code = -1;  // the exit code, 128 + signal when killed, -1 when it could not start
  std::string output;  // standard output (and error unless kept apart)
  std::string errors;  // standard error when kept apart
};

ProgramRun run_program(const std::vector<std::string>& argv, const RunOptions& options = {});
// A command line for /bin/sh.
ProgramRun run_shell(const std::string& command, const RunOptions& options = {});

// Starts a program without waiting; its standard output goes to output_path,
// its standard error to errors_path (or with the output when empty).
// Returns the process id, or -1.
pid_t start_program(const std::vector<std::string>& argv, const RunOptions& options, const std::string& output_path,
                    const std::string& errors_path = "");
// Waits for a started program: its exit code, 128 + signal, or -1.
int wait_program(pid_t pid);

// The environment run_program gives a program for these settings, for a
// test that must start it by hand (to read its output as it comes).
std::vector<std::string> program_environment(const std::vector<std::string>& env);

// Quotes a word for the shell.
std::string shell_quoted(const std::string& text);
