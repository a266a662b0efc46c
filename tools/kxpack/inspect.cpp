/*
 * Reports on and checks installer files by reading them through the same header and package lookup
 * that the installer uses. Each command builds an OpenInstaller, which opens the file, notes its
 * size and gives it to a ReaderSession. load_header must succeed next: it fills the shared
 * install_header and package_names that the rest of the code reads. Each package is then found
 * with locate_package into a PackageMarker, and its archive is read by summarize_archive from the
 * marker's start and size. The OpenInstaller destructor releases the header and closes the session
 * and the file, so no header data is used after it goes out of scope.
 */
#include "inspect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install_header.h"
#include "install_names.h"
#include "package_select.h"
#include "payload_archives.h"
#include "payload_layout.h"
#include "reader_session.h"
#include "state.h"

namespace {

// The eleven names of the header's text fields, in field order. kxpack_info indexes this array by
// field number for fields below HEADER_TEXT_FIELDS.
const char* const kFieldNames[] = {"product name",     "product version",   "window title",    "install base path",
                                   "folder records",   "program records",   "shadow records",  "object records",
                                   "SET entries",      "path-list entries", "CONFIG.SYS lines"};

// The installer's own file, opened as the installer opens itself.
struct OpenInstaller {
  FILE* file = nullptr;
  // The size comes from ftell at the end of the file. It stays 0 when the file did not open or the
  // seek failed.
  long size = 0;
  // errno is kept from the failed fopen, so that load_header can print it after later calls have
  // changed errno.
  int open_error = 0;
  ReaderSession session;
  explicit OpenInstaller(const std::string& path) {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) open_error = errno;
    if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    session.open_installer(file);
  }
  ~OpenInstaller() {
    release_installer_header();
    // The session is closed before the FILE it was given.
    session.close();
    if (file != nullptr) std::fclose(file);
  }
};

// Opens and reads the header; prints why not and returns the exit code.
int load_header(const OpenInstaller& installer, const std::string& path) {
  if (installer.file == nullptr) {
    std::fprintf(stderr, "kxpack: cannot open %s: %s\n", path.c_str(), std::strerror(installer.open_error));
    return 1;
  }
  switch (read_installer_header()) {
    case HEADER_LOADED:
      return 0;
    case HEADER_MAGIC_MISSING:
      std::fprintf(stderr, "kxpack: %s: no installer header (the installer would end with code 2)\n", path.c_str());
      return 1;
    case HEADER_TOO_MANY_PACKAGES:
      std::fprintf(stderr, "kxpack: %s: the header names %d packages; at most %d are supported\n", path.c_str(),
                   static_cast<int>(install_header.package_count), MAX_PACKAGES);
      return 1;
    // Every result other than the three named ones is reported as an unterminated header.
    default:
      std::fprintf(stderr, "kxpack: %s: the header has no '~' within %d bytes (the installer would end with code 3)\n",
                   path.c_str(), HEADER_WINDOW);
      return 1;
  }
}

std::string marker_text(FILE* file, const PackageMarker& marker) {
  // The marker occupies the bytes from marker_offset up to archive_start. For example, offsets
  // 1000 and 1024 give 24 bytes. The string shrinks to what fread actually returns.
  std::string text(static_cast<size_t>(marker.archive_start - marker.marker_offset), '\0');
  std::fseek(file, marker.marker_offset, SEEK_SET);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  return text;
}

const char* locate_problem(int located) {
  // Any result other than PACKAGE_MARKER_MISSING is described as an unterminated marker.
  return located == PACKAGE_MARKER_MISSING ? "its marker is not in the file (the installer would end with code 2)"
                                           : "its marker has no '~' within 100 bytes";
}

}  // namespace

