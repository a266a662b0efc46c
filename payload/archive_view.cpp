#include "archive_view.h"

#include <algorithm>
#include <cstring>

#include "state.h"

volatile ArchiveView archive_view = {0, 0, 0, 0};

namespace {

// The memory view (archive_view_use_memory): its bytes and the read position,
// which moves like a file position (seeks past the end allowed, below 0 not).
const uint8_t* memory_bytes = nullptr;
long memory_size = 0;
long memory_pos = 0;

}  // namespace

int archive_open(const char*) {
  if (memory_bytes) {
    memory_pos = archive_view.archive_start;
    return 0;
  }
  std::fseek(installer_file, archive_view.archive_start, SEEK_SET);
  return 0;
}

int archive_close(int) {
  if (memory_bytes) {
    memory_pos = archive_view.archive_start;
    return 0;
  }
  std::fseek(installer_file, archive_view.archive_start, SEEK_SET);
  return 0;
}

int archive_seek(int, long offset, int origin) {
  if (memory_bytes) {
    const long target = origin == 0 ? static_cast<long>(archive_view.archive_start) + offset
                        : origin == 1 ? memory_pos + offset
                                      : memory_pos;
    if (target >= 0) memory_pos = target;  // as fseek: no position before the start
    return 0;
  }
  if (origin == 0)
    std::fseek(installer_file, static_cast<long>(archive_view.archive_start) + offset, SEEK_SET);
  else if (origin == 1)
    std::fseek(installer_file, offset, SEEK_CUR);
  return 0;
}

namespace {

// What a read of count bytes at pos may take: never past the archive's end.
long readable(long pos, long count) {
  const long end = static_cast<long>(archive_view.archive_start) + static_cast<long>(archive_view.archive_size);
  if (pos < 0 || count <= 0) return 0;
  const long left = end - pos;
  if (left <= 0) return 0;
  return std::min(count, left);
}

// The memory view's next count bytes (at most), the position moved past them.
long take_memory(const uint8_t** bytes, long count) {
  count = std::min(readable(memory_pos, count), memory_size - memory_pos);  // the end of the bytes, as a file's end
  if (count <= 0) return 0;
  *bytes = memory_bytes + memory_pos;
  memory_pos += count;
  return count;
}

}  // namespace

long archive_read(int, void* buffer, long count) {
  if (memory_bytes) {
    const uint8_t* bytes = nullptr;
    count = take_memory(&bytes, count);
    if (count > 0) std::memcpy(buffer, bytes, static_cast<size_t>(count));
    return count;
  }
  count = readable(std::ftell(installer_file), count);
  if (count <= 0) return 0;
  return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), installer_file));
}

long archive_lend(int, const uint8_t** bytes, long count) {
  if (!memory_bytes) return -1;
  return take_memory(bytes, count);
}

long archive_tell(int) {
  const long pos = memory_bytes ? memory_pos : std::ftell(installer_file);
  return pos - static_cast<long>(archive_view.archive_start);
}

void archive_view_use_file(FILE* file, uint32_t start, uint32_t size) {
  memory_bytes = nullptr;
  installer_file = file;
  archive_view.archive_start = start;
  archive_view.archive_size = size;
  archive_view.package_file_count = 0;
  archive_view.files_done = 0;
}

void archive_view_use_memory(const void* data, size_t size) {
  archive_view_use_file(nullptr, 0, data ? static_cast<uint32_t>(std::min<size_t>(size, 0xFFFFFFFFu)) : 0);
  memory_bytes = static_cast<const uint8_t*>(data);
  memory_size = data ? static_cast<long>(archive_view.archive_size) : 0;
  memory_pos = 0;
}
