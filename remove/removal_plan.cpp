/*
 * Works out what removing one product means, and summarizes every product. sections_of finds the
 * product's installation sections that are still live. build_removal_plan gathers their files,
 * created folders, WPS objects and CONFIG.SYS edits, sets apart the files and object ids that
 * other products' live sections also hold, and puts everything in the order of undoing.
 * summarize_products builds a plan for each product name, in order of first appearance, and keeps
 * only its counts and main fields.
 */
#include "removal_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "product_destination.h"

namespace {

const char* const STATE_TEXTS[] = {"installed", "aborted, files kept", "incomplete (the run was killed)", "removed"};

bool is_object_tag(const std::string& tag) {
  return tag == "<WPSFolderAdd>" || tag == "<WPSProgramAdd>" || tag == "<WPSShadowAdd>" || tag == "<WPSObjectAdd>";
}

bool is_config_tag(const std::string& tag) { return tag == "<CFRemLine>" || tag == "<CFAddLine>"; }

// The record's kind, title and object id from its log line: the id is the
// fourth part of folders, shadows and objects and the fifth of programs.
PlannedObject object_of(const LogLine& line) {
  PlannedObject object;
  // The split is limited to count fields, so the last field keeps any further commas; a value with
  // too few fields leaves the object id empty.
  size_t id_index = 3, count = 5;
  if (line.tag == "<WPSFolderAdd>") object.kind = "folder";
  else if (line.tag == "<WPSProgramAdd>") object.kind = "program", id_index = 4, count = 6;
  else if (line.tag == "<WPSShadowAdd>") object.kind = "shadow", count = 4;
  else object.kind = "object";
  const std::vector<std::string> parts = split_log_fields(line.value, count);
  object.title = parts[0];
  if (parts.size() > id_index) object.object_id = parts[id_index];
  return object;
}

int components(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

std::string without_trailing_backslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The sections of one product still to undo, and what the log tells of
// removals that were cut short.
struct ProductSections {
  std::vector<size_t> live;         // installation sections not undone, oldest first
  std::set<size_t> config_reversed; // of those, the ones whose CONFIG.SYS edits a cut-short removal reversed
  size_t last_section = 0;          // newest section of the product, any kind
  bool any = false;
};

ProductSections sections_of(const std::vector<LogSection>& log, const std::string& product) {
  ProductSections found;
  for (size_t i = 0; i < log.size(); ++i) {
    const LogSection& section = log[i];
    if (section.product != product) continue;
    found.any = true;
    found.last_section = i;
    if (!section.removal) {
      // An aborted run whose copied files were deleted leaves nothing.
      const bool deleted = std::any_of(section.lines.begin(), section.lines.end(),
                                       [](const LogLine& l) { return l.tag == "<Removed>"; });
      if (!deleted) found.live.push_back(i);
      continue;
    }
    // A removal that reached "<End>" undid every earlier section of the product, so all of them
    // are dropped.
    if (section.ended) {
      found.live.clear();
      found.config_reversed.clear();
      continue;
    }
    // A cut-short removal that logged "<CFRestored>" had already reversed the CONFIG.SYS edits of
    // every section live at that point; those edits are not planned again, but the sections' files
    // and objects stay live.
    for (const LogLine& line : section.lines)
      if (line.tag == "<CFRestored>") found.config_reversed.insert(found.live.begin(), found.live.end());
  }
  return found;
}

int state_of(const LogSection& section) {
  // An installation without "<End>" was killed. One that ended but logged no object line and no
  // CONFIG.SYS line is taken as aborted with its files kept.
  if (!section.ended) return PRODUCT_INCOMPLETE;
  for (const LogLine& line : section.lines)
    if (is_object_tag(line.tag) || is_config_tag(line.tag)) return PRODUCT_INSTALLED;
  return PRODUCT_ABORTED_KEPT;
}

// Paths and object ids that installations of other products still hold.
void held_by_others(const std::vector<LogSection>& log, const std::string& product, std::set<std::string>& files,
                    std::set<std::string>& object_ids) {
  // The live sections of other products come from sections_of as well, so a product that an ended
  // removal undid holds nothing here.
  std::set<std::string> others;
  for (const LogSection& section : log)
    if (section.product != product) others.insert(section.product);
  for (const std::string& other : others) {
    for (size_t index : sections_of(log, other).live) {
      for (const LogLine& line : log[index].lines) {
        if (line.tag == "<FileInst>") files.insert(path_key(line.value));
        else if (is_object_tag(line.tag)) object_ids.insert(object_of(line).object_id);
      }
    }
  }
}

}  // namespace

const char* product_state_text(int state) {
  // A state outside the array gives "unknown".
  return state >= 0 && state <= PRODUCT_REMOVED ? STATE_TEXTS[state] : "unknown";
}

std::string path_key(const std::string& path) {
  std::string key = path;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

bool build_removal_plan(const std::vector<LogSection>& log, const std::string& product, RemovalPlan& plan) {
  plan = RemovalPlan{};
  plan.product = product;
  const ProductSections found = sections_of(log, product);
  if (!found.any) return false;
  // With no live sections, the version comes from the newest section of any kind and the state is
  // removed.
  plan.version = log[found.last_section].version;
  plan.sections = found.live;
  if (found.live.empty()) {
    plan.state = PRODUCT_REMOVED;
    return true;
  }
  // The state and the version come from the newest live installation.
  plan.state = state_of(log[found.live.back()]);
  plan.version = log[found.live.back()].version;

  std::set<std::string> other_files, other_objects;
  held_by_others(log, product, other_files, other_objects);

  std::set<std::string> seen_files, seen_folders, seen_objects;
  std::vector<std::pair<std::string, size_t>> folders;  // path, order of appearance
  std::vector<PlannedObject> objects;
  for (size_t index : found.live) {
    const LogSection& section = log[index];
    ConfigEdit pending;
    std::vector<ConfigEdit> edits;
    for (const LogLine& line : section.lines) {
      if (line.tag == "<FileInst>" && !line.value.empty()) {
        // A path that several live sections log is planned once, under its first spelling.
        if (!seen_files.insert(path_key(line.value)).second) continue;
        if (other_files.count(path_key(line.value)))
          plan.shared_files.push_back(line.value);
        else
          plan.files.push_back(line.value);
      } else if (line.tag == "<NewDir>" && !line.value.empty()) {
        const std::string folder = without_trailing_backslash(line.value);
        if (seen_folders.insert(path_key(folder)).second) folders.emplace_back(folder, folders.size());
      } else if (is_object_tag(line.tag)) {
        objects.push_back(object_of(line));
      } else if (is_config_tag(line.tag)) {
        // A CONFIG.SYS line's value is the file's path and then the line text, which may itself
        // hold commas.
        const std::vector<std::string> parts = split_log_fields(line.value, 2);
        const std::string path = parts[0];
        const std::string text = parts.size() > 1 ? parts[1] : std::string();
        // Removed lines gather into one pending edit until an added line closes it. A removed line
        // for a different CONFIG.SYS closes the pending edit first, without an added line, and
        // reverse_config_edits skips such an edit.
        if (!pending.removed.empty() && path_key(pending.config_path) != path_key(path)) {
          edits.push_back(pending);
          pending = ConfigEdit{};
        }
        pending.config_path = path;
        if (line.tag == "<CFRemLine>") {
          pending.removed.push_back(text);
        } else {
          pending.added = text;
          pending.has_added = true;
          edits.push_back(pending);
          pending = ConfigEdit{};
        }
      }
    }
    // Removed lines still pending at the section's end form an edit with no added line.
    if (!pending.removed.empty()) edits.push_back(pending);
    // Each section's edits go in front, reversed, so the list runs newest first: sections A (edits
    // a1, a2) and then B (edit b1) give b1, a2, a1.
    if (!found.config_reversed.count(index))
      plan.config_edits.insert(plan.config_edits.begin(), edits.rbegin(), edits.rend());
  }

  // Objects: the newest record of each id decides; contents go before the
  // folders that hold them, which were created first.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const PlannedObject& object = *it;
    const std::string label = object.kind + " \"" + object.title + "\"";
    if (object.object_id.empty()) {
      plan.kept_objects.push_back({label, "it has no object id, so it cannot be found"});
      continue;
    }
    // The walk runs newest first, so the first record of each id decides and the older records are
    // dropped.
    if (!seen_objects.insert(object.object_id).second) continue;
    if (other_objects.count(object.object_id))
      plan.kept_objects.push_back({label + " " + object.object_id, "another product's installation created it as well"});
    else
      plan.objects.push_back(object);
  }

  // Deeper folders go first, so a subfolder comes before the folder that holds it: "C:\A\B" comes
  // before "C:\A". At equal depth, the later-logged folder goes first.
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    if (components(a.first) != components(b.first)) return components(a.first) > components(b.first);
    return a.second > b.second;
  });
  for (const auto& folder : folders) plan.folders.push_back(folder.first);

  // The destination of the newest installation is the one to name.
  std::vector<std::string> newest_files, product_paths;
  // Only the newest live installation's files locate the destination, but every section of the
  // product, removals included, adds names that may be on disk.
  for (const LogLine& line : log[found.live.back()].lines)
    if (line.tag == "<FileInst>" && !line.value.empty()) newest_files.push_back(line.value);
  for (const LogSection& section : log)
    if (section.product == product)
      for (const LogLine& line : section.lines)
        if ((line.tag == "<FileInst>" || line.tag == "<NewDir>") && !line.value.empty())
          product_paths.push_back(line.value);
  plan.destination = destination_of(newest_files, product_paths);
  return true;
}

std::vector<ProductSummary> summarize_products(const std::vector<LogSection>& log) {
  std::vector<ProductSummary> products;
  std::set<std::string> seen;
  for (const LogSection& section : log) {
    if (!seen.insert(section.product).second) continue;
    RemovalPlan plan;
    // The result is not checked, because every name here comes from a section, so a plan is always
    // found.
    build_removal_plan(log, section.product, plan);
    ProductSummary summary;
    summary.product = plan.product;
    summary.version = plan.version;
    summary.destination = plan.destination;
    summary.state = plan.state;
    // Shared files count toward the total as well.
    summary.files = plan.files.size() + plan.shared_files.size();
    summary.folders = plan.folders.size();
    summary.objects = plan.objects.size();
    summary.config_edits = plan.config_edits.size();
    products.push_back(summary);
  }
  return products;
}
