// The three edits of the in-memory CONFIG.SYS table.
#include <string>

#include "config_log.h"
#include "config_sys.h"
#include "session_variables.h"

namespace {

// Only ASCII letters are changed, so the comparisons below do not depend on the locale.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_copy(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Collects up to count characters of line from start, leaving out blanks.
// *end receives the position after the last character looked at.
std::string collect_without_blanks(const std::string& line, size_t start, size_t count, size_t* end) {
  // Count limits the non-blank characters kept, not the characters read. For example, "SET  A = 1"
  // from position 4 with count 2 reads " A =" and gives "A=".
  std::string collected;
  size_t i = start;
  while (collected.size() < count && i < line.size()) {
    if (line[i] != ' ') collected += line[i];
    ++i;
  }
  if (end != nullptr) *end = i;
  return collected;
}

}  // namespace

// Every line equal to the new one, ignoring case, is removed and logged, then the line is appended
// once. An existing copy therefore moves to the end, and duplicates collapse into one.
void add_config_line(const char* line) {
  const std::string wanted = line;
  auto& lines = config_table.lines;
  // The index advances only when nothing was erased, so two neighbouring copies are both removed.
  for (size_t i = 0; i < lines.size();) {
    if (equal_ignoring_case(lines[i], wanted)) {
      log_config_removed(lines[i]);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  lines.push_back(wanted);
  log_config_added(wanted);
}

// Looks for the first line whose text after its first "SET " (any case) starts, blanks ignored,
// with NAME=. Mode 1 rewrites that line as "SET NAME=value", any other mode leaves it alone, and
// no match appends a new SET line.
void set_config_variable(const char* name, const char* value, int32_t mode) {
  const std::string v = substituted_text(value);
  const std::string key = std::string(name) + "=";
  for (std::string& line : config_table.lines) {
    // A line shorter than NAME= cannot hold the statement.
    if (line.size() < key.size()) continue;
    size_t set_at = upper_copy(line).find("SET ");
    if (set_at == std::string::npos) continue;
    if (!equal_ignoring_case(collect_without_blanks(line, set_at + 4, key.size(), nullptr), key)) continue;
    if (mode != 1) return;
    log_config_removed(line);
    line = "SET " + std::string(name) + "=" + v;
    log_config_added(line);
    return;
  }
  config_table.lines.push_back("SET " + std::string(name) + "=" + v);
  log_config_added(config_table.lines.back());
}

// Matches a line that starts, blanks ignored, with NAME=, and rest_at marks where its value
// begins. For example, "LIBPATH=C:\OS2" with value "C:\QRX" becomes "LIBPATH=C:\OS2;C:\QRX;".
void append_to_path_statement(const char* name, const char* value) {
  const std::string v = substituted_text(value);
  const std::string key = std::string(name) + "=";
  for (std::string& line : config_table.lines) {
    if (line.size() < key.size()) continue;
    size_t rest_at = 0;
    if (!equal_ignoring_case(collect_without_blanks(line, 0, key.size(), &rest_at), key)) continue;
    // Only the first statement counts; a plain substring test decides.
    if (upper_copy(line.substr(rest_at)).find(upper_copy(v)) != std::string::npos) return;
    log_config_removed(line);
    // Adds a separator when the old value does not already end in one.
    if (line.empty() || line.back() != ';') line += ';';
    line += v + ";";
    log_config_added(line);
    return;
  }
  // With no matching statement, a new one is appended as NAME=value; with the trailing semicolon.
  config_table.lines.push_back(key + v + ";");
  log_config_added(config_table.lines.back());
}
