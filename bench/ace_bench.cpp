// ace-bench [FOLDER]: ACE compression (default level and level 5, solid)
// against zlib level 9 on one corpus, and decompression with CRC of the ACE
// archive against zlib's inflate with crc32 and against libdeflate. xz -9 and
// zstd -19 sizes are printed for reference, zstd -19's stream is decoded with
// libzstd beside them, and the time of xz -9 is set against level 5. The last
// line carries the ratios.
#include <libdeflate.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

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
    "usage: ace-bench [--level N | --decode-only] [FOLDER]\n"
    "\n"
    "Compresses a corpus (default: /usr/include/c++/12, /usr/bin/cmake and\n"
    "/usr/lib/x86_64-linux-gnu/libstdc++.so.6; or every file below FOLDER)\n"
    "with the ACE writer at the default level and at level 5 (solid archives)\n"
    "and with zlib at level 9, then times decompression with CRC: the ACE\n"
    "decoder against zlib inflate + crc32, libdeflate and libzstd (on zstd -19's\n"
    "stream), best of seven rounds, each running every decoder once in turn.\n"
    "Prints xz -9, zstd -19 and zstd -19 with a 1 MiB window (ACE's)\n"
    "for reference, times xz -9 against level 5 and measures level 5's peak\n"
    "memory. The last line holds the ratios (speed: ours over theirs, higher is\n"
    "faster; size: ours over theirs, lower is smaller).\n"
    "\n"
    "--level N  only ACE level N (1 to 5) against zlib -9, rounds taken in\n"
    "           turn, the archive read back once; the last line gives\n"
    "           size_vs_gzip9 and compress_speed_vs_gzip9 for that level.\n"
    "--decode-only  one compression each (ACE level 3, zlib -9, zstd -19), then\n"
    "           the decoders timed as above; the last line gives decode_vs_zlib,\n"
    "           decode_vs_libdeflate and decode_vs_zstd (seconds, not minutes).\n";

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

// Processor time the finished child processes used so far.
double children_time() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Size of a command-line compressor's output over the corpus file, or 0;
// *seconds (when given) receives the processor time it took.
uint64_t tool_size(const char* command, const fs::path& input, const fs::path& output, double* seconds = nullptr) {
  const std::string line = std::string(command) + " < '" + input.string() + "' > '" + output.string() +
                           "' 2>/dev/null";
  const double t0 = children_time();
  if (std::system(line.c_str()) != 0) return 0;
  if (seconds) *seconds = children_time() - t0;
  std::error_code ec;
  const auto size = fs::file_size(output, ec);
  return ec ? 0 : size;
}

