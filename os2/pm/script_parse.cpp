// Parsing of response files: one action a line, '#' starts a comment.
#include <cstdlib>
#include <sstream>

#include "pm_script.h"

namespace {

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
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string::npos) {
    rest.clear();
    return "";
  }
  size_t e = rest.find_first_of(" \t", b);
  std::string w = rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
  rest = e == std::string::npos ? "" : rest.substr(e + 1);
  return w;
}

// Cuts a comment: '#' at the start or after a blank, outside quotes.
std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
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
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The keys a response file can press, with their WM_CHAR virtual key and
// shift states.
struct NamedKey {
  const char* name;
  USHORT vkey;
  USHORT flags;
};
constexpr NamedKey kKeys[] = {
    {"enter", VK_NEWLINE, 0}, {"escape", VK_ESC, 0},     {"tab", VK_TAB, 0},        {"backtab", VK_BACKTAB, KC_SHIFT},
    {"space", VK_SPACE, 0},   {"up", VK_UP, 0},          {"down", VK_DOWN, 0},      {"left", VK_LEFT, 0},
    {"right", VK_RIGHT, 0},   {"home", VK_HOME, 0},      {"end", VK_END, 0},        {"pageup", VK_PAGEUP, 0},
    {"pagedown", VK_PAGEDOWN, 0}, {"alt+f4", VK_F4, KC_ALT},
};

}  // namespace

bool pm_key_by_name(const std::string& name, ULONG* vkey, LONG* flags) {
  for (const NamedKey& k : kKeys)
    if (name == k.name) {
      *vkey = k.vkey;
      *flags = k.flags;
      return true;
    }
  return false;
}

std::string pm_key_names() {
  std::string out;
  for (const NamedKey& k : kKeys) out += std::string(out.empty() ? "" : ", ") + k.name;
  return out;
}

bool pm_unquote(const std::string& in, std::string* out) {
  out->clear();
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
    if (i + 2 >= in.size()) return false;
    c = in[++i];
    switch (c) {
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      default:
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
    LONG v = 0;
    auto want_id = [&](const char* what) {
      std::string w = next_word(rest);
      if (!parse_number(w, &v) || v < 0) return false;
      a.id = (ULONG)v;
      (void)what;
      return true;
    };
    auto want_text = [&](bool required) {
      std::string t = trim(rest);
      if (t.empty()) return !required;
      a.has_text = true;
      return pm_unquote(t, &a.text);
    };
    if (verb == "dialog") {
      a.kind = PmActKind::Dialog;
      if (!want_id("template")) return fail("dialog needs a template number");
    } else if (verb == "click") {
      a.kind = PmActKind::Click;
      if (!want_id("button")) return fail("click needs a button id");
    } else if (verb == "check") {
      a.kind = PmActKind::Check;
      if (!want_id("control")) return fail("check needs a control id");
      std::string s = next_word(rest);
      if (s != "on" && s != "off") return fail("check needs on or off");
      a.on = s == "on";
    } else if (verb == "text") {
      a.kind = PmActKind::Text;
      if (!want_id("control")) return fail("text needs an entry field id");
      if (!want_text(false)) return fail("bad quoted text");
    } else if (verb == "select") {
      a.kind = PmActKind::Select;
      if (!want_id("control")) return fail("select needs a list id");
      if (!parse_number(next_word(rest), &a.n) || a.n < 0) return fail("select needs an item number");
    } else if (verb == "box") {
      a.kind = PmActKind::Box;
      a.word = next_word(rest);
      static const char* names[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no", "help", "enter"};
      bool known = false;
      for (const char* n : names) known = known || a.word == n;
      if (!known) return fail("box needs a button: ok, yes, no, cancel, abort, retry, ignore, enter or help");
      if (!want_text(false)) return fail("bad quoted text");
    } else if (verb == "message") {
      a.kind = PmActKind::Message;
      if (!want_id("message")) return fail("message needs a message number");
      if (!parse_number(next_word(rest), &a.n) || a.n < 1) return fail("message needs a count of 1 or more");
    } else if (verb == "close") {
      a.kind = PmActKind::Close;
    } else if (verb == "window") {
      a.kind = PmActKind::Window;
      if (!want_text(false)) return fail("bad quoted text");
    } else if (verb == "enter") {
      a.kind = PmActKind::Enter;
      if (!want_id("container")) return fail("enter needs a container id");
      if (!want_text(false)) return fail("bad quoted text");
    } else if (verb == "key") {
      a.kind = PmActKind::Key;
      a.word = next_word(rest);
      if (!pm_key_by_name(a.word, &a.id, &a.n)) return fail("key needs one of: " + pm_key_names());
    } else if (verb == "wait") {
      a.kind = PmActKind::Wait;
      if (!want_id("control")) return fail("wait needs a control id");
      if (!want_text(true)) return fail("wait needs a text");
    } else if (verb == "slider") {
      a.kind = PmActKind::Slider;
      if (!want_id("control")) return fail("slider needs a control id");
      if (!parse_number(next_word(rest), &a.n)) return fail("slider needs a position");
    } else {
      return fail("unknown action \"" + verb + "\"");
    }
    if (a.kind != PmActKind::Text && a.kind != PmActKind::Box && a.kind != PmActKind::Window &&
        a.kind != PmActKind::Enter && a.kind != PmActKind::Wait && !trim(rest).empty())
      return fail("unexpected \"" + trim(rest) + "\"");
    out->push_back(a);
  }
  // A message action is done on the dialog's thread: it needs a next action
  // that acts at once.
  for (size_t i = 0; i < out->size(); ++i) {
    if ((*out)[i].kind != PmActKind::Message) continue;
    line = (*out)[i].line;
    if (i + 1 == out->size()) return fail("message must be followed by the action to do");
    PmActKind k = (*out)[i + 1].kind;
    if (k != PmActKind::Click && k != PmActKind::Check && k != PmActKind::Text && k != PmActKind::Select &&
        k != PmActKind::Close && k != PmActKind::Enter && k != PmActKind::Key)
      return fail("message must be followed by click, check, text, select, enter, key or close");
  }
  return true;
}
