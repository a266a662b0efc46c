// The licence page's text, loaded afresh on every entry.
#pragma once

#include "os2.h"

#define LICENCE_FILE_NAME "license.txt"
#define README_FILE_NAME "readme.txt"
#define LICENCE_NOT_AGREED_MESSAGE "Please click the I agree checkmark when you have read the license and agree."

// Extracts license.txt, imports it into MLE 360 and removes it again; a
// missing licence leaves the MLE empty.
void load_licence_text(HWND page);
