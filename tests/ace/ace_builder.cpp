/*
 * Produces the bytes of test ACE archives: blocks with a 16-bit CRC and size in front, main and
 * file headers, and LZ77 bit streams built from literal, new-distance and repeat operations.
 * lz_stream codes each block's ops into main and length symbols and gives every used symbol of a
 * block the same code width. It then writes the widths, the block size and the codes through
 * BitWriter. lz_model replays the same ops on a byte history, giving the output a correct decoder
 * must produce.
 */
#include "ace_builder.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "ace_codes.h"

// A reflected CRC-32 register with the standard polynomial, started at all ones and not inverted
// at the end; empty input gives 0xFFFFFFFF.
uint32_t raw_crc(const Bytes& bytes) {
  uint32_t r = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    r ^= b;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r;
}

// Little-endian: put16(b, 0x1234) appends 0x34 then 0x12, and put32 appends its low half first.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Only the low 16 bits of the CRC are kept, and the size counts the body alone, not the four bytes
// put in front.
Bytes make_block(const Bytes& body) {
  Bytes out;
  put16(out, raw_crc(body) & 0xFFFF);
  put16(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes main_header(uint16_t flags, const std::string& av_text, uint8_t volume) {
  Bytes body{0};
  put16(body, flags);
  for (char c : std::string("**ACE**")) body.push_back(uint8_t(c));
  body.push_back(10);  // version needed
  body.push_back(12);  // archiver version
  body.push_back(2);   // host
  body.push_back(volume);
  put32(body, 0x5B8C7000);
  put16(body, 0);
  put16(body, 0);
  put32(body, 0);
  // The text's length goes in one byte ahead of the text.
  body.push_back(uint8_t(av_text.size()));
  body.insert(body.end(), av_text.begin(), av_text.end());
  return make_block(body);
}

// The packed size is the data area's length; the data follows the header block and is not covered
// by its CRC or size.
Bytes file_block(const FileSpec& s) {
  Bytes body{1};
  put16(body, s.flags);
  put32(body, uint32_t(s.data.size()));
  put32(body, s.unpacked);
  put32(body, s.time);
  put32(body, s.attributes);
  put32(body, s.crc);
  body.push_back(s.method);
  body.push_back(3);
  put16(body, s.parameter);
  put16(body, 0);
  put16(body, uint32_t(s.name.size()));
  body.insert(body.end(), s.name.begin(), s.name.end());
  Bytes out = make_block(body);
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

namespace {
// A member whose data area holds `data` and that unpacks to `content`.
FileSpec member(const std::string& name, const Bytes& data, const Bytes& content, uint8_t method) {
  // The CRC and unpacked size come from content, while data fills the data area; for a stored file
  // both are the same bytes.
  FileSpec s;
  s.name = name;
  s.data = data;
  s.unpacked = uint32_t(content.size());
  s.crc = raw_crc(content);
  s.method = method;
  return s;
}
}  // namespace

FileSpec stored_file(const std::string& name, const Bytes& content) { return member(name, content, content, 0); }

FileSpec lz_file(const std::string& name, const Bytes& stream, const Bytes& content) {
  return member(name, stream, content, 1);
}

LzOp lit(uint8_t byte) { return {LzOp::literal, byte, 1}; }
LzOp match(uint32_t distance_value, uint32_t length) { return {LzOp::new_distance, distance_value, length}; }
LzOp rep(uint32_t slot, uint32_t length) { return {LzOp::repeat, slot, length}; }

// Bit positions count from the top of each 32-bit word. The first bit put goes to bit 31, which is
// 0x80 of byte 3, and the ninth goes to bit 23, 0x80 of byte 2. Words are added zero-filled, so
// only 1 bits need setting.
void BitWriter::put(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    size_t word = size_t(bit_count / 32);
    int bit = 31 - int(bit_count % 32);
    if (bytes.size() < (word + 1) * 4) bytes.resize((word + 1) * 4, 0);
    if ((value >> i) & 1) bytes[word * 4 + size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
    ++bit_count;
  }
}

Bytes BitWriter::finish() const {
  Bytes out = bytes;
  // Adds 8 zero bytes after the last word; bytes already holds whole words.
  out.resize(out.size() + 8, 0);
  return out;
}

namespace {

// Distance values 0 and 1 are their own classes; above that the class is one more than the top
// bit's index. For example d = 5 (top bit 2) is class 3, sent with 2 extra bits holding 5 - 4 = 1.
int distance_class(uint32_t d) {
  if (d <= 1) return int(d);
  int n = 0;
  while ((d >> n) > 1) ++n;
  return n + 1;  // 2^(n) <= d < 2^(n+1): class n + 1 carries n extra bits
}

// The smallest match length a new distance can send: 2 up to distance value 255, 3 up to 8191, 4
// beyond; the length symbol is the length minus this base.
uint32_t length_base_new(uint32_t d) { return d <= 255 ? 2 : d <= 8191 ? 3 : 4; }

// Widths for the used symbols: all equal, just wide enough (a lone symbol
// gets width 1), sent through a width code of 16 four-bit codes.
void write_widths(BitWriter& w, const std::set<int>& used, int highest, std::vector<uint16_t>& codes,
                  std::vector<uint8_t>& widths) {
  widths.assign(size_t(highest) + 1, 0);
  codes.assign(size_t(highest) + 1, 0);
  // The width is the smallest with 2^width at least the number of used symbols: 3 used symbols
  // give width 2, and 5 give 3.
  int width = 1;
  while ((1u << width) < used.size()) ++width;
  int last = used.empty() ? 0 : *used.rbegin();
  for (int s : used) widths[size_t(s)] = uint8_t(width);
  const int count = 15;
  // The highest used symbol goes in 9 bits, then offset 0 and count 15, then sixteen 3-bit widths
  // of 4 for the width code.
  w.put(uint32_t(last), 9);
  w.put(0, 4);  // offset
  w.put(count, 4);
  uint8_t wcw[16];
  for (int i = 0; i <= count; ++i) {
    wcw[i] = 4;
    w.put(4, 3);
  }
  uint16_t wcodes[16];
  assign_codes(7, count, wcw, wcodes);
  int previous = 0;
  for (int i = 0; i <= last; ++i) {
    // Each width is sent as its difference from the previous symbol's width modulo 15: going from
    // 0 to 2 sends 2, and from 2 back to 0 sends 13.
    int raw = (widths[size_t(i)] - previous + count) % count;
    w.put(wcodes[raw], 4);
    previous = widths[size_t(i)];
  }
  std::vector<uint8_t> work(widths.begin(), widths.begin() + last + 1);
  std::vector<uint16_t> c(size_t(last) + 1);
  // A nonzero return from assign_codes aborts the build with an exception; the symbols are then
  // written with the widths as left in work.
  if (assign_codes(11, last, work.data(), c.data()) != 0) throw std::runtime_error("bad test code");
  for (int i = 0; i <= last; ++i) {
    codes[size_t(i)] = c[size_t(i)];
    widths[size_t(i)] = work[size_t(i)];
  }
}

// One op as symbols: the main symbol, the extra distance bits, and a length symbol that stays -1
// for literals, which send none.
struct Coded {
  int main_symbol;
  uint32_t extra = 0;
  int extra_bits = 0;
  int length_symbol = -1;
};

Coded code_op(const LzOp& op) {
  Coded c;
  if (op.kind == LzOp::literal) {
    c.main_symbol = int(op.value);
    return c;
  }
  // Repeats use main symbols 256 to 259 by slot, and new distances use 260 plus their class.
  uint32_t base;
  if (op.kind == LzOp::new_distance) {
    int n = distance_class(op.value);
    c.main_symbol = 260 + n;
    if (n > 1) {
      c.extra_bits = n - 1;
      c.extra = op.value - (1u << (n - 1));
    }
    base = length_base_new(op.value);
  } else {
    c.main_symbol = 256 + int(op.value);
    base = op.value <= 1 ? 2 : 3;
  }
  // A length the base cannot reach within 0..255 throws: match(300, 2) has base 3 and so fails.
  if (op.length < base || op.length - base > 255) throw std::runtime_error("length outside the base's range");
  c.length_symbol = int(op.length - base);
  return c;
}

}  // namespace

Bytes lz_stream(const std::vector<std::vector<LzOp>>& blocks, long block_size_override) {
  BitWriter w;
  bool first = true;
  for (const auto& ops : blocks) {
    std::vector<Coded> coded;
    std::set<int> main_used, length_used;
    for (const LzOp& op : ops) {
      coded.push_back(code_op(op));
      main_used.insert(coded.back().main_symbol);
      if (coded.back().length_symbol >= 0) length_used.insert(coded.back().length_symbol);
    }
    std::vector<uint16_t> main_codes, length_codes;
    std::vector<uint8_t> main_widths, length_widths;
    write_widths(w, main_used, 282, main_codes, main_widths);
    write_widths(w, length_used, 255, length_codes, length_widths);
    // The block size takes 15 bits. The override replaces only the first block's size, so a test
    // can send a size that disagrees with the ops that follow.
    w.put(uint32_t(first && block_size_override >= 0 ? block_size_override : long(ops.size())), 15);
    first = false;
    for (const Coded& c : coded) {
      w.put(main_codes[size_t(c.main_symbol)], main_widths[size_t(c.main_symbol)]);
      if (c.extra_bits) w.put(c.extra, c.extra_bits);
      if (c.length_symbol >= 0) w.put(length_codes[size_t(c.length_symbol)], length_widths[size_t(c.length_symbol)]);
    }
  }
  return w.finish();
}

Bytes lz_model(const std::vector<std::vector<LzOp>>& blocks, Bytes history) {
  // history is the output before these ops; matches may reach into it, but only the bytes added
  // after it are returned.
  const size_t start = history.size();
  uint32_t recent[4] = {0, 0, 0, 0};
  int ri = 0;
  for (const auto& ops : blocks)
    for (const LzOp& op : ops) {
      if (op.kind == LzOp::literal) {
        history.push_back(uint8_t(op.value));
        continue;
      }
      uint32_t d;
      if (op.kind == LzOp::new_distance) {
        d = op.value;
        // A new distance moves the newest position forward and stores there; before any new
        // distance, all four slots hold distance value 0.
        ri = (ri + 1) & 3;
        recent[ri] = d;
      } else {
        // The chosen slot becomes the most recent; the newer ones move back.
        int k = int(op.value);
        // With slots newest to oldest A, B, C, D, rep(2) copies at distance C and leaves C, A, B,
        // D.
        d = recent[(ri - k) & 3];
        for (int m = k; m > 0; --m) recent[(ri - m) & 3] = recent[(ri - m + 1) & 3];
        recent[ri] = d;
      }
      for (uint32_t i = 0; i < op.length; ++i) {
        // Distance value 0 copies the byte just before. Copying one byte at a time lets a match
        // overlap itself, so lit('a') then match(0, 3) gives aaaa.
        size_t from = history.size() - (d + 1);
        history.push_back(history[from]);
      }
    }
  return Bytes(history.begin() + long(start), history.end());
}
