#include "ace2_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ace_codes.h"
#include "ace_crc.h"

// Method 2 is a sequence of sections, each in one of eight modes; a switch
// record (mode number and parameters) ends a section. The LZ77 state (tables,
// block counter, recent distances) lives for the whole member and survives
// SOUND and PIC sections; SOUND and PIC start afresh only when entered from
// another mode number. The window receives what the LZ77 decoder produces
// (before the EXE and DELTA transforms) and what SOUND and PIC produce.

namespace {

constexpr int kModeLz = 0, kModeDelta = 1, kModeExe = 2, kModePic = 7;
constexpr int kSwitchSymbol = 283;        // main alphabet of method 2
constexpr int kMainLastV1 = 282, kMainLastV2 = 283, kLengthLast = 255;
constexpr int kSoundSwitch = 288;         // SOUND alphabet
constexpr int kLzTableBits = 11, kSoundTableBits = 10, kWidthTableBits = 7;
constexpr int kAlphabetMax = 289;
// Bytes of zeros the bit reader hands out past the end of the data area
// before the stream counts as corrupt: a valid stream reads at most a few
// words ahead, and a damaged one must not spin forever on zero bits.
constexpr uint64_t kOverreadLimit = 1u << 16;
// Largest picture row and Rice value a sane stream sends.
constexpr uint32_t kMaxPicWidth = 1u << 24;
constexpr uint32_t kMaxRice = 1u << 24;

struct Switch {
  int mode = kModeLz;
  uint32_t delta_distance = 0, delta_length = 0;
  uint32_t exe_selector = 0;
};

// Status carried out of the inner loops.
struct Corrupt {};

class BitReader {
 public:
  void start(const Ace2Input* input) {
    input_ = input;
    at_ = end_ = 0;
    ended_ = false;
    overread_ = 0;
    bits_ = 0;
    count_ = 0;
    read_error_ = false;
  }
  uint32_t take(int k) {
    if (k == 0) return 0;
    refill();
    const uint32_t v = static_cast<uint32_t>(bits_ >> (64 - k));
    bits_ <<= k;
    count_ -= k;
    return v;
  }
  uint32_t peek(int k) {
    refill();
    return static_cast<uint32_t>(bits_ >> (64 - k));
  }
  void skip(int k) {
    bits_ <<= k;
    count_ -= k;
  }
  bool read_error() const { return read_error_; }

 private:
  // Keeps at least 33 bits in bits_, taken from 32-bit little-endian words
  // most significant bit first; missing bytes at the end read as zeros.
  void refill() {
    while (count_ <= 32) {
      uint32_t word = 0;
      for (int k = 0; k < 4; ++k) word |= static_cast<uint32_t>(next_byte()) << (8 * k);
      bits_ |= static_cast<uint64_t>(word) << (32 - count_);
      count_ += 32;
    }
  }
  uint8_t next_byte() {
    if (at_ == end_ && !fill()) {
      if (++overread_ > kOverreadLimit) throw Corrupt{};
      return 0;
    }
    return buffer_[at_++];
  }
  bool fill() {
    if (ended_) return false;
    const long got = (*input_)(buffer_, sizeof buffer_);
    if (got <= 0) {
      ended_ = true;
      if (got < 0) {
        read_error_ = true;
        throw Corrupt{};
      }
      return false;
    }
    at_ = 0;
    end_ = static_cast<size_t>(got);
    return true;
  }

