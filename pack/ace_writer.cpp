/*
 * Collects members (in-memory bytes, host files read only at write time, and directories),
 * normalising names and refusing duplicates that differ only in letter case. write then streams
 * them in order into a temporary file, which is renamed onto the target only on success. Each
 * member's file header goes out with placeholder sizes, then its data, and the header is rewritten
 * in place once sizes and CRC are known. One encoder serves every member; its output is kept only
 * when smaller, otherwise the source is read again and stored.
 */
#include "ace_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <vector>

#include "ace_crc.h"
#include "ace_headers.h"
#include "lz_encoder.h"

namespace {

constexpr size_t MAX_NAME = 511;  // the extractor's member-name buffer
constexpr size_t READ_PIECE = 1u << 18;

enum class Kind { bytes, file, directory };

// bytes is used only by Kind::bytes and host_path only by Kind::file; size_hint is the size known
// at add time and only feeds the progress total.
struct Member {
  Kind kind;
  std::string name;
  std::vector<uint8_t> bytes;
  std::string host_path;
  uint32_t dos_time;
  uint32_t attributes;
  uint64_t size_hint;
};

// Folds only ASCII a to z, so names differing in case outside that range count as distinct.
std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Checks and normalises a member name; empty result with *why set on refusal.
std::string stored_name(const std::string& name, std::string* why) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '/', '\\');
  if (n.empty()) {
    *why = "empty member name";
    return {};
  }
  if (n.size() > MAX_NAME) {
    *why = "member name longer than 511 bytes: " + n;
    return {};
  }
  if (n.find(':') != std::string::npos || n[0] == '\\') {
    *why = "member name must be relative, without a drive: " + n;
    return {};
  }
  size_t start = 0;
  // The loop runs while start <= size, so a trailing or doubled backslash yields an empty
  // component. For "a\" the first part is "a", start becomes 2, and the next part is empty, so the
  // name is refused.
  while (start <= n.size()) {
    size_t end = n.find('\\', start);
    if (end == std::string::npos) end = n.size();
    const std::string part = n.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      *why = "member name has an empty, \".\" or \"..\" component: " + n;
      return {};
    }
    start = end + 1;
  }
  return n;
}

// Closes its stream on scope exit; code that closes the stream itself sets f to nullptr so it is
// not closed twice.
struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

// State behind the public methods: members in add order, the upper-cased names for the duplicate
// check, the last error text and the progress callback.
struct AceWriter::Impl {
  AceWriteOptions options;
  std::vector<Member> members;
  std::set<std::string> names;  // upper-cased: OS/2 names ignore case
  std::string error;
  AceProgressFn progress = nullptr;
  void* progress_context = nullptr;

  int add(Member m);
  int write_member(FILE* out, const Member& m, LzEncoder* encoder, AceFileFields& fields);
  int read_all(const Member& m, void (*sink)(void*, const uint8_t*, size_t), void* ctx,
               uint32_t* crc, uint64_t* count);
};

int AceWriter::Impl::add(Member m) {
  std::string why;
  std::string n = stored_name(m.name, &why);
  if (n.empty()) {
    error = why;
    return 1;
  }
  // Checked on the normalised name, so "A/b" and "a\B" collide; a refused name never enters the
  // set.
  if (!names.insert(upper(n)).second) {
    error = "duplicate member name (names ignore letter case): " + n;
    return 1;
  }
  m.name = n;
  members.push_back(std::move(m));
  return 0;
}

AceWriter::AceWriter(const AceWriteOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  // The level is clamped, so 0 becomes 1 and 9 becomes 5.
  impl_->options.level = std::clamp(options.level, 1, 5);
}

AceWriter::~AceWriter() = default;

