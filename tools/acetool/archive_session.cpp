/*
 * Opens an archive file as the reader's current view and gives the list, test and extract commands
 * the steps they share. open_archive must run first: it sends reader messages to stderr, measures
 * the file, opens the ReaderSession over it and finds the main header, which fills archive_info.
 * After that, next_member skips blocks that are not files and leaves each file header in
 * ace_header. member_name, unsupported_reason and decode_member then read that header. All of
 * these work on global reader state (ace_header, archive_info, lz_decoder, extract_error), so they
 * act on whichever archive was opened last.
 */
#include "archive_session.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "ace_header.h"
#include "extract_errors.h"
#include "info_sink.h"
#include "lz_decoder.h"
#include "state.h"

namespace {

// Limit on unpacked bytes per packed byte, used by unpacked_size checks below; the slack is a
// fixed allowance on top, so a packed size of 10 allows up to 10 * 1036 + 65536 = 75896 unpacked
// bytes.
constexpr uint64_t kMaxExpansion = 1036;
constexpr uint64_t kExpansionSlack = 65536;

void info_to_stderr(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

}  // namespace

// The session is closed before the FILE it reads through is released.
ArchiveFile::~ArchiveFile() {
  session.close();
  if (file) std::fclose(file);
}

int open_archive(const char* path, ArchiveFile& archive) {
  set_info_sink(info_to_stderr);
  archive.file = std::fopen(path, "rb");
  if (!archive.file) {
    std::fprintf(stderr, "acetool: cannot open %s: %s\n", path, std::strerror(errno));
    return ACETOOL_UNREADABLE;
  }
  // After seeking to the end, ftell gives the size; a failed seek or a negative ftell is refused
  // in the same test.
  if (std::fseek(archive.file, 0, SEEK_END) != 0 || (archive.size = std::ftell(archive.file)) < 0) {
    std::fprintf(stderr, "acetool: cannot read %s\n", path);
    return ACETOOL_UNREADABLE;
  }
  // The session takes a 32-bit size, and the cast below relies on this check.
  if (archive.size > 0xFFFFFFFFL) {
    std::fprintf(stderr, "acetool: %s is larger than 4 GiB, which ACE archives cannot be\n", path);
    return ACETOOL_UNREADABLE;
  }
  if (archive.session.open_file(archive.file, 0, static_cast<uint32_t>(archive.size), true) != 0) {
    std::fprintf(stderr, "acetool: not enough memory for the decoder's window\n");
    return ACETOOL_UNREADABLE;
  }
  if (!find_archive_header()) {
    std::fprintf(stderr, "acetool: %s: not an ACE archive (no intact main header in its first %u bytes)\n", path,
                 ACE_SCAN_LIMIT);
    return ACETOOL_UNREADABLE;
  }
  return ACETOOL_OK;
}

int open_command_archive(int argc, char** argv, int arguments, const char* usage, bool whole, ArchiveFile& archive) {
  if (argc != arguments) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return ACETOOL_UNREADABLE;
  }
  if (int rc = open_archive(argv[1], archive); rc != ACETOOL_OK) return rc;
  // archive_info was filled by find_archive_header in open_archive, so this check has to come
  // after it.
  if (whole && archive_info.volume_number != 0) {
    std::fprintf(stderr, "acetool: %s is volume %u of a multi-volume archive; only whole archives are supported\n",
                 argv[1], archive_info.volume_number);
    return ACETOOL_FAILED;
  }
  return ACETOOL_OK;
}

int report_test(unsigned bad, unsigned members, const char* bad_means) {
  if (bad != 0) {
    std::printf("%u of %u members are %s\n", bad, members, bad_means);
    return ACETOOL_FAILED;
  }
  std::printf("all %u members intact\n", members);
  return ACETOOL_OK;
}

NextBlock next_member(const ArchiveFile& archive) {
  for (;;) {
    // Where the next block starts tells a clean end from a damaged header.
    const long here = std::ftell(archive.file);
    // A failed header read counts as a clean end only when the current position plus
    // data_area_left reaches the file size; a failed ftell is treated as the end too.
    const bool at_end = here < 0 || here + static_cast<long>(data_area_left) >= archive.size;
    if (!read_block_header(1)) return at_end ? NextBlock::end : NextBlock::damaged;
    // Blocks of any other type are skipped by going round the loop again.
    if (ace_header.type == ACE_TYPE_FILE) return NextBlock::member;
  }
}

std::string member_name() {
  const char* name = ace_header.name();
  size_t length = ace_header.name_length();
  const void* zero = std::memchr(name, 0, length);
  // For example, a name length of 8 over the bytes "a.txt", a zero byte and two more gives
  // "a.txt".
  if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - name);
  return std::string(name, length);
}

const char* unsupported_reason() {
  if (ace_header.flags & ACE_FLAG_PASSWORD) return "encrypted with a password (not supported)";
  if (ace_header.flags & ACE_FLAG_SPLIT_AFTER) return "continues in the next volume (multi-volume archives are not supported)";
  uint8_t method = ace_header.method();
  if (method != ACE_METHOD_STORED && method != ACE_METHOD_LZ77) return "compressed with an unknown method";
  // The low four bits of the parameter plus 10 are the dictionary bits the member needs: a
  // parameter of 5 needs 15 bits and is refused when window_bits is 14.
  if (method == ACE_METHOD_LZ77 && (ace_header.parameter() & 15) + 10 > lz_decoder.window_bits)
    return "needs a larger dictionary than the decoder's window";
  // Every LZ77 code takes at least one bit and a match yields at most 259
  // bytes, so a member cannot unpack to much more than 1,036 bytes per packed
  // byte. Claims beyond that would only make the tool decode garbage for a
  // long time.
  if (method == ACE_METHOD_LZ77 &&
      ace_header.unpacked_size() > uint64_t{ace_header.packed_size()} * kMaxExpansion + kExpansionSlack)
    return "claims an unpacked size its packed data cannot hold (damaged)";
  return nullptr;
}

std::string format_dos_time(uint32_t t) {
  char text[32];
  const unsigned date = t >> 16;
  // High half is the date (year since 1980 in bits 9 and up, month in bits 5 to 8, day in bits 0
  // to 4), low half the time in two-second units; 0x50210000 prints as 2020-01-01 00:00:00.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                (t >> 11) & 31, (t >> 5) & 63, (t & 31) * 2);
  return text;
}

bool decode_member(ChunkSink sink, void* context, DecodeResult& result) {
  // Cleared first so nothing from a previous member stays in the result.
  result = DecodeResult{};
  const uint32_t stored_crc = ace_header.stored_crc();
  const uint32_t unpacked = ace_header.unpacked_size();
  start_file();
  // An error from start_file returns before any byte is decoded, leaving crc_ok false and produced
  // zero.
  if (extract_error != 0) return false;
  uint8_t chunk[LZ_CHUNK_SIZE];
  while (extract_error == 0) {
    const int n = decode_chunk(chunk, LZ_CHUNK_SIZE);
    if (n == 0) break;
    result.produced += static_cast<uint64_t>(n);
    // After the first sink failure the sink is not called again, but decoding continues through
    // the member.
    if (sink && !result.sink_failed && !sink(context, chunk, n)) result.sink_failed = true;
  }
  // Both must hold: a matching CRC over a short output still fails, and so does the right length
  // with a wrong CRC.
  result.crc_ok = lz_decoder.file_crc == stored_crc && result.produced == unpacked;
  return extract_error == 0;
}
