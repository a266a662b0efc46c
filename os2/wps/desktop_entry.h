// Writing freedesktop Desktop Entry files: the escaping rules of string
// values, the quoting of Exec arguments and file URLs.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A string value: backslash, line feed, tab and carriage return escaped.
std::string desktop_escape_value(const std::string& text);

// A title for the Name key: the Workplace Shell breaks a title line at each
// caret, so a caret becomes a line feed; text in the system code page that
// is not UTF-8 is converted from code page 850.
std::string desktop_title(const std::string& title);

// One Exec argument, double-quoted with '"', '`', '$' and '\' escaped and
// '%' doubled, before the string escaping of desktop_escape_value.
std::string desktop_quote_exec_arg(const std::string& arg);

// The complete Exec value for an argument vector (already string-escaped).
std::string desktop_exec_value(const std::vector<std::string>& argv);

// "file://" URL of an absolute host path, bytes outside the unreserved set
// percent-encoded.
std::string file_url(const std::string& host_path);

// A text of the OS/2 side (code page 850) as UTF-8.
std::string text_to_utf8(const std::string& text);

struct DesktopEntry {
  std::string type;  // "Application" or "Link"
  std::string name;  // already in Name form (desktop_title)
  std::string exec;  // Exec value (desktop_exec_value), Application only
  std::string url;   // Link only
  std::string icon;  // absolute host path, may be empty
  std::string comment;
  std::vector<std::pair<std::string, std::string>> extra;  // X-... keys, raw values
};

// The file's text, "[Desktop Entry]" group first.
std::string render_desktop_entry(const DesktopEntry& entry);
