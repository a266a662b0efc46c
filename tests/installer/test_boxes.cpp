// Message boxes for the in-process tests: recorded, never shown.
// InstallerState registers this display for its lifetime.
#include <string>
#include <vector>

#include "installer_state.h"
#include "message_box.h"

std::vector<std::string> shown_boxes;

void record_shown_box(int kind, const char* text) {
  shown_boxes.push_back((kind == MESSAGE_BOX_ERROR ? "error: " : "message: ") + std::string(text));
}