  const Ace2Input* input_ = nullptr;
  uint8_t buffer_[1 << 16];
  size_t at_ = 0, end_ = 0;
  bool ended_ = false;
  bool read_error_ = false;
  uint64_t overread_ = 0;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// A direct decoding table: entry = symbol | width << 16; entries no code
// reaches are marked, and a stream that lands on one is corrupt.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
struct CodeTable {
  int bits = 0;
  std::vector<uint32_t> entries;
};

void build_table(CodeTable& t, int bits, int last, uint8_t* widths, AceCodeWork& work) {
  const int used = sort_code_widths(last, widths, work);
  const uint32_t size = 1u << bits;
  t.bits = bits;
  t.entries.assign(size, kNoCode);
  uint32_t filled = 0;
  for (int j = used - 1; j >= 0 && filled < size; --j) {
    const int key = work.sort_keys[j];
    if (key > bits) throw Corrupt{};
    const uint32_t span = 1u << (bits - key);
    if (filled + span > size) throw Corrupt{};
    const uint32_t symbol = work.sort_symbols[j];
    std::fill_n(t.entries.begin() + filled, span, symbol | static_cast<uint32_t>(widths[symbol]) << 16);
    filled += span;
  }
}

int decode_symbol(BitReader& b, const CodeTable& t) {
  const uint32_t e = t.entries[b.peek(t.bits)];
  if (e == kNoCode) throw Corrupt{};
  b.skip(static_cast<int>(e >> 16));
  return static_cast<int>(e & 0xFFFF);
}

// The code widths of one alphabet, sent as in ACE 1.0: a width code, then
// steps modulo its count and runs that repeat the previous width.
void read_code_table(BitReader& b, CodeTable& table, int bits, int highest, AceCodeWork& work) {
  uint8_t widths[kAlphabetMax + 1] = {};
  int last = static_cast<int>(b.take(9));
  if (last > highest) last = highest;
  const int offset = static_cast<int>(b.take(4));
  const int count = static_cast<int>(b.take(4));
  uint8_t width_widths[17] = {};
  for (int w = 0; w <= count; ++w) width_widths[w] = static_cast<uint8_t>(b.take(3));
  CodeTable width_table;
  build_table(width_table, kWidthTableBits, count, width_widths, work);
  int i = 0, previous = 0;
  while (i <= last) {
    const int c = decode_symbol(b, width_table);
    if (c < count) {
      previous = (previous + c) % count;
      widths[i++] = static_cast<uint8_t>(previous != 0 ? previous + offset : 0);
    } else {
      const int end = std::min(i + static_cast<int>(b.take(4)) + 4, last + 1);
      const uint8_t width = static_cast<uint8_t>(previous != 0 ? previous + offset : 0);
      while (i < end) widths[i++] = width;
    }
  }
  build_table(table, bits, last, widths, work);
}

Switch read_switch(BitReader& b) {
  Switch s;
  s.mode = static_cast<int>(b.take(8));
  if (s.mode == kModeDelta) {
    s.delta_distance = b.take(8);
    s.delta_length = b.take(17);
  } else if (s.mode == kModeExe) {
    s.exe_selector = b.take(8);
  } else if (s.mode > kModePic) {
    throw Corrupt{};
  }
  return s;
}

inline int bit_length(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }
inline uint8_t u8(int v) { return static_cast<uint8_t>(v); }
inline int s8(int v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

// One SOUND channel: an adaptive linear predictor whose residuals are coded
// with three models (normal, busy, first value after a zero run).
struct SoundChannel {
  enum { kNormal, kRun, kAfterRun } state = kNormal;
  int left = 0, busy = 0, alt = 0, last = 0;
  int d[4] = {}, k[4] = {};
  int err[9] = {};
  int cnt[2] = {}, cnt_prev[2] = {};
  uint32_t count = 0;

  int linear() const {
    const int sum = 8 * last + k[0] * d[0] + k[1] * d[1] + k[2] * d[2] + k[3] * d[3];
    return u8(sum >> 3);
  }
  int predict() const { return cnt[0] > cnt[1] ? u8(last) : linear(); }
  void update(int x) {  // x: the sample as a signed byte
    ++count;
    const int q = s8(linear() - x);
    const int e = 8 * q;
    for (int j = 0; j < 4; ++j) {
      err[2 * j] += std::abs(e - d[j]);
      err[2 * j + 1] += std::abs(e + d[j]);
    }
    err[8] += std::abs(e);
    const int delta = s8(x - last);
    cnt[0] += bit_length(static_cast<uint32_t>(std::abs(q)));
    cnt[1] += bit_length(static_cast<uint32_t>(std::abs(s8(last - x))));
    last = x;
    if (count % 32 == 0) {
      const int best = static_cast<int>(std::min_element(err, err + 9) - err);
      std::fill(err, err + 9, 0);
      if (best != 8) {
        const int j = best >> 1;
        if (best % 2 == 0 && k[j] >= -16) --k[j];
        if (best % 2 == 1 && k[j] <= 16) ++k[j];
      }
      if (count % 256 == 0)
        for (int j = 0; j < 2; ++j) {
          cnt[j] -= cnt_prev[j];
          cnt_prev[j] = cnt[j];
        }
    }
    d[3] = d[2];
    d[2] = d[1];
    d[1] = delta - d[0];
    d[0] = delta;
  }
};

struct PicContext {
  int count = 0, sum = 4, best = 0;
  int err[4] = {};
};

int pic_q(int v) {
  if (v == 0) return 0;
  const int a = std::abs(v);
  const int m = a <= 2 ? 1 : a <= 6 ? 2 : a <= 20 ? 3 : 4;
  return v < 0 ? -m : m;
}

int pic_cost(int v) {
  const int s = s8(v);
  return s >= 0 ? bit_length(static_cast<uint32_t>(2 * s)) : bit_length(static_cast<uint32_t>(-2 * s - 1));
}

}  // namespace

struct Ace2Decoder::State {
  std::vector<uint8_t> window;
  uint32_t mask = 0;
  uint32_t pos = 0;

