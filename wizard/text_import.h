// Loading a text file into a multi-line entry field, 1024 bytes at a time,
// as the licence page and the text viewer do.
#pragma once

#include <cstdio>

#include "os2.h"

#define IMPORT_BUFFER_SIZE 1024

// Imports the whole of `file` at the end of the MLE's text.
void import_text(HWND mle, FILE* file);
