// acetool create [--solid] [--store] [--level N] ARCHIVE DIR: archives the
// tree below DIR. Exit 0 on success, 1 on failure, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ace_writer.h"

namespace {

const char kCreateUsage[] =
    "usage: acetool create [--solid] [--store] [--level N] ARCHIVE DIR\n"
    "\n"
    "Archives the tree below DIR into ARCHIVE: names relative to DIR with\n"
    "backslashes, directories as directory members, each folder's entries\n"
    "in byte order of their names. Symbolic links are skipped with a warning.\n"
    "\n"
    "  --solid     one window over all members (better on many similar files)\n"
    "  --store     no compression (method 0)\n"
    "  --level N   1 (fastest) .. 5 (smallest, optimal parsing); default 3\n";

// Progress callback: the percentage is done * 100 / total, so 3 of 8 shows 37%; a total of zero
// shows 100%, and a line with no packed and no unpacked bytes shows "-" as its method.
void show_progress(void*, const AceProgress& p) {
  const char* method = p.method == 0 ? "stored" : "LZ77";
  if (p.packed == 0 && p.unpacked == 0) method = "-";
  const int percent = p.total ? static_cast<int>(p.done * 100 / p.total) : 100;
  std::printf("%3d%%  %10u -> %10u  %-6s  %s\n", percent, p.unpacked, p.packed, method, p.name);
  std::fflush(stdout);
}

}  // namespace

int acetool_create(int argc, char** argv) {
  AceWriteOptions options;
  bool quiet = false;
  int i = 1;
  // Options are read only while arguments begin with "--"; the first argument that does not ends
  // them and is taken as ARCHIVE.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0) {
      std::fputs(kCreateUsage, stdout);
      return 0;
    } else if (std::strcmp(a, "--solid") == 0) {
      options.solid = true;
    } else if (std::strcmp(a, "--store") == 0) {
      options.store = true;
    } else if (std::strcmp(a, "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(a, "--level") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long level = std::strtol(argv[++i], &end, 10);
      // The number must fill the whole argument: "3x" stops strtol at 'x' and is refused, and an
      // empty value gives 0, which the range check refuses.
      if (*end != '\0' || level < 1 || level > 5) {
        std::fprintf(stderr, "acetool: --level takes a number from 1 to 5, not %s\n", argv[i]);
        return 2;
      }
      options.level = static_cast<int>(level);
    } else {
      std::fprintf(stderr, "acetool: unknown option %s\n\n%s", a, kCreateUsage);
      return 2;
    }
  }
  // Exactly ARCHIVE and DIR must follow the options; anything else is a usage error with exit 2.
  if (argc - i != 2) {
    std::fputs(kCreateUsage, stderr);
    return 2;
  }
  const std::string archive = argv[i];
  const std::string dir = argv[i + 1];
  size_t members = 0;
  // With --quiet no progress callback is passed.
  if (ace_create_from_dir(archive, dir, options, &members, quiet ? nullptr : show_progress, nullptr) != 0)
    return 1;
  std::printf("%s: %zu members%s%s\n", archive.c_str(), members, options.solid ? ", solid" : "",
              options.store ? ", stored" : "");
  return 0;
}
