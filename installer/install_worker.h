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

// Thread entry; the argument is not used. Opens the log section, extracts
// every selected package, reports, prepares the driver directories, backs up
// CONFIG.SYS, runs the setup command file when the driver is to be activated,
// and ends with a synchronous WM_INSTALL_DONE to page_window.
void install_worker(void* unused);

// The worker's step 5: creates the directories along install_base_path and
// logs the ones it created.
void create_base_directories();
