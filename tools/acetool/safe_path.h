// Turning stored member names into places below the destination directory,
// so that no member lands outside it.
#pragma once

#include <string>
#include <vector>

// Splits a stored name ("\" or "/" separated) into its components. Returns
// null and fills the components, or the reason the name is refused: absolute
// names, drive names, ".." components, empty names.
const char* split_member_name(const std::string& name, std::vector<std::string>& components);

// Directory descriptor of the folder that will hold the last component,
// creating missing folders below root_fd; symbolic links are never followed.
// Returns -1 (errno set) on failure. The caller closes the descriptor.
int open_parent_directory(int root_fd, const std::vector<std::string>& components);
