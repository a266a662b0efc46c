/*
 * Decodes the letter-pair form of the stored markers and parses the decimal numbers that the
 * header and the package markers hold.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "payload_layout.h"

char* decode_letter_pairs(const char* letters) {
  size_t length = std::strlen(letters);
  char* text = static_cast<char*>(std::malloc(length / 2 + 1));
  if (text == nullptr) return nullptr;
  size_t n = 0;
  // Each pair gives one byte with the first letter as the high nibble: "BC" gives 1 and 2, so
  // 0x12. A lone last letter is dropped.
  for (size_t i = 0; letters[i] != '\0' && letters[i + 1] != '\0'; i += 2) {
    unsigned high = static_cast<unsigned char>(letters[i] - 'A');
    unsigned low = static_cast<unsigned char>(letters[i + 1] - 'A');
    text[n++] = static_cast<char>(((high << 4) | low) & 0xFF);
  }
  text[n] = '\0';
  return text;
}

long parse_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping after each digit stops the growth, so no number of digits can overflow long long.
    if (value > UINT_MAX) value = UINT_MAX;  // keeps the arithmetic defined
  }
  return static_cast<long>(negative ? -value : value);
}
