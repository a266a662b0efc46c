#include "safe_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* split_member_name(const std::string& name, std::vector<std::string>& components) {
  components.clear();
  if (name.empty()) return "empty name";
  if (name[0] == '\\' || name[0] == '/') return "absolute name";
  if (name.size() >= 2 && name[1] == ':') return "name with a drive";
  std::string part;
  for (size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '\\';
    if (c != '\\' && c != '/') {
      part += c;
      continue;
    }
    if (part == "..") return "name with a \"..\" component";
    if (!part.empty() && part != ".") components.push_back(part);
    part.clear();
  }
  if (components.empty()) return "empty name";
  return nullptr;
}

namespace {

// Sets the time of the current folder when it has one, and goes up a level.
int leave_level(FolderCursor& cursor) {
  FolderLevel& level = cursor.path.back();
  if (level.has_time) {
    const timespec times[2] = {level.time, level.time};
    futimens(cursor.fd, times);
  }
  cursor.path.pop_back();
  // Up through ".." of the folder itself: it was entered without following
  // a link, so its parent is the folder it was entered from.
  const int up = cursor.path.empty() ? dup(cursor.root_fd)
                                     : openat(cursor.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int saved = errno;
  close(cursor.fd);
  cursor.fd = up;
  if (up >= 0) return 0;
  // Cannot happen short of running out of descriptors; start over at the
  // root rather than lose track of where files go.
  cursor.path.clear();
  cursor.fd = dup(cursor.root_fd);
  return saved;
}

int enter_level(FolderCursor& cursor, const std::string& name) {
  if (mkdirat(cursor.fd, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  const int next = openat(cursor.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0) return errno;
  close(cursor.fd);
  cursor.fd = next;
  cursor.path.push_back(FolderLevel{name});
  return 0;
}

}  // namespace

int folder_cursor_start(FolderCursor& cursor, int root_fd) {
  cursor.root_fd = root_fd;
  cursor.path.clear();
  cursor.fd = dup(root_fd);
  return cursor.fd < 0 ? errno : 0;
}

int folder_cursor_move(FolderCursor& cursor, const std::vector<std::string>& components, size_t count) {
  size_t common = 0;
  while (common < cursor.path.size() && common < count && cursor.path[common].name == components[common]) ++common;
  int error = 0;
  while (cursor.path.size() > common)
    if (int e = leave_level(cursor); e != 0) error = e;
  if (cursor.fd < 0) return error ? error : EBADF;
  if (error) return error;
  while (cursor.path.size() < count)
    if (int e = enter_level(cursor, components[cursor.path.size()]); e != 0) return e;
  return 0;
}

void folder_cursor_finish(FolderCursor& cursor) {
  while (!cursor.path.empty() && cursor.fd >= 0) leave_level(cursor);
  if (cursor.fd >= 0) close(cursor.fd);
  cursor.fd = -1;
}
