// The window model shared by the calls, the controls and the renderers.
// One process-wide lock guards everything here; window procedures are never
// called with it held.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os2pm.h"

// Kinds of window the layer implements itself.
enum class PmKind {
  User,       // a class registered with WinRegisterClass
  Frame,      // WC_FRAME: dialogs, standard windows, message boxes
  TitleBar,   // WC_TITLEBAR
  Static,     // WC_STATIC
  Button,     // WC_BUTTON
  Entry,      // WC_ENTRYFIELD
  ListBox,    // WC_LISTBOX
  Combo,      // WC_COMBOBOX
  Mle,        // WC_MLE
  Slider,     // WC_SLIDER
  Container,  // WC_CONTAINER
};

// Private messages by which the renderers and the response-file player
// deliver a person's input to a control, in the control's own thread. They
// lie below WM_USER in a range the system leaves unused.
#define PMI_CLICK 0x0F01     // mp1: nonzero = deliver WM_COMMAND at once (sent, not posted)
#define PMI_SELECT 0x0F02    // mp1: item index (list, combobox, container record)
#define PMI_SETTEXT 0x0F03   // the text is the window's pending_text (pm_input_text)
#define PMI_ENTER 0x0F04     // mp1: record index, or -1 for empty space
#define PMI_RESIZE 0x0F10    // to a frame: moved or sized by the person; mp1 x, y; mp2 cx, cy

// The static text control that holds a message box's text.
#define PM_BOX_TEXT_ID 0x7FF0

struct PmQueue;

struct PmMsgBox {
  std::string text;
  ULONG style = 0;
};

// What one container record shows, copied when the records change.
struct PmRow {
  std::string name;
  HPOINTER icon = 0;
  std::vector<std::string> cells;  // one per column
};

struct PmContainer {
  std::vector<PRECORDCORE> records;      // inserted, in display order
  std::vector<PFIELDINFO> fields;        // inserted columns, in order
  std::vector<PRECORDCORE> allocated;    // allocated and not yet freed
  std::vector<PFIELDINFO> allocated_fi;  // allocated and not yet freed
  CNRINFO info{};
  LONG selected = -1;
  ULONG own_bytes = 0;  // program data behind each RECORDCORE
  std::vector<std::string> titles;
  std::vector<ULONG> column_flags;
  std::vector<PmRow> rows;
  // Records and columns still allocated go with the container.
  ~PmContainer() {
    for (PRECORDCORE r : allocated) free(r);
    for (PFIELDINFO f : allocated_fi) free(f);
  }
};

struct PmWindow {
  HWND hwnd = 0;
  HWND parent = 0;
  HWND owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  PmKind kind = PmKind::User;
  std::string class_name;
  PFNWP proc = nullptr;  // window or dialog procedure
  std::shared_ptr<PmQueue> queue;
  std::string text;
  std::string font;  // "9.WarpSans Bold"; empty = inherited
  LONG x = 0, y = 0, cx = 0, cy = 0;
  bool visible = false;
  bool enabled = true;
  bool maximized = false;
  RECTL restore{};  // frames: x, y, cx, cy before SWP_MAXIMIZE
  bool destroyed = false;
  std::vector<HWND> children;  // creation order
  std::vector<uint8_t> words;  // window words
  HPOINTER icon = 0;

  // Frames.
  ULONG frame_flags = 0;     // FCF_*
  bool is_dialog = false;
  bool is_msgbox = false;
  bool is_stdwindow = false;
  bool shown_once = false;   // transcript line written
  ULONG template_id = 0;
  bool dismissed = false;
  ULONG result = 0;
  HWND focus = 0;            // the control that has the keyboard focus, 0 = the frame itself

  // Controls.
  std::string pending_text;       // a person's new text, taken by PMI_SETTEXT
  LONG check = 0;                 // buttons
  ULONG text_limit = 32;          // entry fields
  std::vector<std::string> items; // list boxes and comboboxes
  LONG selection = LIT_NONE;
  char* mle_buffer = nullptr;     // MLM_SETIMPORTEXPORT
  ULONG mle_buffer_size = 0;
  ULONG mle_format = MLFIE_CFTEXT;
  SLDCDATA slider{};
  LONG arm = 0;                   // slider arm position, pixels, as last set
  std::unique_ptr<PmContainer> cnr;
  std::unique_ptr<PmMsgBox> box;
  ULONG version = 0;              // bumped on every visible change
};