  // Per member.
  BitReader bits;
  AceCodeWork work;
  const Ace2Output* output = nullptr;
  Ace2Result result;
  uint64_t size = 0;
  int main_last = kMainLastV1;

  CodeTable main_table, length_table;
  uint16_t block_left = 0;  // wraps as the 16-bit counter of ACE 1.0 does
  uint32_t recent[4] = {};
  int recent_index = 0;

  Switch mode;
  std::vector<uint8_t> exe_pending;  // EXE bytes not yet output (at most 4 plus held bytes)
  uint8_t delta_sum = 0;
  std::vector<uint8_t> delta_block;

  int sound_channels = 0;
  SoundChannel channels[3];
  CodeTable sound_tables[9];
  uint16_t sound_left = 0;

  uint32_t pic_width = 0, pic_planes = 0;
  std::vector<PicContext> pic_models[2];
  std::vector<uint8_t> pic_prev, pic_row;

  void emit(const uint8_t* p, size_t n) {
    if (n == 0) return;
    if (result.produced + n > size) throw Corrupt{};
    result.crc = crc32_accumulate(result.crc, p, n);
    result.produced += n;
    if (!(*output)(p, n)) result.output_failed = true;
  }
  uint64_t generated() const { return result.produced + exe_pending.size(); }
  void put(uint8_t v) {
    window[pos] = v;
    pos = (pos + 1) & mask;
  }

  // ---- LZ77 ----

  void read_lz_tables() {
    read_code_table(bits, main_table, kLzTableBits, main_last, work);
    read_code_table(bits, length_table, kLzTableBits, kLengthLast, work);
    block_left = static_cast<uint16_t>(bits.take(15));
  }

