// Turning stored member names into places below the destination directory,
// so that no member lands outside it.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// Splits a stored name ("\" or "/" separated) into its components. Returns
// null and fills the components, or the reason the name is refused: absolute
// names, drive names, ".." components, empty names.
const char* split_member_name(const std::string& name, std::vector<std::string>& components);

// The folder extraction is in: its path below the destination, one open
// descriptor of it, and the times its folders get when extraction leaves
// them. Only the current path is kept, however many folders an archive
// holds; archives keep a folder's members together, so a folder is done when
// extraction leaves it (a later member inside it would move its time).
struct FolderLevel {
  std::string name;
  bool has_time = false;
  timespec time{};
};
struct FolderCursor {
  int root_fd = -1;
  int fd = -1;  // the folder at `path`
  std::vector<FolderLevel> path;
};

// Starts at root_fd (kept open by the caller). Returns 0 or an errno value.
int folder_cursor_start(FolderCursor& cursor, int root_fd);
// Makes the first `count` components the current folder: leaves the folders
// not on that path (setting their times) and enters or creates the missing
// ones; symbolic links are never followed. Returns 0 or an errno value (the
// cursor then stands at the deepest folder reached).
int folder_cursor_move(FolderCursor& cursor, const std::vector<std::string>& components, size_t count);
// Leaves every folder (setting their times) and closes the descriptor.
void folder_cursor_finish(FolderCursor& cursor);
