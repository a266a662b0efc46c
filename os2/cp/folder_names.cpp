// Names of host folders without regard to letter case. A folder read once is
// remembered and kept up to date from the kernel's change notices (inotify),
// so a name missing in its exact spelling (every new file) costs no read of
// the whole folder; creating n files in one folder read it n times over.
// Only folders on local file systems, where the kernel reports every change
// whoever makes it, are remembered. Anything in doubt (lost notices, a folder
// deleted or moved, a process that forked) forgets what was remembered.
#include "folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "cp850.h"

namespace os2cp {
namespace {

// Folders remembered at once; the least recently used goes first.
constexpr size_t kMaxFolders = 64;

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR;

using FolderKey = std::pair<dev_t, ino_t>;

struct Folder {
  int wd = -1;
  unsigned long long used = 0;
  // Upper-case OS/2 name -> host names that read so, in byte order.
  std::map<std::string, std::set<std::string>> names;
};

struct Cache {
  pid_t pid = -1;
  int fd = -1;
  unsigned long long clock = 0;
  std::map<FolderKey, Folder> folders;
  std::map<int, FolderKey> by_watch;
  // On the heap: paths are resolved on threads with small stacks.
  std::vector<char> notices = std::vector<char>(8192);
};

// Never destroyed: other threads may resolve paths while the process exits.
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

std::string upper_key(const std::string& cp850) {
  std::string key = cp850;
  for (char& ch : key) ch = static_cast<char>(cp850_upper(static_cast<unsigned char>(ch)));
  return key;
}

// Host names code page 850 cannot hold are not reachable from the OS/2 side.
void add_name(Folder& f, const std::string& host) {
  std::string cp850;
  if (utf8_to_cp850(host, &cp850)) f.names[upper_key(cp850)].insert(host);
}

void remove_name(Folder& f, const std::string& host) {
  std::string cp850;
  if (!utf8_to_cp850(host, &cp850)) return;
  auto it = f.names.find(upper_key(cp850));
  if (it == f.names.end()) return;
  it->second.erase(host);
  if (it->second.empty()) f.names.erase(it);
}

void forget(Cache& c, const FolderKey& key) {
  auto it = c.folders.find(key);
  if (it == c.folders.end()) return;
  c.by_watch.erase(it->second.wd);
  inotify_rm_watch(c.fd, it->second.wd);
  c.folders.erase(it);
}

void forget_all(Cache& c) {
  while (!c.folders.empty()) forget(c, c.folders.begin()->first);
}

// Brings the remembered folders up to date with every notice queued so far.
void apply_notices(Cache& c) {
  char* buffer = c.notices.data();  // new[]'s alignment suits inotify_event
  for (;;) {
    const ssize_t n = read(c.fd, buffer, c.notices.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) forget_all(c);  // the notices cannot be read: trust none
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        forget_all(c);
        continue;
      }
      auto w = c.by_watch.find(e->wd);
      if (w == c.by_watch.end()) continue;
      const FolderKey key = w->second;
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        forget(c, key);
        continue;
      }
      if (e->len == 0) continue;
      Folder& f = c.folders[key];
      const std::string name(e->name);  // padded with zero bytes
      if (e->mask & (IN_CREATE | IN_MOVED_TO)) add_name(f, name);
      if (e->mask & (IN_DELETE | IN_MOVED_FROM)) remove_name(f, name);
    }
  }
}

// File systems on which every change, by any process, reaches the notices.
bool notices_are_complete(int dir_fd) {
  struct statfs fs;
  if (fstatfs(dir_fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Reads the folder open as dir_fd (which it closes) into f.
bool read_folder(int dir_fd, Folder& f) {
  DIR* d = fdopendir(dir_fd);
  if (!d) {
    close(dir_fd);
    return false;
  }
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    add_name(f, e->d_name);
  }
  closedir(d);
  return true;
}

bool pick(const Folder& f, const std::string& name, std::string& found_host) {
  auto it = f.names.find(upper_key(name));
  if (it == f.names.end() || it->second.empty()) return false;
  found_host = *it->second.begin();
  return true;
}

// A new process (after fork) shares the parent's notices: it must neither
// take them away from the parent nor trust what the parent remembered.
void start_if_needed(Cache& c) {
  const pid_t me = getpid();
  if (c.pid == me) return;
  if (c.fd >= 0) close(c.fd);
  c.folders.clear();
  c.by_watch.clear();
  c.pid = me;
  c.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

}  // namespace

bool find_name_nocase(const std::string& dir, const struct stat* dir_status, const std::string& name,
                      std::string& found_host) {
  Cache& c = cache();
  start_if_needed(c);
  struct stat st;
  if (c.fd >= 0) {
    apply_notices(c);
    if (!dir_status) {
      if (stat(dir.c_str(), &st) != 0) return false;
      dir_status = &st;
    }
    auto it = c.folders.find(FolderKey{dir_status->st_dev, dir_status->st_ino});
    if (it != c.folders.end()) {
      it->second.used = ++c.clock;
      return pick(it->second, name, found_host);
    }
  }

  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  int wd = -1;
  // Watched before it is read: a change while it is read is in the listing,
  // in the notices or in both, and applying a notice twice does no harm.
  // Without a watch (another file system, the watch limit) it is read
  // without being remembered.
  if (c.fd >= 0 && fstat(dir_fd, &st) == 0 && notices_are_complete(dir_fd)) {
    // Another folder than the one the caller saw: it may be remembered.
    auto it = c.folders.find(FolderKey{st.st_dev, st.st_ino});
    if (it != c.folders.end()) {
      close(dir_fd);
      it->second.used = ++c.clock;
      return pick(it->second, name, found_host);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(dir_fd);
    wd = inotify_add_watch(c.fd, self.c_str(), kWatchMask);
  }
  if (wd < 0) {
    Folder once;
    return read_folder(dir_fd, once) && pick(once, name, found_host);
  }
  const FolderKey key{st.st_dev, st.st_ino};
  auto stale = c.by_watch.find(wd);  // a watch number the kernel gave again
  if (stale != c.by_watch.end()) {
    c.folders.erase(stale->second);
    c.by_watch.erase(stale);
  }
  if (c.folders.size() >= kMaxFolders) {
    auto oldest = c.folders.begin();
    for (auto f = c.folders.begin(); f != c.folders.end(); ++f)
      if (f->second.used < oldest->second.used) oldest = f;
    forget(c, oldest->first);
  }
  Folder fresh;
  fresh.wd = wd;
  fresh.used = ++c.clock;
  if (!read_folder(dir_fd, fresh)) {
    inotify_rm_watch(c.fd, wd);
    return false;
  }
  Folder& f = c.folders[key] = std::move(fresh);
  c.by_watch[wd] = key;
  return pick(f, name, found_host);
}

}  // namespace os2cp
