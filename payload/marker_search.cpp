#include "marker_search.h"

#include <cstring>
#include <vector>

#include "payload_layout.h"
#include "state.h"

// The file is read in large blocks; the last length - 1 bytes of a block are
// kept in front of the next, so a marker across a block boundary lies whole
// in the next window and the first occurrence in file order wins. Only the
// bytes actually read are searched: near the end of a file the window is
// shorter, and bytes of an earlier window never produce a phantom match.
// (Steps of 256 bytes through a 512-byte window, one fread each, made the
// four searches of an installation a noticeable part of its start.)
long find_marker(const char* marker) {
  size_t length = std::strlen(marker);
  if (installer_file == nullptr || length == 0 || length > SEARCH_MARKER_MAX) return -1;
  if (std::fseek(installer_file, 0, SEEK_SET) != 0) return -1;

  std::vector<unsigned char> window(SEARCH_BLOCK_SIZE + length - 1);
  long base = 0;  // file offset of window[0]
  size_t kept = 0;
  for (;;) {
    const size_t got = std::fread(window.data() + kept, 1, SEARCH_BLOCK_SIZE, installer_file);
    const size_t filled = kept + got;
    if (const void* hit = memmem(window.data(), filled, marker, length))
      return base + static_cast<long>(static_cast<const unsigned char*>(hit) - window.data());
    // A block that is not full means the file ended (or failed) in it.
    if (got < SEARCH_BLOCK_SIZE) return -1;
    kept = length - 1;
    std::memmove(window.data(), window.data() + filled - kept, kept);
    base += static_cast<long>(filled - kept);
  }
}
