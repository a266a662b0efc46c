// Process-wide state that the installer's subsystems share. It lives here,
// below every subsystem, so that they meet in one place and not in circles.
// Plain globals, as the installer's threads expect: each is a single word
// that one thread writes and the others only compare.
#pragma once

#include <cstdint>
#include <cstdio>

#include "os2def.h"

// install_state values.
enum : int32_t { INSTALL_IDLE = 0, INSTALL_RUNNING = 1, INSTALL_ABORTED = 2, INSTALL_DONE = 3 };

// failure_kind values: why an installation failed.
enum : int32_t { FAILURE_NONE = 0, FAILURE_ERROR = 1, FAILURE_CANCELLED = 2 };

// Wizard messages; all go to page_window with both parameters 0.
#define WM_INSTALL_PROGRESS 0x1000
#define WM_INSTALL_DONE 0x1001
#define WM_VIEWER_CLOSED 0x1002

// Most packages an installer header may name.
#define MAX_PACKAGES 20

// Path buffers hold 399 characters and the terminator.
#define PATH_BUFFER_SIZE 400

// The destination of an Express installation and the first one offered,
// stored with drive letter C; the wizard puts the boot drive's letter in.
#define DEFAULT_DESTINATION "C:\\QRX"

// The wizard's process-wide variables.
extern volatile int32_t page_index;
extern volatile HWND page_window;
extern volatile int32_t install_state;
// The worker reads install_state while the page's thread may set it (Exit),
// and the other way round: the program reads and writes it only through
// these, each one atomic step (a plain access beside the compare-and-swap of
// an abort request would be a data race).
inline int32_t install_state_now() { return __atomic_load_n(&install_state, __ATOMIC_SEQ_CST); }
inline void set_install_state(int32_t state) { __atomic_store_n(&install_state, state, __ATOMIC_SEQ_CST); }
extern int32_t licence_agreed;
extern int32_t express_install;
extern volatile int32_t activate_driver;
extern char user_path[PATH_BUFFER_SIZE];
extern volatile int32_t single_extract_busy;
extern int32_t package_selected[MAX_PACKAGES];

// Why the installation failed.
extern volatile int32_t failure_kind;

// The extraction error code; 0 = no error.
extern volatile int32_t extract_error;

// "All" answered in the overwrite question: replace newer files without asking.
extern volatile int32_t overwrite_newer_all;

// The install log while a section is being written (null otherwise), and the
// flag that tells the finish page the log was already ended by the removal.
extern FILE* install_log_file;
extern volatile int32_t log_closed;

// The program's own file; one position shared by the marker search, the
// header load and the archive view, used by one thread at a time.
extern FILE* installer_file;

// Header field 2, the title of every message box; null until the header is
// loaded, so that earlier boxes get the system's default title.
extern const char* window_title;

// Start-up state and the boot-drive paths. Each path is stored with drive
// letter C; patch_boot_drive_paths writes the real boot drive letter into
// its first character at start-up.
#define INSTALL_BASE_PATH_SIZE 1024
extern char install_base_path[INSTALL_BASE_PATH_SIZE];  // header field 3, %INSTALLPATH%
extern char boot_drive_letter[2];                        // %BOOTDRIVE%, e.g. "C"
extern char config_sys_path[];                           // "C:\CONFIG.SYS"
extern char config_backup_path[];                        // "C:\CONFIG.QRX"
extern char install_log_path[];                          // "C:\OS2\INSTALL\KXINST.LOG"
extern char driver_marker_path[];                        // "C:\OS2\DRIVERS\PALORIN\GRAPHICS.VDX"

// Resets every variable above to its initial value (tests run several
// installations in one process).
void reset_shared_state();