int kxpack_info(const std::string& path) {
  OpenInstaller installer(path);
  if (int code = load_header(installer, path); code != 0) return code;
  std::printf("installer: %s (%ld bytes)\n", path.c_str(), installer.size);
  for (int n = 0; n < HEADER_TEXT_FIELDS; ++n)
    std::printf("field %2d  %-18s %s\n", n, kFieldNames[n], install_header.text[n]);
  std::printf("field 11  %-18s %d\n", "bitmap width", static_cast<int>(install_header.bitmap_width));
  std::printf("field 12  %-18s %d\n", "bitmap height", static_cast<int>(install_header.bitmap_height));
  std::printf("field 13  %-18s %d\n", "package count", static_cast<int>(install_header.package_count));
  // Names found beyond package_count are printed as extras and are not treated as packages.
  for (int n = install_header.package_count; n < MAX_PACKAGES; ++n)
    if (package_names[n] != nullptr) std::printf("extra package name %d (not a package): %s\n", n, package_names[n]);

  int status = 0;
  for (int n = 0; n < install_header.package_count; ++n) {
    PackageMarker marker = {0, 0, 0, 0};
    int located = locate_package(n, &marker);
    std::printf("package %d\n", n);
    std::printf("  name          %s\n", package_names[n]);
    if (located != PACKAGE_FOUND) {
      std::printf("  problem       %s\n", locate_problem(located));
      // A package that cannot be located sets the exit code to 1, but the remaining packages are
      // still listed.
      status = 1;
      continue;
    }
    std::printf("  marker        \"%s\" at offset %ld\n", marker_text(installer.file, marker).c_str(),
                marker.marker_offset);
    std::printf("  files         %u\n", marker.file_count);
    std::printf("  archive size  %u bytes at offset %ld\n", marker.archive_size, marker.archive_start);
    ArchiveSummary summary;
    std::string why;
    // info passes false and test passes true. Only test reads crc_failures from the summary.
    if (summarize_archive(installer.file, static_cast<uint32_t>(marker.archive_start), marker.archive_size, false,
                          summary, why) == 0)
      std::printf("  solid         %s\n", summary.solid ? "yes" : "no");
    else
      std::printf("  solid         unknown (%s)\n", why.c_str());
  }
  return status;
}

int kxpack_test(const std::string& path) {
  OpenInstaller installer(path);
  if (int code = load_header(installer, path); code != 0) return code;

  int problems = 0;
  // The install base path is checked once here and is then used to judge every member name.
  const std::string base = install_header.text[FIELD_INSTALL_BASE_PATH];
  if (std::string why = base_path_problem(base); !why.empty()) {
    std::printf("header field 3 (install base path) %s\n", why.c_str());
    ++problems;
  }
  // -1 means no package was located, so the trailing-bytes check is skipped.
  long end_of_last = -1;
  for (int n = 0; n < install_header.package_count; ++n) {
    PackageMarker marker = {0, 0, 0, 0};
    int located = locate_package(n, &marker);
    std::printf("package %d \"%s\": ", n, package_names[n]);
    if (located != PACKAGE_FOUND) {
      std::printf("%s\n", locate_problem(located));
      ++problems;
      continue;
    }
    ArchiveSummary summary;
    std::string why;
    // Every finding for one package is collected first, so all of them are printed under a single
    // "damaged" line, and the package counts as one problem.
    std::vector<std::string> found;
    if (summarize_archive(installer.file, static_cast<uint32_t>(marker.archive_start), marker.archive_size, true,
                          summary, why) != 0)
      found.push_back("archive of " + std::to_string(marker.archive_size) + " bytes: " + why);
    if (summary.crc_failures > 0)
      found.push_back(std::to_string(summary.crc_failures) + " member(s) fail their CRC, first " +
                      summary.first_failure);
    if (summary.members != marker.file_count)
      found.push_back("the marker counts " + std::to_string(marker.file_count) + " files, the archive holds " +
                      std::to_string(summary.members) + " members");
    for (const std::string& name : summary.names)
      if (std::string problem = member_name_problem(name, base); !problem.empty())
        found.push_back("the member name \"" + name + "\" " + problem + "; the installer could not create it");
    // The marker's size is checked against the measured file size. For example, start 5000 and
    // size 4000 in a file of 8200 bytes runs past the end.
    if (marker.archive_start + static_cast<long>(marker.archive_size) > installer.size)
      found.push_back("the marker's size " + std::to_string(marker.archive_size) + " runs past the file's end");
    if (found.empty()) {
      std::printf("%u members, %u bytes, every CRC ok\n", summary.members, marker.archive_size);
    } else {
      std::printf("damaged\n");
      for (const std::string& line : found) std::printf("  %s\n", line.c_str());
      ++problems;
    }
    // Only located packages update this value, so it marks the end of the last archive found.
    end_of_last = marker.archive_start + static_cast<long>(marker.archive_size);
  }
  // For example, a last archive ending at 8000 in a file of 8200 bytes reports 200 trailing bytes,
  // which counts as a problem.
  if (end_of_last >= 0 && end_of_last < installer.size) {
    std::printf("%ld bytes follow the last archive\n", installer.size - end_of_last);
    ++problems;
  }
  std::printf(problems == 0 ? "%s: all packages are intact\n" : "%s: the installer is damaged\n", path.c_str());
  return problems == 0 ? 0 : 1;
}