  // Decodes until `limit` bytes are produced or a switch is read; hands the
  // produced window bytes to take in pieces. Returns true at a switch (then
  // in *next). A match may not run past limit.
  template <class Take>
  bool lz_run(uint64_t limit, Take&& take, Switch* next) {
    const uint64_t piece_goal = std::min<uint64_t>(1u << 16, (mask + 1) / 2);
    uint64_t n = 0;
    while (n < limit) {
      const uint64_t goal = std::min(limit, n + piece_goal);
      const uint32_t start = pos;
      const uint64_t first = n;
      bool switched = false;
      while (n < goal) {
        if (block_left == 0) read_lz_tables();
        const int s = decode_symbol(bits, main_table);
        --block_left;
        if (s < 256) {
          put(static_cast<uint8_t>(s));
          ++n;
          continue;
        }
        if (s == kSwitchSymbol) {
          *next = read_switch(bits);
          switched = true;
          break;
        }
        uint32_t distance;
        uint32_t base;
        if (s >= 260) {
          const int nbits = s - 260;
          distance = nbits <= 1 ? static_cast<uint32_t>(nbits) : (1u << (nbits - 1)) + bits.take(nbits - 1);
          recent_index = (recent_index + 1) & 3;
          recent[recent_index] = distance;
          base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
        } else {
          const int k = s - 256;
          distance = recent[(recent_index - k) & 3];
          for (int m = k; m >= 0; --m) recent[(recent_index - m) & 3] = recent[(recent_index - m + 1) & 3];
          recent[recent_index] = distance;
          base = k <= 1 ? 2 : 3;
        }
        const uint32_t length = static_cast<uint32_t>(decode_symbol(bits, length_table)) + base;
        if (n + length > limit) throw Corrupt{};
        uint32_t from = (pos - distance - 1) & mask;
        for (uint32_t i = 0; i < length; ++i) {
          window[pos] = window[from];
          pos = (pos + 1) & mask;
          from = (from + 1) & mask;
        }
        n += length;
      }
      hand_out(start, n - first, take);
      if (switched) return true;
    }
    return false;
  }

  template <class Take>
  void hand_out(uint32_t start, uint64_t count, Take&& take) {
    const uint32_t size_w = mask + 1;
    const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(count, size_w - start));
    take(window.data() + start, first);
    if (count > first) take(window.data(), count - first);
  }

  // ---- EXE ----

  void exe_take(const uint8_t* p, size_t n) {
    exe_pending.insert(exe_pending.end(), p, p + n);
    // Calls and jumps carry absolute targets in the stream; the operand gets
    // back its offset from the opcode's position in the file. Scanning stops
    // four bytes before the end, where an operand may still be missing.
    const uint64_t base = result.produced;
    size_t i = 0;
    const size_t length = exe_pending.size();
    uint8_t* b = exe_pending.data();
    while (i + 4 < length) {
      const uint32_t at = static_cast<uint32_t>(base + i);
      if (b[i] == 0xE8 && mode.exe_selector != 0) {
        uint32_t v = static_cast<uint32_t>(b[i + 1]) | static_cast<uint32_t>(b[i + 2]) << 8 |
                     static_cast<uint32_t>(b[i + 3]) << 16 | static_cast<uint32_t>(b[i + 4]) << 24;
        v -= at;
        for (int k = 0; k < 4; ++k) b[i + 1 + k] = static_cast<uint8_t>(v >> (8 * k));
        i += 5;
      } else if (b[i] == 0xE8 || b[i] == 0xE9) {
        // E9 always takes a 16-bit operand, whatever the selector.
        uint32_t v = static_cast<uint32_t>(b[i + 1]) | static_cast<uint32_t>(b[i + 2]) << 8;
        v -= at;
        b[i + 1] = static_cast<uint8_t>(v);
        b[i + 2] = static_cast<uint8_t>(v >> 8);
        i += 3;
      } else {
        ++i;
      }
    }
    emit(b, i);
    exe_pending.erase(exe_pending.begin(), exe_pending.begin() + static_cast<long>(i));
  }
  // At the end of an EXE section: bytes from the first E8/E9 behind the scan
  // position on are held back for the next EXE section, which scans them
  // again; the rest is output.
  void exe_section_end() {
    size_t j = 1;
    while (j < exe_pending.size() && exe_pending[j] != 0xE8 && exe_pending[j] != 0xE9) ++j;
    if (j >= exe_pending.size()) j = exe_pending.size();
    emit(exe_pending.data(), j);
    exe_pending.erase(exe_pending.begin(), exe_pending.begin() + static_cast<long>(j));
  }
  void flush_held() {
    emit(exe_pending.data(), exe_pending.size());
    exe_pending.clear();
  }

