// Fuzzing the payload reader: the header parse and the package marker search
// over arbitrary installer files. No input may make them read outside what
// was read from the file, hang, or leave a header field or package name null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "message_box.h"
#include "package_select.h"
#include "state.h"

namespace {
// Quiet message boxes: the failure is still recorded in the shared state.
void quiet_box(int, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  if (!file) return 0;
  reset_shared_state();
  set_message_box_display(quiet_box);
  installer_file = file;

  if (read_installer_header() == HEADER_LOADED) {
    for (int n = 0; n <= 10; ++n)
      if (header_field(n) == nullptr) std::abort();
    const int count = install_header.package_count;
    for (int n = 0; n < count && n < MAX_PACKAGES; ++n) {
      if (package_names[n] == nullptr) std::abort();
      PackageMarker marker{};
      if (locate_package(n, &marker) != PACKAGE_FOUND) continue;
      // The archive start lies behind the marker, within the file.
      if (marker.archive_start <= marker.marker_offset || marker.archive_start > static_cast<long>(size))
        std::abort();
      archive_view_use_file(file, static_cast<uint32_t>(marker.archive_start), marker.archive_size);
      archive_open(nullptr);
      char buffer[512];
      long total = 0;
      for (long got; (got = archive_read(0, buffer, sizeof buffer)) > 0;) total += got;
      if (total > static_cast<long>(marker.archive_size)) std::abort();
    }
  }
  release_installer_header();
  installer_file = nullptr;
  std::fclose(file);
  return 0;
}
