// apply_config_changes: header fields 10, 8 and 9 cut into their parts and
// applied to the CONFIG.SYS table in that order.
#include <cctype>
#include <string>
#include <vector>

#include "config_sys.h"
#include "install_header.h"
#include "log_line.h"
#include "message_box.h"
#include "session_variables.h"
#include "state.h"

namespace {

// The field's parts at every comma. There is no quoting: a part never holds
// a comma. The working copy has no length bound.
std::vector<std::string> split_at_commas(const std::string& field) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = field.find(',', start);
    if (comma == std::string::npos) break;
    parts.push_back(field.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(field.substr(start));
  return parts;
}

void add_substituted_line(const std::string& part) {
  add_config_line(substituted_text(part.c_str()).c_str());
}

// Field 10: every part followed by a comma is a line, even an empty one; the
// text after the last comma only when it is not empty.
void apply_lines(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  for (size_t i = 0; i + 1 < parts.size(); ++i) add_substituted_line(parts[i]);
  if (!parts.back().empty()) add_substituted_line(parts.back());
}

// Mode of a SET group: its first character minus '0'; an absent or empty
// mode part is not 1.
int32_t mode_of(const std::string& part) { return part.empty() ? -'0' : part[0] - '0'; }

// Field 8: groups of name, value, mode. The last group has no comma after
// its mode; it is ignored when it is empty or has no value.
void apply_set_entries(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  size_t complete = (parts.size() - 1) / 3;  // groups closed by their third comma
  for (size_t g = 0; g < complete; ++g)
    set_config_variable(parts[3 * g].c_str(), parts[3 * g + 1].c_str(), mode_of(parts[3 * g + 2]));
  size_t last = complete * 3;
  size_t left = parts.size() - last;
  if (left >= 2 && !parts[last + 1].empty())
    set_config_variable(parts[last].c_str(), parts[last + 1].c_str(), left >= 3 ? mode_of(parts[last + 2]) : -'0');
}

// Field 9: groups of statement name and value, handled like field 8.
void apply_path_entries(const std::string& field) {
  std::vector<std::string> parts = split_at_commas(field);
  size_t complete = (parts.size() - 1) / 2;
  for (size_t g = 0; g < complete; ++g)
    append_to_path_statement(parts[2 * g].c_str(), parts[2 * g + 1].c_str());
  size_t last = complete * 2;
  if (parts.size() - last >= 2 && !parts[last + 1].empty())
    append_to_path_statement(parts[last].c_str(), parts[last + 1].c_str());
}

}  // namespace

namespace {
bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The lines the edits would have added that the file does not hold yet, one
// a line; empty when the file lacks nothing.
std::string lines_to_add_by_hand(const std::vector<std::string>& before) {
  std::string text;
  for (const std::string& line : config_table.added_lines) {
    bool present = false;
    for (const std::string& old : before) present = present || equal_ignoring_case(old, line);
    if (!present) text += line + "\n";
  }
  return text;
}
}  // namespace

int apply_config_changes() {
  config_table.pending_log.clear();
  config_table.added_lines.clear();
  // A file that cannot be read is edited as an empty one, only to learn the
  // lines the person must add by hand; it is neither written nor logged.
  const bool readable = read_config_sys(config_sys_path) == 0;
  const std::string read_failure = config_table.failure;
  const std::vector<std::string> before = config_table.lines;
  if (!readable) config_table.config_path = config_sys_path;
  const std::string lines = header_field(FIELD_CONFIG_LINES);
  const std::string set_entries = header_field(FIELD_SET_ENTRIES);
  const std::string path_entries = header_field(FIELD_PATH_ENTRIES);
  if (!lines.empty()) apply_lines(lines);
  if (!set_entries.empty()) apply_set_entries(set_entries);
  if (!path_entries.empty()) apply_path_entries(path_entries);

  int result = 1;
  if (readable) {
    result = write_config_sys(config_sys_path);
  } else {
    config_table.lines.clear();
    config_table.failure = read_failure;
    config_table.config_path.clear();
  }
  if (result == 0) {
    for (const std::string& line : config_table.pending_log) write_log_line("%s", line.c_str());
  } else {
    const std::string by_hand = lines_to_add_by_hand(before);
    if (!by_hand.empty())
      show_message_box(CONFIG_EDIT_FAILED_MESSAGE, config_sys_path, config_table.failure.c_str(), config_sys_path,
                       by_hand.c_str());
  }
  config_table.pending_log.clear();
  return result;
}
