/*
 * Checks an archive's structure by walking every block header from the main header to the end,
 * counting file headers; it matches only when the last block ends exactly at the archive's size
 * and exactly file_count file headers were seen, with reader state reset around the walk.
 */
#include "archive_check.h"

#include "ace_header.h"
#include "archive_view.h"

namespace {
constexpr int kArchive = 0;

int walk_headers(uint32_t file_count) {
  if (!find_archive_header()) return 0;
  const long size = static_cast<long>(archive_view.archive_size);
  uint32_t files = 0;
  for (;;) {
    if (data_area_left != 0) {
      archive_seek(kArchive, static_cast<long>(data_area_left), 1);
      data_area_left = 0;
    }
    const long at = archive_tell(kArchive);
    // Reaching the size exactly is the only successful way out of the loop.
    if (at == size) break;
    // A data area past the end, or a header that does not verify or is cut.
    if (at > size || !read_block_header(0)) return 0;
    if (ace_header.type == ACE_TYPE_FILE && ++files > file_count) return 0;
  }
  return files == file_count ? 1 : 0;
}
}  // namespace

int archive_matches_marker(uint32_t file_count) {
  reset_archive_reader();
  archive_open(nullptr);
  const int matches = walk_headers(file_count);
  archive_close(kArchive);
  reset_archive_reader();
  return matches;
}
