#include "desktop_entry.h"

#include <iconv.h>

#include <cstring>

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

namespace {

bool is_valid_utf8(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string text_to_utf8(const std::string& text) {
  if (is_valid_utf8(text)) return text;
  iconv_t cd = iconv_open("UTF-8", "CP850");
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest as unknown.
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : "\xEF\xBF\xBD";
    return out;
  }
  std::string in = text;
  char* inp = in.data();
  size_t inleft = in.size();
  out.resize(in.size() * 4 + 4);
  char* outp = out.data();
  size_t outleft = out.size();
  while (inleft > 0) {
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1)) {
      // Every byte has a meaning in code page 850; skip one defensively.
      ++inp;
      --inleft;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - outleft);
  return out;
}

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