// Resident memory of this process now, in bytes.
uint64_t resident_now() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Peak memory level 5 adds to a process that holds the corpus: measured in a
// child, as its peak resident size over its resident size when it began.
uint64_t level5_peak(const std::vector<CorpusFile>& corpus, const fs::path& tmp) {
  std::error_code ec;
  fs::create_directories(tmp / "peak", ec);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const uint64_t base = resident_now();
    AceResult r;
    uint64_t added = 0;
    if (ace_compress(corpus, 5, tmp / "peak", r)) {
      rusage u{};
      getrusage(RUSAGE_SELF, &u);
      const uint64_t peak = static_cast<uint64_t>(u.ru_maxrss) * 1024;
      added = peak > base ? peak - base : 0;
    }
    if (write(pipe_fds[1], &added, sizeof added) != sizeof added) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  uint64_t added = 0;
  if (child < 0 || read(pipe_fds[0], &added, sizeof added) != sizeof added) added = 0;
  close(pipe_fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return added;
}

void print_size(const char* what, uint64_t size, uint64_t total) {
  if (size == 0)
    std::printf("%-22s not available\n", what);
  else
    std::printf("%-22s %12llu bytes  (%.2f%% of the input)\n", what, static_cast<unsigned long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(total));
}

// zlib -9 over the whole corpus into zbuf; *seconds receives its time.
bool zlib9(const std::vector<uint8_t>& all, std::vector<uint8_t>& zbuf, double* seconds) {
  uLongf zsize = compressBound(static_cast<uLong>(all.size()));
  zbuf.resize(zsize);
  const double t0 = now();
  if (compress2(zbuf.data(), &zsize, all.data(), static_cast<uLong>(all.size()), 9) != Z_OK) {
    std::fprintf(stderr, "ace-bench: zlib compress2 failed\n");
    return false;
  }
  *seconds = now() - t0;
  zbuf.resize(zsize);
  return true;
}

// --level N: one level against zlib -9, their rounds taken in turn so that
// both see the same load of the shared machine.
int compare_level(const std::vector<CorpusFile>& corpus, const std::vector<uint8_t>& all, int level,
                  const fs::path& tmp) {
  AceResult ace;
  std::vector<uint8_t> zbuf;
  double ace_best = 1e30, zlib_best = 1e30, seconds = 0;
  for (int round = 0; round < COMPRESS_ROUNDS; ++round) {
    if (!ace_compress(corpus, level, tmp, ace)) return 1;
    ace_best = std::min(ace_best, ace.seconds);
    if (!zlib9(all, zbuf, &seconds)) return 1;
    zlib_best = std::min(zlib_best, seconds);
  }
  AceReadArchive archive;
  std::string error;
  const int rc = ace_read_back(ace.bytes.data(), ace.bytes.size(), false, archive, &error);
  if (rc != 0 || archive.members.size() != corpus.size() ||
      !std::all_of(archive.members.begin(), archive.members.end(),
                   [](const AceReadMember& m) { return m.crc_ok; })) {
    std::fprintf(stderr, "ace-bench: the ACE archive did not read back intact (%s)\n", error.c_str());
    return 1;
  }
  const uint64_t total = all.size();
  const std::string what = "ACE level " + std::to_string(level) + " (solid):";
  print_size("zlib -9:", zbuf.size(), total);
  print_size(what.c_str(), ace.size, total);
  std::printf("compress time: zlib -9 %.3f s, ACE level %d %.3f s\n", zlib_best, level, ace_best);
  std::printf("size_vs_gzip9=%.3f compress_speed_vs_gzip9=%.3f\n",
              static_cast<double>(ace.size) / static_cast<double>(zbuf.size()), zlib_best / ace_best);
  return 0;
}


// Decoding with CRC, best of DECODE_ROUNDS rounds each: the ACE archive
// (read back through the installer's reader), the zlib stream with zlib and
// with libdeflate, and zstd -19's stream of the corpus (at zst_path) with
// libzstd. Every round runs each decoder once, in turn, so that all of them
// meet the same caches and the same neighbours on the shared machine and
// every ratio compares like with like. Returns false, with a message, when
// one fails or they disagree.
struct DecodeTimes {
  double ace = 1e30, zlib = 1e30, deflate = 1e30, zstd = 0;
};

bool time_decoders(const std::vector<uint8_t>& ace_bytes, size_t members, const std::vector<uint8_t>& zbuf,
                   const fs::path& zst_path, uint64_t total, DecodeTimes& t) {
  const uLongf zsize = static_cast<uLongf>(zbuf.size());
  std::vector<uint8_t> zst;
  {
    std::ifstream in(zst_path, std::ios::binary);
    zst.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  double t0 = 0;
  std::vector<uint8_t> out(total);
  libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
  ZSTD_DCtx* zd = ZSTD_createDCtx();
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "ace-bench: %s\n", what);
    libdeflate_free_decompressor(ld);
    ZSTD_freeDCtx(zd);
    return false;
  };
  if (!zst.empty()) t.zstd = 1e30;
  for (int round = 0; round < DECODE_ROUNDS; ++round) {
    AceReadArchive archive;
    std::string error;
    t0 = now();
    const int rc = ace_read_back(ace_bytes.data(), ace_bytes.size(), false, archive, &error);
    t.ace = std::min(t.ace, now() - t0);
    const bool intact = rc == 0 && archive.members.size() == members &&
                        std::all_of(archive.members.begin(), archive.members.end(),
                                    [](const AceReadMember& m) { return m.crc_ok; });
    if (!intact) {
      const std::string what = "the ACE archive did not read back intact (" + error + ")";
      return fail(what.c_str());
    }
    uLongf n = static_cast<uLongf>(total);
    t0 = now();
    if (uncompress(out.data(), &n, zbuf.data(), zsize) != Z_OK || n != total) return fail("zlib inflate failed");
    const uint32_t zlib_crc = static_cast<uint32_t>(crc32(0L, out.data(), static_cast<uInt>(n)));
    t.zlib = std::min(t.zlib, now() - t0);
    size_t actual = 0;
    t0 = now();
    if (libdeflate_zlib_decompress(ld, zbuf.data(), zsize, out.data(), total, &actual) != LIBDEFLATE_SUCCESS ||
        actual != total)
      return fail("libdeflate failed");
    const uint32_t deflate_crc = libdeflate_crc32(0, out.data(), actual);
    t.deflate = std::min(t.deflate, now() - t0);
    if (zlib_crc != deflate_crc) return fail("zlib and libdeflate disagree");
    // libzstd on zstd -19's stream of the same corpus, with the CRC as the
    // others (zstd's own checksum is another hash).
    if (zst.empty()) continue;
    t0 = now();
    const size_t zn = ZSTD_decompressDCtx(zd, out.data(), out.size(), zst.data(), zst.size());
    if (ZSTD_isError(zn) || zn != total) return fail("libzstd failed");
    const uint32_t zstd_crc = libdeflate_crc32(0, out.data(), zn);
    t.zstd = std::min(t.zstd, now() - t0);
    if (zstd_crc != zlib_crc) return fail("zlib and libzstd disagree");
  }
  libdeflate_free_decompressor(ld);
  ZSTD_freeDCtx(zd);
  return true;
}

