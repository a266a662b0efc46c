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

int open_parent_directory(int root_fd, const std::vector<std::string>& components) {
  int fd = dup(root_fd);
  if (fd < 0) return -1;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    const char* part = components[i].c_str();
    if (mkdirat(fd, part, 0777) != 0 && errno != EEXIST) {
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    int next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    close(fd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    fd = next;
  }
  return fd;
}
