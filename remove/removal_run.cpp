/*
 * Carries out a RemovalPlan in four phases: desktop objects, CONFIG.SYS, files, then folders.
 * run_removal opens the log's removal section before any change and ends it only when nothing
 * failed, so a later run can finish the job. All phases share one Run, which tells the optional
 * sink before each step and logs each change made. It files every item it leaves either as kept,
 * by the rules, or as a failure. removal_summary turns the finished report into text.
 */
#include "removal_run.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "config_reversal.h"
#include "config_sys.h"
#include "os2.h"
#include "os2wps.h"
#include "removal_log.h"
#include "safe_path.h"

namespace {

// State shared by the phases. Because total comes from removal_step_count, done and total meet
// once every step has been announced.
struct Run {
  const RemovalPlan& plan;
  RemovalLog& log;
  RemovalReport& report;
  RemovalStepSink sink;
  void* context;
  int done = 0;
  int total = 0;

  void step(const std::string& text) {
    if (sink != nullptr) sink(context, text, done, total);
    ++done;
  }
  void failed(const std::string& what, const std::string& why) { report.failures.push_back({what, why}); }
  void kept(const std::string& what, const std::string& why) { report.kept.push_back({what, why}); }
  // A line that cannot be written becomes a failure. That keeps the log section open, so the
  // product still reads as installed.
  void record(const char* tag, const std::string& value) {
    if (log.line(tag, value) != 0) failed("install log", "a line of the removal could not be written");
  }
};

// Names of up to three entries of a folder, for the report.
std::string some_entries(const std::string& host, int& count) {
  // Counts every entry except . and .., and names only the first three: five entries give "a, b,
  // c, ..." with count 5. A folder that cannot be opened gives count 0.
  count = 0;
  std::string names;
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (++count <= 3) names += (names.empty() ? "" : ", ") + name;
  }
  closedir(dir);
  if (count > 3) names += ", ...";
  return names;
}

// An id the Workplace Shell no longer knows is skipped and not counted. A folder it will not
// destroy is kept rather than failed, so it does not block the log's end.
void destroy_objects(Run& run) {
  for (const PlannedObject& object : run.plan.objects) {
    const std::string label = object.kind + " \"" + object.title + "\" " + object.object_id;
    run.step("Destroying the " + label);
    const HOBJECT handle = WinQueryObject(object.object_id.c_str());
    if (handle == 0) continue;  // gone already
    if (WinDestroyObject(handle)) {
      ++run.report.objects_destroyed;
      run.record("<WPSDestroy>", object.object_id);
    } else if (object.kind == "folder") {
      run.kept(label, "it holds objects or files that are not the installation's");
    } else {
      run.failed(label, "the Workplace Shell did not destroy it");
    }
  }
}

// The backup sits beside the file: C:\CONFIG.SYS gives C:\CONFIG.KXR.
std::string backup_path_for(const std::string& config_path) {
  const size_t slash = config_path.rfind('\\');
  return config_path.substr(0, slash + 1) + "CONFIG.KXR";
}

// Edits are grouped by path_key, so two spellings of one file are rewritten once, under the first
// spelling met. A file is written only when a line changed and its backup was made. A failed read,
// backup or write leaves the file as it was.
void reverse_config(Run& run) {
  if (run.plan.config_edits.empty()) return;
  run.step("Undoing the CONFIG.SYS changes");
  // One file at a time, its edits in the plan's order (newest first).
  std::map<std::string, std::vector<ConfigEdit>> by_file;
  std::vector<std::string> order;
  for (const ConfigEdit& edit : run.plan.config_edits) {
    const std::string key = path_key(edit.config_path);
    if (!by_file.count(key)) order.push_back(edit.config_path);
    by_file[key].push_back(edit);
  }
  for (const std::string& path : order) {
    std::string host, why;
    if (!safe_host_path(path, host, why)) {
      run.failed(path, "not changed: " + why);
      continue;
    }
    if (read_config_sys(path.c_str()) != 0) {
      run.failed(path, "it cannot be read (" + config_table.failure + "); its changes stay");
      continue;
    }
    // The read and the write share config_table. Its lines are therefore reversed in a copy and
    // put back only once the backup exists.
    std::vector<std::string> lines = config_table.lines;
    std::vector<std::string> left;
    int found_undone = 0;
    const int changed = reverse_config_edits(lines, by_file[path_key(path)], left, &found_undone);
    for (const std::string& text : left) run.report.config_left.push_back({path, text});
    if (changed > 0) {
      const std::string backup = backup_path_for(path);
      if (DosCopy(path.c_str(), backup.c_str(), DCPY_EXISTING) != NO_ERROR) {
        run.failed(path, "no backup could be made as " + backup + ", so it was not changed");
        continue;
      }
      config_table.lines = lines;
      if (write_config_sys(path.c_str()) != 0) {
        run.failed(path, "it could not be replaced (" + config_table.failure + "); it is as it was");
        continue;
      }
      run.report.config_backup = backup;
      run.report.config_lines_changed += changed;
    }
    run.report.config_found_undone += found_undone;
    run.record("<CFRestored>", path);
  }
}

bool clear_read_only(const std::string& path) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) return false;
  if ((status.attrFile & FILE_READONLY) == 0) return true;
  status.attrFile &= ~FILE_READONLY;
  return DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0) == NO_ERROR;
}

