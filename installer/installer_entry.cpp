#include "installer_entry.h"

#include <cstdio>
#include <cstring>

#include "install_header.h"
#include "message_box.h"
#include "message_boxes.h"
#include "process_exit.h"
#include "startup_checks.h"
#include "state.h"

namespace {
// Read buffer of the installer's own file.
constexpr size_t INSTALLER_FILE_BUFFER = 128 * 1024;

const char FREE_SPACE_MESSAGE[] = "At least %d megabytes of free disk space must be available on the boot drive!";

void check_os_level() {
  const uint32_t level = query_os_level();
  const uint32_t version = level & 0xFF;
  const uint32_t fixpak = level >> 16;
  if (version < 0x30) {
    show_message_box("OS/2 2.x is not supported!");
    end_process(kExitRefused);
  }
  if (version == 0x30 && fixpak < 32) {
    show_message_box("FixPak 32 or later for OS/2 Warp is required!");
    end_process(kExitRefused);
  }
  if (version == 0x40 && fixpak < 5) {
    show_message_box("FixPak 5 or later for OS/2 Warp 4 is required!");
    end_process(kExitRefused);
  }
}

void check_free_space() {
  const uint32_t drive = static_cast<unsigned char>(boot_drive_letter[0]) - 64;
  if (free_space_mb(drive) >= MIN_FREE_MB_NEW) return;
  FILE* marker = os2_fopen(driver_marker_path, "rb");
  if (!marker) {
    show_message_box(FREE_SPACE_MESSAGE, MIN_FREE_MB_NEW);
    end_process(kExitLowDiskSpace);
  }
  std::fclose(marker);
  if (free_space_mb(drive) < MIN_FREE_MB_UPDATE) {
    show_message_box(FREE_SPACE_MESSAGE, MIN_FREE_MB_UPDATE);
    end_process(kExitLowDiskSpace);
  }
}
}  // namespace

int open_installer_file(const char* argument0) {
  const char* path = argument0 && std::strchr(argument0, '/') ? argument0 : "/proc/self/exe";
  installer_file = std::fopen(path, "rb");
  if (!installer_file) return 1;
  // The searches and the extraction read the whole payload through this
  // file; the C library's own buffer made a read() per 4 KiB. The buffer
  // lives as long as the process, as the file does, and serves one file.
  static char* buffer = nullptr;
  if (!buffer) {
    buffer = new char[INSTALLER_FILE_BUFFER];
    std::setvbuf(installer_file, buffer, _IOFBF, INSTALLER_FILE_BUFFER);
  }
  return 0;
}

int installer_entry(int argc, char** argv, PFNWP page_proc) {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  set_message_box_display(pm_message_box_display);

  check_os_level();

  if (open_installer_file(argc > 0 ? argv[0] : nullptr) != 0) {
    show_message_box("Could not open SFX archive for reading!");
    end_process(kExitRefused);
  }

  // The header field must fit the base path buffer whole; a longer one is as
  // unusable as a header without its end.
  if (load_installer_header() == 0 || std::strlen(header_field(FIELD_INSTALL_BASE_PATH)) >= sizeof install_base_path) {
    show_message_box("Could not load all required variables!");
    end_process(kExitHeaderIncomplete);
  }

  std::strcpy(install_base_path, header_field(FIELD_INSTALL_BASE_PATH));
  patch_boot_drive_paths();
  check_free_space();

  page_index = -1;
  ULONG result;
  do {
    result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, page_proc, NULLHANDLE,
                       static_cast<ULONG>(page_index + WIZARD_TEMPLATE_BASE), nullptr);
  } while (result != 1 && result != 0xFFFF);

  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
  return 0;
}
