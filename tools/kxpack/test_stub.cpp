// A stand-in for the installer stub: finds its own payload exactly as the
// installer does and prints what it read. The payload tests and the demo use
// it when the real installer stub is not built.
//   exit 0  header and every package read; 2 header magic or a package
//   marker missing; 3 header not terminated (the installer's exit codes)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "package_select.h"
#include "state.h"

namespace {

uint32_t crc32(uint32_t crc, const unsigned char* bytes, long count) {
  for (long i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: kxpack-test-stub\n"
                "Reads the payload behind this program as the installer does and prints the\n"
                "header fields and, per package, its marker's numbers and the archive's CRC-32.\n");
    return 0;
  }
  // Like the installer: argument 0 when it holds a path, else the running image.
  const char* self = argc > 0 && std::strchr(argv[0], '/') != nullptr ? argv[0] : "/proc/self/exe";
  installer_file = std::fopen(self, "rb");
  if (installer_file == nullptr) {
    std::fprintf(stderr, "Could not open SFX archive for reading!\n");
    return 1;
  }
  if (load_installer_header() == 0) {
    std::fprintf(stderr, "Could not load all required variables!\n");
    return 3;
  }
  for (int n = 0; n < HEADER_TEXT_FIELDS; ++n) std::printf("field %d: %s\n", n, install_header.text[n]);
  std::printf("field 11: %d\nfield 12: %d\nfield 13: %d\n", static_cast<int>(install_header.bitmap_width),
              static_cast<int>(install_header.bitmap_height), static_cast<int>(install_header.package_count));
  for (int n = 0; n < MAX_PACKAGES; ++n)
    if (package_names[n] != nullptr) std::printf("name %d: %s\n", n, package_names[n]);

  std::vector<unsigned char> buffer(4096);
  for (int n = 0; n < install_header.package_count; ++n) {
    select_package(n);
    int handle = archive_open("");
    uint32_t crc = 0xFFFFFFFFu;
    unsigned long total = 0;
    for (long got; (got = archive_read(handle, buffer.data(), static_cast<long>(buffer.size()))) > 0; total += got)
      crc = crc32(crc, buffer.data(), got);
    archive_close(handle);
    std::printf("package %d: files %u, size %u, start %u, read %lu, crc %08x\n", n,
                static_cast<unsigned>(archive_view.package_file_count), static_cast<unsigned>(archive_view.archive_size),
                static_cast<unsigned>(archive_view.archive_start), total, static_cast<unsigned>(crc ^ 0xFFFFFFFFu));
  }
  return 0;
}