// A message sent to a window of another thread, waiting to be handled.
struct PmSent {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  MRESULT result = 0;
  bool done = false;
  std::shared_ptr<PmQueue> sender;     // null for a thread without queue
  std::condition_variable* waiter_cv;  // wakes a sender without queue
};

struct PmQueue {
  HMQ hmq = 0;
  HAB hab = 0;
  pid_t tid = 0;
  bool is_main = false;
  bool destroyed = false;
  bool waiting = false;  // blocked in a PM wait with nothing to handle
  std::deque<QMSG> posted;
  std::deque<PmSent*> sent;
  std::condition_variable cv;
};

struct PmClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cb_words = 0;
};

struct PmGlobals {
  std::mutex lock;
  std::condition_variable changed;  // any change of the model; the player waits on it
  std::map<HWND, std::shared_ptr<PmWindow>> windows;
  std::map<HMQ, std::shared_ptr<PmQueue>> queues;
  std::map<std::string, PmClass> classes;
  std::vector<HWND> zorder;  // top-level windows, topmost first
  HWND next_hwnd = 0x80000001;
  HMQ next_hmq = 0x100;
  ULONG serial = 0;          // bumped on every model change
  int starting_threads = 0;  // started by _beginthread and running without a message queue
  LONG screen_cx = 1024, screen_cy = 768;
  bool fltk = false;         // the FLTK renderer draws the model
  bool exiting = false;
  pid_t main_tid = 0;
};

PmGlobals& pm();
using PmLock = std::unique_lock<std::mutex>;

// Model changes: bump the serial, wake the player and the renderer.
void pm_changed_locked(PmWindow* w);

// Lookups; all require the lock.
PmWindow* pm_window_locked(HWND hwnd);  // null (and sets the error) when unknown or destroyed
PmWindow* pm_find_locked(HWND hwnd);    // null when unknown or destroyed, no error
PmWindow* pm_child_locked(PmWindow* parent, ULONG id);
std::shared_ptr<PmQueue> pm_current_queue_locked();
pid_t pm_gettid();
// Set on threads started by _beginthread until they create their queue.
extern thread_local bool tl_counted_start;
extern thread_local bool tl_started_thread;  // this thread was started by _beginthread

// Error of the calling thread (WinGetLastError).
void pm_set_error(ULONG code);

// Waiting and waking: a queue's thread waits in pm_wait_locked (handling the
// FLTK events when it is the renderer's thread); pm_wake wakes it.
void pm_wake_locked(PmQueue* q);
void pm_wait_locked(PmLock& lk, PmQueue* q);
// Handles every message sent to q; returns true when there was any.
bool pm_process_sent_locked(PmLock& lk, PmQueue* q);

// A person's new text for an entry field: kept with the window and
// delivered by PMI_SETTEXT on its thread (posted, or sent when now is set).
void pm_input_text_locked(PmWindow* w, const std::string& text);
void pm_input_text(HWND hwnd, const std::string& text);

// Calls a window's procedure on the calling thread.
MRESULT pm_call_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Top-level windows: raise to the top; the active window is the topmost
// visible, enabled one.
void pm_raise_locked(HWND hwnd);
// Shows or hides a window (top-level: raised, recorded in the transcript).
void pm_show_locked(PmWindow* w, bool show);
PmWindow* pm_active_locked();

// Creation used by the dialog manager and message boxes.
HWND pm_create_window(HWND parent, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                      HWND owner, ULONG id, PVOID ctldata, PCSZ font);
// Runs a modal loop until the frame is dismissed; returns its result.
ULONG pm_modal_loop(HWND frame);

// Builtin window procedures.
MRESULT pm_frame_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_titlebar_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_static_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_button_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_entry_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_list_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_mle_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_slider_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_container_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pm_msgbox_proc(HWND, ULONG, MPARAM, MPARAM);

