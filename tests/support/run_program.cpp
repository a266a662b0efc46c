/*
 * Starts test programs as child processes with a chosen environment, output files and limits, and
 * waits for them. run_program makes a TempFolder, start_program opens the output file (and an
 * errors file when kept apart) and spawn copies argv and the environment, forks, and in the child
 * points standard input at /dev/null and the output descriptors at those files before execve.
 * wait_program turns the child's status into an exit code, 128 + signal, or -1. run_shell and
 * shell_quoted build /bin/sh command lines on top of run_program.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "temp_folder.h"
#include "test_files.h"

extern char** environ;

namespace {
// No run may hang a test: the child is killed after this many seconds.
constexpr unsigned RUN_LIMIT_SECONDS = 120;

// The caller's environment without DISPLAY (a window only where a test asks
// for one), then the extra settings, a later one replacing an earlier one of
// the same name.
std::vector<std::string> environment(const std::vector<std::string>& extra, bool without_os2) {
  std::vector<std::string> env;
  // Keeps the '=' so that "PATH=" never matches "PATHX="; for example "HOME=/x" gives "HOME=", and
  // an entry without '=' gives npos + 1 = 0 and so an empty name.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  auto set = [&](const std::string& entry) {
    const std::string name = name_of(entry);
    // An earlier entry of the same name is dropped first, so extra {"A=1", "A=2"} leaves only
    // "A=2".
    std::erase_if(env, [&](const std::string& e) { return name_of(e) == name; });
    env.push_back(entry);
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = name_of(*entry);
    // The rfind at 0 is a prefix test: it drops every name beginning with "OS2_".
    if (name == "DISPLAY=" || (without_os2 && name.rfind("OS2_", 0) == 0)) continue;
    env.push_back(*entry);
  }
  for (const std::string& e : extra) set(e);
  return env;
}

// Forks and execs; out and err are open descriptors for the child.
pid_t spawn(const std::vector<std::string>& argv, const RunOptions& options, int out, int err) {
  // An empty argv starts nothing; wait_program passes the -1 on.
  if (argv.empty()) return -1;
  std::vector<std::string> args = argv;
  // Only the child's argv[0] changes; execve still runs the path in argv[0].
  if (!options.argument0.empty()) args[0] = options.argument0;
  std::vector<std::string> env = environment(options.env, options.without_os2);
  // The pointer arrays are null-terminated and point into args and env, which stay alive in the
  // child until execve.
  std::vector<char*> arg_pointers, env_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  for (std::string& e : env) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);
  const pid_t pid = fork();
  // The parent gets the child's pid, or -1 when fork failed.
  if (pid != 0) return pid;
  const int null_in = open("/dev/null", O_RDONLY);
  // The out and err descriptors were opened with O_CLOEXEC; dup2's copies at 1 and 2 lack that
  // flag, so they survive execve while the originals close.
  dup2(null_in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (options.file_size_limit > 0) {
    // Soft and hard limits are both set, so the child cannot raise its own limit.
    const rlimit limit = {static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // A pending alarm survives execve, and SIGALRM's default action ends the child, which
  // wait_program reports as 128 + SIGALRM.
  alarm(RUN_LIMIT_SECONDS);
  execve(argv[0].c_str(), arg_pointers.data(), env_pointers.data());
  // 127 when execve fails; _exit skips the parent's atexit handlers and stdio buffers.
  _exit(127);
}
}  // namespace

int wait_program(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  // Retries when a signal interrupts the wait; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

pid_t start_program(const std::vector<std::string>& argv, const RunOptions& options, const std::string& output_path,
                    const std::string& errors_path) {
  const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // With no errors path, standard error shares the output descriptor.
  const int err = errors_path.empty() ? out : open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = out >= 0 && err >= 0 ? spawn(argv, options, out, err) : -1;
  // The parent closes its copies once the child has its own; a shared descriptor is closed once
  // only.
  if (out >= 0) close(out);
  if (err >= 0 && err != out) close(err);
  return pid;
}

ProgramRun run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  TempFolder folder;
  // The folder and both files are removed when run returns, after they have been read.
  const std::string out_path = folder / "out", err_path = options.errors_apart ? folder / "err" : "";
  ProgramRun run;
  run.exit_code = wait_program(start_program(argv, options, out_path, err_path));
  run.output = read_file(out_path);
  if (options.errors_apart) run.errors = read_file(err_path);
  return run;
}

ProgramRun run_shell(const std::string& command, const RunOptions& options) {
  return run_program({"/bin/sh", "-c", command}, options);
}

std::vector<std::string> program_environment(const std::vector<std::string>& env) { return environment(env, false); }

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // Each quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
