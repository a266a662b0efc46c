/*
 * Helpers that run the built demo installer, or another program of the build, on a TestMachine
 * with a response script and environment settings, and read back what the run left. Each run's
 * environment comes from demo_options, which puts the display-adapter setting first and the
 * caller's settings after it. run_command and start_demo_in_window delete the previous transcript
 * before starting, so only the new run's transcript is read. log_sections splits the install log
 * into one section per run.
 */
#include "installer_run.h"

#include "run_program.h"
#include "test_files.h"

// A dialog line names the page the script expects, and check and click act on that page's
// controls; the script ends on page 336, so callers add the install-type choice next.
const char* const TO_INSTALL_TYPE =
    "dialog 329\n"
    "click 371\n"
    "dialog 330\n"
    "click 371\n"
    "dialog 331\n"
    "check 361 on\n"
    "click 371\n"
    "dialog 336\n";

const char* const INSTALL_AND_FINISH =
    "dialog 339\n"
    "click 371\n"
    "dialog 340\n"
    "dialog 341\n"
    "check 368 on\n"
    "click 371\n";

namespace {
RunOptions demo_options(const std::vector<std::string>& env) {
  RunOptions options;
  // OS2_PCI comes first, so any entry from the caller follows it in the list.
  options.env = {"OS2_PCI=" + demo_file("pci/supported.pci")};
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}
}  // namespace

std::string demo_file(const std::string& name) { return std::string(DEMO_SOURCE_DIR) + "/" + name; }

ScriptedRun run_demo(const TestMachine& machine, const std::string& script, const std::vector<std::string>& env,
                     const std::string& program) {
  return play_script(machine, program, script, demo_options(env));
}

pid_t start_demo(const TestMachine& machine, const std::string& script, const std::vector<std::string>& env) {
  return start_script(machine, DEMO_INSTALLER, script, demo_options(env));
}

std::vector<std::string> demo_settings(const TestMachine& machine, const std::vector<std::string>& env) {
  std::vector<std::string> settings = {"OS2_PM_TRANSCRIPT=" + machine.work("transcript"), "OS2_PM_TIMEOUT=20"};
  settings.insert(settings.end(), env.begin(), env.end());
  return demo_options(settings).env;
}

ScriptedRun run_command(const TestMachine& machine, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env) {
  std::error_code ignored;
  // Deleting the old transcript first, with a missing file not counted as an error, keeps
  // read_file below from returning an earlier run's transcript.
  fs::remove(machine.work("transcript"), ignored);
  RunOptions options;
  options.env = demo_settings(machine, env);
  const ProgramRun run = run_program(argv, options);
  ScriptedRun result;
  result.exit_code = run.exit_code;
  result.output = run.output;
  result.transcript = read_file(machine.work("transcript"));
  return result;
}

pid_t start_demo_in_window(const TestMachine& machine, const std::string& display,
                           const std::vector<std::string>& env) {
  std::error_code ignored;
  fs::remove(machine.work("transcript"), ignored);
  std::vector<std::string> settings = {"OS2_PM=fltk", "DISPLAY=" + display,
                                       "OS2_PM_TRANSCRIPT=" + machine.work("transcript"), "OS2_PM_TIMEOUT=20"};
  settings.insert(settings.end(), env.begin(), env.end());
  return start_program({DEMO_INSTALLER}, demo_options(settings), machine.work("output"));
}

std::vector<std::string> log_sections(const TestMachine& machine) {
  const std::string log = machine.read("C:\\OS2\\INSTALL\\KXINST.LOG");
  std::vector<std::string> sections;
  size_t start = 0;
  while ((start = log.find('[', start)) != std::string::npos) {
    const size_t end_tag = log.find("<End>\r\n", start);
    const size_t next = log.find("\r\n[", start);
    size_t end = end_tag == std::string::npos ? log.size() : end_tag + 7;
    // A section with no <End> of its own stops before the next "[" line: in
    // "[A]\r\nx\r\n[B]\r\n<End>\r\n" the first section is "[A]\r\nx\r\n", and the search resumes
    // at "[B]".
    if (next != std::string::npos && next + 2 < end) end = next + 2;
    sections.push_back(log.substr(start, end - start));
    start = end;
  }
  return sections;
}
