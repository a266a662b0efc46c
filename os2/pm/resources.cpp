// The program's own resources: dialog templates, bitmaps and pointers that
// the program compiles into itself and registers at start-up.
#include <map>
#include <mutex>
#include <utility>

#include "pm_resources.h"

namespace {

struct ResourceTable {
  std::mutex lock;
  std::map<ULONG, const DLGDEF*> dialogs;
  std::map<std::pair<ULONG, ULONG>, std::pair<const void*, ULONG>> blobs;
};

// Registrations run from static constructors of other files, in no defined
// order, and the table must outlive every thread at exit: build it on first
// use and never destroy it.
ResourceTable& table() {
  static ResourceTable* t = new ResourceTable;
  return *t;
}

}  // namespace

BOOL PmRegisterDialog(const DLGDEF* pdlg) {
  if (!pdlg || (pdlg->cCtl && !pdlg->aCtl)) return FALSE;
  std::lock_guard<std::mutex> g(table().lock);
  table().dialogs[pdlg->id] = pdlg;
  return TRUE;
}

BOOL PmRegisterResource(ULONG type, ULONG id, const void* pData, ULONG cbData) {
  if (type == RT_DIALOG) return PmRegisterDialog(static_cast<const DLGDEF*>(pData));
  if (!pData || cbData == 0) return FALSE;
  std::lock_guard<std::mutex> g(table().lock);
  table().blobs[{type, id}] = {pData, cbData};
  return TRUE;
}

const DLGDEF* PmQueryDialog(ULONG id) {
  std::lock_guard<std::mutex> g(table().lock);
  auto it = table().dialogs.find(id);
  return it == table().dialogs.end() ? nullptr : it->second;
}

bool pm_find_resource(ULONG type, ULONG id, const void** data, ULONG* size) {
  std::lock_guard<std::mutex> g(table().lock);
  auto it = table().blobs.find({type, id});
  if (it == table().blobs.end()) return false;
  *data = it->second.first;
  *size = it->second.second;
  return true;
}

// The dialog font "10.System Proportional" has a 6 x 16 pixel average cell;
// a dialog unit is a quarter of its width and an eighth of its height.
LONG PmDlgUnitsToPixelsX(LONG units) { return units * 3 / 2; }
LONG PmDlgUnitsToPixelsY(LONG units) { return units * 2; }
