// Files named by a setting of the layer (OS2_PCI, OS2_PM_SCRIPT) are read
// whole, but never beyond a bound: /dev/zero or a huge file must not eat the
// machine's memory before anything is checked.
#pragma once

#include <cstddef>
#include <string>

enum class SettingFile {
  Read,       // the whole file is in the text
  Missing,    // cannot be opened or read (why: the system's reason)
  Folder,     // names a folder
  TooLarge,   // longer than the bound
};

// Reads at most `limit` bytes of `path`. `why` gets the system's reason when
// the file cannot be read.
SettingFile read_setting_file(const std::string& path, size_t limit, std::string* text, std::string* why);

// One line for standard error: "SETTING: "PATH" is a folder, ..." and the like.
std::string setting_file_problem(const char* setting, const std::string& path, SettingFile result, size_t limit,
                                 const std::string& why);
