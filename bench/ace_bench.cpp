// ace-bench [FOLDER]: ACE compression (default level and level 5, solid)
// against zlib level 9 on one corpus, and decompression with CRC of the ACE
// archive against zlib's inflate with crc32 and against libdeflate. xz -9 and
// zstd -19 sizes are printed for reference. The last line carries the ratios.
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ace_readback.h"
#include "ace_writer.h"
#include "bench_corpus.h"
#include "method2_speed.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: ace-bench [FOLDER]\n"
    "\n"
    "Compresses a corpus (default: /usr/include/c++/12, /usr/bin/cmake and\n"
    "/usr/lib/x86_64-linux-gnu/libstdc++.so.6; or every file below FOLDER)\n"
    "with the ACE writer at the default level and at level 5 (solid archives)\n"
    "and with zlib at level 9, then times decompression with CRC: the ACE\n"
    "decoder against zlib inflate + crc32 and libdeflate. Prints xz -9 and\n"
    "zstd -19 sizes for reference. The last line holds the ratios (speed: ours\n"
    "over theirs, higher is faster; size: ours over theirs, lower is smaller).\n";

// Best of several rounds for every codec alike: on a shared machine a single
// round says more about the neighbours than about the decoder.
constexpr int DECODE_ROUNDS = 7;
// The same for the timed compressions (ACE level 3 and zlib -9).
constexpr int COMPRESS_ROUNDS = 3;

// Processor time of this process: the machine is shared, and wall-clock
// time would charge other programs' work to whichever codec was running.
double now() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct AceResult {
  uint64_t size = 0;
  double seconds = 0;
  std::vector<uint8_t> bytes;
};

bool ace_compress(const std::vector<CorpusFile>& corpus, int level, const fs::path& tmp, AceResult& r) {
  AceWriteOptions options;
  options.solid = true;
  options.level = level;
  AceWriter writer(options);
  const uint32_t dos_time = ace_dos_time(1700000000);
  for (const CorpusFile& f : corpus)
    if (writer.add_bytes(f.name, f.bytes.data(), f.bytes.size(), dos_time) != 0) {
      std::fprintf(stderr, "ace-bench: %s\n", writer.error().c_str());
      return false;
    }
  const fs::path path = tmp / ("level" + std::to_string(level) + ".ace");
  const double t0 = now();
  if (writer.write(path.string()) != 0) {
    std::fprintf(stderr, "ace-bench: %s\n", writer.error().c_str());
    return false;
  }
  r.seconds = now() - t0;
  std::ifstream in(path, std::ios::binary);
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  r.size = r.bytes.size();
  return true;
}

// Size of a command-line compressor's output over the corpus file, or 0.
uint64_t tool_size(const char* command, const fs::path& input, const fs::path& output) {
  const std::string line = std::string(command) + " < '" + input.string() + "' > '" + output.string() +
                           "' 2>/dev/null";
  if (std::system(line.c_str()) != 0) return 0;
  std::error_code ec;
  const auto size = fs::file_size(output, ec);
  return ec ? 0 : size;
}

