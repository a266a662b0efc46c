#include "config_reversal.h"

#include <algorithm>

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

std::string without_blanks_upper(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += ascii_upper(c);
  return out;
}

// A statement with a list value: "SET NAME=a;b" or "NAME=a;b;". The key is
// what identifies it as CONFIG.SYS editing matches it: blanks left out,
// letter case ignored.
struct Statement {
  bool set = false;
  std::string key;     // "SET NAME=" or "NAME=", upper case, no blanks
  size_t value_at = 0; // where the value starts in the line
};

bool parse_statement(const std::string& line, Statement& statement) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  std::string head = line.substr(0, equals);
  size_t first = head.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  statement.set = false;
  std::string upper;
  for (char c : head) upper += ascii_upper(c);
  if (upper.compare(first, 4, "SET ") == 0) statement.set = true;
  statement.key = without_blanks_upper(head) + "=";
  statement.value_at = equals + 1;
  return true;
}

std::vector<std::string> entries_of(const std::string& value) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= value.size()) {
    size_t semicolon = value.find(';', start);
    if (semicolon == std::string::npos) semicolon = value.size();
    if (semicolon > start) entries.push_back(value.substr(start, semicolon - start));
    start = semicolon + 1;
  }
  return entries;
}

// The first line that is the same statement (same kind, same key).
long find_statement(const std::vector<std::string>& lines, const Statement& wanted) {
  for (size_t i = 0; i < lines.size(); ++i) {
    Statement found;
    if (parse_statement(lines[i], found) && found.set == wanted.set && found.key == wanted.key)
      return static_cast<long>(i);
  }
  return -1;
}

// Takes `ours` out of the statement's value, each entry once, keeping every
// other entry and the line's own form. Returns how many entries were taken
// out; `emptied` tells that none is left.
int take_entries_out(std::string& line, const Statement& statement, const std::vector<std::string>& ours,
                     bool& emptied) {
  const std::string value = line.substr(statement.value_at);
  std::vector<std::string> entries = entries_of(value);
  int taken = 0;
  for (const std::string& entry : ours) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const std::string& e) { return equal_ignoring_case(e, entry); });
    if (it == entries.end()) continue;
    entries.erase(it);
    ++taken;
  }
  emptied = entries.empty();
  if (taken == 0) return 0;
  std::string rebuilt = line.substr(0, statement.value_at);
  for (size_t i = 0; i < entries.size(); ++i) rebuilt += (i ? ";" : "") + entries[i];
  if (!entries.empty() && !value.empty() && value.back() == ';') rebuilt += ';';
  line = rebuilt;
  return taken;
}

long find_last(const std::vector<std::string>& lines, const std::string& text, bool ignore_case) {
  for (size_t i = lines.size(); i-- > 0;)
    if (ignore_case ? equal_ignoring_case(lines[i], text) : lines[i] == text) return static_cast<long>(i);
  return -1;
}

// What undoing one edit did.
constexpr int EDIT_UNDONE = 1;     // a line was changed back
constexpr int EDIT_LEFT = 0;       // left as it is, with a reason in `left`
constexpr int EDIT_WAS_UNDONE = -1;  // nothing of it was in the file any more

// A line the installation added (no line removed before it).
int reverse_addition(std::vector<std::string>& lines, const std::string& added, std::vector<std::string>& left) {
  long at = find_last(lines, added, true);
  if (at >= 0) {
    lines.erase(lines.begin() + at);
    return EDIT_UNDONE;
  }
  // Changed since: a statement loses only the entries the installation put in.
  // Only SET statements and path lists ("NAME=a;b;") hold entries; any
  // other line that is not there is gone already.
  Statement statement;
  if (!parse_statement(added, statement) || (!statement.set && added.back() != ';')) return EDIT_WAS_UNDONE;
  at = find_statement(lines, statement);
  if (at < 0) return EDIT_WAS_UNDONE;
  const std::vector<std::string> ours = entries_of(added.substr(statement.value_at));
  bool emptied = false;
  if (take_entries_out(lines[at], statement, ours, emptied) == 0) {
    if (!ours.empty())
      left.push_back("\"" + lines[at] + "\": it changed since the installation added \"" + added +
                     "\" and no longer holds its value");
    return ours.empty() ? EDIT_WAS_UNDONE : EDIT_LEFT;
  }
  if (emptied) lines.erase(lines.begin() + at);
  return EDIT_UNDONE;
}

// A line the installation replaced: `before` was there, `after` took its
// place (a SET value replaced, or a path-list statement extended).
int reverse_replacement(std::vector<std::string>& lines, const std::string& before, const std::string& after,
                        std::vector<std::string>& left) {
  long at = find_last(lines, after, false);
  if (at >= 0) {
    lines[at] = before;
    return EDIT_UNDONE;
  }
  if (find_last(lines, before, false) >= 0) return EDIT_WAS_UNDONE;  // back as it was already
  // A path-list statement extended by one entry: take that entry out of the
  // statement as it is now.
  std::string base = before;
  if (base.empty() || base.back() != ';') base += ';';
  Statement statement;
  if (after.size() > base.size() + 1 && after.compare(0, base.size(), base) == 0 && after.back() == ';' &&
      parse_statement(before, statement) && !statement.set) {
    const std::string entry = after.substr(base.size(), after.size() - base.size() - 1);
    at = find_statement(lines, statement);
    bool emptied = false;
    if (at >= 0 && take_entries_out(lines[at], statement, {entry}, emptied) > 0) return EDIT_UNDONE;
    if (at < 0) return EDIT_WAS_UNDONE;  // the statement is gone altogether
  }
  left.push_back("\"" + (at >= 0 ? lines[at] : after) + "\": the installation replaced \"" + before +
                 "\" with \"" + after + "\", and the line changed since");
  return EDIT_LEFT;
}

}  // namespace

int reverse_config_edits(std::vector<std::string>& lines, const std::vector<ConfigEdit>& edits,
                         std::vector<std::string>& left, int* found_undone) {
  int changed = 0;
  const auto count = [&](int result) {
    if (result == EDIT_UNDONE) ++changed;
    if (result == EDIT_WAS_UNDONE && found_undone != nullptr) ++*found_undone;
  };
  for (const ConfigEdit& edit : edits) {
    // Lines removed without a line added after them: the run ended before it
    // wrote CONFIG.SYS, so nothing of this edit reached the file.
    if (!edit.has_added) continue;
    if (edit.removed.empty()) {
      count(reverse_addition(lines, edit.added, left));
      continue;
    }
    // Every removed line equal to the added one: the line was there before
    // the installation and was only moved to the end; it stays.
    const bool moved = std::all_of(edit.removed.begin(), edit.removed.end(),
                                   [&](const std::string& r) { return equal_ignoring_case(r, edit.added); });
    if (moved) continue;
    count(reverse_replacement(lines, edit.removed.back(), edit.added, left));
  }
  return changed;
}
