// fork/exec with the exec failure reported back through a pipe, so that a
// missing program is an error of the start and not a child's exit code.
#include "spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace os2cp {
namespace {

// A name holding '/' is used as it is. Otherwise each PATH entry is tried in order, an empty entry
// meaning the current directory, and the first executable match wins; the result is empty when
// nothing is found.
std::string find_in_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(start, colon - start);
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    start = colon + 1;
  }
  return std::string();
}

}  // namespace

int spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>* env,
                  const std::string& cwd, bool null_stdin, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  std::string program = find_in_path(argv[0]);
  if (program.empty()) return ENOENT;
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls are made.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char* const* child_env = env ? envp.data() : environ;
  int report[2];
  // The write end is close-on-exec. A successful execve closes it, so the parent's read sees end
  // of file, while a failed start writes its errno first.
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (child == 0) {
    int err = 0;
    if (null_stdin) {
      int fd = open("/dev/null", O_RDONLY);
      if (fd < 0 || dup2(fd, 0) < 0) err = errno;
      // When open returned 0, that descriptor already is standard input and is kept.
      if (fd > 0) close(fd);
    }
    if (!err && !cwd.empty() && chdir(cwd.c_str()) != 0) err = errno;
    if (!err) {
      execve(program.c_str(), args.data(), child_env);
      err = errno;
    }
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // A full errno means the start failed: the child is reaped here and no pid is returned. End of
  // file is taken as a started program.
  if (n == (ssize_t)sizeof err) {
    waitpid(child, nullptr, 0);
    return err ? err : ENOEXEC;
  }
  pid = child;
  return 0;
}

int spawn_complaint(const std::string& message, int result, pid_t& pid) {
  pid_t child = fork();
  if (child < 0) return errno;
  if (child == 0) {
    // Writes in a loop because write may take only part of the message. An error stops the loop,
    // and the child still exits with result.
    for (size_t done = 0; done < message.size();) {
      ssize_t n = write(2, message.data() + done, message.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    _exit(result);
  }
  pid = child;
  return 0;
}

int wait_process(pid_t pid) {
  int status = 0;
  // The wait is retried when a signal interrupts it; any other failure gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 reports 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace os2cp
