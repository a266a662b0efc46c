// kxpack: builds self-extracting installers and inspects them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "inspect.h"
#include "payload_description.h"
#include "payload_writer.h"

namespace {

// Printed on stdout for help and on stderr after a usage error.
const char kUsage[] =
    "Usage: kxpack build DESCRIPTION -o OUTPUT [--stub STUB] [--quiet]\n"
    "       kxpack info INSTALLER\n"
    "       kxpack test INSTALLER\n"
    "\n"
    "build  makes an installer: the stub program followed by the installer\n"
    "       header and one ACE archive per package, as DESCRIPTION gives them.\n"
    "       STUB defaults to installer-stub beside kxpack. The output is\n"
    "       written only when the installer can read all of it back.\n"
    "info   shows the header fields and every package's marker, name, file\n"
    "       count, archive size and solid flag, found as the installer finds\n"
    "       them.\n"
    "test   checks every member's CRC in every package and that each marker's\n"
    "       count and size match its archive; exit code 0 only when all is well.\n"
    "\n"
    "Exit codes: 0 success, 1 refused or damaged, 2 wrong usage.\n"
    "The description format is described in docs/payload.md.\n";

// Returns 2, the exit code for wrong usage.
int usage_error(const char* text) {
  std::fprintf(stderr, "kxpack: %s\n\n%s", text, kUsage);
  return 2;
}

std::string default_stub() {
  std::error_code code;
  // /proc/self/exe resolves to kxpack's own file, so the stub is looked up beside it. If the link
  // cannot be read, the bare name is used.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::string("installer-stub") : (self.parent_path() / "installer-stub").string();
}

int build(int argc, char** argv) {
  std::string description_path;
  BuildOptions options;
  options.stub = default_stub();
  // Parsing starts at 2 because argv[1] is the command.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // When -o or --stub is the last argument, it falls through to the next branch and is reported
    // as an unknown option or a missing value.
    if ((arg == "-o" || arg == "--stub") && i + 1 < argc) {
      (arg == "-o" ? options.output : options.stub) = argv[++i];
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error(("unknown option or missing value: " + arg).c_str());
    } else if (description_path.empty()) {
      description_path = arg;
    } else {
      return usage_error("build takes one DESCRIPTION");
    }
  }
  if (description_path.empty()) return usage_error("build needs a DESCRIPTION");
  if (options.output.empty()) return usage_error("build needs -o OUTPUT");

  PayloadDescription description;
  std::string error;
  // The description is read first, and the build runs only if reading succeeded. Either step
  // leaves its message in error.
  if (read_payload_description(description_path, description, error) != 0 ||
      build_installer(description, options, error) != 0) {
    std::fprintf(stderr, "kxpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("a command is needed");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "build") return build(argc, argv);
  if (command == "info" || command == "test") {
    // info and test need exactly one argument after the command.
    if (argc != 3) return usage_error((command + " takes one INSTALLER").c_str());
    return command == "info" ? kxpack_info(argv[2]) : kxpack_test(argv[2]);
  }
  return usage_error(("unknown command " + command).c_str());
}
