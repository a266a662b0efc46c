// DosFindFirst / DosFindNext / DosFindClose at FIL_STANDARD.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>

#include "cp850.h"
#include "cp_internal.h"

namespace os2cp {
namespace {

// One matched entry, holding its code page 850 name and the status captured when the search was
// built.
struct FoundEntry {
  std::string name;
  FILESTATUS3 status;
};

// The entries are a snapshot, so later changes to the directory are not seen. next indexes the
// first entry not yet returned.
struct Search {
  std::vector<FoundEntry> entries;  // taken whole at DosFindFirst
  size_t next = 0;
  std::mutex lock;  // one DosFindNext at a time per handle
};

struct SearchTable {
  std::mutex lock;
  std::map<HDIR, std::shared_ptr<Search>> searches;
  // New handles are numbered from 2 upward. HDIR_CREATE and HDIR_SYSTEM are only accepted as
  // inputs.
  HDIR next = 2;
};

SearchTable& searches() {
  static SearchTable& t = *new SearchTable;
  return t;
}

constexpr ULONG kMayHave = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// Hidden, system and directory entries need their bit among the allowed
// attributes; the MUST_HAVE bits must all be present.
bool attributes_pass(ULONG attr, ULONG filter) {
  // The must-have bits sit in the filter's second byte. An entry with hidden and archived against
  // a filter of 0 is rejected for hidden. Archived and read-only never reject an entry, because
  // they are outside kMayHave.
  ULONG must = (filter >> 8) & 0x37;
  if ((attr & kMayHave) & ~(filter | must)) return false;
  return (attr & must) == must;
}

// The fixed header up to achName, plus the name and its terminator, with no padding. fill aligns
// each next entry's start to 4.
size_t entry_size(const std::string& name) {
  return offsetof(FILEFINDBUF3, achName) + name.size() + 1;
}

// Copies as many entries as asked for and as fit; ERROR_BUFFER_OVERFLOW when
// not even one fits.
APIRET fill(Search& s, PVOID buf, ULONG cb, PULONG pcount) {
  std::lock_guard<std::mutex> g(s.lock);
  ULONG want = *pcount, got = 0;
  size_t off = 0;
  char* out = static_cast<char*>(buf);
  FILEFINDBUF3* prev = nullptr;
  while (got < want && s.next < s.entries.size()) {
    const FoundEntry& e = s.entries[s.next];
    // An entry ending at offset 37 puts the next one at 40. The previous entry's oNextEntryOffset
    // is the distance between their starts, and the last entry's stays 0.
    size_t aligned = (off + 3) & ~size_t(3);
    size_t need = entry_size(e.name);
    // Stops at the first entry that does not fit. That entry and the rest stay for DosFindNext.
    if (aligned + need > cb) break;
    if (prev) prev->oNextEntryOffset = (ULONG)(aligned - (size_t)((char*)prev - out));
    FILEFINDBUF3* f = reinterpret_cast<FILEFINDBUF3*>(out + aligned);
    std::memset(f, 0, offsetof(FILEFINDBUF3, achName));
    f->oNextEntryOffset = 0;
    f->fdateCreation = e.status.fdateCreation;
    f->ftimeCreation = e.status.ftimeCreation;
    f->fdateLastAccess = e.status.fdateLastAccess;
    f->ftimeLastAccess = e.status.ftimeLastAccess;
    f->fdateLastWrite = e.status.fdateLastWrite;
    f->ftimeLastWrite = e.status.ftimeLastWrite;
    f->cbFile = e.status.cbFile;
    f->cbFileAlloc = e.status.cbFileAlloc;
    f->attrFile = e.status.attrFile;
    f->cchName = (UCHAR)e.name.size();
    std::memcpy(f->achName, e.name.c_str(), e.name.size() + 1);
    prev = f;
    off = aligned + need;
    ++got;
    ++s.next;
  }
  *pcount = got;
  if (got) return NO_ERROR;
  // When nothing was copied, ERROR_BUFFER_OVERFLOW means entries remain, and ERROR_NO_MORE_FILES
  // means the search is spent.
  return s.next < s.entries.size() ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
}

APIRET collect(const char* wanted, ULONG filter, Search& s) {
  ResolvedPath p;
  int rc = resolve_path(wanted, p, RESOLVE_WILDCARD_LAST);
  if (rc != NO_ERROR) return rc;
  if (p.given.empty()) return ERROR_NO_MORE_FILES;  // a bare root names no entry
  if (!p.parent_is_dir) return ERROR_PATH_NOT_FOUND;
  std::string dir = p.host_parent();
  const std::string& pattern = p.last_name();
  // Outside a drive's root directory, "." and ".." come first, and like every other name they must
  // pass the pattern and the attribute filter.
  bool below_root = p.given.size() > 1;
  std::vector<std::string> names;
  if (below_root) {
    names.push_back(".");
    names.push_back("..");
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return ERROR_PATH_NOT_FOUND;
  // Names in code page 850; a host name it cannot hold has no OS/2 name
  // and is not listed.
  std::vector<std::string> listed;
  std::string cp850;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // Names that cannot be converted, or that would not fit CCHMAXPATHCOMP with a terminator, are
    // left out; this also keeps cchName within one byte.
    if (!utf8_to_cp850(e->d_name, &cp850) || cp850.size() >= CCHMAXPATHCOMP) continue;
    listed.push_back(cp850);
  }
  closedir(d);
  // HPFS keeps names sorted without regard to case.
  std::sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (char& c : x) c = (char)cp850_upper((unsigned char)c);
    for (char& c : y) c = (char)cp850_upper((unsigned char)c);
    return x != y ? x < y : a < b;
  });
  names.insert(names.end(), listed.begin(), listed.end());
  for (const std::string& n : names) {
    if (!wildcard_match(pattern.c_str(), n.c_str())) continue;
    // "." and ".." become dir/. and dir/.., so stat reports the directory itself and its parent.
    std::string host = dir + "/" + cp850_to_utf8(n);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;  // a dangling link
    FoundEntry fe;
    fe.name = n;
    fill_status(host, n, st, fe.status);
    if (!attributes_pass(fe.status.attrFile, filter)) continue;
    s.entries.push_back(fe);
  }
  return s.entries.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

}  // namespace
}  // namespace os2cp