int AceWriter::add_bytes(const std::string& name, const void* data, size_t size, uint32_t dos_time,
                         uint32_t attributes) {
  if (size > 0xFFFFFFFFu) {
    impl_->error = "member larger than 4 GiB: " + name;
    return 1;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The bytes are copied now, so the caller's buffer need not outlive the call; the directory bit
  // is cleared.
  return impl_->add({Kind::bytes, name, std::vector<uint8_t>(p, p + size), {}, dos_time,
                     attributes & ~ACE_ATTR_DIRECTORY, size});
}

int AceWriter::add_file(const std::string& name, const std::string& host_path, uint32_t dos_time,
                        uint32_t attributes) {
  // The file is checked now but read only during write, so its size and contents may change in
  // between; read_all and write_member check for that.
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) {
    impl_->error = "cannot read " + host_path + ": " + std::strerror(errno);
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    impl_->error = "not a regular file: " + host_path;
    return 1;
  }
  if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu) {
    impl_->error = "file larger than 4 GiB: " + host_path;
    return 1;
  }
  return impl_->add({Kind::file, name, {}, host_path, dos_time, attributes & ~ACE_ATTR_DIRECTORY,
                     static_cast<uint64_t>(st.st_size)});
}

int AceWriter::add_file(const std::string& name, const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) {
    impl_->error = "cannot read " + host_path + ": " + std::strerror(errno);
    return 1;
  }
  // The archive bit is always set, read-only is added when the owner has no write permission, and
  // the time comes from the modification stamp.
  uint32_t attributes = ACE_ATTR_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= ACE_ATTR_READONLY;
  return add_file(name, host_path, ace_dos_time(st.st_mtime), attributes);
}

int AceWriter::add_directory(const std::string& name, uint32_t dos_time, uint32_t attributes) {
  // The directory bit is forced on and the size hint is zero, since no data follows its header.
  return impl_->add({Kind::directory, name, {}, {}, dos_time, attributes | ACE_ATTR_DIRECTORY, 0});
}

size_t AceWriter::member_count() const { return impl_->members.size(); }
const std::string& AceWriter::error() const { return impl_->error; }

void AceWriter::set_progress(AceProgressFn callback, void* context) {
  impl_->progress = callback;
  impl_->progress_context = context;
}

// Hands the member's bytes to sink piece by piece; counts them and runs the
// CRC register over them.
int AceWriter::Impl::read_all(const Member& m, void (*sink)(void*, const uint8_t*, size_t),
                              void* ctx, uint32_t* crc, uint64_t* count) {
  *crc = ACE_CRC_INIT;
  *count = 0;
  if (m.kind == Kind::bytes) {
    *crc = crc32_accumulate(*crc, m.bytes.data(), m.bytes.size());
    *count = m.bytes.size();
    if (!m.bytes.empty()) sink(ctx, m.bytes.data(), m.bytes.size());
    return 0;
  }
  if (m.kind != Kind::file) return 0;
  File in;
  in.f = std::fopen(m.host_path.c_str(), "rb");
  if (!in.f) {
    error = "cannot open " + m.host_path + ": " + std::strerror(errno);
    return 1;
  }
  std::vector<uint8_t> piece(READ_PIECE);
  for (;;) {
    const size_t n = std::fread(piece.data(), 1, piece.size(), in.f);
    if (n > 0) {
      *count += n;
      // Checked per piece, since the file may have grown since add_file's stat and the count must
      // fit the 32-bit size fields.
      if (*count > 0xFFFFFFFFu) {
        error = "file grew past 4 GiB while being read: " + m.host_path;
        return 1;
      }
      *crc = crc32_accumulate(*crc, piece.data(), n);
      sink(ctx, piece.data(), n);
    }
    // A short read ends the loop both at end of file and on a read error; ferror below tells the
    // two apart.
    if (n < piece.size()) break;
  }
  if (std::ferror(in.f)) {
    error = "read error on " + m.host_path;
    return 1;
  }
  return 0;
}

