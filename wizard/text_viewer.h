// The text viewer: a maximised window of its own, on a thread of its own,
// that shows one text file read-only while the wizard waits.
#pragma once

#include "os2.h"

#define VIEWER_CLASS "VIEW"
#define VIEWER_MLE_ID 999
#define VIEWER_FONT "9.Warpsans"
#define MLE_ERROR_MESSAGE "Error %lu while creating MLE window."

// Thread entry; the argument is the file's name (a static text), which is
// also the window title. The file is read from the wizard's private folder
// and removed once loaded; WM_VIEWER_CLOSED tells page_window when the window
// has been closed.
void viewer_thread(void* file_name);

// Creates the window and loads the file into it.
void show_text_file(const char* file_name, HAB anchor);
