// Whole-program runs of installers built with kxpack in front of the test
// stub, on furnished TestMachines, driven by response files through the
// script renderer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "test_machine.h"

struct RunResult {
  int exit_code = -1;       // the process's exit code, or 128 + signal
  std::string transcript;   // OS2_PM_TRANSCRIPT
  std::string errors;       // standard error
  std::string trace;        // KX_TEST_TRACE of the test stub
};

struct PlayOptions {
  std::vector<std::string> script;           // response-file lines
  std::map<std::string, std::string> env;    // extra environment (KX_TEST_*, OS2_FREE_MB_C, ...)
  std::string argument0;                     // argv[0] when not the program's path
  long file_size_limit = 0;                  // RLIMIT_FSIZE in bytes, 0 for none
};

// Builds an installer from description text (relative paths are taken from
// the machine's scratch folder); the stub defaults to installer-test-stub.
// Empty (with a test failure) when kxpack fails.
std::string build_installer(const TestMachine& machine, const std::string& description, const std::string& stub = "");
RunResult run_installer(const TestMachine& machine, const std::string& program, const PlayOptions& options);
