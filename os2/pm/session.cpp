// The session: which renderer presents the model, the transcript, and a safe
// end of the process from any thread.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "cp850.h"
#include "pm_exit.h"
#include "pm_internal.h"
#include "pm_script.h"

namespace {

// Guards transcript_file. pm_transcript and at_exit both take it, so lines written from different
// threads never interleave and the exit flush cannot run in the middle of a write.
std::mutex transcript_lock;
// Stays null when OS2_PM_TRANSCRIPT is unset or empty, and pm_transcript then writes nothing.
FILE* transcript_file = nullptr;

// _exit skips atexit handlers and static destructors, so fflush(nullptr) first pushes out every
// open output stream, including the message just written and the transcript.
[[noreturn]] void end_run(int code, const std::string& message) {
  fprintf(stderr, "%s\n", message.c_str());
  fflush(nullptr);
  _exit(code);
}

[[noreturn]] void no_display(const char* why) {
  pm_exit_no_display(std::string(why) +
                     "\n"
                     "The installer's windows need a place to appear: set DISPLAY to show them on an X display,\n"
                     "or set OS2_PM_SCRIPT=FILE to play a response file without a display.");
}

// Registered by start_once. It sets the model's exiting flag under the model lock before anything
// else, then lets the player finish, flushes the transcript and stops the FLTK renderer, in that
// order.
void at_exit() {
  {
    PmLock lk(pm().lock);
    pm().exiting = true;
  }
  pm_player_at_exit();
  {
    std::lock_guard<std::mutex> g(transcript_lock);
    if (transcript_file) fflush(transcript_file);
  }
  pm_fltk_stop();
}

void start_once() {
  pm().main_tid = getpid();
  const char* mode = getenv("OS2_PM");
  const char* script = getenv("OS2_PM_SCRIPT");
  const char* display = getenv("DISPLAY");
  // An empty OS2_PM_SCRIPT counts as unset, just as an empty DISPLAY counts as no display.
  if (script && !*script) script = nullptr;
  bool have_display = display && *display;

  // The transcript is opened before the mode is checked, so a file that cannot be opened ends the
  // run with the script-failed code whatever the mode.
  if (const char* t = getenv("OS2_PM_TRANSCRIPT"); t && *t) {
    transcript_file = fopen(t, "w");
    if (!transcript_file) {
      const std::string why = strerror(errno);
      pm_exit_script_failed(std::string("OS2_PM_TRANSCRIPT: cannot write \"") + t + "\": " + why);
    }
  }

  std::string m = mode ? mode : "";
  // When OS2_PM is unset, a response file wins over a display. For example, DISPLAY=:0 together
  // with OS2_PM_SCRIPT=r.txt gives "script", and neither of them gives the no-display exit.
  if (m.empty()) m = script ? "script" : have_display ? "fltk" : "";
  if (m == "fltk") {
    if (!have_display) no_display("OS2_PM=fltk, but DISPLAY is not set.");
    pm().fltk = true;
  } else if (m == "script") {
    if (!script) no_display("OS2_PM=script, but OS2_PM_SCRIPT is not set.");
  } else if (m == "none") {
    // The bare window model, for programs that drive it themselves (tests).
  } else if (m.empty()) {
    no_display("No display and no response file.");
  } else {
    pm_exit_no_display("OS2_PM=" + m + " is not known; use fltk, script or none.");
  }
  atexit(at_exit);
  // The player starts whenever a response file is named, in the fltk and none modes as well.
  if (script) pm_player_start(script);
}

}  // namespace

void pm_exit_no_display(const std::string& message) { end_run(kExitNoDisplay, message); }
void pm_exit_script_failed(const std::string& message) { end_run(kExitScriptFailed, message); }

void pm_start_session() {
  // Concurrent first callers block until start_once has returned. Later calls do nothing.
  static std::once_flag once;
  std::call_once(once, start_once);
}

void pm_transcript(const std::string& line) {
  std::lock_guard<std::mutex> g(transcript_lock);
  if (!transcript_file) return;
  // Texts in it are as the person saw them: UTF-8.
  fputs(cp850_to_utf8(line).c_str(), transcript_file);
  fputc('\n', transcript_file);
  fflush(transcript_file);
}

// Makes bytes printable inside double quotes. For example, a tab becomes \t, byte 0x01 becomes
// \001 and 0x7F becomes \177. Bytes of 0x80 and above pass through unchanged.
std::string pm_c_escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += (char)c;
        }
    }
  }
  return out;
}
