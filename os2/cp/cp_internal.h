// Shared pieces of the Control Program layer: drive settings, path
// translation, attributes and the handle-free helpers the calls build on.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os2cp.h"

namespace os2cp {

// ---- Drive settings and current directories (drives.cpp) ----
// Everything there is process-wide and guarded by this lock.
std::recursive_mutex& drive_lock();
// Host folder of drive 1..26: NO_ERROR, ERROR_INVALID_DRIVE (not mapped) or
// ERROR_NOT_READY (its folder is missing).
int drive_root(int drive, std::string& root);
int boot_drive();     // 1 = A:, 3 = C:
int current_drive();  // the drive relative names without a drive use
// Current directory of a drive as components below its root, on-disk case.
std::vector<std::string> current_dir(int drive);
void set_current_dir(int drive, const std::vector<std::string>& components);
bool holds_current_dir(int drive, const std::vector<std::string>& components);
std::string setting(const char* name);  // an OS2_* setting as read at first use
std::vector<std::string> loaded_modules();
// Free megabytes chosen for a drive by OS2_FREE_MB_X; false when not set.
bool free_mb_override(int drive, unsigned long long& mb);

// ---- Path translation (paths.cpp) ----
struct ResolvedPath {
  int drive = 0;
  std::vector<std::string> given;   // components below the root, case as given
  std::vector<std::string> actual;  // same, with the on-disk case where they exist
  std::string root;                 // host folder of the drive
  std::string host;                 // host path of the whole name
  size_t existing = 0;              // leading components that exist
  bool parent_is_dir = false;       // every component but the last is a directory
  bool exists = false;
  // The last component is a symbolic link that dangles or leads out of the
  // drive's folder: the name counts as free, and creating it replaces the
  // link itself, so nothing is ever written outside the drive.
  bool link_out = false;
  struct stat st {};                // of host, when exists
  std::string host_parent() const;
  std::string full_given() const;   // "C:\A\b"
  std::string full_actual() const;
  const std::string& last_name() const;  // empty at a root
};
enum ResolveFlags { RESOLVE_PLAIN = 0, RESOLVE_WILDCARD_LAST = 1 };
// Parses and translates an OS/2 path. Errors: ERROR_INVALID_PARAMETER (null),
// ERROR_PATH_NOT_FOUND (empty), ERROR_INVALID_DRIVE, ERROR_NOT_READY,
// ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE, ERROR_BAD_NETPATH.
int resolve_path(const char* os2_path, ResolvedPath& out, int flags = RESOLVE_PLAIN);
// Error for a name that must exist: ERROR_PATH_NOT_FOUND when a directory on
// the way is missing, ERROR_FILE_NOT_FOUND when only the last part is.
int missing_error(const ResolvedPath& p);
// Removes a link_out link before its name is created; false with errno set.
bool replace_link_out(const ResolvedPath& p);
bool names_equal_nocase(const std::string& a, const std::string& b);
bool wildcard_match(const char* pattern, const char* name);

// ---- Attributes and time stamps (file_status.cpp) ----
bool is_readonly(const std::string& host, const struct stat& st);
ULONG query_attributes(const std::string& host, const std::string& name, const struct stat& st);
int set_attributes(const std::string& host, const std::string& name, const struct stat& st,
                   ULONG attributes);
void fill_status(const std::string& host, const std::string& name, const struct stat& st,
                 FILESTATUS3& out);
// Applies the non-zero date/time pairs of a status record.
int set_times(const std::string& host, const FILESTATUS3& in);
bool time_to_fdate(time_t t, FDATE& d, FTIME& tm);
bool fdate_to_time(FDATE d, FTIME tm, time_t& t);
// Copies attributes and the creation time from a host file to an open one.
void copy_os2_metadata(const std::string& from, int to_fd);

// ---- Memory that DosFreeMem accepts (modules_memory.cpp) ----
void* alloc_tracked(size_t size);

// ---- Queues (queues.cpp) ----
// The queue of that name as it is now (null when there is none): a notice
// posted later reaches this queue, never a newer one of the same name.
std::shared_ptr<void> queue_find(const std::string& name);
// Posts an element; false when the queue has been closed meanwhile.
bool queue_post(const std::shared_ptr<void>& queue, PID pid, ULONG request, ULONG cb, PVOID data);

// ---- Command words (command_words.cpp) ----
// Splits an argument string as CMD.EXE does: blanks and tabs separate words,
// double quotes group them and are removed.
std::vector<std::string> split_command_words(const std::string& text);

// The OS/2 error number closest to a host errno (files.cpp).
APIRET error_from_errno(int e);

// ---- Reset hooks ----
void reset_drives();

}  // namespace os2cp
