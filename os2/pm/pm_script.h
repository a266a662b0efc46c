// Response files: their actions, the parser and the player that performs
// them against the window model.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "os2pm.h"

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

// How the player performs an action: waits for a window state, answers a
// message box, arms the message hook, or delivers a person's input.
enum class PmActRole { Wait, Box, Message, Input };
// The word after the verb (and its number, if any).
enum class PmActWord {
  Absent,
  OnOff,      // on | off
  Item,       // a number from 0
  Count,      // a number from 1
  Position,   // any number
  BoxButton,  // ok, yes, no, ... (right after the verb)
  KeyName,    // enter, tab, ... (right after the verb)
};
enum class PmActText { Absent, Optional, Required };

struct PmWindow;

// One action of the response file: how it is written and what it acts on.
struct PmActionDef {
  PmActKind kind;
  const char* verb;
  PmActRole role;
  const char* number_is;  // what the number after the verb is ("a button id"), null: no number
  PmActWord word;
  PmActText text;
  bool (*fits)(const PmWindow*);  // the control it acts on, null: none
  const char* control_is;         // "a push button"
  bool on_boxes = false;          // acts on a message box too, when one is active
};

const PmActionDef* pm_action_by_verb(const std::string& verb);  // null when unknown
const PmActionDef& pm_action_def(PmActKind kind);
// The verbs that deliver input at once ("click, check, ... or close"): those
// that may follow a message action.
std::string pm_input_verbs();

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

// A response file is a few hundred lines; the bound keeps /dev/zero and the
// like from filling memory.
constexpr size_t PM_SCRIPT_LIMIT = 1u << 20;
// OS2_PM_TIMEOUT in seconds: a millisecond up to a day.
constexpr double PM_TIMEOUT_MIN_S = 0.001;
constexpr double PM_TIMEOUT_MAX_S = 86400;

// Reads and parses the response file named by OS2_PM_SCRIPT; false with a
// line for standard error when it is unreadable, too large, a folder, wrong,
// or holds no action.
bool pm_load_script(const char* path, std::vector<PmAction>* actions, std::string* error);
// Reads OS2_PM_TIMEOUT's value; false with a line for standard error.
bool pm_parse_timeout(const char* value, std::chrono::milliseconds* out, std::string* error);

void pm_player_start(const char* path);
void pm_player_at_exit();
void pm_fltk_stop();
