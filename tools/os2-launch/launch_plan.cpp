/*
 * Turns os2-launch's command line into a LaunchRequest, then turns that request into a LaunchPlan:
 * a host working directory and an argv, or a refusal with an exit code. apply_drive_mapping must
 * run before plan_launch, because plan_launch resolves OS/2 paths through os2_host_path.
 * plan_launch finds the program, reads its first bytes and decides whether to run it directly, run
 * it through rexx or /bin/sh, or refuse. Nothing is executed here.
 */
#include "launch_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os2.h"

namespace {

// Compares the suffix without regard to case, so "VX.EXE" ends with ".exe".
bool ends_with_nocase(const std::string& text, const char* suffix) {
  size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Returns at most count bytes, fewer for a short file, and an empty string when the file cannot be
// opened, so an empty file and an unreadable one look alike.
std::string first_bytes(const std::string& host, size_t count) {
  std::string bytes(count, '\0');
  FILE* file = fopen(host.c_str(), "rb");
  if (file == nullptr) return std::string();
  bytes.resize(fread(bytes.data(), 1, count, file));
  fclose(file);
  return bytes;
}

bool is_regular_file(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A program named without a directory is looked for in the startup
// directory first, as OS/2 does, then along the host's PATH.
bool find_program(const LaunchRequest& request, std::string& host) {
  // A name holding a backslash, a slash or a colon counts as a path and is resolved on its own; a
  // bare name is tried in the startup directory.
  const std::string& name = request.program;
  bool has_directory = name.find_first_of("\\/:") != std::string::npos;
  if (has_directory || request.startup_dir.empty()) {
    if (os2_host_path(name.c_str(), host) == 0 && is_regular_file(host)) return true;
  } else {
    // A backslash is added only when missing: "C:\QRX" and "VX.EXE" give "C:\QRX\VX.EXE".
    std::string joined = request.startup_dir + (request.startup_dir.back() == '\\' ? "" : "\\") + name;
    if (os2_host_path(joined.c_str(), host) == 0 && is_regular_file(host)) return true;
  }
  // Only bare names fall back to the host PATH.
  if (has_directory) return false;
  const char* path = getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    // An empty PATH element stands for the current directory; "/bin::/usr/bin" tries "./NAME"
    // second, and because the loop runs while start <= size, a trailing colon adds "." too.
    std::string candidate = (colon > start ? dirs.substr(start, colon - start) : ".") + "/" + name;
    // On PATH a candidate must also be executable, while a file found through the startup
    // directory needs only to be a regular file.
    if (is_regular_file(candidate) && access(candidate.c_str(), X_OK) == 0) {
      host = candidate;
      return true;
    }
    start = colon + 1;
  }
  return false;
}

LaunchPlan refuse(int code, std::string text) {
  LaunchPlan plan;
  plan.exit_code = code;
  plan.refusal = std::move(text);
  return plan;
}

}  // namespace

// Options are read up to the first non-option or "--"; at most two arguments may follow: the
// program and its whole parameter string.
bool parse_launch_arguments(int argc, char** argv, LaunchRequest& request, std::string& error) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument as the option's value and reports an error when there is none.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // --help returns at once, and the rest of the line is not checked.
    if (arg == "--help" || arg == "-h") {
      request.help = true;
      return true;
    } else if (arg == "--drive") {
      std::string mapping;
      if (!value(mapping)) return false;
      // "d=/srv/os2" is accepted and stored under 'D'; "D:/x" is refused because its second
      // character is not '=', and "D=" is refused for its empty directory.
      if (mapping.size() < 3 || mapping[1] != '=' || !isalpha(static_cast<unsigned char>(mapping[0]))) {
        error = "--drive needs LETTER=DIRECTORY, not \"" + mapping + "\"";
        return false;
      }
      request.drives.emplace_back(static_cast<char>(toupper(mapping[0])), mapping.substr(2));
    } else if (arg == "--boot") {
      if (!value(request.boot_drive)) return false;
    } else if (arg == "--dir") {
      if (!value(request.startup_dir)) return false;
    } else if (arg == "--object") {
      if (!value(request.object_id)) return false;
    } else if (arg == "--class") {
      if (!value(request.object_class)) return false;
    } else if (arg == "--") {
      // Skips the "--" itself, so a program whose name starts with '-' can follow.
      ++i;
      break;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      break;
    }
  }
  if (i < argc) {
    request.has_program = true;
    request.program = argv[i++];
  }
  if (i < argc) request.parameters = argv[i++];
  if (i < argc) {
    error = "the program's parameters come as one argument";
    return false;
  }
  // Either a program or an object ID or class must be given.
  if (!request.has_program && request.object_id.empty() && request.object_class.empty()) {
    error = "no program to start";
    return false;
  }
  return true;
}