  // ---- DELTA ----

  // One block of delta_length bytes: running sum, then the planes of
  // delta_distance interleaved back. Returns true when a switch came first.
  bool delta_block_run(Switch* next, bool* have_next) {
    const uint32_t length = mode.delta_length, distance = mode.delta_distance;
    // A block of no bytes can never finish the member: the walk would spin.
    if (length == 0) throw Corrupt{};
    delta_block.clear();
    while (delta_block.size() < length) {
      Switch sw;
      if (lz_run(length - delta_block.size(),
                 [&](const uint8_t* p, uint64_t n) { delta_block.insert(delta_block.end(), p, p + n); }, &sw)) {
        if (*have_next) throw Corrupt{};  // a second switch inside one block
        *next = sw;
        *have_next = true;
        if (delta_block.empty()) return true;
      }
    }
    if (distance == 0 || length % distance != 0 || result.produced + length > size) throw Corrupt{};
    for (uint8_t& v : delta_block) v = delta_sum = static_cast<uint8_t>(delta_sum + v);
    const uint32_t per_plane = length / distance;
    std::vector<uint8_t> out(length);
    size_t o = 0;
    for (uint32_t p = 0; p < per_plane; ++p)
      for (uint32_t c = 0; c < distance; ++c) out[o++] = delta_block[c * per_plane + p];
    emit(out.data(), out.size());
    return *have_next;
  }

  // ---- SOUND ----

  void sound_start(int m) {
    static constexpr int kChannels[4] = {1, 2, 3, 3};
    sound_channels = kChannels[m - 3];
    for (SoundChannel& c : channels) c = SoundChannel{};
    sound_left = 0;
  }
  int sound_symbol(int model) {
    if (sound_left == 0) {
      for (int m = 0; m < 3 * sound_channels; ++m)
        read_code_table(bits, sound_tables[m], kSoundTableBits, kSoundSwitch, work);
      sound_left = static_cast<uint16_t>(bits.take(15));
    }
    const int s = decode_symbol(bits, sound_tables[model]);
    --sound_left;
    return s;
  }
  // The residual of channel c, or -1 when a switch was read.
  int sound_residual(int c, Switch* next) {
    SoundChannel& ch = channels[c];
    if (ch.state == SoundChannel::kRun) {
      if (ch.left == 0)
        ch.state = SoundChannel::kAfterRun;
      else
        --ch.left;
      return 0;
    }
    const int model = ch.state == SoundChannel::kAfterRun ? 3 * c + 2 : 3 * c + ch.alt;
    const int s = sound_symbol(model);
    if (s == kSoundSwitch) {
      *next = read_switch(bits);
      return -1;
    }
    int u;
    if (ch.state == SoundChannel::kAfterRun) {
      u = s;  // not offset by 32
      ch.state = SoundChannel::kNormal;
    } else if (s >= 32) {
      u = s - 32;
      ch.busy = ((ch.busy * 7) >> 3) + u;
      ch.alt = ch.busy > 40 ? 1 : 0;
    } else {
      if (s == 0) {
        ch.state = SoundChannel::kAfterRun;
      } else {
        ch.state = SoundChannel::kRun;
        ch.left = s - 1;
      }
      return 0;
    }
    return (u & 1) == 0 ? u >> 1 : 255 - (u >> 1);
  }
  bool sound_run(uint64_t want, Switch* next) {
    static constexpr int kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
    const int layout = mode.mode - 3;
    uint8_t out[4096];
    size_t held = 0;
    for (uint64_t i = 0; i < want; ++i) {
      const int c = kChannelOf[layout][i & 3];
      const int r = sound_residual(c, next);
      if (r < 0) {
        emit(out, held);
        return true;
      }
      SoundChannel& ch = channels[c];
      const uint8_t x = u8(r + ch.predict());
      put(x);
      out[held++] = x;
      if (held == sizeof out) {
        emit(out, held);
        held = 0;
      }
      ch.update(s8(x));
    }
    emit(out, held);
    return false;
  }

