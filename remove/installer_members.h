// The members of a product's installer and their CRCs, to tell a file that
// is still as installed from one that was changed since.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InstallerMember {
  std::string name;  // as stored, backslashes
  uint32_t crc = 0;  // the archive's CRC of its contents
};

// Reads the file members of every package of the installer at a host path.
// 0, or 1 with the reason when it is no installer or cannot be read.
int read_installer_members(const std::string& host_path, std::vector<InstallerMember>& members, std::string& why);

// The member an installed file came from: the longest member name that ends
// the path after a backslash (letter case ignored; of equal names the last
// one, which was written last); null when none does.
const InstallerMember* member_for_path(const std::vector<InstallerMember>& members, const std::string& os2_path);

// The archive CRC of a host file's contents; false when it cannot be read.
bool file_crc(const std::string& host_path, uint32_t& crc);
