// Parsing of response files: one action a line, '#' starts a comment.
#include <cstdlib>
#include <sstream>

#include "cp850.h"
#include "pm_internal.h"
#include "pm_script.h"

namespace {

// Base 0 makes strtol accept decimal, 0x hex or leading-0 octal, so "0x1F" gives 31 and "010"
// gives 8. The empty check is needed because strtol on "" leaves end on the terminator and would
// return success with 0. Trailing characters such as "12a" fail.
bool parse_number(const std::string& s, LONG* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 0);
  if (*end) return false;
  *out = (LONG)v;
  return true;
}

// Splits off the next blank-separated word; rest keeps what follows the one
// blank after it.
std::string next_word(std::string& rest) {
  // An all-blank rest gives "" and clears rest. A missing word therefore reaches parse_number as
  // "" and fails there.
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string::npos) {
    rest.clear();
    return "";
  }
  size_t e = rest.find_first_of(" \t", b);
  std::string w = rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
  // Only the one separating blank is dropped. Text left for the optional text part keeps any
  // further blanks until pm_parse_script trims it.
  rest = e == std::string::npos ? "" : rest.substr(e + 1);
  return w;
}

// Cuts a comment: '#' at the start or after a blank, outside quotes.
std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Inside quotes a backslash skips the next character, so \" does not end the quote and "a # b"
    // keeps its '#'. A '#' that directly follows a non-blank character, as in x#1, is kept.
    if (quoted && c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

std::string trim(const std::string& s) {
  // A carriage return is trimmed too, so files with CRLF line ends parse the same.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool pm_unquote(const std::string& in, std::string* out) {
  out->clear();
  // Text without surrounding quotes is accepted as written, including any backslashes in it.
  if (in.size() < 2 || in.front() != '"' || in.back() != '"') {
    *out = in;
    return true;
  }
  for (size_t i = 1; i + 1 < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    // A backslash needs at least one character before the closing quote. Content ending in a lone
    // backslash, such as "a\", fails instead of escaping the closing quote.
    if (i + 2 >= in.size()) return false;
    c = in[++i];
    switch (c) {
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      default:
        // Up to three octal digits are taken, never the closing quote. For \12 the loop reads 1
        // and then 2, giving 10, and the --i makes the for loop's ++i land on the character after
        // the digits.
        if (c >= '0' && c <= '7') {
          int v = 0, k = 0;
          while (k < 3 && i < in.size() - 1 && in[i] >= '0' && in[i] <= '7') v = v * 8 + (in[i++] - '0'), ++k;
          --i;
          *out += (char)v;
        } else {
          return false;
        }
    }
  }
  return true;
}

// Parsing stops at the first error, with error set to "line N: why". Actions from earlier lines
// stay pushed to out, so callers must ignore out when the result is false.
bool pm_parse_script(const std::string& content, std::vector<PmAction>* out, std::string* error) {
  std::istringstream in(content);
  std::string raw;
  int line = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line;
    std::string rest = trim(strip_comment(raw));
    if (rest.empty()) continue;
    PmAction a;
    a.line = line;
    std::string verb = next_word(rest);
    const PmActionDef* def = pm_action_by_verb(verb);
    if (!def) return fail("unknown action \"" + verb + "\"");
    a.kind = def->kind;
    const std::string needs = verb + " needs ";
    LONG v = 0;
    // Ids may be written in hex or octal; negative values are rejected.
    if (def->number_is) {
      if (!parse_number(next_word(rest), &v) || v < 0) return fail(needs + def->number_is);
      a.id = (ULONG)v;
    }
    switch (def->word) {
      case PmActWord::Absent:
        break;
      case PmActWord::OnOff: {
        std::string w = next_word(rest);
        if (w != "on" && w != "off") return fail(needs + "on or off");
        a.on = w == "on";
        break;
      }
      case PmActWord::Item:
        if (!parse_number(next_word(rest), &a.n) || a.n < 0) return fail(needs + "an item number");
        break;
      case PmActWord::Count:
        if (!parse_number(next_word(rest), &a.n) || a.n < 1) return fail(needs + "a count of 1 or more");
        break;
      case PmActWord::Position:
        if (!parse_number(next_word(rest), &a.n)) return fail(needs + "a position");
        break;
      case PmActWord::BoxButton: {
        a.word = next_word(rest);
        if (!pm_mbid_from_name(a.word)) return fail(needs + "a button: ok, yes, no, cancel, abort, retry, ignore, enter or help");
        break;
      }
      case PmActWord::KeyName:
        a.word = next_word(rest);
        if (!pm_key_by_name(a.word, &a.id, &a.n)) return fail(needs + "one of: " + pm_key_names());
        break;
    }
    // What remains after the verb, the number and the word is the text part. It is checked against
    // the table's rule: absent, optional or required.
    std::string t = trim(rest);
    if (def->text == PmActText::Absent) {
      if (!t.empty()) return fail("unexpected \"" + t + "\"");
    } else if (t.empty()) {
      if (def->text == PmActText::Required) return fail(needs + "a text");
    } else {
      a.has_text = true;
      std::string written;
      if (!pm_unquote(t, &written)) return fail("bad quoted text");
      // The file is UTF-8 like any host text; the program sees code page 850.
      if (!utf8_to_cp850(written, &a.text))
        return fail("the text is not UTF-8 or holds a character code page 850 cannot hold");
    }
    out->push_back(a);
  }
  // A message action is done on the dialog's thread: it needs a next action
  // that acts at once.
  for (size_t i = 0; i < out->size(); ++i) {
    if ((*out)[i].kind != PmActKind::Message) continue;
    line = (*out)[i].line;
    if (i + 1 == out->size()) return fail("message must be followed by the action to do");
    if (pm_action_def((*out)[i + 1].kind).role != PmActRole::Input)
      return fail("message must be followed by " + pm_input_verbs());
  }
  return true;
}
