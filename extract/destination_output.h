// Destination output: prepares the place of every extracted member, creating
// missing directories, replacing existing files (asking first when the file
// on disk is newer) and recording what it creates in the install log.
#pragma once

#include <cstdint>

// Attribute bit of a directory member.
#define MEMBER_ATTRIBUTE_DIRECTORY 0x10

// name: the member name (relative to the current directory, or with a
// drive); attributes: the member's attribute bits; modification_time: its
// DOS date (high word) and time (low word). Returns a handle >= 0 open for
// writing, or a negative value when no file is to be written (directory
// member, declined, or an error already shown).
int create_destination_file(const char* name, uint32_t attributes, uint32_t modification_time);

// Creates every missing directory on the way to the last backslash of path;
// a failure sets extract_error to 7 after an error box per failing level.
void make_parent_directories(const char* path);

// 0 when path is gone, 1 after an error box.
int remove_existing_file(const char* path);

// Writes the "<NewDir>" line for a directory (relative names get the base).
void log_new_directory(const char* directory);
