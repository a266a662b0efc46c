// Case-insensitive search of a host folder for an OS/2 name, remembering the
// folders it has read (folder_names.cpp). Callers hold drive_lock().
#pragma once

#include <sys/stat.h>

#include <string>

namespace os2cp {

// The first host name (in byte order) of folder dir whose code page 850
// form equals name (code page 850) without regard to letter case. dir_status
// is the folder's status when the caller has it (links followed), or null.
bool find_name_nocase(const std::string& dir, const struct stat* dir_status, const std::string& name,
                      std::string& found_host);

}  // namespace os2cp
