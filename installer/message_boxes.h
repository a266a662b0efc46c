// The message boxes on the Presentation Manager; installer_entry registers
// this display (set_message_box_display) before its first box.
#pragma once

// Error boxes: style 0x5040, information boxes 0x4030; both owned by the
// desktop with window_title as title.
void pm_message_box_display(int kind, const char* text);
