// DosStartSession: a command file run as a child process. CMD.EXE with
// "/c FILE ARGS" runs FILE with ARGS split as CMD.EXE would; REXX command
// files (first line starts with "/*") run with Regina's rexx, other files
// with /bin/sh. The child gets an argument vector, never a shell command
// line, starts in the current directory and sees the drive mapping. A
// command file that is not there is the command processor's own error: the
// session starts and ends with result code 1. A related child's end reaches
// its termination queue.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "cp_internal.h"
#include "spawn.h"

extern char** environ;

namespace os2cp {
namespace {

bool is_command_processor(const std::string& program) {
  if (program.empty()) return true;  // no program: the default shell, CMD.EXE
  size_t slash = program.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
  return names_equal_nocase(base, "CMD.EXE") || names_equal_nocase(base, "CMD");
}

enum class FileKind { Rexx, Shell, Binary };

FileKind kind_of(const std::string& host) {
  std::ifstream f(host, std::ios::binary);
  char head[4] = {};
  f.read(head, 4);
  if (f.gcount() >= 2 && head[0] == '/' && head[1] == '*') return FileKind::Rexx;
  if (f.gcount() == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return FileKind::Binary;
  return FileKind::Shell;
}

// The environment of the child: ours, the drive mapping, then the
// session's own entries (a block of NUL-ended strings ending in an empty one).
std::vector<std::string> child_environment(const STARTDATA& sd) {
  std::vector<std::string> env, mapping;
  os2_drive_environment(mapping);
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "OS2_DRIVE_", 10) == 0 || std::strncmp(*e, "OS2_BOOT_DRIVE=", 15) == 0) continue;
    env.push_back(*e);
  }
  env.insert(env.end(), mapping.begin(), mapping.end());
  if (sd.Length >= 30 && sd.Environment) {
    for (const char* p = reinterpret_cast<const char*>(sd.Environment); *p; p += std::strlen(p) + 1)
      env.push_back(p);
  }
  return env;
}

void report_failing_module(const STARTDATA& sd, const std::string& name) {
  if (sd.Length < 60 || !sd.ObjectBuffer || sd.ObjectBuffLen == 0) return;
  size_t n = std::min<size_t>(name.size(), sd.ObjectBuffLen - 1);
  std::memcpy(sd.ObjectBuffer, name.data(), n);
  sd.ObjectBuffer[n] = '\0';
}

std::atomic<ULONG> next_session{1};

// What CMD.EXE says, and the result code it ends with, when the command it
// is given names no file it can find.
#define COMMAND_NOT_FOUND_PREFIX "SYS1041: The name "
#define COMMAND_NOT_FOUND_SUFFIX " is not recognized as an internal or external command, operable program or batch file."
constexpr int COMMAND_NOT_FOUND_RESULT = 1;

}  // namespace
}  // namespace os2cp

using namespace os2cp;

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  if (!psd) return ERROR_INVALID_PARAMETER;
  const STARTDATA& sd = *psd;
  if (sd.Length != 24 && sd.Length != 30 && sd.Length != 32 && sd.Length != 50 && sd.Length != 60)
    return ERROR_INVALID_PARAMETER;
  if (sd.Related > SSF_RELATED_CHILD || sd.FgBg > SSF_FGBG_BACK) return ERROR_INVALID_PARAMETER;
  bool related = sd.Related == SSF_RELATED_CHILD;
  std::shared_ptr<void> termq;
  if (related && sd.TermQ && *sd.TermQ) {
    termq = queue_find(reinterpret_cast<const char*>(sd.TermQ));
    if (!termq) return ERROR_QUE_NAME_NOT_EXIST;
  }

  std::string program = sd.PgmName ? sd.PgmName : "";
  std::string inputs = sd.PgmInputs ? reinterpret_cast<const char*>(sd.PgmInputs) : "";
  std::vector<std::string> words = split_command_words(inputs);
  if (is_command_processor(program)) {
    if (!words.empty() && (names_equal_nocase(words[0], "/c") || names_equal_nocase(words[0], "/k")))
      words.erase(words.begin());
    if (words.empty()) return ERROR_INVALID_PARAMETER;  // no interactive command processor here
  } else {
    words.insert(words.begin(), program);
  }

  // CMD.EXE finds "setup" as "setup.cmd".
  ResolvedPath file;
  int rc = resolve_path(words[0].c_str(), file);
  if (rc == NO_ERROR && !file.exists && file.last_name().find('.') == std::string::npos) {
    ResolvedPath with_ext;
    if (resolve_path((words[0] + ".cmd").c_str(), with_ext) == NO_ERROR && with_ext.exists) file = with_ext;
  }
  if (rc == NO_ERROR && !file.exists) rc = missing_error(file);
  if (rc == NO_ERROR && S_ISDIR(file.st.st_mode)) rc = ERROR_ACCESS_DENIED;
  pid_t pid;
  if (rc != NO_ERROR && is_command_processor(program)) {
    // The command processor itself starts; it is the one that cannot find
    // the file, and its session ends with an error code.
    int err = spawn_complaint(std::string(COMMAND_NOT_FOUND_PREFIX) + words[0] + COMMAND_NOT_FOUND_SUFFIX + "\n",
                              COMMAND_NOT_FOUND_RESULT, pid);
    if (err) return error_from_errno(err);
  } else {
    if (rc != NO_ERROR) {
      report_failing_module(sd, words[0]);
      return rc;
    }
    std::vector<std::string> argv;
    switch (kind_of(file.host)) {
      case FileKind::Rexx: argv = {"rexx", file.host}; break;
      case FileKind::Shell: argv = {"/bin/sh", file.host}; break;
      case FileKind::Binary: argv = {file.host}; break;
    }
    argv.insert(argv.end(), words.begin() + 1, words.end());

    ResolvedPath here;
    rc = resolve_path(".", here);
    if (rc != NO_ERROR) return rc;
    std::vector<std::string> env = child_environment(sd);
    int err = spawn_process(argv, &env, here.host, true, pid);
    if (err) {
      report_failing_module(sd, argv[0]);
      return error_from_errno(err);
    }
  }
  ULONG id = next_session++;
  if ((USHORT)id == 0) id = next_session++;
  if (pidSession) *pidSession = id;
  if (ppid) *ppid = (PID)pid;
  // One waiter per child reaps it and posts the termination notice.
  std::thread([pid, id, termq] {
    int code = wait_process(pid);
    if (!termq) return;
    auto* notice = static_cast<SESSION_TERMINATION*>(alloc_tracked(sizeof(SESSION_TERMINATION)));
    if (!notice) return;
    notice->idSession = (USHORT)id;
    notice->usResult = (USHORT)code;
    if (!queue_post(termq, (PID)pid, 0, sizeof *notice, notice)) DosFreeMem(notice);
  }).detach();
  return NO_ERROR;
}
