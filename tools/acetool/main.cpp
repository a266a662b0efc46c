// acetool: lists, tests, extracts (and, where built, creates) ACE archives.
#include <cstdio>
#include <cstring>

#include "ace2_commands.h"
#include "archive_session.h"

// Defined in create.cpp.
int acetool_create(int argc, char** argv);

namespace {

const char kUsage[] =
    "usage: acetool COMMAND ARGUMENTS\n"
    "\n"
    "  acetool list ARCHIVE          archive flags, then per member: unpacked size,\n"
    "                                packed size, method, date, CRC and name\n"
    "                                (for method 2 also the modes the member uses)\n"
    "  acetool test ARCHIVE          decode every member and check its CRC;\n"
    "                                exit 0 when all pass, 1 when any fails,\n"
    "                                2 when the archive cannot be read\n"
    "  acetool extract ARCHIVE DIR   write the members below DIR with their\n"
    "                                modification times; absolute names, drive\n"
    "                                names and \"..\" components are refused\n"
    "  --password TEXT               (list, test, extract) password of encrypted\n"
    "                                members; without it acetool asks on the\n"
    "                                terminal, without echo\n"
    "  acetool create [--solid] [--store] [--level N] ARCHIVE DIR\n"
    "                                archive the tree below DIR\n"
    "  acetool --help                this text\n"
    "\n"
    "ACE 1.0 and 2.0 archives are read: stored, LZ77 and method 2 (LZ77, EXE,\n"
    "DELTA, SOUND, PIC) members, solid or not, encrypted, and sets of volumes\n"
    "(give the first: NAME.ace; NAME.c00, NAME.c01, ... are found beside it).\n"
    "A member that fails its check is reported (exit 1); it is written as\n"
    "decoded, except an encrypted one (wrong password): that is not written.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return ACETOOL_UNREADABLE;
  }
  const char* command = argv[1];
  // A help request here prints the usage to stdout with exit 0; a missing command above prints it
  // to stderr with exit 2.
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
    std::fputs(kUsage, stdout);
    return ACETOOL_OK;
  }
  // Each command sees its own name as argv[0]; create answers --help itself.
  for (int i = 2; i < argc && std::strcmp(command, "create") != 0; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return ACETOOL_OK;
    }
  // --password belongs to the reading commands; it is taken out here.
  const char* password = nullptr;
  // argv is compacted in place, dropping --password and its value: "acetool list --password pw
  // a.ace" becomes "acetool list a.ace" with argc 3.
  int kept = 2;
  for (int i = 2; i < argc; ++i) {
    // For create, --password is kept as an ordinary argument, so create's own parser reports it as
    // unknown.
    if (std::strcmp(argv[i], "--password") == 0 && std::strcmp(command, "create") != 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "acetool: --password needs a value\n");
        return ACETOOL_UNREADABLE;
      }
      password = argv[++i];
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  // Archives that need the ACE 2.0 reader go there; the rest keeps the
  // installer's reader.
  const bool reading = std::strcmp(command, "list") == 0 || std::strcmp(command, "test") == 0 ||
                       std::strcmp(command, "extract") == 0;
  // The argument count is checked before ace2_needed so that argv[2] and argv[3] exist; wrong
  // counts fall through to the 1.0 commands, which print their usage. ace2_needed is false for an
  // archive it cannot open, so such files also get the 1.0 reader's messages.
  if (reading && argc == (std::strcmp(command, "extract") == 0 ? 4 : 3) && ace2_needed(argv[2])) {
    if (std::strcmp(command, "list") == 0) return ace2_list(argv[2], password);
    if (std::strcmp(command, "test") == 0) return ace2_test(argv[2], password);
    return ace2_extract(argv[2], argv[3], password);
  }
  // Passing argv + 1 makes the command word the command's argv[0], as the argument counts in the
  // commands expect.
  if (std::strcmp(command, "list") == 0) return acetool_list(argc - 1, argv + 1);
  if (std::strcmp(command, "test") == 0) return acetool_test(argc - 1, argv + 1);
  if (std::strcmp(command, "extract") == 0) return acetool_extract(argc - 1, argv + 1);
  if (std::strcmp(command, "create") == 0) return acetool_create(argc - 1, argv + 1);
  // Any other command word prints the usage to stderr with exit 2.
  std::fprintf(stderr, "acetool: unknown command %s\n\n%s", command, kUsage);
  return ACETOOL_UNREADABLE;
}
