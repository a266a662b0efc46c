// acetool: lists, tests, extracts (and, where built, creates) ACE archives.
#include <cstdio>
#include <cstring>

#include "archive_session.h"

#ifdef ACETOOL_HAVE_CREATE
int acetool_create(int argc, char** argv);
#endif

namespace {

const char kUsage[] =
    "usage: acetool COMMAND ARGUMENTS\n"
    "\n"
    "  acetool list ARCHIVE          archive flags, then per member: unpacked size,\n"
    "                                packed size, method, date, CRC and name\n"
    "  acetool test ARCHIVE          decode every member and check its CRC;\n"
    "                                exit 0 when all pass, 1 when any fails,\n"
    "                                2 when the archive cannot be read\n"
    "  acetool extract ARCHIVE DIR   write the members below DIR with their\n"
    "                                modification times; absolute names, drive\n"
    "                                names and \"..\" components are refused\n"
    "  acetool create [--solid] [--store] [--level N] ARCHIVE DIR\n"
    "                                archive the tree below DIR\n"
    "  acetool --help                this text\n"
    "\n"
    "Members that are encrypted, use another method or continue in another\n"
    "volume are reported as unsupported (exit 1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return ACETOOL_UNREADABLE;
  }
  const char* command = argv[1];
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
  if (std::strcmp(command, "list") == 0) return acetool_list(argc - 1, argv + 1);
  if (std::strcmp(command, "test") == 0) return acetool_test(argc - 1, argv + 1);
  if (std::strcmp(command, "extract") == 0) return acetool_extract(argc - 1, argv + 1);
  if (std::strcmp(command, "create") == 0) {
#ifdef ACETOOL_HAVE_CREATE
    return acetool_create(argc - 1, argv + 1);
#else
    std::fprintf(stderr, "acetool: create is not built into this acetool\n");
    return ACETOOL_UNREADABLE;
#endif
  }
  std::fprintf(stderr, "acetool: unknown command %s\n\n%s", command, kUsage);
  return ACETOOL_UNREADABLE;
}
