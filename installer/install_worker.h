// The install worker: the installation proper, on a thread of its own that
// the progress page starts once per run.
#pragma once

// Texts of the worker, passed through substitute_variables before use.
#define DRIVER_MODES_DIR "%BOOTDRIVE%:\\OS2\\DRIVERS\\PALORIN\\CONFIG\\MODES"
#define DRIVER_OPTIONS_DIR "%BOOTDRIVE%:\\OS2\\DRIVERS\\PALORIN\\CONFIG\\OPTIONS"
#define SETUP_DIRECTORY "%USERPATH%\\disk"
#define SETUP_COMMAND "/c %USERPATH%\\disk\\setup.cmd qrx "
// A destination with blanks would split the command file's name into words;
// CMD.EXE groups a double-quoted name, so that form is used then.
#define SETUP_COMMAND_QUOTED "/c \"%USERPATH%\\disk\\setup.cmd\" qrx "

// Control of the progress page that shows the worker's status text.
#define PROGRESS_STATUS_TEXT_ID 358

// Error box when install_base_path cannot be made the current directory:
// the path and the reason. Nothing is extracted then.
#define BASE_PATH_FAILED_MESSAGE \
  "The installation directory \"%s\" cannot be used: %s. Installation aborted!"

// Sets install_state to INSTALL_RUNNING and starts install_worker on a
// thread of its own. 0, or -1 when the thread cannot be started (the state
// is then as before).
int start_install_worker(unsigned stack_size);

// Exit during the installation: INSTALL_RUNNING becomes INSTALL_ABORTED,
// atomically, so a request made before the worker's first step or at its
// last one is never lost or turned into a half. 1 when it was requested, 0
// when no installation is running.
int request_install_abort();

// Thread entry; the argument is not used. Checks every selected package's
// archive against its marker first and changes nothing when one disagrees. Opens the log section, extracts
// every selected package, reports, prepares the driver directories, backs up
// CONFIG.SYS, runs the setup command file when the driver is to be activated,
// and ends with a synchronous WM_INSTALL_DONE to page_window.
void install_worker(void* unused);

// The worker's step 5: creates the directories along install_base_path and
// logs the ones it created.
void create_base_directories();
