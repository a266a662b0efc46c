// The installer's process-wide state, fresh for one test: reset when made and
// when gone, the install log closed, message boxes recorded in shown_boxes
// instead of shown, and the bare window model (no display, no response file)
// for the pages. Made
// after the test's TestMachine, whose end puts OS2_PM back.
#pragma once

#include <string>
#include <vector>

class InstallerState {
 public:
  InstallerState();
  ~InstallerState();
  InstallerState(const InstallerState&) = delete;
  InstallerState& operator=(const InstallerState&) = delete;
};

// Boxes shown through show_error_box / show_message_box while an
// InstallerState lives, in order, as "error: TEXT" and "message: TEXT".
extern std::vector<std::string> shown_boxes;
void record_shown_box(int kind, const char* text);