// Frame geometry (pixels), also the system values of the same names.
constexpr LONG kPmTitleBar = 20;   // SV_CYTITLEBAR
constexpr LONG kPmSizeBorder = 4;  // SV_CXSIZEBORDER, SV_CYSIZEBORDER
constexpr LONG kPmDlgFrame = 3;    // SV_CXDLGFRAME, SV_CYDLGFRAME
constexpr LONG kPmBorder = 1;      // SV_CXBORDER, SV_CYBORDER
// Pointer handles are this base plus the resource id.
constexpr HPOINTER kPmPointerBase = 0x00010000;

LONG pm_frame_border(const PmWindow* w);
// Places the title bar and the client of a frame after a size change;
// returns the client (0 when there is none).
HWND pm_layout_frame_locked(PmWindow* w);
// Sets the frame creation flags and creates the title bar.
void pm_add_frame_controls(HWND frame, ULONG fcf);

// Slider: its length in pixels.
LONG pm_slider_length(const PmWindow* w);
// MLE: the text as shown (CR LF and lone CR become line feeds).
std::string pm_mle_display_text(const std::string& raw);

// Buttons: the BS_* type in the low bits of the style.
inline ULONG button_type(const PmWindow* w) { return w->style & 0x000F; }
inline bool is_push_button(const PmWindow* w) {
  return w && w->kind == PmKind::Button && (button_type(w) == BS_PUSHBUTTON || button_type(w) == BS_USERBUTTON);
}
inline bool is_auto_radio(const PmWindow* w) {
  return w && w->kind == PmKind::Button && button_type(w) == BS_AUTORADIOBUTTON;
}

// The automatic radio buttons of w's group, in order (empty when w is none):
// the run of consecutive radio siblings around it, WS_GROUP starting a new one.
std::vector<PmWindow*> pm_radio_group_locked(PmWindow* w);

// Keyboard. Renderers and the response-file player only turn a key into
// WM_CHAR for the focus window; the controls and the default dialog procedure
// decide what it means (keys.cpp).
void pm_char_params(USHORT vkey, USHORT flags, MPARAM* mp1, MPARAM* mp2);
// Where a key pressed in frame goes: its focus control, or the frame.
PmWindow* pm_key_target_locked(PmWindow* frame);
// The top-level frame that holds w (w itself for a frame).
PmWindow* pm_frame_of_locked(PmWindow* w);
// Gives c the focus within its frame.
void pm_set_focus_locked(PmWindow* c);
// Gives the focus to the frame's first tab stop (a radio group's checked
// button), as a dialog or message box opens.
void pm_focus_first_locked(PmWindow* frame);
// WM_CHAR reaching a builtin control: the keys it uses itself, the rest
// goes to its owner.
MRESULT pm_control_char(HWND hwnd, MPARAM mp1, MPARAM mp2);
// WM_CHAR reaching a dialog or message box: Tab, arrows, Space, Enter.
// Returns false for a key it has no rule for (Escape included).
bool pm_dialog_char(HWND frame, MPARAM mp1, MPARAM mp2);

// Renderer and player hooks (set up at WinInitialize).
void pm_start_session();                    // once per process: renderer choice, player
void pm_transcript(const std::string& line);  // one line, flushed
std::string pm_c_escape(const std::string& s);
// Lower-case name of a message box result: ok, cancel, yes, no, ...
const char* pm_mbid_name(ULONG id);
ULONG pm_mbid_from_name(const std::string& name);  // 0 when none
// Called after a sent message was handled, before its sender is released.
void pm_after_sent(HWND hwnd, ULONG msg);
// The response-file player watches every change of the model and every top
// window shown (both under the lock), so that a state that comes and goes
// before it looks still counts.
void pm_player_changed_locked();
void pm_player_shown_locked(PmWindow* w);
// Whether the player may be waiting for what a change just brought about
// (true when there is no player).
bool pm_player_needs_wake_locked();
// The FLTK renderer's step on the main thread: handles events, returns when
// woken. Called without the lock.
void pm_fltk_wait();
void pm_fltk_awake();
// Opens the display once, on the main thread (false on any other thread); a
// display that cannot be opened ends the process with exit code 69.
bool pm_fltk_start();