using namespace os2cp;

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  // At least one entry must be asked for.
  if (!phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0) return ERROR_INVALID_PARAMETER;
  if (flAttribute & ~0x3737u) return ERROR_INVALID_PARAMETER;
  SearchTable& t = searches();
  HDIR h = *phdir;
  {
    std::lock_guard<std::mutex> g(t.lock);
    // A given handle must be HDIR_CREATE, HDIR_SYSTEM or an open search.
    if (h != HDIR_CREATE && h != HDIR_SYSTEM && !t.searches.count(h)) return ERROR_INVALID_HANDLE;
  }
  auto s = std::make_shared<Search>();
  APIRET rc = collect(pszFileSpec, flAttribute, *s);
  // The search is built outside the table lock. On failure the count is set to zero.
  if (rc == NO_ERROR) rc = fill(*s, pfindbuf, cbBuf, pcFileNames);
  else *pcFileNames = 0;
  std::lock_guard<std::mutex> g(t.lock);
  // This happens even when the new search failed, so a failed DosFindFirst on a handle also closes
  // that handle.
  if (h != HDIR_CREATE) t.searches.erase(h);  // a reused handle ends its old search
  if (rc != NO_ERROR) return rc;
  if (h == HDIR_CREATE) {
    while (t.searches.count(t.next) || t.next < 2 || t.next == HDIR_CREATE) t.next = t.next < 2 ? 2 : t.next + 1;
    h = t.next++;
  }
  t.searches[h] = s;
  *phdir = h;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (!pfindbuf || !pcFilenames || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
  SearchTable& t = searches();
  std::shared_ptr<Search> s;
  {
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.searches.find(hDir);
    if (it == t.searches.end()) return ERROR_INVALID_HANDLE;
    s = it->second;
  }
  // fill runs under the search's own lock rather than the table's. The shared_ptr keeps the search
  // alive even if DosFindClose removes it meanwhile.
  return fill(*s, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
  SearchTable& t = searches();
  std::lock_guard<std::mutex> g(t.lock);
  if (!t.searches.erase(hDir)) return ERROR_INVALID_HANDLE;
  return NO_ERROR;
}
