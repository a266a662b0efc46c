// acetool extract ARCHIVE DIR: writes the members below DIR with their
// modification times. Names that would lead outside DIR are refused.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ace_header.h"
#include "archive_session.h"
#include "extract_errors.h"
#include "safe_path.h"
#include "state.h"

namespace {

timespec dos_to_timespec(uint32_t t) {
  std::tm tm{};
  const unsigned date = t >> 16;
  tm.tm_year = static_cast<int>(80 + (date >> 9));
  tm.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
  tm.tm_mday = static_cast<int>(date & 31);
  tm.tm_hour = static_cast<int>((t >> 11) & 31);
  tm.tm_min = static_cast<int>((t >> 5) & 63);
  tm.tm_sec = static_cast<int>((t & 31) * 2);
  tm.tm_isdst = -1;  // DOS times are local times
  timespec ts{};
  ts.tv_sec = std::mktime(&tm);
  return ts;
}

void set_times(int dir_fd, const char* leaf, uint32_t dos_time) {
  timespec times[2] = {dos_to_timespec(dos_time), dos_to_timespec(dos_time)};
  utimensat(dir_fd, leaf, times, AT_SYMLINK_NOFOLLOW);
}

bool write_all(void* context, const uint8_t* bytes, int count) {
  const int fd = *static_cast<int*>(context);
  while (count > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<int>(n);
  }
  return true;
}

struct DirectoryTime {
  std::vector<std::string> components;
  uint32_t dos_time;
};

}  // namespace

int acetool_extract(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: acetool extract ARCHIVE DIR\n");
    return ACETOOL_UNREADABLE;
  }
  const char* destination = argv[2];
  ArchiveFile archive;
  if (int rc = open_archive(argv[1], archive); rc != ACETOOL_OK) return rc;
  if (archive_info.volume_number != 0) {
    std::fprintf(stderr, "acetool: %s is volume %u of a multi-volume archive; only whole archives are supported\n",
                 argv[1], archive_info.volume_number);
    return ACETOOL_FAILED;
  }
  if (mkdir(destination, 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "acetool: cannot create %s: %s\n", destination, std::strerror(errno));
    return ACETOOL_FAILED;
  }
  const int root_fd = open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    std::fprintf(stderr, "acetool: cannot open %s: %s\n", destination, std::strerror(errno));
    return ACETOOL_FAILED;
  }

  unsigned bad = 0;
  std::vector<DirectoryTime> directories;
  std::vector<std::string> components;
  NextBlock next;
  int rc = ACETOOL_OK;
  while ((next = next_member(archive)) == NextBlock::member) {
    const std::string name = member_name();
    const bool directory = ace_header.attributes() & ACE_ATTR_DIRECTORY;
    const uint32_t dos_time = ace_header.file_time();
    if (const char* reason = unsupported_reason()) {
      std::fprintf(stderr, "acetool: %s: %s\n", name.c_str(), reason);
      ++bad;
      continue;
    }
    const char* refused = split_member_name(name, components);
    if (refused) std::fprintf(stderr, "acetool: refused %s: %s\n", name.c_str(), refused);

    int parent = -1;
    int out = -1;
    if (!refused) {
      parent = open_parent_directory(root_fd, components);
      if (parent < 0) {
        std::fprintf(stderr, "acetool: cannot create the folders of %s: %s\n", name.c_str(), std::strerror(errno));
      } else if (directory) {
        if (mkdirat(parent, components.back().c_str(), 0777) != 0 && errno != EEXIST)
          std::fprintf(stderr, "acetool: cannot create %s: %s\n", name.c_str(), std::strerror(errno));
        else
          directories.push_back({components, dos_time});
      } else {
        out = openat(parent, components.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0) std::fprintf(stderr, "acetool: cannot create %s: %s\n", name.c_str(), std::strerror(errno));
      }
    }
    const bool failed_here = refused || parent < 0 || (!directory && out < 0);
    if (failed_here) ++bad;

    // In a solid archive every member is decoded, written or not, because
    // later members build on its bytes.
    if (out >= 0 || archive_info.solid) {
      DecodeResult result;
      const bool finished = decode_member(out >= 0 ? write_all : nullptr, &out, result);
      if (out >= 0) {
        if (result.sink_failed) {
          std::fprintf(stderr, "acetool: write error on %s\n", name.c_str());
          ++bad;
        }
        close(out);
        set_times(parent, components.back().c_str(), dos_time);
      }
      if (!finished) {
        std::fprintf(stderr, "acetool: %s: extraction stopped\n", name.c_str());
        rc = extract_error == EXTRACT_READ_ERROR ? ACETOOL_UNREADABLE : ACETOOL_FAILED;
        if (parent >= 0) close(parent);
        break;
      }
      if (!result.crc_ok && (out >= 0 || !failed_here)) {
        std::fprintf(stderr, "acetool: CRC check error on %s\n", name.c_str());
        ++bad;
      }
    }
    if (parent >= 0) close(parent);
    if (out >= 0 || (directory && !failed_here)) std::printf("%s\n", name.c_str());
  }
  // Folders get their times last: writing into them moved them.
  for (const DirectoryTime& d : directories) {
    int parent = open_parent_directory(root_fd, d.components);
    if (parent < 0) continue;
    set_times(parent, d.components.back().c_str(), d.dos_time);
    close(parent);
  }
  close(root_fd);
  if (rc != ACETOOL_OK) return rc;
  if (next == NextBlock::damaged) {
    std::fprintf(stderr, "acetool: %s: damaged block header; the members behind it were not extracted\n", argv[1]);
    return ACETOOL_FAILED;
  }
  return bad != 0 ? ACETOOL_FAILED : ACETOOL_OK;
}
