// The container in detail view: columns (FIELDINFO), records (RECORDCORE
// followed by the program's own data) and the Enter notification. What the
// renderers show is copied from the records whenever they change, so that
// drawing never reads the program's memory from another thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pm_internal.h"

namespace {

// This linear membership test guards every operation that accepts a record pointer from the
// program.
bool owns(const std::vector<PRECORDCORE>& v, PRECORDCORE r) { return std::find(v.begin(), v.end(), r) != v.end(); }

// Copies what each record shows: the text of every string column, the icon
// of the first icon column, and the record's name.
void snapshot_locked(PmWindow* w) {
  PmContainer& c = *w->cnr;
  c.titles.clear();
  c.column_flags.clear();
  for (PFIELDINFO f : c.fields) {
    // A column whose title is an icon, or that has no title data, gets an empty title.
    c.titles.push_back((f->flTitle & CFA_BITMAPORICON) || !f->pTitleData ? "" : (const char*)f->pTitleData);
    c.column_flags.push_back(f->flData);
  }
  c.rows.clear();
  for (PRECORDCORE r : c.records) {
    PmRow row;
    // The name falls back from pszName to pszIcon to pszText, and finally to an empty string.
    row.name = r->pszName ? r->pszName : (r->pszIcon ? r->pszIcon : (r->pszText ? r->pszText : ""));
    // The mini icon is preferred here, and an icon column below overrides it.
    row.icon = r->hptrMiniIcon ? r->hptrMiniIcon : r->hptrIcon;
    const char* base = reinterpret_cast<const char*>(r);
    for (PFIELDINFO f : c.fields) {
      std::string cell;
      // need is the size of the value the column reads at offStruct.
      const size_t need = (f->flData & CFA_STRING) ? sizeof(char*) : (f->flData & CFA_BITMAPORICON) ? sizeof(HPOINTER) : sizeof(ULONG);
      // A field is read only if it lies within the record plus the extra bytes from the latest
      // CM_ALLOCRECORD. For example, with own_bytes 8, a ULONG at sizeof(RECORDCORE)+4 fits, but
      // one at +6 does not and its cell stays empty.
      if (f->offStruct + need <= r->cb + c.own_bytes) {
        if (f->flData & CFA_STRING) {
          const char* s;
          // memcpy is used because offStruct need not be aligned for a pointer.
          memcpy(&s, base + f->offStruct, sizeof s);
          cell = s ? s : "";
        } else if (f->flData & CFA_BITMAPORICON) {
          HPOINTER p;
          memcpy(&p, base + f->offStruct, sizeof p);
          row.icon = p;
        } else if (f->flData & CFA_ULONG) {
          ULONG v;
          memcpy(&v, base + f->offStruct, sizeof v);
          cell = std::to_string(v);
        }
      }
      // A cell is pushed even when empty, so each row has one cell per column, in the order of
      // titles.
      row.cells.push_back(cell);
    }
    c.rows.push_back(std::move(row));
  }
  // A selection past the end of the shrunken record list is dropped.
  if (c.selected >= (LONG)c.records.size()) c.selected = -1;
  pm_changed_locked(w);
}

// Position at which to insert: first, end, or after a given element.
template <typename T>
size_t insert_position(const std::vector<T>& v, T order) {
  // The order value is first compared with the CMA_ sentinels, then looked up as an element. An
  // element that is found inserts after it, and an unknown one inserts at the end: with {a,b,c},
  // order b gives 2.
  if ((uintptr_t)order == CMA_FIRST) return 0;
  if ((uintptr_t)order == CMA_END || (uintptr_t)order == CMA_LAST) return v.size();
  auto it = std::find(v.begin(), v.end(), order);
  return it == v.end() ? v.size() : (size_t)(it - v.begin()) + 1;
}

// Selects the record at index and sends CN_ENTER to the owner, after releasing the lock. An
// out-of-range index still sends the notification, with a null pRecord. n is on the stack and is
// valid only during the send.
MRESULT enter(HWND hwnd, LONG index) {
  HWND owner;
  ULONG id;
  NOTIFYRECORDENTER n{hwnd, 0, nullptr};
  {
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(hwnd);
    if (!w || !w->enabled) return 0;
    if (index >= 0 && index < (LONG)w->cnr->records.size()) {
      n.pRecord = w->cnr->records[index];
      w->cnr->selected = index;
      pm_changed_locked(w);
    }
    owner = w->owner;
    id = w->id;
  }
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_ENTER), MPFROMP(&n));
  return 0;
}

}  // namespace

