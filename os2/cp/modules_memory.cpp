// DosQueryModuleHandle (modules named in OS2_LOADED_MODULES count as
// loaded), DosAllocMem and DosFreeMem.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "cp_internal.h"

namespace os2cp {
namespace {

// "C:\OS2\DLL\QRXPMI.DLL", "qrxpmi.dll" and "QRXPMI" name the same module.
std::string module_key(const std::string& name) {
  // Drops everything up to the last backslash, slash or colon, then upper-cases it and strips a
  // trailing ".DLL" only when a name is left; "X:.dll" becomes ".DLL", not empty.
  size_t slash = name.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : base) c = (char)std::toupper((unsigned char)c);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".DLL") == 0) base.resize(base.size() - 4);
  return base;
}

struct Allocations {
  std::mutex lock;
  std::set<void*> blocks;
};

Allocations& allocations() {
  // A reference to a heap object that is never deleted, so the set outlives every static
  // destructor.
  static Allocations& a = *new Allocations;
  return a;
}

}  // namespace

void* alloc_tracked(size_t size) {
  // Rounds up to whole 4096-byte pages (5000 becomes 8192); a size of 0 still gets one page.
  size_t rounded = (size + 4095) & ~size_t(4095);
  void* p = std::aligned_alloc(4096, rounded ? rounded : 4096);
  if (!p) return nullptr;
  // Blocks are handed out zero-filled.
  std::memset(p, 0, rounded ? rounded : 4096);
  Allocations& a = allocations();
  std::lock_guard<std::mutex> g(a.lock);
  // Only pointers recorded here can later be released by DosFreeMem.
  a.blocks.insert(p);
  return p;
}

}  // namespace os2cp

using namespace os2cp;

APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod) {
  if (!pszModname || !phmod || !*pszModname) return ERROR_INVALID_PARAMETER;
  std::string key = module_key(pszModname);
  const std::vector<std::string> mods = loaded_modules();
  for (size_t i = 0; i < mods.size(); ++i) {
    if (module_key(mods[i]) == key) {
      *phmod = (HMODULE)(i + 1);
      return NO_ERROR;
    }
  }
  *phmod = NULLHANDLE;
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
  if (!ppb || cb == 0) return ERROR_INVALID_PARAMETER;
  // At least one access flag is required, and any bit outside the listed flags is refused.
  if (!(flag & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) ||
      (flag & ~(ULONG)(PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_GUARD | PAG_COMMIT | OBJ_TILE)))
    return ERROR_INVALID_PARAMETER;
  void* p = alloc_tracked(cb);
  if (!p) return ERROR_NOT_ENOUGH_MEMORY;
  *ppb = p;
  return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
  Allocations& a = allocations();
  std::lock_guard<std::mutex> g(a.lock);
  auto it = a.blocks.find(pb);
  // A pointer that was never allocated here, or was already freed, is refused and left alone.
  if (it == a.blocks.end()) return ERROR_INVALID_ADDRESS;
  a.blocks.erase(it);
  std::free(pb);
  return NO_ERROR;
}