// A quote toggles grouping and starts a word, even an empty one. `a "b c" ""` gives "a", "b c" and
// "", and `ab"c d"` gives "abc d".
std::vector<std::string> split_parameters(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// Each mapping becomes OS2_DRIVE_<letter>; a letter given twice keeps the later directory, since
// setenv overwrites.
void apply_drive_mapping(const LaunchRequest& request) {
  for (const auto& [letter, dir] : request.drives) {
    std::string name = std::string("OS2_DRIVE_") + letter;
    setenv(name.c_str(), dir.c_str(), 1);
  }
  if (!request.boot_drive.empty()) setenv("OS2_BOOT_DRIVE", request.boot_drive.c_str(), 1);
  // Called only after every variable is set.
  os2_cp_reset();
}

LaunchPlan plan_launch(const LaunchRequest& request) {
  // A request with only an object is always refused.
  if (!request.has_program) {
    return refuse(LAUNCH_CANNOT_RUN, "the Workplace Shell object " + request.object_id + " (class " +
                                         request.object_class + ") has no counterpart on this system");
  }
  // Covers a program argument given as an empty string.
  if (request.program.empty()) return refuse(LAUNCH_NOT_FOUND, "the program object names no program file");
  LaunchPlan plan;
  // The startup directory must translate and be an existing directory; host_dir is then used by
  // main's chdir.
  if (!request.startup_dir.empty()) {
    struct stat st;
    if (os2_host_path(request.startup_dir.c_str(), plan.host_dir) != 0 || stat(plan.host_dir.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return refuse(LAUNCH_NOT_FOUND, "the working directory \"" + request.startup_dir + "\" does not exist");
  }
  // .cmd is left out here on purpose, since command files are run and not refused.
  const bool os2_name = ends_with_nocase(request.program, ".exe") || ends_with_nocase(request.program, ".com") ||
                        ends_with_nocase(request.program, ".bat");
  std::string host;
  if (!find_program(request, host)) {
    // A missing program with an OS/2 extension is reported as not runnable (126) rather than not
    // found (127).
    if (os2_name || ends_with_nocase(request.program, ".cmd"))
      return refuse(LAUNCH_CANNOT_RUN, "cannot run \"" + request.program +
                                           "\": it is an OS/2 program, and this system runs Linux programs only");
    return refuse(LAUNCH_NOT_FOUND, "the program \"" + request.program + "\" was not found");
  }
  const std::string head = first_bytes(host, 4);
  std::vector<std::string> words = split_parameters(request.parameters);
  // An MZ header or an OS/2 extension is refused even when the file exists, so a Linux script
  // named X.EXE is refused too.
  if (head.rfind("MZ", 0) == 0 || os2_name) {
    return refuse(LAUNCH_CANNOT_RUN, "cannot run \"" + request.program +
                                         "\": it is an OS/2 program, and this system runs Linux programs only");
  }
  if (ends_with_nocase(request.program, ".cmd")) {
    // OS/2 command files: REXX when they start with a comment, else the shell.
    plan.argv = {head.rfind("/*", 0) == 0 ? "rexx" : "/bin/sh", host};
  } else if (head == "\x7f" "ELF" || head.rfind("#!", 0) == 0) {
    if (access(host.c_str(), X_OK) != 0)
      return refuse(LAUNCH_CANNOT_RUN, "cannot run \"" + request.program + "\": the file is not executable");
    plan.argv = {host};
  } else {
    return refuse(LAUNCH_CANNOT_RUN, "cannot run \"" + request.program + "\": it is not a program");
  }
  // The parameters come after the program, or after the command file for rexx and /bin/sh.
  plan.argv.insert(plan.argv.end(), words.begin(), words.end());
  return plan;
}
