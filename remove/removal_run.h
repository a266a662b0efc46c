// Carrying out a removal plan: desktop objects, CONFIG.SYS, files, folders,
// each step recorded in the log's removal section as it is done.
#pragma once

#include <string>
#include <vector>

#include "installer_members.h"
#include "removal_plan.h"

struct RemovalReport {
  int objects_destroyed = 0;
  int config_lines_changed = 0;
  int config_found_undone = 0;     // edits whose lines CONFIG.SYS no longer held
  int files_deleted = 0;
  int folders_removed = 0;
  std::string config_backup;       // where CONFIG.SYS was saved before it was changed
  std::vector<KeptItem> kept;      // left by the rules: shared, changed, not empty, ...
  std::vector<KeptItem> config_left;  // CONFIG.SYS lines that could not be undone exactly
  std::vector<KeptItem> failures;     // meant to go, and could not
};

// Told once before each step, with the steps done so far and their total.
typedef void (*RemovalStepSink)(void* context, const std::string& step, int done, int total);

// The number of steps run_removal reports.
int removal_step_count(const RemovalPlan& plan);

// Removes what the plan lists. With members (--installer), a file whose CRC
// differs from its member's is kept. 0 when everything planned was done (the
// rules may have kept things); 1 when a CONFIG.SYS line could not be undone
// exactly, something could not be done, or the log could not record the
// removal (then nothing is changed). Only a removal without failures ends its
// log section, so until then the product counts as installed and a further
// run finishes the job.
int run_removal(const RemovalPlan& plan, const char* log_path, const std::vector<InstallerMember>* members,
                RemovalStepSink sink, void* context, RemovalReport& report);

// The report's closing words: what was removed, what was kept and why, what
// failed and what the person can do. One text, lines ended by "\n".
std::string removal_summary(const RemovalPlan& plan, const RemovalReport& report);
