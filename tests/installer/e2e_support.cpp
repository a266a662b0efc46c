#include "e2e_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// No run may hang a test: the child is killed after this many seconds.
constexpr unsigned RUN_LIMIT_SECONDS = 120;

std::string temp_folder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Forks and execs; the child's output goes to out_path (stdout and stderr
// both when err_path is empty).
int spawn(const std::string& program, const std::vector<std::string>& argv, const std::vector<std::string>* env,
          const std::string& out_path, const std::string& err_path, long file_size_limit) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    if (err_path.empty()) {
      dup2(out, 2);
    } else {
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    if (file_size_limit > 0) {
      rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    alarm(RUN_LIMIT_SECONDS);
    if (env)
      execve(program.c_str(), args.data(), envp.data());
    else
      execv(program.c_str(), args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string strip_quotes(std::string value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
  return value;
}
}  // namespace

void write_host_file(const std::string& path, const std::string& bytes, long mtime) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  if (mtime) {
    utimbuf times = {mtime, mtime};
    utime(path.c_str(), &times);
  }
}

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int run_program(const std::vector<std::string>& argv, std::string* output) {
  std::string folder = temp_folder("kx-run-");
  std::string out_path = folder + "/out";
  int code = spawn(argv[0], argv, nullptr, out_path, "", 0);
  if (output) *output = read_host_file(out_path);
  fs::remove_all(folder);
  return code;
}

Sandbox::Sandbox(const std::vector<std::string>& machine_options) {
  root_ = temp_folder("kx-sandbox-");
  std::vector<std::string> argv = {"/bin/bash", KX_SANDBOX_SCRIPT, root_ + "/machine"};
  argv.insert(argv.end(), machine_options.begin(), machine_options.end());
  std::string output;
  if (run_program(argv, &output) != 0) throw std::runtime_error("make-sandbox.sh failed: " + output);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && line.rfind("OS2_", 0) == 0)
      machine_env_[line.substr(0, eq)] = strip_quotes(line.substr(eq + 1));
  }
  fs::create_directories(root_ + "/work");
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

std::string Sandbox::host(const std::string& os2_path) const {
  auto drive = machine_env_.find(std::string("OS2_DRIVE_") + os2_path.substr(0, 1));
  std::string base = drive != machine_env_.end() ? drive->second : root_ + "/machine/" + os2_path.substr(0, 1);
  std::string rest = os2_path.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return base + rest;
}

void Sandbox::write(const std::string& os2_path, const std::string& bytes) const {
  write_host_file(host(os2_path), bytes);
}

std::string Sandbox::read(const std::string& os2_path) const { return read_host_file(host(os2_path)); }

bool Sandbox::exists(const std::string& os2_path) const { return fs::exists(host(os2_path)); }

std::string Sandbox::work(const std::string& name) const { return root_ + "/work/" + name; }

std::string Sandbox::build_installer(const std::string& description, const std::string& stub) const {
  const std::string description_path = work("installer.kxp");
  const std::string output = work("installer");
  write_host_file(description_path, description);
  std::string log;
  int code = run_program({KX_KXPACK, "build", description_path, "-o", output, "--stub",
                          stub.empty() ? std::string(KX_TEST_STUB) : stub, "--quiet"},
                         &log);
  if (code != 0) throw std::runtime_error("kxpack build failed: " + log);
  return output;
}

RunResult Sandbox::run(const std::string& program, const RunOptions& options) const {
  const std::string script = work("response.txt");
  const std::string transcript = work("transcript.txt");
  const std::string trace = work("trace.txt");
  std::string script_text;
  for (const std::string& line : options.script) script_text += line + "\n";
  write_host_file(script, script_text);
  fs::remove(transcript);
  fs::remove(trace);

  std::map<std::string, std::string> env = machine_env_;
  env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  env["HOME"] = root_;
  env["TZ"] = "UTC";
  env["OS2_PM"] = "script";
  env["OS2_PM_SCRIPT"] = script;
  env["OS2_PM_TRANSCRIPT"] = transcript;
  env["OS2_PM_TIMEOUT"] = "20";
  env["KX_TEST_TRACE"] = trace;
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> envp;
  for (const auto& [name, value] : env) envp.push_back(name + "=" + value);

  RunResult result;
  const std::string out = work("stdout.txt");
  const std::string err = work("stderr.txt");
  result.exit_code = spawn(program, {options.argument0.empty() ? program : options.argument0}, &envp, out, err,
                           options.file_size_limit);
  result.transcript = read_host_file(transcript);
  result.errors = read_host_file(err);
  result.trace = read_host_file(trace);
  return result;
}