MRESULT pm_container_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) return pm_control_char(hwnd, mp1, mp2);
  // PMI_ENTER is dispatched before the lock below is taken because enter takes the lock itself.
  if (msg == PMI_ENTER) return enter(hwnd, (LONG)LONGFROMMP(mp1));
  if (msg == PMI_SELECT) {
    // A person's click on a record: it becomes the selected one, for Enter.
    PmLock lk(pm().lock);
    PmWindow* w = pm_find_locked(hwnd);
    LONG index = (LONG)LONGFROMMP(mp1);
    // Clicking the record that is already selected changes nothing and reports no change.
    if (w && w->enabled && w->cnr && index >= 0 && index < (LONG)w->cnr->records.size() &&
        w->cnr->selected != index) {
      w->cnr->selected = index;
      pm_changed_locked(w);
    }
    return 0;
  }
  PmLock lk(pm().lock);
  PmWindow* w = pm_find_locked(hwnd);
  // A window without container data answers every container message with 0.
  if (!w || !w->cnr) return 0;
  PmContainer& c = *w->cnr;
  switch (msg) {
    case CM_ALLOCDETAILFIELDINFO: {
      USHORT count = SHORT1FROMMP(mp1);
      if (count == 0) {
        pm_set_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      PFIELDINFO first = nullptr, prev = nullptr;
      for (USHORT i = 0; i < count; ++i) {
        // Fields are zero-filled and listed in allocated_fi, and only such fields may be inserted
        // into this container.
        auto* f = static_cast<PFIELDINFO>(calloc(1, sizeof(FIELDINFO)));
        f->cb = sizeof(FIELDINFO);
        c.allocated_fi.push_back(f);
        if (prev)
          prev->pNextFieldInfo = f;
        else
          first = f;
        prev = f;
      }
      return MRFROMP(first);
    }
    case CM_INSERTDETAILFIELDINFO: {
      auto* fi = static_cast<PFIELDINFO>(mp1);
      auto* ins = static_cast<PFIELDINFOINSERT>(mp2);
      if (!fi || !ins) return 0;
      size_t at = insert_position<PFIELDINFO>(c.fields, ins->pFieldInfoOrder);
      // The loop follows pNextFieldInfo for up to cFieldInfoInsert fields. It stops at the first
      // field that was not allocated here or is already shown, and fields inserted before that one
      // remain. Incrementing at keeps the chain's order.
      for (ULONG i = 0; fi && i < ins->cFieldInfoInsert; ++i, fi = fi->pNextFieldInfo) {
        if (std::find(c.allocated_fi.begin(), c.allocated_fi.end(), fi) == c.allocated_fi.end() ||
            std::find(c.fields.begin(), c.fields.end(), fi) != c.fields.end()) {
          pm_set_error(PMERR_INVALID_PARAMETER);
          break;
        }
        c.fields.insert(c.fields.begin() + at++, fi);
      }
      snapshot_locked(w);
      return MRFROMLONG(c.fields.size());
    }
    case CM_REMOVEDETAILFIELDINFO: {
      // Count 0 removes every column.
      USHORT count = SHORT1FROMMP(mp2);
      USHORT flags = SHORT2FROMMP(mp2);
      std::vector<PFIELDINFO> which;
      if (count == 0)
        which = c.fields;
      else if (mp1)
        which.assign(static_cast<PFIELDINFO*>(mp1), static_cast<PFIELDINFO*>(mp1) + count);
      // Fields that are not shown are skipped silently. Without CMA_FREE a removed field stays
      // allocated and can be inserted again.
      for (PFIELDINFO f : which) {
        c.fields.erase(std::remove(c.fields.begin(), c.fields.end(), f), c.fields.end());
        if ((flags & CMA_FREE) && std::find(c.allocated_fi.begin(), c.allocated_fi.end(), f) != c.allocated_fi.end()) {
          c.allocated_fi.erase(std::remove(c.allocated_fi.begin(), c.allocated_fi.end(), f), c.allocated_fi.end());
          free(f);
        }
      }
      snapshot_locked(w);
      return MRFROMLONG(c.fields.size());
    }
    case CM_SETCNRINFO: {
      auto* ci = static_cast<PCNRINFO>(mp1);
      // The mask selects which members of ci are copied, and all other settings keep their values.
      ULONG mask = LONGFROMMP(mp2);
      if (!ci) return MRFROMLONG(FALSE);
      if (mask & CMA_PFIELDINFOLAST) c.info.pFieldInfoLast = ci->pFieldInfoLast;
      if (mask & CMA_FLWINDOWATTR) c.info.flWindowAttr = ci->flWindowAttr;
      if (mask & CMA_XVERTSPLITBAR) c.info.xVertSplitbar = ci->xVertSplitbar;
      if (mask & CMA_SLBITMAPORICON) c.info.slBitmapOrIcon = ci->slBitmapOrIcon;
      if (mask & CMA_LINESPACING) c.info.cyLineSpacing = ci->cyLineSpacing;
      pm_changed_locked(w);
      return MRFROMLONG(TRUE);
    }
    case CM_QUERYCNRINFO: {
      auto* ci = static_cast<PCNRINFO>(mp1);
      USHORT cb = SHORT1FROMMP(mp2);
      if (!ci) return 0;
      // The record and field counts are refreshed on each query, the copy is truncated to cb
      // bytes, and the number of bytes copied is returned.
      c.info.cb = sizeof(CNRINFO);
      c.info.cRecords = (ULONG)c.records.size();
      c.info.cFields = (ULONG)c.fields.size();
      size_t n = std::min<size_t>(cb, sizeof(CNRINFO));
      memcpy(ci, &c.info, n);
      return MRFROMLONG(n);
    }
    case CM_ALLOCRECORD: {
      // extra is the size of the program's data after each RECORDCORE. r->cb stays
      // sizeof(RECORDCORE), and each allocation overwrites own_bytes for every record.
      ULONG extra = LONGFROMMP(mp1);
      USHORT count = SHORT1FROMMP(mp2);
      if (count == 0) {
        pm_set_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      c.own_bytes = extra;
      PRECORDCORE first = nullptr, prev = nullptr;
      for (USHORT i = 0; i < count; ++i) {
        auto* r = static_cast<PRECORDCORE>(calloc(1, sizeof(RECORDCORE) + extra));
        r->cb = sizeof(RECORDCORE);
        c.allocated.push_back(r);
        if (prev)
          prev->preccNextRecord = r;
        else
          first = r;
        prev = r;
      }
      return MRFROMP(first);
    }
    case CM_INSERTRECORD: {
      auto* r = static_cast<PRECORDCORE>(mp1);
      auto* ins = static_cast<PRECORDINSERT>(mp2);
      if (!r || !ins) {
        pm_set_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      size_t at = insert_position<PRECORDCORE>(c.records, ins->pRecordOrder);
      // As with fields, the chain is followed through preccNextRecord and stops at the first
      // record that is foreign or already shown.
      for (ULONG i = 0; r && i < ins->cRecordsInsert; ++i, r = r->preccNextRecord) {
        if (!owns(c.allocated, r) || owns(c.records, r)) {
          pm_set_error(PMERR_INVALID_PARAMETER);
          break;
        }
        c.records.insert(c.records.begin() + at++, r);
      }
      snapshot_locked(w);
      return MRFROMLONG(c.records.size());
    }
    case CM_REMOVERECORD: {
      // Count 0 removes every record; CMA_FREE also releases them.
      USHORT count = SHORT1FROMMP(mp2);
      USHORT flags = SHORT2FROMMP(mp2);
      std::vector<PRECORDCORE> which;
      if (count == 0)
        which = c.records;
      else if (mp1)
        which.assign(static_cast<PRECORDCORE*>(mp1), static_cast<PRECORDCORE*>(mp1) + count);
      for (PRECORDCORE r : which) {
        // A record that is not shown ends the removal with -1, but the records before it are
        // already removed, and freed if CMA_FREE was given.
        if (!owns(c.records, r)) {
          pm_set_error(PMERR_INVALID_PARAMETER);
          snapshot_locked(w);
          return MRFROMLONG((ULONG)-1);
        }
        c.records.erase(std::remove(c.records.begin(), c.records.end(), r), c.records.end());
        if (flags & CMA_FREE) {
          c.allocated.erase(std::remove(c.allocated.begin(), c.allocated.end(), r), c.allocated.end());
          free(r);
        }
      }
      // Any removal clears the selection, even when the selected record remains.
      c.selected = -1;
      snapshot_locked(w);
      return MRFROMLONG(c.records.size());
    }
    case CM_FREERECORD: {
      auto** arr = static_cast<PRECORDCORE*>(mp1);
      USHORT count = SHORT1FROMMP(mp2);
      // Only records allocated here and not currently shown may be freed. A failure partway leaves
      // the earlier records already freed.
      for (USHORT i = 0; arr && i < count; ++i) {
        if (!owns(c.allocated, arr[i]) || owns(c.records, arr[i])) {
          pm_set_error(PMERR_INVALID_PARAMETER);
          return MRFROMLONG(FALSE);
        }
        c.allocated.erase(std::remove(c.allocated.begin(), c.allocated.end(), arr[i]), c.allocated.end());
        free(arr[i]);
      }
      return MRFROMLONG(TRUE);
    }
    case CM_QUERYRECORD: {
      auto* r = static_cast<PRECORDCORE>(mp1);
      USHORT cmd = SHORT1FROMMP(mp2);
      // CMA_FIRST and CMA_LAST need no reference record, while CMA_NEXT and CMA_PREV require r to
      // be shown.
      if (c.records.empty()) return 0;
      if (cmd == CMA_FIRST) return MRFROMP(c.records.front());
      if (cmd == CMA_LAST) return MRFROMP(c.records.back());
      auto it = std::find(c.records.begin(), c.records.end(), r);
      if (it == c.records.end()) {
        pm_set_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      if (cmd == CMA_NEXT) return (it + 1 == c.records.end()) ? 0 : MRFROMP(*(it + 1));
      if (cmd == CMA_PREV) return it == c.records.begin() ? 0 : MRFROMP(*(it - 1));
      // Any other command returns 0.
      return 0;
    }
    case CM_INVALIDATERECORD:
      // The program changed record data in place, so the displayed copies are rebuilt.
      snapshot_locked(w);
      return MRFROMLONG(TRUE);
    default:
      return 0;
  }
}
