/*
 * Builds the text of freedesktop Desktop Entry files from Workplace Shell object data. Titles are
 * converted from code page 850 to UTF-8, carets become line feeds, and the result is then
 * string-escaped. An Exec line is built by quoting each argument and then string-escaping the
 * whole joined line, so the two escape layers are applied in that order. render_desktop_entry
 * escapes Comment, Icon, URL and extra values itself but writes Type, Name and Exec unchanged, so
 * callers must pass those in final form.
 */
#include "desktop_entry.h"

#include <cstring>

#include "cp850.h"

std::string desktop_escape_value(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string text_to_utf8(const std::string& text) { return cp850_to_utf8(text); }

std::string desktop_title(const std::string& title) {
  std::string t = text_to_utf8(title);
  for (char& c : t)
    if (c == '^') c = '\n';
  return desktop_escape_value(t);
}

std::string desktop_quote_exec_arg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // Exec treats '%' as the start of a field code, so a literal percent is doubled, e.g. the
    // argument 50% becomes "50%%" inside its quotes.
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

std::string desktop_exec_value(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += desktop_quote_exec_arg(arg);
  }
  // The string escaping runs over the already quoted line, so backslashes double twice: the
  // argument a\b becomes "a\\b" after quoting and "a\\\\b" in the file.
  return desktop_escape_value(line);
}

std::string file_url(const std::string& host_path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : host_path) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += ch;
    } else {
      out += '%';
      // The high nibble then the low nibble give two uppercase hex digits, e.g. a blank (0x20)
      // becomes %20 and byte 0xE9 becomes %E9.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string render_desktop_entry(const DesktopEntry& entry) {
  std::string out = "[Desktop Entry]\n";
  out += "Type=" + entry.type + "\n";
  out += "Name=" + entry.name + "\n";
  if (!entry.comment.empty()) out += "Comment=" + desktop_escape_value(entry.comment) + "\n";
  if (!entry.icon.empty()) out += "Icon=" + desktop_escape_value(entry.icon) + "\n";
  if (!entry.exec.empty()) out += "Exec=" + entry.exec + "\n";
  if (!entry.url.empty()) out += "URL=" + desktop_escape_value(entry.url) + "\n";
  for (const auto& [key, value] : entry.extra) out += key + "=" + desktop_escape_value(value) + "\n";
  return out;
}
