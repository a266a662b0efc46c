// Runs of the built demo installer on a furnished TestMachine, played by a
// response file or shown in real windows, and what it left on the machine.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_run.h"
#include "test_machine.h"

namespace fs = std::filesystem;

// Runs the demo installer (or another program) playing script; env adds
// NAME=value settings (OS2_PCI defaults to a supported display adapter).
ScriptedRun run_demo(const TestMachine& machine, const std::string& script, const std::vector<std::string>& env = {},
                     const std::string& program = DEMO_INSTALLER);
// Starts the same run and returns at once with its process id (for runs
// that are killed); output goes to machine.work("output").
pid_t start_demo(const TestMachine& machine, const std::string& script, const std::vector<std::string>& env = {});
// Starts the demo installer in real FLTK windows on X display `display`; the
// transcript grows in machine.work("transcript").
pid_t start_demo_in_window(const TestMachine& machine, const std::string& display,
                           const std::vector<std::string>& env = {});

// Runs a program of the build (argv[0] its path) on the machine with a
// transcript and env on top; output is standard output and error.
ScriptedRun run_command(const TestMachine& machine, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env = {});
// The settings run_demo and run_command give a program on top of the
// machine's (for runs that read the output as it comes).
std::vector<std::string> demo_settings(const TestMachine& machine, const std::vector<std::string>& env = {});

// The install log's sections, each from its "[" line to the end of the
// "<End>" line (or the end of the file).
std::vector<std::string> log_sections(const TestMachine& machine);

// The page-by-page start of every run: beta notice, welcome, licence agreed.
extern const char* const TO_INSTALL_TYPE;
// From the ready page through a completed installation to "Reboot later".
extern const char* const INSTALL_AND_FINISH;

// Paths of the sources the tests use.
std::string demo_file(const std::string& name);
