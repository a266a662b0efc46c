/*
 * Runs the wizard's destination page. The drive list holds only drives with enough free space, a
 * container lists the subdirectories of browse_path, and an entry field shows the destination.
 * enter_destination_page fills the drive list, sets up and fills the container, and proposes a
 * directory from the install log. destination_control responds to a drive choice or an entered
 * directory by changing browse_path and refilling the container. All of this state lives at file
 * level, and reset_destination_browser restores it.
 */
#include "destination_browser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "install_log.h"
#include "message_box.h"
#include "page_table.h"
#include "startup_checks.h"
#include "wizard_templates.h"

// The directory the container currently lists.
char browse_path[PATH_BUFFER_SIZE] = "C:\\";
// Maps a drive list index to its drive number, where 1 is A, so drive_numbers[i] belongs to item
// i.
ULONG drive_numbers[MAX_DRIVE_ITEMS];
int32_t drive_count = 0;
char default_destination[PATH_BUFFER_SIZE] = DEFAULT_DESTINATION;

namespace {
// One find call returns one standard-level entry.
constexpr ULONG FIND_ATTRIBUTES = MUST_HAVE_DIRECTORY | FILE_DIRECTORY;

// Calls `each` with the name of every directory of the search, "." left out.
template <typename Each>
void for_each_directory(const std::string& pattern, Each each) {
  // Each DosFindFirst/DosFindNext call asks for one entry; ".." is kept so that it can be entered
  // to go up.
  HDIR handle = HDIR_CREATE;
  FILEFINDBUF3 entry;
  ULONG count = 1;
  // When nothing matches or the path is bad, each is never called and there is nothing to close.
  if (DosFindFirst(pattern.c_str(), &handle, FIND_ATTRIBUTES, &entry, sizeof entry, &count, FIL_STANDARD) != 0)
    return;
  do {
    if (std::strcmp(entry.achName, ".") != 0) each(entry.achName);
    count = 1;
  } while (DosFindNext(handle, &entry, sizeof entry, &count) == 0);
  DosFindClose(handle);
}

// Names shown by the list's records. The container does not own them: they
// are released here when the list is refilled.
std::vector<std::unique_ptr<char[]>> record_names;

void show_browse_path(HWND page) { WinSetDlgItemText(page, ID_DESTINATION_ENTRY, browse_path); }
}  // namespace

// Adds two detail columns, an icon and a name, each read from its offset in DirectoryRecord.
void setup_directory_list(HWND container) {
  auto* first = static_cast<PFIELDINFO>(
      (WinSendMsg(container, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2), MPVOID)));
  // Both field infos must exist, since the second is reached through the first's pNextFieldInfo.
  if (!first || !first->pNextFieldInfo) {
    show_message_box(CONTAINER_ERROR_MESSAGE);
    return;
  }
  PFIELDINFO icon = first;
  icon->flData = CFA_BITMAPORICON | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR;
  icon->flTitle = CFA_FITITLEREADONLY;
  icon->pTitleData = const_cast<char*>("Icon");
  icon->offStruct = offsetof(DirectoryRecord, icon);
  PFIELDINFO name = icon->pNextFieldInfo;
  name->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR;
  name->flTitle = CFA_FITITLEREADONLY;
  name->pTitleData = const_cast<char*>("Name");
  name->offStruct = offsetof(DirectoryRecord, name);

  CNRINFO info = {};
  info.cb = sizeof info;
  info.pFieldInfoLast = name;
  info.flWindowAttr = CV_DETAIL | CV_MINI;
  info.slBitmapOrIcon.cx = 15;
  info.slBitmapOrIcon.cy = 15;
  info.xVertSplitbar = 150;
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_PFIELDINFOLAST | CMA_FLWINDOWATTR));

  FIELDINFOINSERT insert = {};
  insert.cb = sizeof insert;
  insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(CMA_FIRST);
  insert.fInvalidateFieldInfo = FALSE;
  insert.cFieldInfoInsert = 2;
  // The two columns go in at the front, starting from the first allocated field.
  WinSendMsg(container, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert));
}

