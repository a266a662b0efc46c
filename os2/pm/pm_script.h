// Response files: their actions, the parser and the player that performs
// them against the window model.
#pragma once

#include <string>
#include <vector>

#include "os2pm.h"

// Exit code of a run whose response file does not match the program.
constexpr int kPmScriptExit = 70;

enum class PmActKind {
  Dialog,   // dialog N
  Click,    // click ID
  Check,    // check ID on|off
  Text,     // text ID TEXT
  Select,   // select ID N
  Box,      // box BUTTON [TEXT]
  Message,  // message MSG N
  Close,    // close
  Window,   // window TITLE
  Enter,    // enter ID [NAME]
  Key,      // key NAME
  Wait,     // wait ID TEXT
  Slider,   // slider ID N
};

struct PmAction {
  int line = 0;
  PmActKind kind = PmActKind::Close;
  ULONG id = 0;       // control id, template id, message number; key: VK_*
  LONG n = 0;         // item index, count, position; key: KC_* shift states
  bool on = false;    // check on/off
  bool has_text = false;
  std::string text;   // TEXT, NAME, TITLE; box: button name in word
  std::string word;   // box button: ok, yes, no, cancel, ...
};

// Parses a response file; on error returns false with "line N: why".
bool pm_parse_script(const std::string& content, std::vector<PmAction>* out, std::string* error);

// The key a response file names ("enter", "tab", "alt+f4", ...), and the
// list of those names.
bool pm_key_by_name(const std::string& name, ULONG* vkey, LONG* flags);
std::string pm_key_names();

// Reads TEXT as written: a double-quoted text with C escapes, or the rest of
// the line as it stands.
bool pm_unquote(const std::string& in, std::string* out);

void pm_player_start(const char* path);
void pm_player_at_exit();
void pm_fltk_stop();
