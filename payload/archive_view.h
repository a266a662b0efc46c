// The archive view: the extractor reads the current package's archive through
// these calls as if it were a file of its own. All act on installer_file and
// never read past the end of the current archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ArchiveView {
  uint32_t archive_start;       // first archive byte in installer_file
  uint32_t archive_size;        // archive size from the package marker
  uint32_t package_file_count;  // progress total from the package marker
  uint32_t files_done;          // files processed so far
};

extern volatile ArchiveView archive_view;

// Returns 0 (the handle) and seeks to archive_start; the path is ignored.
int archive_open(const char* path);
// Returns 0 and seeks to archive_start; the file stays open.
int archive_close(int handle);
// Returns 0 always. Origin 0: archive_start + offset; origin 1: relative to
// the current position; any other origin leaves the position unchanged.
int archive_seek(int handle, long offset, int origin);
// Reads min(count, bytes left in the archive) bytes; returns the count read.
long archive_read(int handle, void* buffer, long count);
// Over a memory view, as archive_read but without the copy: *bytes points at
// the bytes read, inside the view. Returns -1 over a file, reading nothing.
long archive_lend(int handle, const uint8_t** bytes, long count);
// The read position counted from archive_start; past archive_size after a
// seek beyond the archive's end.
long archive_tell(int handle);

// For the tools and tests: make a whole open file (or a slice of it) the
// current archive. Sets installer_file and the view; files_done becomes 0.
void archive_view_use_file(FILE* file, uint32_t start, uint32_t size);
// For the tools: make bytes in memory (at most 4 GiB - 1, kept alive by the
// caller while in use) the current archive, read without a stream in
// between; installer_file becomes null. Reads and seeks behave as over a
// file holding exactly these bytes. A null `data` ends the memory view.
void archive_view_use_memory(const void* data, size_t size);
