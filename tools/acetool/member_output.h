// Writing extracted members below the destination folder: folders created
// without following links, files written under a temporary name beside their
// place and renamed into it only when complete (an existing file, hard link or
// symbolic link of that name is replaced, never written through), times set
// from the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "safe_path.h"

// A stored name as it may be printed: control characters (below 0x20, and
// 0x7F) as "\xNN", so that a hostile archive cannot send sequences to the
// terminal. Backslashes stay: they separate the folders of a stored name.
std::string escaped_name(const std::string& name);

// A DOS date and time (local time) as a host time.
timespec dos_timespec(uint32_t dos_time);
// Sets the modification and access time of leaf in dir_fd from a DOS time.
void set_dos_time(int dir_fd, const char* leaf, uint32_t dos_time);

class MemberFile {
 public:
  MemberFile() = default;
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;
  ~MemberFile();
  bool write(const uint8_t* bytes, size_t count);
  // Renames the finished file into its place and sets its time.
  bool commit(uint32_t dos_time);
  // Removes the temporary file.
  void discard();

 private:
  friend class MemberOutput;
  int parent_ = -1;
  int fd_ = -1;
  std::string leaf_, temp_;
};

class MemberOutput {
 public:
  MemberOutput() = default;
  MemberOutput(const MemberOutput&) = delete;
  MemberOutput& operator=(const MemberOutput&) = delete;
  ~MemberOutput();
  // Creates (if needed) and opens the destination folder; says why not.
  bool open_root(const char* destination);
  // Creates the folder of a directory member; it gets its time when
  // extraction leaves it, or from finish().
  bool make_directory(const std::string& stored_name, uint32_t dos_time);
  // Starts the file of a member; says why not (refused name, folders).
  bool begin_file(const std::string& stored_name, MemberFile& file);
  // Gives the folders still on the current path their times.
  void finish();

 private:
  // The folder of a member's parent (or, for a folder member, the folder
  // itself) made current; says why not.
  bool reach(const std::string& stored_name, bool folder, std::vector<std::string>& components);
  int root_fd_ = -1;
  FolderCursor cursor_;  // only the current path is kept, however many folders
};
