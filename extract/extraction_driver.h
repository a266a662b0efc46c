// The extraction driver: the one entry into archive extraction. It walks the
// archive of the package the archive view currently shows and extracts every
// member, or one named member, into the current directory.
#pragma once

#include "extract_errors.h"

// The name the extraction knows its archive by, in its messages.
#define EXTRACT_ARCHIVE_NAME "installer"
// Mode that extracts; any other mode opens and checks the archive only.
#define EXTRACT_MODE_EXTRACT 2
// Placeholder in stored member names for the destination directory.
#define USERDIR_PLACEHOLDER "USERDIR"
// Longest member name, before or after the placeholder is replaced.
#define MEMBER_NAME_MAX 511

// Error code 0, data-area remainder 0, no window, decoder tables cleared.
// Leaves overwrite_newer_all alone.
void reset_extractor();

// only_name: null or "" for every member, otherwise the one member to extract
// (compared without regard to letter case). Returns 0 in every case; the
// outcome is in the files, the log, install_state, failure_kind and
// extract_error.
int extract_package(const char* only_name, int mode);
