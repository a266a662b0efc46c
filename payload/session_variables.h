// Session variables: the %NAME% placeholders in header texts, built-in paths
// and the setup command line, replaced by their current values before use.
#pragma once

#include <string>

struct SessionVariable {
  const char* name;   // "%NAME%", compile-time constant
  const char* value;  // the live process-wide text; read at each substitution
};

// The table in its significant order: each entry is applied to the output of
// the previous one, so a value may bring in names of later entries only.
#define SESSION_VARIABLE_COUNT 16
extern const SessionVariable session_variables[SESSION_VARIABLE_COUNT];

// Fixed values of the table that belong to no other subsystem.
extern const char win_path[];   // "C:\OS2\MDOS\WINOS2", never adjusted to the boot drive
extern const char winj_path[];  // "C:\OS2\MDOS\WINJOS2"
extern const char wint_path[];  // "C:\OS2\MDOS\WINTOS2"
extern const char winh_path[];  // "C:\OS2\MDOS\WINHOS2"
extern const char program_version[];  // "7.0.0", independent of header field 1
extern const char primary_display[];  // "SVGA"

// Both return a newly allocated text (malloc) that the caller releases with
// free(); null only when memory runs out. Results have no length limit.

// Every variable name of the table replaced by its current value.
char* substitute_variables(const char* text);

// Every occurrence of name replaced by value, scanning left to right without
// looking at text already produced (occurrences never overlap, an inserted
// value is not searched again). An empty name changes nothing.
char* replace_text(const char* text, const char* name, const char* value);

// substitute_variables for C++ callers. Should memory run out the text is
// used as given rather than dropped.
std::string substituted_text(const char* text);
