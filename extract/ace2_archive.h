// Reading ACE archives as the 2.x archivers wrote them, for the tools: block
// headers with 32- or 64-bit sizes, recovery records (skipped), members that
// continue over volumes (name.ace, name.c00, name.c01, ...) and encrypted
// data areas. The installer reads its own ACE 1.0 payload through
// ace_header.h; nothing here is linked into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ace2_cipher.h"
#include "ace2_decoder.h"
#include "ace_header.h"

// The main header is searched for in this many leading bytes of the first
// volume (self-extracting programs of the 2.x archivers are larger than
// 64 KiB).
constexpr uint64_t ACE2_SCAN_LIMIT = 512 * 1024;

enum : uint8_t {
  ACE2_TYPE_MAIN = 0,
  ACE2_TYPE_FILE32 = 1,
  ACE2_TYPE_RECOVERY32 = 2,
  ACE2_TYPE_FILE64 = 3,
  ACE2_TYPE_RECOVERY64A = 4,
  ACE2_TYPE_RECOVERY64B = 5,
};

// Header flags beside those of ACE 1.0 (ace_header.h: ACE_FLAG_DATA_SIZE,
// ACE_FLAG_COMMENT, ACE_FLAG_MULTI_VOLUME, ACE_FLAG_SPLIT_AFTER for data that
// continues in the next volume, ACE_FLAG_PASSWORD for an encrypted data
// area, ACE_FLAG_SOLID).
enum : uint16_t {
  ACE2_FLAG_WIDE_SIZE = 0x0004,      // data size (and file sizes) in 64 bits
  ACE2_FLAG_SECURITY = 0x0400,       // file header: security descriptor follows the name
  ACE2_FLAG_FROM_PREVIOUS = 0x1000,  // file header: data continues from the previous volume
};

struct Ace2MainHeader {
  uint16_t flags = 0;
  uint8_t version_needed = 0, version_made = 0, host = 0, volume = 0;
  uint32_t created = 0;
  bool solid() const { return flags & ACE_FLAG_SOLID; }
};

struct Ace2Segment {
  size_t volume;
  uint64_t offset;  // of the data area in that volume
  uint64_t size;
};

struct Ace2Member {
  std::string name;  // as stored, up to its first zero byte
  uint8_t type = 0;
  uint16_t flags = 0;  // of the first segment
  uint64_t packed = 0, unpacked = 0;
  uint32_t time = 0, attributes = 0;
  uint32_t crc = 0;  // of the last segment
  uint8_t method = 0, quality = 0;
  uint16_t parameter = 0;
  std::vector<Ace2Segment> segments;

  bool directory() const { return attributes & ACE_ATTR_DIRECTORY; }
  bool encrypted() const { return flags & ACE_FLAG_PASSWORD; }
  // The dictionary the member declares: 2^(10 + v), v clamped to 12.
  int dictionary_bits() const;
};

class Ace2Archive {
 public:
  Ace2Archive();
  ~Ace2Archive();
  // Opens the first volume and reads its main header. Returns false with the
  // reason in error.
  bool open(const std::string& path, std::string& error);
  const Ace2MainHeader& main_header() const { return main_; }
  // The next member with all its segments, opening further volumes as it
  // needs them. Returns 1 with a member, 0 at the end, -1 with the reason in
  // error (damaged header, missing or wrong volume).
  int next(Ace2Member& member, std::string& error);
  // Notes on blocks that were skipped (recovery records, unknown types),
  // taken away by the caller.
  std::vector<std::string> take_notes();
  // The member's packed bytes, joined across its segments and decrypted with
  // cipher when it is given (keyed; the chain starts afresh here).
  Ace2Input packed_input(const Ace2Member& member, const AceCipher* cipher);
  // How many volumes were opened so far.
  size_t volume_count() const { return volumes_.size(); }

  struct Volume;

 private:
  bool open_next_volume(std::string& error);
  // Reads the block header at pos_ of the current volume: 1 read, 0 at the
  // volume's end, -1 damaged.
  int read_header(std::vector<uint8_t>& header, uint64_t& data_size);

  std::vector<std::unique_ptr<Volume>> volumes_;
  std::string first_path_;
  Ace2MainHeader main_;
  size_t current_ = 0;
  uint64_t pos_ = 0;
  std::vector<std::string> notes_;
};

// The name of volume number n (n >= 1) of the set whose first volume is
// first_path: the extension replaced by cNN (NN = n - 1), in the letter case
// given (upper: CNN).
std::string ace2_volume_name(const std::string& first_path, unsigned n, bool upper);
