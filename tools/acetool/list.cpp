// acetool list ARCHIVE: the main header's flags, then one line per member.
#include <cstdio>
#include <string>

#include "ace_header.h"
#include "archive_session.h"
#include "member_output.h"

namespace {

// Joins the names of the four known flag bits, e.g. solid and comment give "solid, comment"; any
// other bits show only in the hex value, and "none" means none of these four is set.
std::string describe_flags(uint16_t flags) {
  std::string text;
  auto add = [&](const char* word) {
    if (!text.empty()) text += ", ";
    text += word;
  };
  if (flags & ACE_FLAG_SOLID) add("solid");
  if (flags & ACE_FLAG_MULTI_VOLUME) add("multi-volume");
  if (flags & ACE_FLAG_AUTHENTICITY) add("authenticity text");
  if (flags & ACE_FLAG_COMMENT) add("comment");
  return text.empty() ? "none" : text;
}

}  // namespace

int acetool_list(int argc, char** argv) {
  ArchiveFile archive;
  // Passed false for whole, so a single volume can be listed; its volume number is printed below.
  if (int rc = open_command_archive(argc, argv, 2, "acetool list ARCHIVE", false, archive); rc != ACETOOL_OK) return rc;
  std::printf("archive %s: flags 0x%04x (%s), version needed %u, made by %u, volume %u, created %s\n", argv[1],
              archive_info.flags, describe_flags(archive_info.flags).c_str(), archive_info.version_needed,
              archive_info.version_made, archive_info.volume_number, format_dos_time(archive_info.created).c_str());
  std::printf("%10s %10s %-6s %-19s %-10s %s\n", "unpacked", "packed", "method", "modified", "crc", "name");
  NextBlock next;
  while ((next = next_member(archive)) == NextBlock::member) {
    const AceHeader& h = ace_header;
    const bool directory = h.attributes() & ACE_ATTR_DIRECTORY;
    // Every method value above 1 is shown as "other".
    const char* method = h.method() == 0 ? "stored" : h.method() == 1 ? "lz77" : "other";
    std::printf("%10u %10u %-6s %-19s 0x%08x %s%s%s\n", h.unpacked_size(), h.packed_size(), method,
                format_dos_time(h.file_time()).c_str(), h.stored_crc(), escaped_name(member_name()).c_str(),
                directory ? " (directory)" : "", (h.flags & ACE_FLAG_PASSWORD) ? " (encrypted)" : "");
  }
  // The members before the damaged header have already been printed; only the exit code reports
  // the failure.
  if (next == NextBlock::damaged) {
    std::fprintf(stderr, "acetool: %s: damaged block header; the listing ends there\n", argv[1]);
    return ACETOOL_FAILED;
  }
  return ACETOOL_OK;
}
