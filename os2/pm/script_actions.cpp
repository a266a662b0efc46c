// The actions of a response file in one table: how each is written, how the
// player performs it, and which control it acts on. The parser, the player
// and their messages all read it from here.
#include "pm_internal.h"
#include "pm_script.h"

namespace {

// These predicates fill the table's control column. The player checks a named control with them,
// and when the control has the wrong kind it fails at once instead of waiting. Any Button that is
// not a push button counts as a check box or radio button.
bool push_button(const PmWindow* c) { return is_push_button(c); }
bool check_or_radio(const PmWindow* c) { return c->kind == PmKind::Button && !is_push_button(c); }
bool entry_field(const PmWindow* c) { return c->kind == PmKind::Entry; }
bool list_or_combo(const PmWindow* c) { return c->kind == PmKind::Combo || c->kind == PmKind::ListBox; }
bool container(const PmWindow* c) { return c->kind == PmKind::Container; }

using R = PmActRole;
using W = PmActWord;
using T = PmActText;

// Order matters. Lookups return the first match. pm_action_def falls back to the first entry
// (dialog) for a kind that has no entry. pm_input_verbs lists the Input verbs in this order. An
// entry with no number text takes no id. The trailing true on key and close lets them act on the
// active window even when that window is a message box.
constexpr PmActionDef kActions[] = {
    // kind, verb, role, number, word, text, control, message boxes too
    {PmActKind::Dialog, "dialog", R::Wait, "a template number", W::Absent, T::Absent, nullptr, nullptr},
    {PmActKind::Click, "click", R::Input, "a button id", W::Absent, T::Absent, push_button, "a push button"},
    {PmActKind::Check, "check", R::Input, "a control id", W::OnOff, T::Absent, check_or_radio,
     "a check box or radio button"},
    {PmActKind::Text, "text", R::Input, "an entry field id", W::Absent, T::Optional, entry_field, "an entry field"},
    {PmActKind::Select, "select", R::Input, "a list id", W::Item, T::Absent, list_or_combo, "a list or combobox"},
    {PmActKind::Enter, "enter", R::Input, "a container id", W::Absent, T::Optional, container, "a container"},
    {PmActKind::Key, "key", R::Input, nullptr, W::KeyName, T::Absent, nullptr, nullptr, true},
    {PmActKind::Close, "close", R::Input, nullptr, W::Absent, T::Absent, nullptr, nullptr, true},
    {PmActKind::Box, "box", R::Box, nullptr, W::BoxButton, T::Optional, nullptr, nullptr},
    {PmActKind::Message, "message", R::Message, "a message number", W::Count, T::Absent, nullptr, nullptr},
    {PmActKind::Window, "window", R::Wait, nullptr, W::Absent, T::Optional, nullptr, nullptr},
    {PmActKind::Wait, "wait", R::Wait, "a control id", W::Absent, T::Required, nullptr, nullptr},
    {PmActKind::Slider, "slider", R::Wait, "a control id", W::Position, T::Absent, nullptr, nullptr},
};

// The keys a response file can press, with their WM_CHAR virtual key and
// shift states.
struct NamedKey {
  const char* name;
  USHORT vkey;
  USHORT flags;
};
// Names match exactly and case-sensitively. The parser stores vkey in the action's id and the
// shift flags in its n. pm_key_names lists the keys in this order.
constexpr NamedKey kKeys[] = {
    {"enter", VK_NEWLINE, 0}, {"escape", VK_ESC, 0},     {"tab", VK_TAB, 0},        {"backtab", VK_BACKTAB, KC_SHIFT},
    {"space", VK_SPACE, 0},   {"up", VK_UP, 0},          {"down", VK_DOWN, 0},      {"left", VK_LEFT, 0},
    {"right", VK_RIGHT, 0},   {"home", VK_HOME, 0},      {"end", VK_END, 0},        {"pageup", VK_PAGEUP, 0},
    {"pagedown", VK_PAGEDOWN, 0}, {"alt+f4", VK_F4, KC_ALT},
};

}  // namespace

// A linear search with an exact, case-sensitive compare. It returns nullptr for an unknown verb,
// which the parser reports.
const PmActionDef* pm_action_by_verb(const std::string& verb) {
  for (const PmActionDef& d : kActions)
    if (verb == d.verb) return &d;
  return nullptr;
}

// The first entry is the fallback, so callers always get a reference and never need a null check.
const PmActionDef& pm_action_def(PmActKind kind) {
  for (const PmActionDef& d : kActions)
    if (d.kind == kind) return d;
  return kActions[0];
}

// With the current table the result is "click, check, text, select, enter, key or close": no
// separator before the first verb, " or " before the last, and ", " elsewhere. A single input verb
// comes back alone.
std::string pm_input_verbs() {
  std::vector<const char*> verbs;
  for (const PmActionDef& d : kActions)
    if (d.role == PmActRole::Input) verbs.push_back(d.verb);
  std::string out;
  for (size_t i = 0; i < verbs.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == verbs.size() ? " or " : ", ") + verbs[i];
  return out;
}

// The outputs are written only on a match, so on false they keep their old values.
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
  // The result is used in error text, e.g. "enter, escape, tab, ...".
  for (const NamedKey& k : kKeys) out += std::string(out.empty() ? "" : ", ") + k.name;
  return out;
}
