#include "archive_view.h"

#include "state.h"

volatile ArchiveView archive_view = {0, 0, 0, 0};

int archive_open(const char*) {
  std::fseek(installer_file, archive_view.archive_start, SEEK_SET);
  return 0;
}

int archive_close(int) {
  std::fseek(installer_file, archive_view.archive_start, SEEK_SET);
  return 0;
}

int archive_seek(int, long offset, int origin) {
  if (origin == 0)
    std::fseek(installer_file, static_cast<long>(archive_view.archive_start) + offset, SEEK_SET);
  else if (origin == 1)
    std::fseek(installer_file, offset, SEEK_CUR);
  return 0;
}

long archive_read(int, void* buffer, long count) {
  long end = static_cast<long>(archive_view.archive_start) + static_cast<long>(archive_view.archive_size);
  long pos = std::ftell(installer_file);
  if (pos < 0 || count <= 0) return 0;
  long left = end - pos;
  if (left <= 0) return 0;
  if (count > left) count = left;
  return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), installer_file));
}

void archive_view_use_file(FILE* file, uint32_t start, uint32_t size) {
  installer_file = file;
  archive_view.archive_start = start;
  archive_view.archive_size = size;
  archive_view.package_file_count = 0;
  archive_view.files_done = 0;
}
