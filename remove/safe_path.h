// Where the removal may act: only inside the drive folders, and never
// through a symbolic link.
#pragma once

#include <string>

// The host path of a fully qualified OS/2 path ("X:\..."), when every part of
// it below the drive's folder is a real folder or file (no symbolic link on
// the way, the last part included) or does not exist. False with the reason
// otherwise.
bool safe_host_path(const std::string& os2_path, std::string& host, std::string& why);
