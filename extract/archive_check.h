// A check of a package archive before anything is installed from it: its
// headers are walked without decoding, so a cut or damaged installer is
// refused before the first file, directory or log line.
#pragma once

#include <cstdint>

// For the archive the archive view currently shows: the main header is
// found, every block header verifies, the blocks and their data areas fill
// the archive exactly to its announced size, and exactly file_count of them
// are file headers. 1 when all of this holds, 0 otherwise. Leaves the reader
// reset and the view at the archive's start.
int archive_matches_marker(uint32_t file_count);
