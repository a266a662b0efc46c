/*
 * Collects the name and stored CRC of every file member in each package archive of an installer,
 * so that installed files can be checked against them. read_installer_members walks the packages
 * the installer header lists, opens a reader session on each package's byte range and reads block
 * headers until they run out. member_for_path matches an installed path to a member by its
 * trailing name, and file_crc computes the same kind of CRC over a file on disk.
 */
#include "installer_members.h"

#include <cstdio>

#include "ace_crc.h"
#include "ace_header.h"
#include "install_header.h"
#include "package_select.h"
#include "reader_session.h"
#include "removal_plan.h"

int read_installer_members(const std::string& host_path, std::vector<InstallerMember>& members, std::string& why) {
  members.clear();
  FILE* file = std::fopen(host_path.c_str(), "rb");
  if (file == nullptr) {
    why = "it cannot be opened";
    return 1;
  }
  ReaderSession installer;
  installer.open_installer(file);
  int result = 0;
  // A failed header read sets result, which skips the package loop, but the header is still
  // released below.
  if (read_installer_header() != HEADER_LOADED) {
    why = "it holds no installer header";
    result = 1;
  }
  for (int n = 0; result == 0 && n < install_header.package_count; ++n) {
    PackageMarker marker = {0, 0, 0, 0};
    if (locate_package(n, &marker) != PACKAGE_FOUND) {
      why = "package " + std::to_string(n) + " is missing";
      result = 1;
      break;
    }
    ReaderSession archive;
    archive.open_file(file, static_cast<uint32_t>(marker.archive_start), marker.archive_size, false);
    // A missing archive header sets result, which ends both the member loop and the package loop.
    if (!find_archive_header()) {
      why = "package " + std::to_string(n) + " holds no archive";
      result = 1;
    }
    while (result == 0 && read_block_header(0)) {
      // Only file blocks count; directory entries and blocks of other types are skipped.
      if (ace_header.type != ACE_TYPE_FILE || (ace_header.attributes() & ACE_ATTR_DIRECTORY) != 0) continue;
      std::string name(ace_header.name(), ace_header.name_length());
      // The name is cut at its first zero byte, and its slashes become backslashes so that it can
      // match logged OS/2 paths.
      if (size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
      for (char& c : name)
        if (c == '/') c = '\\';
      members.push_back({name, ace_header.stored_crc()});
    }
  }
  release_installer_header();
  installer.close();
  std::fclose(file);
  return result;
}

const InstallerMember* member_for_path(const std::vector<InstallerMember>& members, const std::string& os2_path) {
  const std::string path = path_key(os2_path);
  const InstallerMember* best = nullptr;
  for (const InstallerMember& member : members) {
    const std::string name = path_key(member.name);
    // A member counts only when its key ends the path right after a backslash: "PROG.EXE" matches
    // "C:\APP\PROG.EXE" but not "C:\APP\MYPROG.EXE", and a name as long as the path is skipped.
    if (name.empty() || name.size() >= path.size()) continue;
    if (path.compare(path.size() - name.size(), name.size(), name) != 0) continue;
    if (path[path.size() - name.size() - 1] != '\\') continue;
    // Of equal names the later package's member wins: it was written last.
    if (best == nullptr || member.name.size() >= best->name.size()) best = &member;
  }
  return best;
}

bool file_crc(const std::string& host_path, uint32_t& crc) {
  FILE* file = std::fopen(host_path.c_str(), "rb");
  if (file == nullptr) return false;
  // The CRC is built up block by block from ACE_CRC_INIT, and a read error makes the result false
  // even when some blocks were read.
  crc = ACE_CRC_INIT;
  std::vector<char> buffer(1 << 16);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) crc = crc32_accumulate(crc, buffer.data(), got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}
