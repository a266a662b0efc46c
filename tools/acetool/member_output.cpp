/*
 * Writes extracted archive members into a destination tree. MemberOutput opens the destination,
 * then moves its FolderCursor to each member's parent folder, or to the folder itself for a folder
 * member, with reach(). begin_file hands a MemberFile its own duplicate of that folder's
 * descriptor and a temporary file created exclusively beside the final name. The caller writes the
 * bytes and then either commits, which renames the file into place and sets its time, or discards,
 * which unlinks the temporary file. Folder times are held on the cursor path and applied when the
 * cursor leaves a folder or when finish() or the destructor runs.
 */
#include "member_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safe_path.h"
#include "write_all.h"

// Each byte below 0x20, and 0x7F, becomes four characters; for example a tab (0x09) becomes
// "\x09". All other bytes, including bytes of 0x80 and above, are copied unchanged.
std::string escaped_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

timespec dos_timespec(uint32_t t) {
  std::tm tm{};
  // The high 16 bits hold the date and the low 16 bits hold the time. The DOS year counts from
  // 1980 and tm_year counts from 1900, hence the 80. DOS months start at 1 and tm_mon starts at 0,
  // hence the -1.
  const unsigned date = t >> 16;
  tm.tm_year = static_cast<int>(80 + (date >> 9));
  tm.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
  tm.tm_mday = static_cast<int>(date & 31);
  // Hours are in bits 11–15, minutes in bits 5–10, and seconds in halves in bits 0–4. For example,
  // a low half of 0x7A3D gives hour 15, minute 17 and second 29*2 = 58.
  tm.tm_hour = static_cast<int>((t >> 11) & 31);
  tm.tm_min = static_cast<int>((t >> 5) & 63);
  tm.tm_sec = static_cast<int>((t & 31) * 2);
  tm.tm_isdst = -1;  // DOS times are local times
  timespec ts{};
  // mktime reads the fields as local time and chooses daylight saving itself because tm_isdst is
  // -1. tv_nsec stays 0.
  ts.tv_sec = std::mktime(&tm);
  return ts;
}

void set_dos_time(int dir_fd, const char* leaf, uint32_t dos_time) {
  const timespec times[2] = {dos_timespec(dos_time), dos_timespec(dos_time)};
  // Both the access time and the modification time get the same value. With AT_SYMLINK_NOFOLLOW, a
  // symbolic link named leaf gets the time itself rather than its target.
  utimensat(dir_fd, leaf, times, AT_SYMLINK_NOFOLLOW);
}

MemberFile::~MemberFile() { discard(); }

bool MemberFile::write(const uint8_t* bytes, size_t count) { return write_all(fd_, bytes, count); }

bool MemberFile::commit(uint32_t dos_time) {
  if (fd_ < 0) return false;
  // The descriptor is closed before the rename, so that an error reported by close stops the file
  // from replacing the old one.
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!closed || renameat(parent_, temp_.c_str(), parent_, leaf_.c_str()) != 0) {
    // errno is saved because discard's close and unlinkat can overwrite it, and the caller reports
    // the commit failure from errno.
    const int error = errno;
    discard();
    errno = error;
    return false;
  }
  // After the rename, the temporary name no longer exists, so it is cleared before anything else
  // can try to unlink it.
  temp_.clear();
  set_dos_time(parent_, leaf_.c_str(), dos_time);
  close(parent_);
  parent_ = -1;
  return true;
}

// Every field is reset here, so a second call, such as the one from the destructor after commit or
// discard, does nothing. The temporary file is unlinked only while the parent descriptor is still
// open.
void MemberFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (parent_ >= 0) {
    if (!temp_.empty()) unlinkat(parent_, temp_.c_str(), 0);
    close(parent_);
  }
  parent_ = -1;
  temp_.clear();
}

MemberOutput::~MemberOutput() {
  // If finish() already ran, the cursor's descriptor is -1, and this call leaves no folders and
  // closes nothing.
  folder_cursor_finish(cursor_);
  if (root_fd_ >= 0) close(root_fd_);
}

bool MemberOutput::open_root(const char* destination) {
  // An existing destination is accepted. The destination itself is opened with links followed;
  // only the folders below it are entered with O_NOFOLLOW.
  if (mkdir(destination, 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "acetool: cannot create %s: %s\n", destination, std::strerror(errno));
    return false;
  }
  root_fd_ = open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd_ < 0 || folder_cursor_start(cursor_, root_fd_) != 0) {
    std::fprintf(stderr, "acetool: cannot open %s: %s\n", destination, std::strerror(errno));
    return false;
  }
  return true;
}

bool MemberOutput::reach(const std::string& stored_name, bool folder, std::vector<std::string>& components) {
  if (const char* refused = split_member_name(stored_name, components)) {
    std::fprintf(stderr, "acetool: refused %s: %s\n", escaped_name(stored_name).c_str(), refused);
    return false;
  }
  // A folder member moves the cursor through all of its components. A file moves it through all
  // but the last. For example, "a\b\c.txt" makes "a/b" current. split_member_name succeeds only
  // with at least one component, so size() - 1 does not wrap.
  const int error = folder_cursor_move(cursor_, components, folder ? components.size() : components.size() - 1);
  if (error != 0)
    std::fprintf(stderr, "acetool: cannot create %s %s: %s\n", folder ? "the folder" : "the folders of",
                 escaped_name(stored_name).c_str(), std::strerror(error));
  return error == 0;
}

bool MemberOutput::make_directory(const std::string& stored_name, uint32_t dos_time) {
  std::vector<std::string> components;
  if (!reach(stored_name, true, components)) return false;
  // path is not empty here, because the move entered at least one level. The time is applied by
  // futimens when the cursor leaves this folder.
  cursor_.path.back().has_time = true;
  cursor_.path.back().time = dos_timespec(dos_time);
  return true;
}

bool MemberOutput::begin_file(const std::string& stored_name, MemberFile& file) {
  std::vector<std::string> components;
  if (!reach(stored_name, false, components)) return false;
  // The cursor's descriptor is closed whenever the cursor moves. The file therefore keeps its own
  // copy, so that commit can still rename within this folder later.
  const int parent = dup(cursor_.fd);
  if (parent < 0) {
    std::fprintf(stderr, "acetool: cannot create %s: %s\n", escaped_name(stored_name).c_str(), std::strerror(errno));
    return false;
  }
  file.parent_ = parent;
  file.leaf_ = components.back();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // Leaf "readme.txt", pid 4321 and attempt 0 give ".readme.txt.acetool-4321-0". The leaf is cut
    // to 200 bytes to leave room for the suffix.
    file.temp_ = "." + file.leaf_.substr(0, 200) + ".acetool-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    // O_CREAT | O_EXCL with O_NOFOLLOW never opens an existing file or link. Only EEXIST leads to
    // another name, for at most 100 attempts.
    file.fd_ = openat(parent, file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd_ >= 0 || errno != EEXIST) break;
  }
  if (file.fd_ < 0) {
    std::fprintf(stderr, "acetool: cannot create %s: %s\n", escaped_name(stored_name).c_str(), std::strerror(errno));
    // The name is cleared before discard, so that discard does not unlink a file that this call
    // did not create.
    file.temp_.clear();
    file.discard();
    return false;
  }
  return true;
}

// Gives the remaining folders their times and closes the cursor's descriptor. After this, the
// destructor's call does nothing.
void MemberOutput::finish() { folder_cursor_finish(cursor_); }
