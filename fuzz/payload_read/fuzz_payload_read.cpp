// Fuzzing the payload reader: the header parse and the package marker search
// over arbitrary installer files. No input may make them read outside what
// was read from the file, hang, or leave a header field or package name null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive_view.h"
#include "fuzz_input.h"
#include "install_header.h"
#include "package_select.h"
#include "state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_shared_state();
  FuzzInputFile input(data, size);
  FILE* file = input.get();
  if (!file) return 0;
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
  return 0;
}