namespace {

struct WriteSink {
  FILE* out;
  bool failed = false;
};
void write_sink(void* ctx, const uint8_t* data, size_t n) {
  auto* s = static_cast<WriteSink*>(ctx);
  if (!s->failed && std::fwrite(data, 1, n, s->out) != n) s->failed = true;
}

struct EncodeSink {
  LzEncoder* encoder;
  FILE* out;  // stored data goes here at once when there is no encoder
  bool failed = false;
};
void encode_sink(void* ctx, const uint8_t* data, size_t n) {
  auto* s = static_cast<EncodeSink*>(ctx);
  if (s->encoder) s->encoder->feed(data, n);
  if (s->out && !s->failed && std::fwrite(data, 1, n, s->out) != n) s->failed = true;
}

}  // namespace

int AceWriter::Impl::write_member(FILE* out, const Member& m, LzEncoder* encoder,
                                  AceFileFields& f) {
  f.name = m.name;
  f.dos_time = m.dos_time;
  f.attributes = m.attributes;
  f.flags = ACE_FLAG_DATA_SIZE | (options.solid ? ACE_FLAG_SOLID : 0);
  f.method = ACE_METHOD_STORED;
  f.quality = 0;
  f.crc = ACE_CRC_INIT;
  f.packed_size = f.unpacked_size = 0;

  // The header goes first with the sizes still unknown; it is rewritten in
  // place once the data is out (its length depends only on the name).
  const long header_at = std::ftell(out);
  std::vector<uint8_t> header = ace_file_header(f);
  if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) {
    error = "write error on the archive";
    return 1;
  }
  // A directory keeps the header just written: zero sizes, stored method and the initial CRC, with
  // no rewrite.
  if (m.kind == Kind::directory) return 0;

  uint32_t crc = 0;
  uint64_t count = 0;
  if (!encoder) {
    EncodeSink sink{nullptr, out};
    if (read_all(m, encode_sink, &sink, &crc, &count)) return 1;
    if (sink.failed) {
      error = "write error on the archive";
      return 1;
    }
    f.packed_size = static_cast<uint32_t>(count);
  } else {
    std::vector<uint8_t> packed;
    // The member's encoded output is collected in memory so its size can be compared before
    // anything is written.
    encoder->begin_member(options.solid, &packed);
    EncodeSink sink{encoder, nullptr};
    if (read_all(m, encode_sink, &sink, &crc, &count)) return 1;
    encoder->finish_member();
    // Compressed output is kept only when strictly smaller: 1000 bytes packing to 1000 are stored,
    // and an empty member is always stored with packed size 0.
    if (count > 0 && packed.size() < count) {
      f.method = ACE_METHOD_LZ77;
      f.quality = static_cast<uint8_t>(options.level);
      f.packed_size = static_cast<uint32_t>(packed.size());
      if (std::fwrite(packed.data(), 1, packed.size(), out) != packed.size()) {
        error = "write error on the archive";
        return 1;
      }
    } else {
      // Not worth compressing: stored. The window saw the same bytes, as
      // the decoder's window will.
      WriteSink ws{out};
      uint32_t again = 0;
      uint64_t again_count = 0;
      if (read_all(m, write_sink, &ws, &again, &again_count)) return 1;
      if (ws.failed) {
        error = "write error on the archive";
        return 1;
      }
      // The second pass must match the first, since the encoder saw the first pass's bytes; an
      // in-memory member always matches.
      if (again != crc || again_count != count) {
        error = "file changed while being archived: " + m.host_path;
        return 1;
      }
      f.packed_size = static_cast<uint32_t>(count);
    }
  }
  f.unpacked_size = static_cast<uint32_t>(count);
  f.crc = crc;
  const long end = std::ftell(out);
  // Same name, so the rebuilt header has the same length and exactly overwrites the placeholder;
  // the stream then returns to the end for the next member.
  header = ace_file_header(f);
  if (std::fseek(out, header_at, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), out) != header.size() ||
      std::fseek(out, end, SEEK_SET) != 0) {
    error = "write error on the archive";
    return 1;
  }
  return 0;
}

