/*
 * Reads ACE 2.x archives as a chain of CRC-checked blocks. open scans the first volume for the
 * main header and sets pos_ just after it. next then walks block headers from pos_ in
 * volumes_[current_], skips non-file blocks with a note, and for a split member opens the
 * following volumes, gathering one segment per volume. packed_input turns a member's segments into
 * a callable that reads them back to back and decrypts whole cipher blocks. open must succeed
 * before next, and the archive must outlive every callable from packed_input, since it keeps raw
 * Volume pointers.
 */
#include "ace2_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ace_crc.h"

namespace {

// The main header's fixed fields end with the volume number and the time.
constexpr size_t kMainFixed = 22;

// Little-endian value of the given number of bytes: the highest byte is shifted in first, so
// {0x34, 0x12} with 2 bytes gives 0x1234.
uint64_t le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

}  // namespace

// Owns its FILE, which the destructor closes, and keeps the length measured when it was opened, so
// every read can be checked against it.
struct Ace2Archive::Volume {
  std::string path;
  FILE* file = nullptr;
  uint64_t size = 0;
  ~Volume() {
    if (file) std::fclose(file);
  }
  bool read_at(uint64_t at, uint8_t* out, size_t count) {
    // The test is written as size - at < count so that at + count cannot overflow; a read that
    // ends exactly at size still passes.
    if (at > size || size - at < count) return false;
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, file) == count;
  }
};

// Only the low four bits of parameter count: 5 gives 15 bits, and 15 is clamped to 12, which gives
// 22 bits.
int Ace2Member::dictionary_bits() const { return 10 + std::min(parameter & 15, 12); }

