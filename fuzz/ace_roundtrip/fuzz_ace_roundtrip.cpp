// libFuzzer target: arbitrary members written by the ACE writer (every
// level, solid or not, stored) must read back exactly through the
// extractor's decoder.
//
// Input: byte 0 chooses the options (level, solid, store, duplicated
// members), byte 1 the member count; the rest is cut into that many members.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ace_readback.h"
#include "ace_writer.h"

namespace {

std::string archive_path() {
  static std::string path;
  if (path.empty()) {
    const char* dir = getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz-ace-roundtrip-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd >= 0) close(fd);
    path = buf.data();
    atexit([] { std::remove(path.c_str()); });
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  AceWriteOptions options;
  options.level = 1 + data[0] % 5;
  options.solid = (data[0] & 0x08) != 0;
  options.store = (data[0] & 0x30) == 0x30;
  const bool duplicate = (data[0] & 0x40) != 0;
  const size_t pieces = 1 + data[1] % 4;
  data += 2;
  size -= 2;

  std::vector<std::vector<uint8_t>> members;
  const size_t step = size / pieces;
  for (size_t i = 0; i < pieces; ++i) {
    const size_t begin = i * step, end = i + 1 == pieces ? size : begin + step;
    members.emplace_back(data + begin, data + end);
    if (duplicate) members.push_back(members.back());  // identical members: solid copies
  }
  AceWriter writer(options);
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string name = "m" + std::to_string(i);
    if (writer.add_bytes(name, members[i].data(), members[i].size(), ace_dos_time(1000000000)) != 0) abort();
  }
  if (writer.add_directory("dir", ace_dos_time(1000000000)) != 0) abort();
  const std::string path = archive_path();
  if (writer.write(path) != 0) {
    std::fprintf(stderr, "write failed: %s\n", writer.error().c_str());
    abort();
  }
  AceReadArchive back;
  std::string error;
  if (ace_read_back_file(path, true, back, &error) != 0) {
    std::fprintf(stderr, "read back failed: %s\n", error.c_str());
    abort();
  }
  if (back.members.size() != members.size() + 1) abort();
  for (size_t i = 0; i < members.size(); ++i)
    if (!back.members[i].crc_ok || back.members[i].data != members[i]) {
      std::fprintf(stderr, "member %zu differs (level %d, solid %d, store %d)\n", i, options.level,
                   options.solid, options.store);
      abort();
    }
  return 0;
}
