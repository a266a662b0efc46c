#include "installer_members.h"

#include <gtest/gtest.h>

TEST(InstallerMembers, AnInstalledPathFindsTheMemberItCameFrom) {
  const std::vector<InstallerMember> members = {
      {"readme.txt", 1}, {"docs\\readme.txt", 2}, {"modes\\M.MOD", 3}, {"modes\\M.MOD", 4}};
  struct Case {
    const char* path;
    uint32_t crc;  // 0: no member
  } cases[] = {
      {"C:\\QRX\\readme.txt", 1},
      {"C:\\QRX\\DOCS\\README.TXT", 2},   // the longest name wins, letter case ignored
      {"D:\\APPS\\QRX\\modes\\m.mod", 4},  // of equal names the later package's
      {"C:\\QRX\\myreadme.txt", 0},       // a name ends only at a backslash
      {"C:\\QRX\\other.txt", 0},
  };
  for (const Case& c : cases) {
    const InstallerMember* member = member_for_path(members, c.path);
    EXPECT_EQ(member ? member->crc : 0u, c.crc) << c.path;
  }
}
