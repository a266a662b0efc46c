#include "marker_search.h"

#include <cstring>

#include "payload_layout.h"
#include "state.h"

// A sliding window of 512 bytes that moves in 256-byte steps: consecutive
// windows overlap by 256 bytes, so a marker of up to 256 bytes that crosses a
// step boundary lies whole in the next window. Only the bytes actually read
// are searched: near the end of a file the window is shorter, and stale bytes
// from the previous window must never produce a phantom match.
long find_marker(const char* marker) {
  size_t length = std::strlen(marker);
  if (installer_file == nullptr || length == 0 || length > SEARCH_WINDOW_SIZE) return -1;
  if (std::fseek(installer_file, 0, SEEK_SET) != 0) return -1;

  unsigned char window[SEARCH_WINDOW_SIZE];
  long base = 0;
  size_t filled = std::fread(window, 1, SEARCH_WINDOW_SIZE, installer_file);
  for (;;) {
    for (size_t k = 0; k + length <= filled; ++k) {
      if (window[k] == static_cast<unsigned char>(marker[0]) &&
          std::memcmp(window + k, marker, length) == 0)
        return base + static_cast<long>(k);
    }
    // A window that is not full means the file ended (or failed) in it.
    if (filled < SEARCH_WINDOW_SIZE) return -1;
    std::memmove(window, window + SEARCH_STEP, SEARCH_WINDOW_SIZE - SEARCH_STEP);
    size_t got = std::fread(window + (SEARCH_WINDOW_SIZE - SEARCH_STEP), 1, SEARCH_STEP, installer_file);
    if (got == 0) return -1;
    filled = SEARCH_WINDOW_SIZE - SEARCH_STEP + got;
    base += SEARCH_STEP;
  }
}
