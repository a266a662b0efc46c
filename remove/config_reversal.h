// Undoing an installation's CONFIG.SYS edits by what they meant: a line it
// added is taken out, the SET values and path-list entries it added are taken
// out of the current line even when other entries changed since, and a line
// it replaced gets its old text back only while it is still exactly what the
// installation wrote. Whatever cannot be undone exactly stays and is told.
#pragma once

#include <string>
#include <vector>

#include "removal_plan.h"

// Reverses the edits (newest first) on the lines of one CONFIG.SYS. Each text
// in `left` names a line left as it is and why. Returns the number of edits
// that changed a line; *found_undone (when given) grows by the number of
// edits of which the file held nothing any more (undone by someone already).
int reverse_config_edits(std::vector<std::string>& lines, const std::vector<ConfigEdit>& edits,
                         std::vector<std::string>& left, int* found_undone = nullptr);
