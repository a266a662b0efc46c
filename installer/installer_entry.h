// The installer's entry: start-up checks in their fixed order, then the
// wizard loop of modal pages.
#pragma once

#include "os2.h"

// First wizard template: page_index -1 + 330.
#define WIZARD_TEMPLATE_BASE 330

// Runs the installer with `page_proc` as the dialog procedure of every wizard
// page and returns the process exit code (0). Start-up failures end the
// process inside with their exit codes (1 to 4).
int installer_entry(int argc, char** argv, PFNWP page_proc);

// Opens the program's own file as installer_file: argument 0 when it names a
// path, /proc/self/exe when it holds no '/' (found through PATH). 0 on
// success, 1 when it cannot be opened.
int open_installer_file(const char* argument0);
