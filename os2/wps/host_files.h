// Small host file-system helpers of the object store.
#pragma once

#include <string>

// Writes text to path through a file beside it that is flushed and renamed
// into place, so a reader sees the old or the new contents, never half.
bool write_file_atomically(const std::string& path, const std::string& text, unsigned mode);

// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);

// Creates a directory and its missing parents.
bool make_directories(const std::string& path);

bool is_directory(const std::string& path);
bool path_exists(const std::string& path);

// The host path of an OS/2 path; false when the layer cannot translate it.
bool host_path_of(const std::string& os2_path, std::string& host);