// A path lstat cannot see counts as gone. Anything no longer a regular file, symbolic links
// included, is kept. With members, a file is kept only when its member is found, its CRC is read
// and the CRC differs; otherwise it is deleted.
void delete_files(Run& run, const std::vector<InstallerMember>* members) {
  for (const std::string& path : run.plan.files) {
    run.step("Deleting " + path);
    std::string host, why;
    if (!safe_host_path(path, host, why)) {
      run.failed(path, "not deleted: " + why);
      continue;
    }
    struct stat status {};
    if (lstat(host.c_str(), &status) != 0) continue;  // gone already
    if (!S_ISREG(status.st_mode)) {
      run.kept(path, "it is no longer a plain file");
      continue;
    }
    if (members != nullptr) {
      const InstallerMember* member = member_for_path(*members, path);
      uint32_t crc = 0;
      if (member != nullptr && file_crc(host, crc) && crc != member->crc) {
        run.kept(path, "it was changed since the installation");
        continue;
      }
    }
    if (!clear_read_only(path) || os2_remove(path.c_str()) != 0) {
      run.failed(path, std::string("it could not be deleted (") + std::strerror(errno) + ")");
      continue;
    }
    ++run.report.files_deleted;
    run.record("<FileDel>", path);
  }
}

// Runs after the files and takes the deepest folder first. A folder emptied by those deletes, or
// by removing its subfolders, is therefore empty by its turn. Unsafe or non-empty folders are
// kept; only a failed rmdir counts as a failure.
void remove_folders(Run& run) {
  for (const std::string& path : run.plan.folders) {
    run.step("Removing the folder " + path);
    if (path.size() <= 3) continue;  // a drive's root is never the installation's
    std::string host, why;
    if (!safe_host_path(path, host, why)) {
      run.kept(path, why);
      continue;
    }
    struct stat status {};
    if (lstat(host.c_str(), &status) != 0) continue;  // gone already
    if (!S_ISDIR(status.st_mode)) continue;           // a file of that name is not ours to judge
    int count = 0;
    const std::string entries = some_entries(host, count);
    if (count > 0) {
      run.kept(path, "it holds what the log does not name: " + entries);
      continue;
    }
    if (os2_rmdir(path.c_str()) != 0) {
      run.failed(path, std::string("the empty folder could not be removed (") + std::strerror(errno) + ")");
      continue;
    }
    ++run.report.folders_removed;
    run.record("<DirDel>", path);
  }
}

}  // namespace

// One step per object, file and folder, plus one for all CONFIG.SYS edits together: 2 objects, 3
// edits, 10 files and 4 folders give 17.
int removal_step_count(const RemovalPlan& plan) {
  return static_cast<int>(plan.objects.size() + (plan.config_edits.empty() ? 0 : 1) + plan.files.size() +
                          plan.folders.size());
}

int run_removal(const RemovalPlan& plan, const char* log_path, const std::vector<InstallerMember>* members,
                RemovalStepSink sink, void* context, RemovalReport& report) {
  // The plan's kept objects and shared files enter the report first, so they are listed even when
  // the log cannot be opened.
  report = RemovalReport{};
  for (const KeptItem& item : plan.kept_objects) report.kept.push_back(item);
  for (const std::string& file : plan.shared_files)
    report.kept.push_back({file, "another product's installation installed it as well"});
  RemovalLog log;
  if (log.open(log_path, plan.product, plan.version) != 0) {
    report.failures.push_back({log_path, std::string("the install log cannot be written (") + std::strerror(errno) +
                                             "), so nothing was removed"});
    return 1;
  }
  Run run{plan, log, report, sink, context};
  run.total = removal_step_count(plan);
  destroy_objects(run);
  reverse_config(run);
  delete_files(run, members);
  remove_folders(run);
  if (sink != nullptr) sink(context, "Done", run.total, run.total);
  // CONFIG.SYS lines left for the person do not block the log's end, but they still make the
  // result 1.
  if (report.failures.empty()) {
    if (log.end() != 0) report.failures.push_back({log_path, "the end of the removal could not be recorded"});
  }
  return report.failures.empty() && report.config_left.empty() ? 0 : 1;
}

std::string removal_summary(const RemovalPlan& plan, const RemovalReport& report) {
  std::string text = plan.product + " " + plan.version + ": " + std::to_string(report.files_deleted) +
                     " files, " + std::to_string(report.folders_removed) + " folders and " +
                     std::to_string(report.objects_destroyed) + " desktop objects removed";
  if (report.config_lines_changed > 0)
    text += ", " + std::to_string(report.config_lines_changed) +
            (report.config_lines_changed == 1 ? " CONFIG.SYS change" : " CONFIG.SYS changes") +
            " undone (the file as it was before is saved as " + report.config_backup + ")";
  text += ".\n";
  if (report.config_found_undone > 0)
    text += std::to_string(report.config_found_undone) +
            (report.config_found_undone == 1 ? " CONFIG.SYS change was" : " CONFIG.SYS changes were") +
            " undone already: CONFIG.SYS no longer held what the installation had written.\n";
  if (!report.kept.empty()) {
    text += "Kept:\n";
    for (const KeptItem& item : report.kept) text += "  " + item.what + ": " + item.reason + "\n";
  }
  if (!report.config_left.empty()) {
    text += "Left as it is (check these lines and change them by hand if needed):\n";
    for (const KeptItem& item : report.config_left) text += "  " + item.what + ": " + item.reason + "\n";
  }
  // Failures come last, with the advice to run again. Each section appears only when it has
  // entries.
  if (!report.failures.empty()) {
    text += "Not done:\n";
    for (const KeptItem& item : report.failures) text += "  " + item.what + ": " + item.reason + "\n";
    text += "Correct what is named above and run the removal again; it goes on where it stopped.\n";
  }
  return text;
}
