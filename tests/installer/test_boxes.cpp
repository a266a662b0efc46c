// Message boxes for the in-process tests: recorded, never shown. TestMachine
// registers this display for its lifetime.
#include <string>
#include <vector>

#include "message_box.h"
#include "test_machine.h"

std::vector<std::string> shown_boxes;

void record_shown_box(int kind, const char* text) {
  shown_boxes.push_back((kind == MESSAGE_BOX_ERROR ? "error: " : "message: ") + std::string(text));
}
