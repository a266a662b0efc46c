/*
 * Checks the message-box layer: that an error box updates shared state before the display runs,
 * that the display gets whole formatted texts, and that text goes to standard error when no
 * display is set.
 */
#include "message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "installer_state.h"
#include "state.h"
#include "test_machine.h"

namespace {

TEST(MessageBoxes, ErrorBoxSetsTheFailureBeforeTheDisplayShowsIt) {
  TestMachine machine;
  InstallerState state;
  // Static locals need no capture, so the lambda keeps no state of its own. It records
  // install_state and failure_kind as they stand at the moment the display runs.
  static int state_seen = -1;
  static int failure_seen = -1;
  set_message_box_display([](int, const char*) {
    state_seen = install_state;
    failure_seen = failure_kind;
  });
  install_state = INSTALL_RUNNING;
  show_error_box("Error %d in %s", 7, "X");
  EXPECT_EQ(state_seen, INSTALL_ABORTED);
  EXPECT_EQ(failure_seen, FAILURE_ERROR);
}

TEST(MessageBoxes, TextsReachTheDisplayFormattedWholeAndMessagesChangeNoState) {
  TestMachine machine;
  InstallerState state;
  // The 5000-character name shows that formatting is not cut to a fixed-size buffer.
  const std::string long_name(5000, 'n');
  install_state = INSTALL_RUNNING;
  show_message_box("Copying %s!", long_name.c_str());
  EXPECT_EQ(install_state, INSTALL_RUNNING);
  EXPECT_EQ(failure_kind, FAILURE_NONE);
  show_error_box("CRC check error!");
  ASSERT_EQ(shown_boxes.size(), 2u);
  EXPECT_EQ(shown_boxes[0], "message: Copying " + long_name + "!");
  EXPECT_EQ(shown_boxes[1], "error: CRC check error!");
}

TEST(MessageBoxes, WithoutADisplayTheTextGoesToStandardError) {
  set_message_box_display(nullptr);
  testing::internal::CaptureStderr();
  show_error_box("\nRead error\n");
  show_message_box("No packages selected for installation!");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nRead error\n\nNo packages selected for installation!\n");
  // No InstallerState exists in this test, so shared state is reset by hand after the error box
  // changed it.
  reset_shared_state();
}

}  // namespace
