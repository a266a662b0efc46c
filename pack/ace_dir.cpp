// Archiving a host directory tree.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ace_writer.h"

namespace {

// Holds the writer and the device and inode of an already existing archive file, so the walk can
// leave that file out.
struct Walk {
  AceWriter* writer;
  dev_t skip_dev = 0;  // the archive itself, when it already exists inside dir
  ino_t skip_ino = 0;
  bool have_skip = false;
};

// Reads a directory's names, sorts them bytewise for a stable order, and adds each entry,
// recursing into subdirectories after their own entry; it prints the first error and returns 1.
int walk(Walk& w, const std::string& host_dir, const std::string& prefix) {
  std::error_code ec;
  std::vector<std::string> entries;
  // increment(ec) reports a failure through ec instead of throwing an exception.
  for (std::filesystem::directory_iterator it(host_dir, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().filename().string());
  if (ec) {
    std::fprintf(stderr, "cannot read directory %s: %s\n", host_dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    const std::string host = host_dir + "/" + entry;
    // Member names use backslash separators, e.g. the prefix "docs" and the entry "a.txt" give
    // "docs\a.txt".
    const std::string name = prefix.empty() ? entry : prefix + "\\" + entry;
    // A backslash inside a host name would read as a separator in the archive, so such a tree is
    // refused.
    if (entry.find('\\') != std::string::npos) {
      std::fprintf(stderr, "%s: a backslash in a file name cannot be stored\n", host.c_str());
      return 1;
    }
    struct stat st;
    // lstat does not follow symbolic links; they fall to the warning branch and are skipped.
    if (lstat(host.c_str(), &st) != 0) {
      std::fprintf(stderr, "cannot read %s: %s\n", host.c_str(), std::strerror(errno));
      return 1;
    }
    if (S_ISDIR(st.st_mode)) {
      if (w.writer->add_directory(name, ace_dos_time(st.st_mtime)) != 0) {
        std::fprintf(stderr, "%s\n", w.writer->error().c_str());
        return 1;
      }
      if (walk(w, host, name) != 0) return 1;
    } else if (S_ISREG(st.st_mode)) {
      // The archive being written is matched by device and inode, so an earlier archive inside the
      // tree is not stored in itself.
      if (w.have_skip && st.st_dev == w.skip_dev && st.st_ino == w.skip_ino) continue;
      if (w.writer->add_file(name, host) != 0) {
        std::fprintf(stderr, "%s\n", w.writer->error().c_str());
        return 1;
      }
    } else {
      std::fprintf(stderr, "warning: skipping %s (%s)\n", host.c_str(),
                   S_ISLNK(st.st_mode) ? "symbolic link" : "not a regular file or directory");
    }
  }
  return 0;
}

}  // namespace

int ace_create_from_dir(const std::string& archive, const std::string& dir,
                        const AceWriteOptions& options, size_t* member_count,
                        AceProgressFn progress, void* context) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "%s is not a directory\n", dir.c_str());
    return 1;
  }
  AceWriter writer(options);
  Walk w{&writer};
  // The skip identity is taken only when the archive path already exists before the walk.
  if (stat(archive.c_str(), &st) == 0) {
    w.have_skip = true;
    w.skip_dev = st.st_dev;
    w.skip_ino = st.st_ino;
  }
  // Any walk error returns before write is called, so this call writes no archive then.
  if (walk(w, dir, "") != 0) return 1;
  if (progress) writer.set_progress(progress, context);
  if (writer.write(archive) != 0) {
    std::fprintf(stderr, "%s\n", writer.error().c_str());
    return 1;
  }
  // member_count may be null, and it is filled only after a successful write.
  if (member_count) *member_count = writer.member_count();
  return 0;
}
