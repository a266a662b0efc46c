// WinQueryObject and WinDestroyObject: objects go with their .desktop files,
// folders only once empty, the system's own objects never.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os2.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// Each test gets a fresh machine with drive C. OS2_LAUNCHER is set so that program objects can be
// created.
class DestroyObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("OS2_LAUNCHER", "/opt/kx/os2-launch", 1); }
  std::string desktop(const std::string& rel) { return machine_.root() + "/C/DESKTOP/" + rel; }
  TestMachine machine_{'C', "C"};
};

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST_F(DestroyObjectTest, ContentsFirstThenTheirFolder) {
  const HOBJECT folder = WinCreateObject("WPFolder", "Product", "OBJECTID=<P_FOLDER>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
  const HOBJECT program =
      WinCreateObject("WPProgram", "Tool", "EXENAME=C:\\TOOL.EXE;OBJECTID=<P_TOOL>", "<P_FOLDER>", CO_UPDATEIFEXISTS);
  ASSERT_NE(folder, 0u);
  ASSERT_NE(program, 0u);
  EXPECT_EQ(WinQueryObject("<P_TOOL>"), program);
  // Drive paths are matched without regard to case, and they resolve to the same handle the id
  // would.
  EXPECT_EQ(WinQueryObject("c:\\desktop\\product"), folder);  // by path as well
  EXPECT_EQ(WinQueryObject("<NONE>"), 0u);

  // A folder that still holds an object is refused, and its contents stay.
  EXPECT_FALSE(WinDestroyObject(folder));  // still holds the program
  EXPECT_TRUE(exists(desktop("Product/Tool.desktop")));
  EXPECT_TRUE(WinDestroyObject(program));
  EXPECT_FALSE(exists(desktop("Product/Tool.desktop")));
  EXPECT_EQ(WinQueryObject("<P_TOOL>"), 0u);
  // A handle whose object is gone is refused on a second destroy.
  EXPECT_FALSE(WinDestroyObject(program));  // gone already

  // A file of the person's in the folder keeps it.
  write_file(desktop("Product/notes.txt"), "mine");
  // Any host file in the folder, not only object files, keeps the folder from being removed.
  EXPECT_FALSE(WinDestroyObject(folder));
  unlink(desktop("Product/notes.txt").c_str());
  EXPECT_TRUE(WinDestroyObject(folder));
  EXPECT_FALSE(exists(desktop("Product")));
  EXPECT_EQ(WinQueryObject("<P_FOLDER>"), 0u);
}

TEST_F(DestroyObjectTest, SystemObjectsStay) {
  // Predefined objects resolve by id but refuse destruction, and they keep their handles
  // afterwards. Handle 0 is refused too.
  for (const char* id : {"<WP_DESKTOP>", "<WP_SYSTEM>", "<WP_PROGRAMSFOLDER>"}) {
    const HOBJECT handle = WinQueryObject(id);
    ASSERT_NE(handle, 0u) << id;
    EXPECT_FALSE(WinDestroyObject(handle)) << id;
    EXPECT_EQ(WinQueryObject(id), handle) << id;
  }
  EXPECT_FALSE(WinDestroyObject(0));
}

}  // namespace
