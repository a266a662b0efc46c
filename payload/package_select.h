// Finding a package's marker and making its archive the current one.
#pragma once

#include <cstdint>

// What a package marker "KELPAX-ACE" N COUNT "-" SIZE "~" says, and where.
struct PackageMarker {
  long marker_offset;     // first byte of the marker in installer_file
  long archive_start;     // the byte after the marker's '~'
  uint32_t file_count;    // members of the archive (the progress total)
  uint32_t archive_size;  // bytes of the archive
};

// Results of locate_package.
enum : int {
  PACKAGE_FOUND = 0,
  PACKAGE_MARKER_MISSING = -1,
  PACKAGE_MARKER_UNTERMINATED = -2,  // no '~' in the MARKER_TAIL_SIZE bytes read
};

// The marker text searched for package n ("%s%d" of prefix and n), written
// into text (at least PACKAGE_MARKER_MAX + 1 bytes); returns its length.
int package_marker_text(int n, char* text);

// Finds package n's marker the way the installer does and reads its tail.
// Shows nothing and never ends the process; the tools use it directly.
int locate_package(int n, PackageMarker* marker);

// Fills archive_view for package n (files_done = 0) and leaves installer_file
// at the archive start; returns 1. A missing marker ends the process with
// "Could not find ACE header in executable." and exit code 2, an unterminated
// one with exit code 2 as well.
int select_package(int n);
