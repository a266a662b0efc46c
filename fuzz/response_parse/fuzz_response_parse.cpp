// Fuzzing the response-file parser over arbitrary files: it either accepts
// the file with every action on a line that exists, or refuses it with a
// message naming a line; it never reads outside the text or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pm_script.h"

// The message box's button names (the box itself is not linked here).
ULONG pm_mbid_from_name(const std::string& name) {
  static const char* const names[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no", "help", "enter"};
  for (ULONG n = 0; n < sizeof names / sizeof names[0]; ++n)
    if (name == names[n]) return n + 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  std::vector<PmAction> actions;
  std::string error;
  const bool parsed = pm_parse_script(content, &actions, &error);
  size_t lines = 1;
  for (char c : content) lines += c == '\n';
  if (parsed) {
    int previous = 0;
    for (const PmAction& a : actions) {
      // Actions come in line order, one a line at most.
      if (a.line <= previous || static_cast<size_t>(a.line) > lines) std::abort();
      previous = a.line;
      if (!a.has_text && !a.text.empty()) std::abort();
    }
    // A message action is always followed by the action it releases.
    if (!actions.empty() && actions.back().kind == PmActKind::Message) std::abort();
  } else if (error.rfind("line ", 0) != 0) {
    std::abort();
  }

  // The unquoting of a TEXT on its own: a quoted text never grows.
  std::string text;
  if (pm_unquote(content, &text) && text.size() > content.size()) std::abort();
  return 0;
}