int AceWriter::write(const std::string& archive_path) {
  try {
    return write_archive(archive_path);
  } catch (const std::bad_alloc&) {
    impl_->error = "not enough memory to write " + archive_path;
    // The File in write_archive has already closed the temporary during stack unwinding, so it can
    // be removed here.
    std::remove((archive_path + ".tmp").c_str());
    return 1;
  }
}

int AceWriter::write_archive(const std::string& archive_path) {
  Impl& w = *impl_;
  // newest becomes the main header's time and total the progress total, both taken from values
  // recorded at add time.
  uint32_t newest = 0;
  uint64_t total = 0;
  for (const Member& m : w.members) {
    newest = std::max(newest, m.dos_time);
    total += m.size_hint;
  }
  // The creation time follows the members, so equal input gives an equal
  // archive.
  if (w.members.empty()) newest = ace_dos_time(std::time(nullptr));

  const std::string temp = archive_path + ".tmp";
  File out;
  out.f = std::fopen(temp.c_str(), "wb");
  if (!out.f) {
    w.error = "cannot create " + temp + ": " + std::strerror(errno);
    return 1;
  }
  // Closes before removing, and clears f so the File destructor does not close it again.
  auto fail = [&]() {
    std::fclose(out.f);
    out.f = nullptr;
    std::remove(temp.c_str());
    return 1;
  };
  const std::vector<uint8_t> main = ace_main_header(w.options.solid, newest);
  if (std::fwrite(main.data(), 1, main.size(), out.f) != main.size()) {
    w.error = "write error on " + temp;
    return fail();
  }
  std::unique_ptr<LzEncoder> encoder;
  // One encoder is made for all members; a null encoder makes write_member store every member.
  if (!w.options.store) encoder = std::make_unique<LzEncoder>(w.options.level);
  uint64_t done = 0;
  for (size_t i = 0; i < w.members.size(); ++i) {
    AceFileFields f;
    if (w.write_member(out.f, w.members[i], encoder.get(), f)) return fail();
    // Checked after each member, so a member that carries the archive past 32 bits stops the write
    // at once.
    if (static_cast<uint64_t>(std::ftell(out.f)) > 0xFFFFFFFFu) {
      w.error = "archive larger than 4 GiB";
      return fail();
    }
    done += f.unpacked_size;
    // total is raised to done when files grew after they were added, so done never exceeds total.
    if (w.progress)
      w.progress(w.progress_context, {i, w.members.size(), w.members[i].name.c_str(), f.unpacked_size,
                                      f.packed_size, f.method, done, std::max(total, done)});
  }
  // Flushing and checking the error flag before closing catches write failures still held in the
  // buffer.
  if (std::fflush(out.f) != 0 || std::ferror(out.f)) {
    w.error = "write error on " + temp;
    return fail();
  }
  if (std::fclose(out.f) != 0) {
    out.f = nullptr;
    w.error = "write error on " + temp;
    std::remove(temp.c_str());
    return 1;
  }
  out.f = nullptr;
  if (std::rename(temp.c_str(), archive_path.c_str()) != 0) {
    w.error = "cannot create " + archive_path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

// Packs local time as DOS date and time. For example, 2000-03-15 10:30:45 gives date 20<<9 | 3<<5
// | 15 = 10351 and time 10<<11 | 30<<5 | 45/2 = 21462, returned as 10351 << 16 | 21462.
uint32_t ace_dos_time(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm;
  // A failed conversion or a year before 1980 gives 1980-01-01 00:00:00.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01
  // Years after 2107 give 2107-12-31 23:59:58, the seconds field holding 29 two-second steps.
  if (tm.tm_year > 207) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  const uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  // A leap second of 60 is capped at 59 before halving, keeping the field within 0..29.
  const uint32_t time =
      static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | std::min(tm.tm_sec, 59) / 2);
  return date << 16 | time;
}