void print_decode_times(const DecodeTimes& t, uint64_t total) {
  auto mbps = [&](double s) { return static_cast<double>(total) / 1e6 / s; };
  std::printf("decode + CRC: ACE %.3f s (%.1f MB/s), zlib %.3f s (%.1f MB/s), libdeflate %.3f s (%.1f MB/s), "
              "libzstd %.3f s (%.1f MB/s)\n",
              t.ace, mbps(t.ace), t.zlib, mbps(t.zlib), t.deflate, mbps(t.deflate), t.zstd,
              t.zstd > 0 ? mbps(t.zstd) : 0.0);
}

// --decode-only: one compression each, then the decoders as in a full run.
int compare_decoding(const std::vector<CorpusFile>& corpus, const std::vector<uint8_t>& all, const fs::path& tmp) {
  AceResult ace;
  std::vector<uint8_t> zbuf;
  double seconds = 0;
  if (!ace_compress(corpus, 3, tmp, ace) || !zlib9(all, zbuf, &seconds)) return 1;
  const fs::path raw = tmp / "corpus.bin";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  const uint64_t total = all.size();
  print_size("zstd -19:", tool_size("zstd -19 -q -c", raw, tmp / "corpus.zst"), total);
  print_size("zlib -9:", zbuf.size(), total);
  print_size("ACE level 3 (solid):", ace.size, total);
  DecodeTimes t;
  if (!time_decoders(ace.bytes, corpus.size(), zbuf, tmp / "corpus.zst", total, t)) return 1;
  print_decode_times(t, total);
  std::printf("decode_vs_zlib=%.3f decode_vs_libdeflate=%.3f decode_vs_zstd=%.3f\n", t.zlib / t.ace,
              t.deflate / t.ace, t.zstd / t.ace);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int only_level = 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--level") {
    if (args.size() < 2 || args[1].size() != 1 || args[1][0] < '1' || args[1][0] > '5') {
      std::fprintf(stderr, "ace-bench: --level needs a level from 1 to 5\n");
      return 2;
    }
    only_level = args[1][0] - '0';
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool decode_only = !args.empty() && args[0] == "--decode-only";
  if (decode_only) args.erase(args.begin());
  if (decode_only && only_level != 0) {
    std::fprintf(stderr, "ace-bench: --level and --decode-only exclude each other\n");
    return 2;
  }
  if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::string> paths;
  if (!args.empty())
    paths.push_back(args[0]);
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

  if (only_level != 0) return compare_level(corpus, all, only_level, tmp);
  if (decode_only) return compare_decoding(corpus, all, tmp);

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
  std::vector<uint8_t> zbuf;
  double zlib_seconds = 1e30;
  for (int round = 0; round < COMPRESS_ROUNDS; ++round) {
    double seconds = 0;
    if (!zlib9(all, zbuf, &seconds)) return 1;
    zlib_seconds = std::min(zlib_seconds, seconds);
  }
  const uLongf zsize = static_cast<uLongf>(zbuf.size());

  const fs::path raw = tmp / "corpus.bin";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  double xz_seconds = 0;
  const uint64_t xz_size = tool_size("xz -9 -T1 -c", raw, tmp / "corpus.xz", &xz_seconds);
  const uint64_t zstd_size = tool_size("zstd -19 -q -c", raw, tmp / "corpus.zst");
  const uint64_t zstd20_size = tool_size("zstd -19 --zstd=wlog=20 -q -c", raw, tmp / "corpus20.zst");
  print_size("xz -9:", xz_size, total);
  print_size("zstd -19:", zstd_size, total);
  print_size("zstd -19 wlog=20:", zstd20_size, total);
  print_size("zlib -9:", zsize, total);
  print_size("ACE level 3 (solid):", ace3.size, total);
  print_size("ACE level 5 (solid):", ace5.size, total);
  auto mbps = [&](double s) { return static_cast<double>(total) / 1e6 / s; };
  std::printf("compress time: zlib -9 %.3f s (%.1f MB/s), ACE level 3 %.3f s (%.1f MB/s), ACE level 5 %.3f s (%.1f MB/s)\n",
              zlib_seconds, mbps(zlib_seconds), ace3.seconds, mbps(ace3.seconds), ace5.seconds, mbps(ace5.seconds));
  if (xz_size != 0) std::printf("compress time: xz -9 %.3f s (%.1f MB/s)\n", xz_seconds, mbps(xz_seconds));
  const uint64_t peak5 = level5_peak(corpus, tmp);
  std::printf("ACE level 5 peak memory: %.1f MiB above the corpus held in memory\n", peak5 / 1048576.0);

  DecodeTimes decode;
  if (!time_decoders(ace3.bytes, corpus.size(), zbuf, tmp / "corpus.zst", total, decode)) return 1;
  print_decode_times(decode, total);
  report_method2_speed();

  std::printf("decode_vs_zlib=%.3f decode_vs_libdeflate=%.3f size_vs_gzip9=%.3f size5_vs_gzip9=%.3f "
              "compress_speed_vs_gzip9=%.3f size5_vs_zstd19w20=%.3f level5_speed_vs_xz9=%.3f level5_peak_mib=%.1f "
              "decode_vs_zstd=%.3f\n",
              decode.zlib / decode.ace, decode.deflate / decode.ace,
              static_cast<double>(ace3.size) / static_cast<double>(zsize),
              static_cast<double>(ace5.size) / static_cast<double>(zsize), zlib_seconds / ace3.seconds,
              zstd20_size ? static_cast<double>(ace5.size) / static_cast<double>(zstd20_size) : 0.0,
              xz_size ? xz_seconds / ace5.seconds : 0.0, peak5 / 1048576.0, decode.zstd / decode.ace);
  return 0;
}
