// Tells a person who started an object from the desktop why nothing runs:
// there, standard error is seen by no one.
#pragma once

// Shows text in an error box when the launcher runs on a display without a
// terminal for its messages; does nothing otherwise.
void show_refusal_box(const char* text);
