/*
 * Builds the readable text of a removal plan and of the product list from the RemovalPlan and
 * ProductSummary values it is given. plan_text writes a headline and then one section each for
 * desktop objects, CONFIG.SYS edits, files, folders and kept items, and skips any section whose
 * list is empty. For CONFIG.SYS it reads the current file and reverses the planned edits on a copy
 * of its lines, so it can list what the removal would leave. For files it compares each file's
 * current CRC with the installer member's CRC and marks the files it would keep.
 */
#include <cstdio>

#include "config_reversal.h"
#include "config_sys.h"
#include "kxremove.h"
#include "safe_path.h"

namespace {

// The singular form is used only for a count of exactly one: plural(1, "file", "files") gives "1
// file", while 0 and 2 give "0 files" and "2 files".
std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Picks one of four phrasings. With no added line, the run stopped before writing. With nothing
// removed, the addition is simply taken out. When every removed line has the same path_key as the
// added one, the line stays. Otherwise the last removed line goes back in its place.
std::string describe_edit(const ConfigEdit& edit) {
  if (!edit.has_added) return "nothing: the run ended before it wrote CONFIG.SYS";
  if (edit.removed.empty()) return "take out \"" + edit.added + "\" (or the entries it added, if the line changed)";
  bool moved = true;
  // moved stays true only while each removed line matches the added line by path_key; a single
  // line that differs makes it false for the rest of the loop.
  for (const std::string& r : edit.removed) moved = moved && path_key(r) == path_key(edit.added);
  if (moved) return "keep \"" + edit.added + "\": it was there before the installation";
  // When several lines were removed, only the last one in the vector is named.
  return "put back \"" + edit.removed.back() + "\" in place of \"" + edit.added + "\"";
}

}  // namespace

// The same count text is used in the confirmation question, e.g. "3 files, 1 folder, 0 desktop
// objects and 1 CONFIG.SYS change".
std::string plan_counts(const RemovalPlan& plan) {
  return plural(plan.files.size(), "file", "files") + ", " + plural(plan.folders.size(), "folder", "folders") +
         ", " + plural(plan.objects.size(), "desktop object", "desktop objects") + " and " +
         plural(plan.config_edits.size(), "CONFIG.SYS change", "CONFIG.SYS changes");
}

// Writes one line per product. A removed product shows only its name, version and state. Any other
// product adds its destination, or "(no files)" when it has none, and its four counts.
std::string product_list_text(const std::vector<ProductSummary>& products) {
  std::string text;
  for (const ProductSummary& p : products) {
    text += "\"" + p.product + "\" " + p.version + ": " + product_state_text(p.state);
    if (p.state != PRODUCT_REMOVED) {
      text += ", in " + (p.destination.empty() ? std::string("(no files)") : p.destination) + "; " +
              plural(p.files, "file", "files") + ", " + plural(p.folders, "folder", "folders") + ", " +
              plural(p.objects, "desktop object", "desktop objects") + ", " +
              plural(p.config_edits, "CONFIG.SYS change", "CONFIG.SYS changes");
    }
    text += "\n";
  }
  return text;
}

// members may be null; then no file is checked against a CRC and none is marked as kept.
std::string plan_text(const RemovalPlan& plan, const std::vector<InstallerMember>* members) {
  std::string text = "Removal of \"" + plan.product + "\" " + plan.version + " (" + product_state_text(plan.state) +
                     (plan.destination.empty() ? "" : ", in " + plan.destination) + "): " +
                     plural(plan.sections.size(), "installation", "installations") + " to undo, " +
                     plan_counts(plan) + ".\n";
  if (!plan.objects.empty()) {
    text += "Desktop objects to destroy:\n";
    for (const PlannedObject& o : plan.objects) text += "  " + o.kind + " \"" + o.title + "\" " + o.object_id + "\n";
  }
  if (!plan.config_edits.empty()) {
    text += "CONFIG.SYS changes to undo, newest first:\n";
    for (const ConfigEdit& edit : plan.config_edits) text += "  " + edit.config_path + ": " + describe_edit(edit) + "\n";
    // What the file as it is now would keep.
    std::string host, why;
    // Only the first edit's config_path is read, and every edit is reversed against that one
    // file's lines.
    const std::string path = plan.config_edits.front().config_path;
    // When the path is refused or the file cannot be read, the "left as it is" notes are left out
    // without a message.
    if (safe_host_path(path, host, why) && read_config_sys(path.c_str()) == 0) {
      // The lines are copied out of config_table, so the reversal here changes neither the table
      // nor the file; left receives the notes printed below.
      std::vector<std::string> lines = config_table.lines, left;
      reverse_config_edits(lines, plan.config_edits, left);
      for (const std::string& note : left) text += "  would be left as it is: " + note + "\n";
    }
  }
  if (!plan.files.empty()) {
    text += "Files to delete:\n";
    for (const std::string& file : plan.files) {
      std::string host, why;
      uint32_t crc = 0;
      const InstallerMember* member = members ? member_for_path(*members, file) : nullptr;
      // A file is marked as changed only when all four hold: a member is known, the host path is
      // accepted, the CRC can be read, and it differs. If any step fails, the file is listed
      // without the note.
      const bool changed = member != nullptr && safe_host_path(file, host, why) && file_crc(host, crc) &&
                           crc != member->crc;
      text += "  " + file + (changed ? "  (kept: changed since the installation)" : "") + "\n";
    }
  }
  if (!plan.folders.empty()) {
    text += "Folders to remove when empty, deepest first:\n";
    for (const std::string& folder : plan.folders) text += "  " + folder + "\n";
  }
  // The Kept section appears when either list has entries, and shared files come before kept
  // objects.
  if (!plan.shared_files.empty() || !plan.kept_objects.empty()) {
    text += "Kept:\n";
    for (const std::string& file : plan.shared_files)
      text += "  " + file + ": another product's installation installed it as well\n";
    for (const KeptItem& item : plan.kept_objects) text += "  " + item.what + ": " + item.reason + "\n";
  }
  return text;
}