// Fills the list in three steps: count the directories, allocate that many records, then fill them
// from a second search.
void fill_directory_list(HWND container) {
  std::string pattern = browse_path;
  // "C:\" becomes "C:\*" and "C:\QRX" becomes "C:\QRX\*".
  pattern += pattern.empty() || pattern.back() != '\\' ? "\\*" : "*";

  // The old records are removed and freed before their names are released, so no record is left
  // pointing at a freed name.
  WinSendMsg(container, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  record_names.clear();

  ULONG count = 0;
  for_each_directory(pattern, [&](const char*) { ++count; });
  // Nothing to list: the list stays empty, which says enough.
  if (count == 0) return;

  auto* first = static_cast<DirectoryRecord*>((WinSendMsg(
      container, CM_ALLOCRECORD, MPFROMLONG(sizeof(DirectoryRecord) - sizeof(RECORDCORE)), MPFROMLONG(count))));
  if (!first) {
    show_message_box(POPULATE_ERROR_MESSAGE);
    return;
  }

  const HPOINTER folder = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, POINTER_DIRECTORY);
  DirectoryRecord* record = first;
  for_each_directory(pattern, [&](const char* found) {
    // If the second search finds more entries than were counted, the extra ones are dropped once
    // the records run out.
    if (!record) return;
    const size_t length = std::strlen(found) + 1;
    record_names.emplace_back(new char[length]);
    char* copy = record_names.back().get();
    std::memcpy(copy, found, length);
    record->core.hptrIcon = folder;
    record->core.hptrMiniIcon = folder;
    record->icon = folder;
    record->core.pszIcon = copy;
    record->core.pszName = copy;
    record->core.pszText = copy;
    record->core.pszTree = copy;
    record->name = copy;
    record = reinterpret_cast<DirectoryRecord*>(record->core.preccNextRecord);
  });

  RECORDINSERT insert = {};
  insert.cb = sizeof insert;
  insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
  insert.pRecordParent = nullptr;
  insert.zOrder = CMA_TOP;
  insert.cRecordsInsert = count;
  insert.fInvalidateRecord = TRUE;
  WinSendMsg(container, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert));
}

// "C:" in the default is replaced by the boot drive's letter.
void set_default_destination(char (&path)[PATH_BUFFER_SIZE]) {
  std::strcpy(path, DEFAULT_DESTINATION);
  path[0] = boot_drive_letter[0];
}

// The last marker line in the log wins, and the default is returned whenever the log is missing or
// has no usable line.
const char* find_previous_install_dir() {
  set_default_destination(default_destination);
  FILE* log = os2_fopen(install_log_path, "rb");
  if (!log) return default_destination;
  // fgets reads at most LOG_LINE_MAX - 1 characters, so a longer line arrives in pieces, and each
  // piece is tested on its own.
  std::string line(LOG_LINE_MAX, '\0');
  std::string remembered;
  bool have_line = false;
  while (std::fgets(line.data(), static_cast<int>(line.size()), log)) {
    // A read that reached the end of the file is not taken: the line may be
    // one being written.
    const int next = std::fgetc(log);
    if (next == EOF) break;
    std::ungetc(next, log);
    if (line[0] == '<' && std::strstr(line.c_str(), PREVIOUS_INSTALL_MARKER)) {
      remembered = line.c_str();
      have_line = true;
    }
  }
  std::fclose(log);
  if (!have_line) return default_destination;

  // The directory is the text after the first comma, up to its last backslash:
  // "D:\APPS\QRX\FILE.LOG" gives "D:\APPS\QRX", and the trailing newline is dropped with the file
  // name.
  const size_t comma = remembered.find(',');
  if (comma == std::string::npos) return default_destination;
  std::string directory = remembered.substr(comma + 1);
  const size_t backslash = directory.rfind('\\');
  // No backslash after the comma names no directory: the default stays.
  if (backslash == std::string::npos) return default_destination;
  directory.resize(backslash);
  // A directory longer than the buffer cannot be offered whole; the default stays.
  if (directory.size() >= sizeof default_destination) return default_destination;
  std::memcpy(default_destination, directory.c_str(), directory.size() + 1);
  return default_destination;
}

