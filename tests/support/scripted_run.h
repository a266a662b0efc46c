// Runs of a program that plays a response file on a TestMachine: the script
// and the transcript live in the machine's scratch folder.
#pragma once

#include <sys/types.h>

#include <string>

#include "run_program.h"
#include "test_machine.h"

struct ScriptedRun {
  int exit_code = -1;      // as run_program reports it
  std::string output;      // standard output (and error unless kept apart)
  std::string errors;      // standard error when kept apart
  std::string transcript;  // what the response-file player wrote (OS2_PM_TRANSCRIPT)
};

// Runs program with OS2_PM=script playing script (response-file text), a
// transcript, and a 20-second wait per action; options.env comes on top.
ScriptedRun play_script(const TestMachine& machine, const std::string& program, const std::string& script,
                        const RunOptions& options = {});

// Starts the same run without waiting; its output goes to
// machine.work("output"). Returns the process id, or -1.
pid_t start_script(const TestMachine& machine, const std::string& program, const std::string& script,
                   const RunOptions& options = {});
