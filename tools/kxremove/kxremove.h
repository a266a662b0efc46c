// kxremove's parts: the plan and report as text, and the PM window.
#pragma once

#include <string>
#include <vector>

#include "installer_members.h"
#include "removal_plan.h"
#include "removal_run.h"

// Exit codes.
enum : int { KXREMOVE_DONE = 0, KXREMOVE_NOT_DONE = 1, KXREMOVE_USAGE = 2 };

// "--list": one line per product.
std::string product_list_text(const std::vector<ProductSummary>& products);

// "--dry-run": every object, CONFIG.SYS change, file and folder in order.
// With members, the files changed since the installation are listed as kept.
std::string plan_text(const RemovalPlan& plan, const std::vector<InstallerMember>* members);

// "N files, N folders, N desktop objects and N CONFIG.SYS changes".
std::string plan_counts(const RemovalPlan& plan);

// The window: the product list (or the product named), the confirmation,
// the progress slider and the final box. Returns the exit code.
int run_remove_window(const std::vector<LogSection>& log, const std::string& product,
                      const std::vector<InstallerMember>* members);
