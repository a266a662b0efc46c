/*
 * Builds installers with the KX_KXPACK tool and runs them on a TestMachine through play_script.
 * The path that build_installer returns is the program that run_installer takes. The run's exit
 * code, transcript, standard error and the test stub's trace file are gathered into one RunResult.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"
#include "scripted_run.h"
#include "test_files.h"

std::string build_installer(const TestMachine& machine, const std::string& description, const std::string& stub) {
  const std::string description_path = machine.work("installer.kxp");
  const std::string output = machine.work("installer");
  write_file(description_path, description);
  // An empty stub argument falls back to KX_TEST_STUB, so most callers pass only the description.
  const ProgramRun run = run_program({KX_KXPACK, "build", description_path, "-o", output, "--stub",
                                      stub.empty() ? std::string(KX_TEST_STUB) : stub, "--quiet"});
  if (run.exit_code != 0) {
    ADD_FAILURE() << "kxpack build failed: " << run.output;
    return "";
  }
  return output;
}

RunResult run_installer(const TestMachine& machine, const std::string& program, const PlayOptions& options) {
  std::string script;
  for (const std::string& line : options.script) script += line + "\n";
  const std::string trace = machine.work("trace.txt");
  std::error_code ignored;
  // The trace file is removed first, so a trace left by an earlier run on the same machine is
  // never read back as this run's.
  std::filesystem::remove(trace, ignored);
  RunOptions run_options;
  // The fixed entries come first and the caller's options.env entries are appended after them, one
  // NAME=value string each.
  run_options.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TZ=UTC", "KX_TEST_TRACE=" + trace};
  for (const auto& [name, value] : options.env) run_options.env.push_back(name + "=" + value);
  run_options.argument0 = options.argument0;
  run_options.file_size_limit = options.file_size_limit;
  run_options.errors_apart = true;
  const ScriptedRun run = play_script(machine, program, script, run_options);
  RunResult result;
  result.exit_code = run.exit_code;
  result.transcript = run.transcript;
  result.errors = run.errors;
  result.trace = read_file(trace);
  return result;
}
