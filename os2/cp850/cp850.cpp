/*
 * Converts text between code page 850 and UTF-8, and folds letter case in that code page. Bytes
 * below 0x80 are ASCII and map to themselves. kUpper gives the code point of each byte from 0x80
 * up, and from_unicode is its inverse, built once on first use. upper_table is derived from both.
 * UTF-8 input is decoded strictly, and the whole text is refused when any character has no byte.
 */
#include "cp850.h"

#include <array>
#include <unordered_map>

namespace {

// The upper half of code page 850 as Unicode code points.
constexpr char32_t kUpper[128] = {
    0xC7,   0xFC,   0xE9,   0xE2,   0xE4,   0xE0,   0xE5,   0xE7,   0xEA,   0xEB,   0xE8,   0xEF,   0xEE,
    0xEC,   0xC4,   0xC5,   0xC9,   0xE6,   0xC6,   0xF4,   0xF6,   0xF2,   0xFB,   0xF9,   0xFF,   0xD6,
    0xDC,   0xF8,   0xA3,   0xD8,   0xD7,   0x192,  0xE1,   0xED,   0xF3,   0xFA,   0xF1,   0xD1,   0xAA,
    0xBA,   0xBF,   0xAE,   0xAC,   0xBD,   0xBC,   0xA1,   0xAB,   0xBB,   0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0xC1,   0xC2,   0xC0,   0xA9,   0x2563, 0x2551, 0x2557, 0x255D, 0xA2,   0xA5,   0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0xE3,   0xC3,   0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0xA4,   0xF0,   0xD0,   0xCA,   0xCB,   0xC8,   0x131,  0xCD,   0xCE,   0xCF,   0x2518, 0x250C,
    0x2588, 0x2584, 0xA6,   0xCC,   0x2580, 0xD3,   0xDF,   0xD4,   0xD2,   0xF5,   0xD5,   0xB5,   0xFE,
    0xDE,   0xDA,   0xDB,   0xD9,   0xFD,   0xDD,   0xAF,   0xB4,   0xAD,   0xB1,   0x2017, 0xBE,   0xB6,
    0xA7,   0xF7,   0xB8,   0xB0,   0xA8,   0xB7,   0xB9,   0xB3,   0xB2,   0x25A0, 0xA0};

char32_t to_unicode(unsigned char c) { return c < 0x80 ? c : kUpper[c - 0x80]; }

// Allocated on the heap and never freed, so it stays usable during static destruction. If a code
// point appeared twice, the higher byte would win.
const std::unordered_map<char32_t, unsigned char>& from_unicode() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char32_t, unsigned char>;
    for (int c = 0x80; c < 0x100; ++c) (*m)[kUpper[c - 0x80]] = (unsigned char)c;
    return m;
  }();
  return *map;
}

const std::array<unsigned char, 256>& upper_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      t[c] = (unsigned char)c;
      if (c >= 'a' && c <= 'z') t[c] = (unsigned char)(c - 32);
      // Latin-1 small letters lie 0x20 above their capitals (except the
      // division sign and y with diaeresis, whose capital 850 lacks).
      const char32_t u = to_unicode((unsigned char)c);
      // Only bytes from 0x80 up are looked at here. When the code page lacks the capital, the byte
      // stays unchanged.
      if (c >= 0x80 && u >= 0xE0 && u <= 0xFE && u != 0xF7) {
        auto it = from_unicode().find(u - 0x20);
        if (it != from_unicode().end()) t[c] = it->second;
      }
    }
    return t;
  }();
  return table;
}

// Encodes code points below 0x10000 in one to three bytes.
void put_utf8(char32_t u, std::string* out) {
  if (u < 0x80) {
    *out += (char)u;
  } else if (u < 0x800) {
    *out += (char)(0xC0 | (u >> 6));
    *out += (char)(0x80 | (u & 0x3F));
  } else {
    *out += (char)(0xE0 | (u >> 12));
    *out += (char)(0x80 | ((u >> 6) & 0x3F));
    *out += (char)(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string cp850_to_utf8(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size());
  for (unsigned char c : cp850) put_utf8(to_unicode(c), &out);
  return out;
}

bool utf8_to_cp850(std::string_view utf8, std::string* out) {
  out->clear();
  std::string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = (unsigned char)utf8[i];
    if (c < 0x80) {
      result += (char)c;
      ++i;
      continue;
    }
    // The lead byte gives the count of continuation bytes: 110xxxxx gives one, 1110xxxx two and
    // 11110xxx three. A stray continuation byte, or 0xF8 and above, fails.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text fails: a lone 0xC3 as the last byte makes i + 1
    // equal to the size.
    if (extra < 0 || i + extra >= utf8.size()) return false;
    // 0x3F >> extra keeps the payload bits of the lead byte. For C3 A9, extra is 1, u starts as
    // 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    char32_t u = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = (unsigned char)utf8[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      u = (u << 6) | (cc & 0x3F);
    }
    // Overlong forms are not UTF-8.
    if ((extra == 1 && u < 0x80) || (extra == 2 && u < 0x800) || (extra == 3 && u < 0x10000)) return false;
    auto it = from_unicode().find(u);
    // A code point with no byte in the code page refuses the whole text.
    if (it == from_unicode().end()) return false;
    result += (char)it->second;
    i += extra + 1;
  }
  *out = std::move(result);
  return true;
}

unsigned char cp850_upper(unsigned char c) { return upper_table()[c]; }

bool cp850_equal_nocase(std::string_view a, std::string_view b) {
  // Bytes are compared one by one after folding, so texts of different length never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (cp850_upper((unsigned char)a[i]) != cp850_upper((unsigned char)b[i])) return false;
  return true;
}
