// acetool test ARCHIVE: decodes every member and checks its CRC.
// Exit 0 when all pass, 1 when any fails, 2 when the archive cannot be read.
#include <cstdio>
#include <string>

#include "ace_header.h"
#include "archive_session.h"
#include "member_output.h"
#include "extract_errors.h"
#include "state.h"

int acetool_test(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acetool test ARCHIVE\n");
    return ACETOOL_UNREADABLE;
  }
  ArchiveFile archive;
  if (int rc = open_archive(argv[1], archive); rc != ACETOOL_OK) return rc;
  if (archive_info.volume_number != 0) {
    std::fprintf(stderr, "acetool: %s is volume %u of a multi-volume archive; only whole archives are supported\n",
                 argv[1], archive_info.volume_number);
    return ACETOOL_FAILED;
  }
  unsigned members = 0;
  unsigned bad = 0;
  NextBlock next;
  while ((next = next_member(archive)) == NextBlock::member) {
    ++members;
    const std::string name = escaped_name(member_name());
    if (const char* reason = unsupported_reason()) {
      std::printf("unsupported %s: %s\n", name.c_str(), reason);
      ++bad;
      continue;
    }
    const bool directory = ace_header.attributes() & ACE_ATTR_DIRECTORY;
    if (directory && !archive_info.solid) {
      std::printf("ok          %s (directory)\n", name.c_str());
      continue;
    }
    DecodeResult result;
    if (!decode_member(nullptr, nullptr, result)) {
      std::printf("error       %s\n", name.c_str());
      return extract_error == EXTRACT_READ_ERROR ? ACETOOL_UNREADABLE : ACETOOL_FAILED;
    }
    if (result.crc_ok) {
      std::printf("ok          %s\n", name.c_str());
    } else {
      std::printf("CRC error   %s\n", name.c_str());
      ++bad;
    }
  }
  if (next == NextBlock::damaged) {
    std::printf("damaged block header after %u members; the rest of the archive cannot be read\n", members);
    return ACETOOL_FAILED;
  }
  if (bad != 0) {
    std::printf("%u of %u members are damaged or unsupported\n", bad, members);
    return ACETOOL_FAILED;
  }
  std::printf("all %u members intact\n", members);
  return ACETOOL_OK;
}
