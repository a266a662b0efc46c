// ACE archive writer: builds archives that the extractor reads back exactly
// (main header, file and directory members, methods stored and LZ77, solid
// or not). Used by acetool create and by the installer builder kxpack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ace_header.h"

struct AceWriteOptions {
  bool solid = false;  // one window over all members (main flag 0x8000)
  bool store = false;  // method 0 for every member
  int level = 3;       // 1 (fastest) .. 5 (smallest)
};

// OS/2 attribute bits as stored in the file header (ACE_ATTR_DIRECTORY,
// 0x10, comes with the reader's header layout).
constexpr uint32_t ACE_ATTR_READONLY = 0x01;
constexpr uint32_t ACE_ATTR_ARCHIVE = 0x20;

// DOS date (high 16 bits) and time (low 16 bits) of a host time stamp, in
// local time; clamped to 1980-01-01 .. 2107-12-31.
uint32_t ace_dos_time(int64_t unix_seconds);

// What the writer reports after each member it has written.
struct AceProgress {
  size_t member;       // index of the member just written
  size_t members;      // members in the archive
  const char* name;    // its stored name
  uint32_t unpacked;   // its size
  uint32_t packed;     // its data area
  uint8_t method;      // 0 stored, 1 LZ77
  uint64_t done;       // unpacked bytes of all members so far
  uint64_t total;      // unpacked bytes of all members
};
using AceProgressFn = void (*)(void* context, const AceProgress& progress);

class AceWriter {
 public:
  explicit AceWriter(const AceWriteOptions& options = {});
  ~AceWriter();
  AceWriter(const AceWriter&) = delete;
  AceWriter& operator=(const AceWriter&) = delete;

  // Members are written in the order they are added. Names are relative
  // paths; '/' is turned into '\'. A name that is empty, absolute, carries a
  // drive, has an empty, "." or ".." component or is longer than 511 bytes is
  // refused. Each add returns 0, or 1 with error() set.
  int add_bytes(const std::string& name, const void* data, size_t size,
                uint32_t dos_time, uint32_t attributes = ACE_ATTR_ARCHIVE);
  // A host file, read when the archive is written.
  int add_file(const std::string& name, const std::string& host_path,
               uint32_t dos_time, uint32_t attributes = ACE_ATTR_ARCHIVE);
  // A host file with its own modification time and read-only state.
  int add_file(const std::string& name, const std::string& host_path);
  int add_directory(const std::string& name, uint32_t dos_time,
                    uint32_t attributes = ACE_ATTR_DIRECTORY);

  // Writes the archive; 0 on success, 1 with error() set (a partial
  // archive is removed).
  int write(const std::string& archive_path);

  size_t member_count() const;
  const std::string& error() const;

  // Progress while writing: called after each member. Optional.
  void set_progress(AceProgressFn callback, void* context);

 private:
  int write_archive(const std::string& archive_path);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Archives the tree below dir: names relative to dir, directories as
// directory members, each directory's entries in byte order of their names
// (a directory before its contents). Symbolic links and special files are
// skipped with a warning on stderr. Returns 0 on success, 1 on failure (the
// message on stderr). When member_count is given it receives the number of
// members written, directories included. progress, when given, is called
// after each member.
int ace_create_from_dir(const std::string& archive, const std::string& dir,
                        const AceWriteOptions& options,
                        size_t* member_count = nullptr,
                        AceProgressFn progress = nullptr, void* context = nullptr);
