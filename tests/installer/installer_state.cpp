/*
 * Resets the installer's shared state around one test and sends message boxes to record_shown_box
 * until destruction, which also closes any open install log.
 */
#include "installer_state.h"

#include <stdlib.h>

#include <cstdio>

#include "message_box.h"
#include "state.h"

InstallerState::InstallerState() {
  setenv("OS2_PM", "none", 1);
  reset_shared_state();
  shown_boxes.clear();
  set_message_box_display(record_shown_box);
}

InstallerState::~InstallerState() {
  if (install_log_file) {
    std::fclose(install_log_file);
    install_log_file = nullptr;
  }
  set_message_box_display(nullptr);
  reset_shared_state();
}