// Only a dot after the last slash ends the stem. For example, "d.x/set.ace" with n = 1 gives
// "d.x/set.c00", and a path with no extension gets the suffix appended; from n = 101 on, the
// number has three digits.
std::string ace2_volume_name(const std::string& first_path, unsigned n, bool upper) {
  const size_t slash = first_path.find_last_of('/');
  const size_t dot = first_path.find_last_of('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? first_path.substr(0, dot)
                               : first_path;
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%c%02u", upper ? 'C' : 'c', n - 1);
  return stem + extension;
}

Ace2Archive::Ace2Archive() = default;
Ace2Archive::~Ace2Archive() = default;

namespace {

std::unique_ptr<Ace2Archive::Volume> open_volume(const std::string& path) {
  auto v = std::make_unique<Ace2Archive::Volume>();
  v->path = path;
  v->file = std::fopen(path.c_str(), "rb");
  // Returning here drops v, whose destructor closes the file when the seek fails; errno is left
  // from the failing call for open's message.
  if (!v->file) return nullptr;
  if (fseeko(v->file, 0, SEEK_END) != 0) return nullptr;
  v->size = static_cast<uint64_t>(ftello(v->file));
  return v;
}

// A main header at `at`: CRC, type and signature check. Fills main.
bool read_main_header(Ace2Archive::Volume& v, uint64_t at, Ace2MainHeader& main, uint64_t& end) {
  // A block starts with the stored CRC word and the header size word; h holds the header bytes
  // after them: type at h[0], flags at h[1], signature at h[3].
  uint8_t prefix[4];
  if (!v.read_at(at, prefix, 4)) return false;
  const size_t size = static_cast<size_t>(le(prefix + 2, 2));
  // kMainFixed counts the 4 prefix bytes, so at least 18 header bytes are required, enough for
  // created at h[14..17].
  if (size < kMainFixed - 4) return false;
  std::vector<uint8_t> h(size);
  if (!v.read_at(at + 4, h.data(), size)) return false;
  // Only the low 16 bits of the CRC over the header bytes are stored in the block.
  if ((crc32_accumulate(ACE_CRC_INIT, h.data(), size) & 0xFFFF) != le(prefix, 2)) return false;
  if (h[0] != ACE2_TYPE_MAIN || std::memcmp(h.data() + 3, ACE_SIGNATURE, 7) != 0) return false;
  // main is written only after every check has passed, so a rejected candidate leaves the caller's
  // header as it was.
  main.flags = static_cast<uint16_t>(le(h.data() + 1, 2));
  main.version_needed = h[10];
  main.version_made = h[11];
  main.host = h[12];
  main.volume = h[13];
  main.created = static_cast<uint32_t>(le(h.data() + 14, 4));
  end = at + 4 + size;
  return true;
}

}  // namespace

bool Ace2Archive::open(const std::string& path, std::string& error) {
  auto v = open_volume(path);
  if (!v) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  first_path_ = path;
  // The signature stands 7 bytes into the header; a candidate counts when
  // its whole header checks out.
  const uint64_t scan = std::min<uint64_t>(v->size, ACE2_SCAN_LIMIT + ACE_SIGNATURE_OFFSET + 7);
  std::vector<uint8_t> head(static_cast<size_t>(scan));
  if (!v->read_at(0, head.data(), head.size())) {
    error = "cannot read " + path;
    return false;
  }
  bool found = false;
  // at is the signature position, and the header starts ACE_SIGNATURE_OFFSET bytes before it. A
  // chance match in leading program bytes fails the CRC check, and scanning goes on. The header
  // itself is read from the file, so it may reach past head.
  for (size_t at = ACE_SIGNATURE_OFFSET; at + 7 <= head.size() && at - ACE_SIGNATURE_OFFSET < ACE2_SCAN_LIMIT; ++at) {
    if (std::memcmp(head.data() + at, ACE_SIGNATURE, 7) != 0) continue;
    uint64_t end;
    if (read_main_header(*v, at - ACE_SIGNATURE_OFFSET, main_, end)) {
      pos_ = end;
      found = true;
      break;
    }
  }
  if (!found) {
    error = path + " is not an ACE archive (no main header in its first 512 KiB)";
    return false;
  }
  // Only volume 0 is accepted, because a later volume can begin in the middle of a member.
  if (main_.volume != 0) {
    error = path + " is volume " + std::to_string(main_.volume) + " of a multi-volume set; give the first volume (.ace)";
    return false;
  }
  volumes_.push_back(std::move(v));
  current_ = 0;
  return true;
}

int Ace2Archive::read_header(std::vector<uint8_t>& h, uint64_t& data_size) {
  Volume& v = *volumes_[current_];
  // 0 only means that the current volume is used up; next opens further volumes only for a member
  // flagged to continue.
  if (pos_ >= v.size) return 0;
  uint8_t prefix[4];
  if (!v.read_at(pos_, prefix, 4)) return -1;
  const size_t size = static_cast<size_t>(le(prefix + 2, 2));
  // Three bytes are the least that hold the type and the flags.
  if (size < 3) return -1;
  h.resize(size);
  if (!v.read_at(pos_ + 4, h.data(), size)) return -1;
  if ((crc32_accumulate(ACE_CRC_INIT, h.data(), size) & 0xFFFF) != le(prefix, 2)) return -1;
  const uint16_t flags = static_cast<uint16_t>(le(h.data() + 1, 2));
  data_size = 0;
  // The data size follows the flags at h[3], 4 or 8 bytes wide, so the header must hold 3 + width
  // bytes.
  if (flags & ACE_FLAG_DATA_SIZE) {
    const int width = (flags & ACE2_FLAG_WIDE_SIZE) ? 8 : 4;
    if (size < static_cast<size_t>(3 + width)) return -1;
    data_size = le(h.data() + 3, width);
  }
  const uint64_t data_start = pos_ + 4 + size;
  // The data area must fit in the volume: with size 1000, data starting at 900 and data_size 200,
  // 200 > 100 gives -1.
  if (data_size > v.size - std::min(v.size, data_start)) return -1;
  return 1;
}

namespace {

// The fields of a file header (type 1 or 3). False when they do not fit.
bool parse_file_header(const std::vector<uint8_t>& h, Ace2Member& m) {
  // Offsets below count from the block start; h begins 4 bytes in.
  const bool wide = h[0] == ACE2_TYPE_FILE64;
  // For 32-bit sizes after_sizes is 15 and the name starts at 35, so h needs 31 bytes; for 64-bit
  // sizes these are 23 and 43. Bytes after_sizes + 16 and + 17 are not read.
  const size_t sizes = wide ? 8 : 4;
  const size_t after_sizes = 7 + 2 * sizes;  // packed and unpacked
  const size_t name_at = after_sizes + 20;
  if (h.size() + 4 < name_at) return false;
  const uint8_t* b = h.data() - 4;  // only indexed at offsets of 4 and more
  m.type = h[0];
  m.flags = static_cast<uint16_t>(le(b + 5, 2));
  m.packed = le(b + 7, static_cast<int>(sizes));
  m.unpacked = le(b + 7 + sizes, static_cast<int>(sizes));
  m.time = static_cast<uint32_t>(le(b + after_sizes, 4));
  m.attributes = static_cast<uint32_t>(le(b + after_sizes + 4, 4));
  m.crc = static_cast<uint32_t>(le(b + after_sizes + 8, 4));
  m.method = b[after_sizes + 12];
  m.quality = b[after_sizes + 13];
  m.parameter = static_cast<uint16_t>(le(b + after_sizes + 14, 2));
  const size_t name_length = static_cast<size_t>(le(b + after_sizes + 18, 2));
  if (h.size() + 4 < name_at + name_length) return false;
  const char* name = reinterpret_cast<const char*>(b + name_at);
  // The stored name is cut at its first zero byte within name_length.
  m.name.assign(name, strnlen(name, name_length));
  return true;
}

}  // namespace

// With n volumes open, the next one is volume n, named cNN with NN = n - 1: the lower-case name is
// tried first, then the upper-case one. Its main header must sit at offset 0, carry the
// multi-volume flag, and hold n mod 256, since the field is one byte.
bool Ace2Archive::open_next_volume(std::string& error) {
  const unsigned n = static_cast<unsigned>(volumes_.size());
  std::string tried;
  for (bool upper : {false, true}) {
    const std::string name = ace2_volume_name(first_path_, n, upper);
    auto v = open_volume(name);
    if (!v) {
      // The names tried are collected only for the final error message.
      tried += tried.empty() ? name : " or " + name;
      continue;
    }
    Ace2MainHeader main;
    uint64_t end;
    if (!read_main_header(*v, 0, main, end) || !(main.flags & ACE_FLAG_MULTI_VOLUME) || main.volume != n % 256) {
      error = name + " is not volume " + std::to_string(n) + " of this archive";
      return false;
    }
    volumes_.push_back(std::move(v));
    current_ = volumes_.size() - 1;
    pos_ = end;
    return true;
  }
  error = "the next volume is missing: " + tried;
  return false;
}

int Ace2Archive::next(Ace2Member& m, std::string& error) {
  std::vector<uint8_t> h;
  for (;;) {
    uint64_t data_size = 0;
    const int r = read_header(h, data_size);
    if (r == 0) return 0;
    if (r < 0) {
      error = "damaged block header at offset " + std::to_string(pos_) + " of " + volumes_[current_]->path;
      return -1;
    }
    const uint64_t data_start = pos_ + 4 + h.size();
    const uint8_t type = h[0];
    // Main-header blocks are skipped silently; recovery records and unknown types leave a note.
    // Either way pos_ moves past the data area.
    if (type != ACE2_TYPE_FILE32 && type != ACE2_TYPE_FILE64) {
      if (type == ACE2_TYPE_RECOVERY32 || type == ACE2_TYPE_RECOVERY64A || type == ACE2_TYPE_RECOVERY64B)
        notes_.push_back("recovery record skipped");
      else if (type != ACE2_TYPE_MAIN)
        notes_.push_back("block of unknown type " + std::to_string(type) + " skipped");
      pos_ = data_start + data_size;
      continue;
    }
    m = Ace2Member{};
    if (!parse_file_header(h, m)) {
      error = "damaged file header at offset " + std::to_string(pos_) + " of " + volumes_[current_]->path;
      return -1;
    }
    // packed becomes the sum of the data areas over all segments, replacing the header's own
    // field.
    m.packed = data_size;
    m.segments.push_back({current_, data_start, data_size});
    pos_ = data_start + data_size;
    // Such a tail is skipped because its start lies in a volume that is not open.
    if (m.flags & ACE2_FLAG_FROM_PREVIOUS) {
      // The tail of a member whose start lies in an earlier volume.
      notes_.push_back("the end of " + m.name + " (its start is in an earlier volume) skipped");
      continue;
    }
    uint16_t flags = m.flags;
    // Each continuation must be a file header in the next volume, flagged as continuing from the
    // previous one and with the same name; the loop stops at the first part without the split
    // flag.
    while (flags & ACE_FLAG_SPLIT_AFTER) {
      if (!open_next_volume(error)) return -1;
      Ace2Member part;
      const int pr = read_header(h, data_size);
      // pr is tested first, so h[0] is read only after a header was read; a next volume with no
      // block is an error.
      if (pr <= 0 || (h[0] != ACE2_TYPE_FILE32 && h[0] != ACE2_TYPE_FILE64) || !parse_file_header(h, part) ||
          !(part.flags & ACE2_FLAG_FROM_PREVIOUS) || part.name != m.name) {
        error = volumes_[current_]->path + " does not continue " + m.name;
        return -1;
      }
      const uint64_t start = pos_ + 4 + h.size();
      m.segments.push_back({current_, start, data_size});
      m.packed += data_size;
      m.crc = part.crc;  // the last segment's header holds the member's CRC
      pos_ = start + data_size;
      flags = part.flags;
    }
    // current_ and pos_ stay in the last volume opened, so the following call reads on from there.
    return 1;
  }
}

std::vector<std::string> Ace2Archive::take_notes() {
  std::vector<std::string> out;
  // Swapping hands the notes over and leaves notes_ empty.
  out.swap(notes_);
  return out;
}

Ace2Input Ace2Archive::packed_input(const Ace2Member& member, const AceCipher* cipher) {
  struct Reader {
    std::vector<Volume*> volumes;
    std::vector<Ace2Segment> segments;
    size_t segment = 0;
    uint64_t done = 0;  // within the segment
    bool encrypted = false;
    AceCipher cipher;
    uint8_t carry[ACE_CIPHER_BLOCK];
    size_t carried = 0;
    std::vector<uint8_t> plain;
    size_t plain_at = 0;

    // Raw bytes of the joined data areas.
    long raw(uint8_t* out, size_t count) {
      size_t total = 0;
      while (total < count && segment < segments.size()) {
        const Ace2Segment& s = segments[segment];
        if (done == s.size) {
          ++segment;
          done = 0;
          continue;
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(count - total, s.size - done));
        if (!volumes[s.volume]->read_at(s.offset + done, out + total, piece)) return -1;
        done += piece;
        total += piece;
      }
      return static_cast<long>(total);
    }
    long read(uint8_t* out, size_t count) {
      if (!encrypted) return raw(out, count);
      // A refill happens only when the previous plaintext has all been handed out. Once raw
      // returns 0, whole may be 0, so read returns 0 while any partial block stays in carry.
      if (plain_at == plain.size()) {
        // Whole cipher blocks only; a partial block waits in carry for the
        // rest, which may lie in the next volume. A data area that is not
        // whole blocks ends in bytes that cannot be decrypted: they are left
        // out (the CRC check then fails).
        plain.resize(carried + (1 << 16));
        std::memcpy(plain.data(), carry, carried);
        const long got = raw(plain.data() + carried, plain.size() - carried);
        if (got < 0) return -1;
        const size_t have = carried + static_cast<size_t>(got);
        const size_t whole = have - have % ACE_CIPHER_BLOCK;
        carried = have - whole;
        std::memcpy(carry, plain.data() + whole, carried);
        plain.resize(whole);
        plain_at = 0;
        cipher.decrypt(plain.data(), whole);
      }
      // A call can return fewer than count bytes, at most what remains of the current plaintext
      // buffer.
      const size_t n = std::min(count, plain.size() - plain_at);
      std::memcpy(out, plain.data() + plain_at, n);
      plain_at += n;
      return static_cast<long>(n);
    }
  };
  // The Reader sits behind a shared_ptr, so copies of the returned callable share one read
  // position.
  auto r = std::make_shared<Reader>();
  for (auto& v : volumes_) r->volumes.push_back(v.get());
  r->segments = member.segments;
  if (cipher) {
    r->encrypted = true;
    // The caller's cipher is copied, then restarted, so it stays untouched and every member starts
    // its chain anew.
    r->cipher = *cipher;
    r->cipher.restart();
  }
  return [r](uint8_t* out, size_t count) { return r->read(out, count); };
}