  // ---- PIC ----

  uint32_t rice(int k) {
    uint32_t v = bits.take(k);
    while (bits.take(1) == 1) {
      v += 1u << k;
      if (v > kMaxRice) throw Corrupt{};
    }
    return v;
  }
  int rice_signed(int k) {
    const uint32_t v = rice(k);
    return (v & 1) == 0 ? static_cast<int>(v >> 1) : -static_cast<int>(v >> 1) - 1;
  }
  void pic_start() {
    pic_width = rice(12);
    pic_planes = rice(2);
    if (pic_width > kMaxPicWidth) throw Corrupt{};
    for (auto& m : pic_models) m.assign(365, PicContext{});
    pic_prev.assign(pic_width + pic_planes, 0);
  }
  void pic_decode_row() {
    const uint32_t width = pic_width, planes = pic_planes;
    pic_row.assign(width + planes, 0);
    const uint8_t* prev = pic_prev.data();
    uint8_t* cur = pic_row.data();
    for (uint32_t p = 0; p < planes; ++p) {
      int kind = 0;
      std::vector<PicContext>* contexts = &pic_models[0];
      if (p != 0) {
        kind = static_cast<int>(bits.take(2));
        if (kind == 3) throw Corrupt{};
        contexts = &pic_models[1];
      }
      auto transform = [kind](int t, int r) {
        return kind == 0 ? t : kind == 1 ? u8(128 + t - r) : u8(128 + t - ((11 * r) >> 4));
      };
      const int start = kind == 0 ? 0 : 128;
      int a = start, b = start, c = start, x = start;
      int d = transform(prev[p], p != 0 ? prev[p - 1] : 0);
      for (uint32_t col = p; col < width; col += planes) {
        c = a;
        a = d;
        b = x;
        d = transform(prev[col + planes], prev[col + planes - 1]);
        PicContext& ctx = (*contexts)[static_cast<size_t>(std::abs(81 * pic_q(d - a) + 9 * pic_q(a - c) + pic_q(c - b)))];
        const int predictions[4] = {a, b, (a + b) >> 1, u8(a + b - c)};
        ++ctx.count;
        const int e = rice_signed(bit_length(static_cast<uint32_t>(ctx.sum / ctx.count)));
        x = u8(predictions[ctx.best] + e);
        ctx.sum += std::abs(e);
        if (ctx.count == 128) {
          ctx.count = 64;
          ctx.sum >>= 1;
        }
        for (int j = 0; j < 4; ++j) ctx.err[j] += pic_cost(x - predictions[j]);
        ctx.best = static_cast<int>(std::min_element(ctx.err, ctx.err + 4) - ctx.err);
        if (*std::max_element(ctx.err, ctx.err + 4) > 127)
          for (int& v : ctx.err) v >>= 1;
        if (kind == 0)
          cur[col] = static_cast<uint8_t>(x);
        else if (kind == 1)
          cur[col] = u8(x + cur[col - 1] - 128);
        else
          cur[col] = u8(x + ((11 * cur[col - 1]) >> 4) - 128);
      }
    }
    pic_prev.swap(pic_row);
  }
  bool pic_run(uint64_t want, Switch* next) {
    uint64_t done = 0;
    while (done < want) {
      if (bits.take(1) == 0) {
        *next = read_switch(bits);
        return true;
      }
      pic_decode_row();
      const uint64_t n = std::min<uint64_t>(pic_width, want - done);
      for (uint64_t i = 0; i < n; ++i) put(pic_prev[i]);
      emit(pic_prev.data(), n);
      done += n;
    }
    return false;
  }

  // ---- members ----

