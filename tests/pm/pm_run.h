// Runs a program with a chosen environment and collects its exit code and
// output, for the end-to-end tests.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct RunResult {
  int code = -1;
  std::string out, err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A temporary folder removed when the test is done with it.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir() { std::filesystem::remove_all(path); }
  operator const std::string&() const { return path; }
};

inline std::string temp_dir() {
  std::string t = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/pm-e2e-XXXXXX");
  return mkdtemp(t.data()) ? t : "";
}

inline TempDir::TempDir() : path(temp_dir()) {}

// env: "NAME=value" entries; the OS2_PM*, DISPLAY and OS2_DRIVE_* variables
// of the caller are dropped first so that every run starts clean.
inline RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             const std::string& dir, pid_t* pid_out = nullptr, bool wait = true) {
  std::vector<std::string> e;
  for (char** p = environ; *p; ++p) {
    std::string v = *p;
    if (v.rfind("OS2_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0) continue;
    e.push_back(v);
  }
  e.push_back("OS2_DRIVE_C=" + dir);
  e.insert(e.end(), env.begin(), env.end());
  std::vector<char*> ev, av;
  for (auto& s : e) ev.push_back(s.data());
  ev.push_back(nullptr);
  std::vector<std::string> args = argv;
  for (auto& s : args) av.push_back(s.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  RunResult r;
  pid_t pid;
  if (posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  if (pid_out) *pid_out = pid;
  if (!wait) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(dir + "/out");
  r.err = read_file(dir + "/err");
  return r;
}
