// acetool extract ARCHIVE DIR: writes the members below DIR with their
// modification times. Names that would lead outside DIR are refused.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ace_header.h"
#include "archive_session.h"
#include "extract_errors.h"
#include "member_output.h"
#include "state.h"

namespace {

bool write_to(void* context, const uint8_t* bytes, int count) {
  return static_cast<MemberFile*>(context)->write(bytes, static_cast<size_t>(count));
}

}  // namespace

int acetool_extract(int argc, char** argv) {
  ArchiveFile archive;
  if (int rc = open_command_archive(argc, argv, 3, "acetool extract ARCHIVE DIR", true, archive); rc != ACETOOL_OK)
    return rc;
  MemberOutput output;
  if (!output.open_root(argv[2])) return ACETOOL_FAILED;

  unsigned bad = 0;
  NextBlock next;
  int rc = ACETOOL_OK;
  while ((next = next_member(archive)) == NextBlock::member) {
    const std::string name = member_name();
    const std::string shown = escaped_name(name);
    const bool directory = ace_header.attributes() & ACE_ATTR_DIRECTORY;
    const uint32_t dos_time = ace_header.file_time();
    if (const char* reason = unsupported_reason()) {
      std::fprintf(stderr, "acetool: %s: %s\n", shown.c_str(), reason);
      ++bad;
      continue;
    }
    // A file goes to a temporary name beside its place and is renamed over
    // it when written: an existing name (a hard or symbolic link included)
    // is replaced, never written through.
    MemberFile file;
    const bool placed = directory ? output.make_directory(name, dos_time) : output.begin_file(name, file);
    if (!placed) ++bad;
    const bool writing = placed && !directory;

    // In a solid archive every member is decoded, written or not, because
    // later members build on its bytes.
    bool finished = true;
    bool written = writing;
    if (writing || archive_info.solid) {
      DecodeResult result;
      finished = decode_member(writing ? write_to : nullptr, &file, result);
      if (writing && result.sink_failed) {
        std::fprintf(stderr, "acetool: write error on %s\n", shown.c_str());
        ++bad;
      }
      if (finished && !result.crc_ok && placed) {
        std::fprintf(stderr, "acetool: CRC check error on %s\n", shown.c_str());
        ++bad;
      }
    }
    // What was decoded stays, damaged or cut short, as the stored name says.
    if (writing && !file.commit(dos_time)) {
      std::fprintf(stderr, "acetool: cannot create %s: %s\n", shown.c_str(), std::strerror(errno));
      written = false;
      ++bad;
    }
    if (!finished) {
      std::fprintf(stderr, "acetool: %s: extraction stopped\n", shown.c_str());
      rc = extract_error == EXTRACT_READ_ERROR ? ACETOOL_UNREADABLE : ACETOOL_FAILED;
      break;
    }
    if (written || (directory && placed)) std::printf("%s\n", shown.c_str());
  }
  // Folders still on the path get their times last: writing into them moved them.
  output.finish();
  if (rc != ACETOOL_OK) return rc;
  if (next == NextBlock::damaged) {
    std::fprintf(stderr, "acetool: %s: damaged block header; the members behind it were not extracted\n", argv[1]);
    return ACETOOL_FAILED;
  }
  return bad != 0 ? ACETOOL_FAILED : ACETOOL_OK;
}
