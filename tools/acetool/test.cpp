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
  ArchiveFile archive;
  if (int rc = open_command_archive(argc, argv, 2, "acetool test ARCHIVE", true, archive); rc != ACETOOL_OK) return rc;
  unsigned members = 0;
  unsigned bad = 0;
  NextBlock next;
  // The loop runs while next_member yields members. Whatever ends it is checked afterwards, so
  // that a damaged header is told apart from the end of the archive.
  while ((next = next_member(archive)) == NextBlock::member) {
    ++members;
    const std::string name = escaped_name(member_name());
    // Unsupported members are counted as bad but do not stop the test.
    if (const char* reason = unsupported_reason()) {
      std::printf("unsupported %s: %s\n", name.c_str(), reason);
      ++bad;
      continue;
    }
    const bool directory = ace_header.attributes() & ACE_ATTR_DIRECTORY;
    // A directory member in a non-solid archive is reported without decoding. In a solid archive
    // it goes through decode_member like a file.
    if (directory && !archive_info.solid) {
      std::printf("ok          %s (directory)\n", name.c_str());
      continue;
    }
    DecodeResult result;
    // The null arguments give no output, so only the CRC result is used. A decoding failure ends
    // the whole test: a read error gives ACETOOL_UNREADABLE, and anything else gives
    // ACETOOL_FAILED.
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
  return report_test(bad, members, "damaged or unsupported");
}