// ".." cuts off the last component: "C:\QRX\SUB" becomes "C:\QRX", "C:\QRX" becomes "C:\", and
// "C:\" stays "C:\". The loop never looks at index 0.
bool open_directory(char* path, const char* name) {
  if (std::strcmp(name, "..") == 0) {
    const size_t length = std::strlen(path);
    for (size_t i = length; i-- > 1;) {
      if (path[i] != '\\') continue;
      path[i] = '\0';
      if (i == 2 && path[1] == ':') std::strcat(path, "\\");
      break;
    }
    return true;
  }
  std::string opened = path;
  if (opened.empty() || opened.back() != '\\') opened += '\\';
  opened += name;
  // A path that would not fit leaves browse_path unchanged and returns false.
  if (opened.size() >= PATH_BUFFER_SIZE) return false;
  std::memcpy(path, opened.c_str(), opened.size() + 1);
  return true;
}

void enter_destination_page(HWND page) {
  const HWND drives = WinWindowFromID(page, ID_DRIVE_LIST);
  drive_count = 0;
  bool selected = false;
  // Drives C to Z are tried, numbered 3 to 26, and a drive with less than MIN_DESTINATION_FREE_MB
  // free is not listed.
  for (ULONG drive = 3; drive <= 26; ++drive) {
    const uint32_t free_mb = free_space_mb(drive);
    if (free_mb < MIN_DESTINATION_FREE_MB) continue;
    const char letter = static_cast<char>('A' + drive - 1);
    char item[64];
    std::snprintf(item, sizeof item, DRIVE_ITEM_FORMAT, letter, static_cast<unsigned long>(free_mb));
    WinSendMsg(drives, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
    // The item is counted before it is selected: the selection's drive
    // change reads it at once, so the list shows the selected drive.
    const int32_t index = drive_count++;
    drive_numbers[index] = drive;
    if (letter == boot_drive_letter[0]) {
      WinSendMsg(drives, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
      selected = true;
    }
  }
  // Without the boot drive, the first listed drive is selected.
  if (!selected && drive_count > 0) WinSendMsg(drives, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));

  const HWND list = WinWindowFromID(page, ID_DIRECTORY_LIST);
  setup_directory_list(list);
  fill_directory_list(list);
  // The entry shows the previous or default destination, not browse_path.
  WinSetDlgItemText(page, ID_DESTINATION_ENTRY, find_previous_install_dir());
}

void destination_control(HWND page, USHORT id, USHORT code, MPARAM data) {
  if (id == ID_DRIVE_LIST && code == CBN_EFCHANGE) {
    const LONG item = static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(page, ID_DRIVE_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    // Ignores a missing selection or an index beyond the drives counted.
    if (item < 0 || item >= drive_count) return;
    // Only the drive letter changes, so "C:\QRX" becomes "D:\QRX".
    browse_path[0] = static_cast<char>('A' + drive_numbers[item] - 1);
    fill_directory_list(WinWindowFromID(page, ID_DIRECTORY_LIST));
    show_browse_path(page);
  } else if (id == ID_DIRECTORY_LIST && code == CN_ENTER) {
    const auto* notice = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(data));
    if (!notice || !notice->pRecord) return;
    const auto* record = reinterpret_cast<const DirectoryRecord*>(notice->pRecord);
    if (!record->name) return;
    // Names are copied first: refilling the list frees the record.
    const std::string name = record->name;
    if (!open_directory(browse_path, name.c_str())) return;
    fill_directory_list(WinWindowFromID(page, ID_DIRECTORY_LIST));
    show_browse_path(page);
  }
}

// Restores the starting state, so the page can be entered again from scratch.
void reset_destination_browser() {
  std::strcpy(browse_path, "C:\\");
  std::strcpy(default_destination, DEFAULT_DESTINATION);
  drive_count = 0;
}
