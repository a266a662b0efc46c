// The unit tests drive the bare window model: no renderer, no player.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm_test_support.h"

int main(int argc, char** argv) {
  setenv("OS2_PM", "none", 1);
  unsetenv("OS2_PM_SCRIPT");
  unsetenv("OS2_PM_TRANSCRIPT");
  register_test_dialog();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
