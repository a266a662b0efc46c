// Whole-program runs of installers built with kxpack in front of the test
// stub, inside sandbox machines made by scripts/make-sandbox.sh, driven by
// response files through the script renderer.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
  int exit_code = -1;       // the process's exit code, or 128 + signal
  std::string transcript;   // OS2_PM_TRANSCRIPT
  std::string errors;       // standard error
  std::string trace;        // KX_TEST_TRACE of the test stub
};

struct RunOptions {
  std::vector<std::string> script;           // response-file lines
  std::map<std::string, std::string> env;    // extra environment (KX_TEST_*, OS2_FREE_MB_C, ...)
  std::string argument0;                     // argv[0] when not the program's path
  long file_size_limit = 0;                  // RLIMIT_FSIZE in bytes, 0 for none
};

class Sandbox {
 public:
  // Arguments for make-sandbox.sh after its folder, e.g. {"--boot", "D"}.
  explicit Sandbox(const std::vector<std::string>& machine_options = {});
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Host path of an OS/2 path "X:\\..." (exact case as written).
  std::string host(const std::string& os2_path) const;
  void write(const std::string& os2_path, const std::string& bytes) const;
  std::string read(const std::string& os2_path) const;
  bool exists(const std::string& os2_path) const;
  // A scratch folder beside the drives (descriptions, package trees).
  std::string work(const std::string& name) const;

  // Builds an installer from description text (relative paths are taken
  // from the work folder); the stub defaults to installer-test-stub.
  std::string build_installer(const std::string& description, const std::string& stub = "") const;
  RunResult run(const std::string& program, const RunOptions& options) const;

 private:
  std::string root_;
  std::map<std::string, std::string> machine_env_;
};

// Runs a program with arguments; returns its exit code, output in *output.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// Writes a host file, creating its folders; sets its modification time
// when given (seconds since the epoch).
void write_host_file(const std::string& path, const std::string& bytes, long mtime = 0);
std::string read_host_file(const std::string& path);
