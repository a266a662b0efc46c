// The product's driver table "driver.tab": comment lines start with ';',
// entries read "F x VVVV:DDDD word rest", F = '0' for the chips with a
// driver of their own.
#include <cctype>
#include <cstdio>
#include <new>
#include <string>

#include "display_detect.h"
#include "os2.h"

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A 16-bit hexadecimal number read as "%hx" does: leading white space and a
// 0x prefix accepted, digits up to the first other character. False when
// there is no digit.
bool parse_hex16(const std::string& text, uint16_t* value) {
  size_t i = 0;
  while (i < text.size() && (is_blank(text[i]) || is_line_end(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
      isxdigit(static_cast<unsigned char>(text[i + 2])))
    i += 2;
  uint32_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    char c = text[i];
    uint32_t d = (c <= '9') ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    v = (v << 4) | d;
  }
  if (digits == 0) return false;
  *value = static_cast<uint16_t>(negative ? 0u - v : v);
  return true;
}

bool read_table(const char* table_name, std::string& text) {
  FILE* file = os2_fopen(table_name, "rb");
  if (file == nullptr) return false;
  bool ok = true;
  try {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  } catch (const std::bad_alloc&) {
    ok = false;  // counts as a table that could not be read
  }
  fclose(file);
  return ok;
}

}  // namespace

int32_t lookup_driver_table(const PciFunctionRecord* record, const char* table_name, int32_t* supported) {
  std::string text;
  if (record == nullptr || !read_table(table_name, text)) return 0;
  const uint16_t vendor = pci_vendor_id(*record), device = pci_device_id(*record);
  const size_t end = text.size();
  size_t p = 0;
  while (p < end) {
    if (text[p] == ';') {
      while (p < end && !is_line_end(text[p])) ++p;
      continue;
    }
    if (is_line_end(text[p])) {
      while (p < end && is_line_end(text[p])) ++p;
      continue;
    }
    // An entry. Every step that runs into the end of its line or of the
    // text makes it incomplete, which ends the search: not listed.
    const char flag = text[p];
    if (p + 1 >= end || is_line_end(text[p + 1])) return 0;
    p += 2;
    const size_t vendor_at = p;
    while (p < end && text[p] != ':' && !is_line_end(text[p])) ++p;
    if (p >= end || text[p] != ':') return 0;
    const std::string vendor_text = text.substr(vendor_at, p - vendor_at);
    const size_t device_at = ++p;
    while (p < end && !is_blank(text[p]) && !is_line_end(text[p])) ++p;
    if (p >= end || is_line_end(text[p])) return 0;
    const std::string device_text = text.substr(device_at, p - device_at);
    while (p < end && is_blank(text[p])) ++p;
    if (p >= end || is_line_end(text[p])) return 0;
    while (p < end && !is_blank(text[p]) && !is_line_end(text[p])) ++p;  // the driver file name
    if (p >= end || is_line_end(text[p])) return 0;
    while (p < end && !is_line_end(text[p])) ++p;

    uint16_t entry_vendor = 0, entry_device = 0;
    if (parse_hex16(vendor_text, &entry_vendor) && parse_hex16(device_text, &entry_device) &&
        entry_vendor == vendor && entry_device == device) {
      if (supported != nullptr) *supported = (flag == '0') ? 1 : 0;
      return 1;
    }
  }
  return 0;
}
