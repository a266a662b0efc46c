/*
 * Locates the header magic in installer_file, reads up to HEADER_WINDOW bytes behind it and splits
 * them at each separator into numbered fields until the terminator. Fields 0 to 10 become owned
 * text copies, fields 11 to 13 saturated numbers, and later fields package names, with
 * window_title pointing at one of the texts. Each read first releases every earlier value, so
 * install_header, package_names and window_title describe only the latest header.
 * load_installer_header wraps the read with the messages and process ends of start-up.
 */
#include "install_header.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "marker_search.h"
#include "message_box.h"
#include "payload_exit.h"
#include "payload_layout.h"

InstallHeader install_header = {};
char* package_names[MAX_PACKAGES] = {};

namespace {

// Owned, terminated copy of length bytes, or null when memory runs out; the load later replaces
// such a null with an empty text for fields 0 to 10 and for names below package_count.
char* copy_text(const char* begin, size_t length) {
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return nullptr;
  std::memcpy(text, begin, length);
  text[length] = '\0';
  return text;
}

// Header numbers beyond the 32-bit signed range saturate, so that a huge
// package count is refused as too large instead of wrapping to a small one.
int32_t header_number(const char* text) {
  // parse_decimal already clamps to plus or minus UINT_MAX, so "99999999999" arrives as 4294967295
  // and leaves here as INT32_MAX.
  long value = parse_decimal(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void replace_owned(char*& slot, char* value) {
  std::free(slot);
  slot = value;
}

}  // namespace

void release_installer_header() {
  for (char*& text : install_header.text) replace_owned(text, nullptr);
  for (char*& name : package_names) replace_owned(name, nullptr);
  install_header.bitmap_width = 0;
  install_header.bitmap_height = 0;
  install_header.package_count = 0;
  // window_title points into one of the texts just freed, so it is cleared along with them.
  window_title = nullptr;
}

const char* header_field(int n) {
  if (n < 0 || n >= HEADER_TEXT_FIELDS || install_header.text[n] == nullptr) return "";
  return install_header.text[n];
}

int read_installer_header() {
  char* magic = decode_letter_pairs(STORED_HEADER_MAGIC);
  long m = magic != nullptr ? find_marker(magic) : -1;
  std::free(magic);
  if (m < 0) return HEADER_MAGIC_MISSING;

  // Released before parsing so that texts and names of an earlier installer cannot survive into
  // this one.
  release_installer_header();
  std::vector<char> buffer(HEADER_WINDOW);
  size_t got = 0;
  if (std::fseek(installer_file, m + HEADER_MAGIC_LENGTH, SEEK_SET) == 0)
    got = std::fread(buffer.data(), 1, buffer.size(), installer_file);

  // Only the bytes actually read are scanned: a short file must not yield
  // fields made of whatever the buffer held before.
  int result = HEADER_UNTERMINATED;
  size_t start = 0;
  int field = 0;
  for (size_t j = 0; j < got; ++j) {
    char c = buffer[j];
    if (c != FIELD_SEPARATOR && c != FIELD_TERMINATOR) continue;
    // Terminating the field in place lets it be parsed or copied straight from the buffer; start
    // then moves past this separator for the next field.
    buffer[j] = '\0';
    const char* value = buffer.data() + start;
    if (field < HEADER_TEXT_FIELDS)
      replace_owned(install_header.text[field], copy_text(value, j - start));
    else if (field == FIELD_BITMAP_WIDTH)
      install_header.bitmap_width = header_number(value);
    else if (field == FIELD_BITMAP_HEIGHT)
      install_header.bitmap_height = header_number(value);
    else if (field == FIELD_PACKAGE_COUNT)
      install_header.package_count = header_number(value);
    else if (field - FIELD_FIRST_PACKAGE_NAME < MAX_PACKAGES)
      replace_owned(package_names[field - FIELD_FIRST_PACKAGE_NAME], copy_text(value, j - start));
    if (c == FIELD_TERMINATOR) {
      result = HEADER_LOADED;
      break;
    }
    start = j + 1;
    ++field;
  }

  // Fields the header did not reach read as empty texts, so that no reader
  // ever meets a null field.
  for (char*& text : install_header.text)
    if (text == nullptr) text = copy_text("", 0);
  window_title = install_header.text[FIELD_WINDOW_TITLE];
  // An unterminated header still leaves every text filled and window_title set; only the package
  // count check and the name filling are skipped.
  if (result != HEADER_LOADED) return result;

  if (install_header.package_count > MAX_PACKAGES) return HEADER_TOO_MANY_PACKAGES;
  for (int n = 0; n < install_header.package_count; ++n)
    if (package_names[n] == nullptr) package_names[n] = copy_text("", 0);
  return HEADER_LOADED;
}

int load_installer_header() {
  switch (read_installer_header()) {
    case HEADER_LOADED:
      return 1;
    case HEADER_MAGIC_MISSING:
      show_message_box("Could not find Selfinstaller header in executable.");
      // end_payload_process never returns, so these cases do not fall into the ones below.
      end_payload_process();
    case HEADER_TOO_MANY_PACKAGES:
      show_message_box("The installer header names %d packages; at most %d are supported.",
                       static_cast<int>(install_header.package_count), MAX_PACKAGES);
      end_payload_process();
    default:
      return 0;
  }
}
