/*
 * Runs a program under the response-file player on a TestMachine. with_script writes the script to
 * the machine's work/response.txt, removes any earlier transcript, and puts the OS2_PM_* settings
 * at the front of the options' env. play_script runs the program to the end and adds the
 * transcript to what run_program returned; start_script starts it without waiting, with output in
 * work/output.
 */
#include "scripted_run.h"

#include <filesystem>

#include "test_files.h"

namespace {
RunOptions with_script(const TestMachine& machine, const std::string& script, RunOptions options) {
  write_file(machine.work("response.txt"), script);
  std::error_code ignored;
  // A stale transcript would otherwise be read as this run's; the error from a missing file is
  // ignored.
  std::filesystem::remove(machine.work("transcript"), ignored);
  // Inserted at the front so that the caller's own entries, coming later, replace these.
  options.env.insert(options.env.begin(), {"OS2_PM=script", "OS2_PM_SCRIPT=" + machine.work("response.txt"),
                                           "OS2_PM_TRANSCRIPT=" + machine.work("transcript"), "OS2_PM_TIMEOUT=20"});
  return options;
}
}  // namespace

ScriptedRun play_script(const TestMachine& machine, const std::string& program, const std::string& script,
                        const RunOptions& options) {
  const ProgramRun run = run_program({program}, with_script(machine, script, options));
  ScriptedRun result;
  result.exit_code = run.exit_code;
  result.output = run.output;
  result.errors = run.errors;
  result.transcript = read_file(machine.work("transcript"));
  return result;
}

pid_t start_script(const TestMachine& machine, const std::string& program, const std::string& script,
                   const RunOptions& options) {
  return start_program({program}, with_script(machine, script, options), machine.work("output"));
}