  void decode_lz_member() {
    block_left = 0;
    std::fill(recent, recent + 4, 0u);
    recent_index = 0;
    mode = Switch{};
    exe_pending.clear();
    delta_sum = 0;
    Switch next;
    bool have_next = false;
    while (generated() < size) {
      if (have_next) {
        if (next.mode != mode.mode) {
          if (next.mode >= 3 && next.mode <= 6) sound_start(next.mode);
          if (next.mode == kModePic) pic_start();
        }
        mode = next;
        have_next = false;
      }
      // Bytes held back by an EXE section go out unchanged before a section
      // of any other mode.
      if (mode.mode != kModeExe) flush_held();
      const uint64_t before = generated();
      switch (mode.mode) {
        case kModeLz:
          have_next = lz_run(size - generated(), [&](const uint8_t* p, uint64_t n) { emit(p, n); }, &next);
          break;
        case kModeExe:
          have_next = lz_run(size - generated(), [&](const uint8_t* p, uint64_t n) { exe_take(p, n); }, &next);
          exe_section_end();
          break;
        case kModeDelta:
          delta_block_run(&next, &have_next);
          break;
        case kModePic:
          have_next = pic_run(size - generated(), &next);
          break;
        default:
          have_next = sound_run(size - generated(), &next);
          break;
      }
      if (generated() != before) result.modes = static_cast<uint8_t>(result.modes | 1u << mode.mode);
    }
    flush_held();
  }

  void decode_stored(const Ace2Input& input) {
    uint8_t buffer[1 << 16];
    while (result.produced < size) {
      const long got = input(buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, size - result.produced)));
      if (got < 0) {
        result.status = ACE2_READ_ERROR;
        return;
      }
      if (got == 0) break;  // short data area: the CRC check reports it
      for (long i = 0; i < got; ++i) put(buffer[i]);
      emit(buffer, static_cast<size_t>(got));
    }
  }
};

const char* const ACE2_MODE_NAMES[8] = {"LZ77", "DELTA", "EXE", "SOUND-1", "SOUND-2", "SOUND-3A", "SOUND-3B", "PIC"};

Ace2Decoder::Ace2Decoder() : state_(std::make_unique<State>()) {}
Ace2Decoder::~Ace2Decoder() = default;

bool Ace2Decoder::reserve_window(int bits) {
  bits = std::clamp(bits, ACE2_MIN_WINDOW_BITS, ACE2_MAX_WINDOW_BITS);
  State& s = *state_;
  const size_t want = size_t{1} << bits;
  if (s.window.size() >= want) return true;
  std::vector<uint8_t> larger;
  try {
    larger.assign(want, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The old bytes go to the end of the new window's first lap, oldest first,
  // so that every distance reaches the byte it reached before.
  const size_t old = s.window.size();
  for (size_t i = 0; i < old; ++i) larger[i] = s.window[(s.pos + i) & s.mask];
  s.window.swap(larger);
  s.mask = static_cast<uint32_t>(want - 1);
  s.pos = static_cast<uint32_t>(old & s.mask);
  return true;
}

Ace2Result Ace2Decoder::decode(const Ace2Input& input, int method, uint64_t size, const Ace2Output& output) {
  State& s = *state_;
  if (s.window.empty()) reserve_window(ACE2_MIN_WINDOW_BITS);
  s.result = Ace2Result{};
  s.result.crc = ACE_CRC_INIT;
  s.output = &output;
  s.size = size;
  if (method != 0 && method != 1 && method != ACE_METHOD_V2) {
    s.result.status = ACE2_UNKNOWN_METHOD;
    return s.result;
  }
  try {
    if (method == 0) {
      s.decode_stored(input);
    } else {
      s.main_last = method == 1 ? kMainLastV1 : kMainLastV2;
      s.bits.start(&input);
      s.decode_lz_member();
    }
  } catch (const Corrupt&) {
    s.result.status = s.bits.read_error() ? ACE2_READ_ERROR : ACE2_CORRUPT;
  }
  return s.result;
}
