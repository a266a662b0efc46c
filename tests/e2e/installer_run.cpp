#include "installer_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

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
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& output) {
  std::vector<char*> args, vars;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& v : env) vars.push_back(v.data());
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

int spawn_and_wait(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& output) {
  const pid_t pid = spawn(std::move(argv), std::move(env), output);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The caller's environment without anything that would change the run.
std::vector<std::string> clean_environment(const fs::path& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("OS2_", 0) == 0 || text.rfind("DISPLAY=", 0) == 0 || text.rfind("HOME=", 0) == 0) continue;
    env.push_back(text);
  }
  env.push_back("HOME=" + home.string());
  return env;
}
}  // namespace

std::string demo_file(const std::string& name) { return std::string(DEMO_SOURCE_DIR) + "/" + name; }

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "kx-e2e-XXXXXX").string();
  root_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  fs::create_directories(root_ / "home");
  spawn_and_wait({"/bin/bash", MAKE_SANDBOX, (root_ / "machine").string()}, clean_environment(root_ / "home"),
                 root_ / "sandbox.out");
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

fs::path Sandbox::host(const std::string& os2_path) const {
  fs::path path = root_ / "machine" / std::string(1, static_cast<char>(std::toupper(os2_path[0])));
  std::string rest = os2_path.size() > 3 ? os2_path.substr(3) : "";
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '\\')) {
    if (part.empty()) continue;
    // Drive lookups ignore letter case, as the installer's do.
    fs::path found = path / part;
    if (fs::is_directory(path))
      for (const auto& entry : fs::directory_iterator(path))
        if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) found = entry.path();
    path = found;
  }
  return path;
}

std::string Sandbox::read(const std::string& os2_path) const { return slurp(host(os2_path)); }

bool Sandbox::exists(const std::string& os2_path) const { return fs::exists(host(os2_path)); }

std::vector<std::string> Sandbox::machine_environment(const std::vector<std::string>& env) const {
  std::vector<std::string> vars = clean_environment(root_ / "home");
  const fs::path machine = root_ / "machine";
  vars.push_back("OS2_DRIVE_C=" + (machine / "C").string());
  vars.push_back("OS2_DRIVE_D=" + (machine / "D").string());
  vars.push_back("OS2_BOOT_DRIVE=C");
  vars.push_back("OS2_PM_TRANSCRIPT=" + transcript_path().string());
  vars.push_back("OS2_PM_TIMEOUT=20");
  bool pci_given = false;
  for (const auto& v : env) pci_given |= v.rfind("OS2_PCI=", 0) == 0;
  if (!pci_given) vars.push_back("OS2_PCI=" + demo_file("pci/supported.pci"));
  // A setting given by the test replaces the machine's own (OS2_BOOT_DRIVE=D).
  for (const auto& v : env) {
    const std::string name = v.substr(0, v.find('=') + 1);
    std::erase_if(vars, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
  }
  vars.insert(vars.end(), env.begin(), env.end());
  return vars;
}

InstallerRun Sandbox::run(const std::string& script, const std::vector<std::string>& env) const {
  return run_program(DEMO_INSTALLER, script, env);
}

InstallerRun Sandbox::run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) const {
  fs::remove(transcript_path());
  InstallerRun result;
  result.exit_code = spawn_and_wait(argv, machine_environment(env), output_path());
  result.transcript = slurp(transcript_path());
  result.output = slurp(output_path());
  return result;
}

InstallerRun Sandbox::run_program(const std::string& program, const std::string& script,
                                  const std::vector<std::string>& env) const {
  write_file(root_ / "script.rsp", script);
  fs::remove(transcript_path());
  std::vector<std::string> settings = {"OS2_PM=script", "OS2_PM_SCRIPT=" + (root_ / "script.rsp").string()};
  settings.insert(settings.end(), env.begin(), env.end());
  InstallerRun result;
  result.exit_code = spawn_and_wait({program}, machine_environment(settings), output_path());
  result.transcript = slurp(transcript_path());
  result.output = slurp(output_path());
  return result;
}

pid_t Sandbox::start(const std::string& script, const std::vector<std::string>& env) const {
  write_file(root_ / "script.rsp", script);
  fs::remove(transcript_path());
  std::vector<std::string> settings = {"OS2_PM=script", "OS2_PM_SCRIPT=" + (root_ / "script.rsp").string()};
  settings.insert(settings.end(), env.begin(), env.end());
  return spawn({DEMO_INSTALLER}, machine_environment(settings), output_path());
}

pid_t Sandbox::start_in_window(const std::string& display, const std::vector<std::string>& env) const {
  fs::remove(transcript_path());
  std::vector<std::string> settings = {"OS2_PM=fltk", "DISPLAY=" + display};
  settings.insert(settings.end(), env.begin(), env.end());
  return spawn({DEMO_INSTALLER}, machine_environment(settings), root_ / "output");
}

std::vector<std::string> Sandbox::log_sections() const {
  const std::string log = read("C:\\OS2\\INSTALL\\KXINST.LOG");
  std::vector<std::string> sections;
  size_t start = 0;
  while ((start = log.find('[', start)) != std::string::npos) {
    const size_t end_tag = log.find("<End>\r\n", start);
    const size_t next = log.find("\r\n[", start);
    size_t end = end_tag == std::string::npos ? log.size() : end_tag + 7;
    if (next != std::string::npos && next + 2 < end) end = next + 2;
    sections.push_back(log.substr(start, end - start));
    start = end;
  }
  return sections;
}
