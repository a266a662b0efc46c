// Writing extracted members below the destination folder: folders created
// without following links, files written under a temporary name beside their
// place and renamed into it only when complete (an existing file, hard link or
// symbolic link of that name is replaced, never written through), times set
// from the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A stored name as it may be printed: control characters and backslash
// escapes shown as C escapes, so that a hostile archive cannot send
// sequences to the terminal.
std::string escaped_name(const std::string& name);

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
  // Creates the folder of a directory member; its time is set by finish().
  bool make_directory(const std::string& stored_name, uint32_t dos_time);
  // Starts the file of a member; says why not (refused name, folders).
  bool begin_file(const std::string& stored_name, MemberFile& file);
  // Gives the folders their times (writing into them moved them).
  void finish();

 private:
  int root_fd_ = -1;
  struct Folder {
    std::string name;
    uint32_t dos_time;
  };
  std::vector<Folder> folders_;
};