void print_size(const char* what, uint64_t size, uint64_t total) {
  if (size == 0)
    std::printf("%-22s not available\n", what);
  else
    std::printf("%-22s %12llu bytes  (%.2f%% of the input)\n", what, static_cast<unsigned long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(total));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::fputs(kUsage, argc > 2 ? stderr : stdout);
    return argc > 2 ? 2 : 0;
  }
  std::vector<std::string> paths;
  if (argc == 2)
    paths.push_back(argv[1]);
  else
    paths = {"/usr/include/c++/12", "/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"};
  std::vector<CorpusFile> corpus;
  if (!load_corpus(paths, corpus)) return 1;
  std::vector<uint8_t> all;
  for (const CorpusFile& f : corpus) all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  const uint64_t total = all.size();
  std::printf("corpus: %zu files, %llu bytes\n", corpus.size(), static_cast<unsigned long long>(total));

  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path() / ("ace-bench-" + std::to_string(getpid()));
  fs::create_directories(tmp, ec);
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(p, e);
    }
  } cleanup{tmp};

  // Compression.
  AceResult ace3, ace5;
  std::printf("compressing with ACE level 3 ...\n");
  std::fflush(stdout);
  double ace3_best = 1e30;
  for (int round = 0; round < COMPRESS_ROUNDS; ++round) {
    if (!ace_compress(corpus, 3, tmp, ace3)) return 1;
    ace3_best = std::min(ace3_best, ace3.seconds);
  }
  ace3.seconds = ace3_best;
  std::printf("compressing with ACE level 5 ...\n");
  std::fflush(stdout);
  if (!ace_compress(corpus, 5, tmp, ace5)) return 1;
  uLongf zsize = compressBound(static_cast<uLong>(total));
  std::vector<uint8_t> zbuf(zsize);
  double zlib_seconds = 1e30;
  double t0 = 0;
  for (int round = 0; round < COMPRESS_ROUNDS; ++round) {
    zsize = compressBound(static_cast<uLong>(total));
    t0 = now();
    if (compress2(zbuf.data(), &zsize, all.data(), static_cast<uLong>(total), 9) != Z_OK) {
      std::fprintf(stderr, "ace-bench: zlib compress2 failed\n");
      return 1;
    }
    zlib_seconds = std::min(zlib_seconds, now() - t0);
  }
  zbuf.resize(zsize);

  const fs::path raw = tmp / "corpus.bin";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  const uint64_t xz_size = tool_size("xz -9 -T1 -c", raw, tmp / "corpus.xz");
  const uint64_t zstd_size = tool_size("zstd -19 -q -c", raw, tmp / "corpus.zst");
  print_size("xz -9:", xz_size, total);
  print_size("zstd -19:", zstd_size, total);
  print_size("zlib -9:", zsize, total);
  print_size("ACE level 3 (solid):", ace3.size, total);
  print_size("ACE level 5 (solid):", ace5.size, total);
  auto mbps = [&](double s) { return static_cast<double>(total) / 1e6 / s; };
  std::printf("compress time: zlib -9 %.3f s (%.1f MB/s), ACE level 3 %.3f s (%.1f MB/s), ACE level 5 %.3f s (%.1f MB/s)\n",
              zlib_seconds, mbps(zlib_seconds), ace3.seconds, mbps(ace3.seconds), ace5.seconds, mbps(ace5.seconds));

  // Decompression with CRC, best of a few rounds each.
  double ace_decode = 1e30, zlib_decode = 1e30, deflate_decode = 1e30;
  std::vector<uint8_t> out(total);
  uint32_t zlib_crc = 0, deflate_crc = 0;
  libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
  for (int round = 0; round < DECODE_ROUNDS; ++round) {
    AceReadArchive archive;
    std::string error;
    t0 = now();
    const int rc = ace_read_back(ace3.bytes.data(), ace3.bytes.size(), false, archive, &error);
    ace_decode = std::min(ace_decode, now() - t0);
    const bool intact = rc == 0 && archive.members.size() == corpus.size() &&
                        std::all_of(archive.members.begin(), archive.members.end(),
                                    [](const AceReadMember& m) { return m.crc_ok; });
    if (!intact) {
      std::fprintf(stderr, "ace-bench: the ACE archive did not read back intact (%s)\n", error.c_str());
      return 1;
    }
    uLongf n = static_cast<uLongf>(total);
    t0 = now();
    if (uncompress(out.data(), &n, zbuf.data(), zsize) != Z_OK || n != total) {
      std::fprintf(stderr, "ace-bench: zlib inflate failed\n");
      return 1;
    }
    zlib_crc = static_cast<uint32_t>(crc32(0L, out.data(), static_cast<uInt>(n)));
    zlib_decode = std::min(zlib_decode, now() - t0);
    size_t actual = 0;
    t0 = now();
    if (libdeflate_zlib_decompress(ld, zbuf.data(), zsize, out.data(), total, &actual) != LIBDEFLATE_SUCCESS ||
        actual != total) {
      std::fprintf(stderr, "ace-bench: libdeflate failed\n");
      return 1;
    }
    deflate_crc = libdeflate_crc32(0, out.data(), actual);
    deflate_decode = std::min(deflate_decode, now() - t0);
  }
  libdeflate_free_decompressor(ld);
  if (zlib_crc != deflate_crc) {
    std::fprintf(stderr, "ace-bench: zlib and libdeflate disagree\n");
    return 1;
  }
  std::printf("decode + CRC: ACE %.3f s (%.1f MB/s), zlib %.3f s (%.1f MB/s), libdeflate %.3f s (%.1f MB/s)\n",
              ace_decode, mbps(ace_decode), zlib_decode, mbps(zlib_decode), deflate_decode, mbps(deflate_decode));
  report_method2_speed();

  std::printf("decode_vs_zlib=%.3f decode_vs_libdeflate=%.3f size_vs_gzip9=%.3f size5_vs_gzip9=%.3f "
              "compress_speed_vs_gzip9=%.3f\n",
              zlib_decode / ace_decode, deflate_decode / ace_decode,
              static_cast<double>(ace3.size) / static_cast<double>(zsize),
              static_cast<double>(ace5.size) / static_cast<double>(zsize), zlib_seconds / ace3.seconds);
  return 0;
}
