// kxremove: takes an installed product off the machine again, exactly as its
// installations recorded it in the install log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kxremove.h"
#include "startup_checks.h"
#include "state.h"

namespace {

const char USAGE[] =
    "Usage: kxremove [PRODUCT]                 remove in a window (the product list without PRODUCT)\n"
    "       kxremove --list                    every product the install log knows\n"
    "       kxremove --dry-run PRODUCT         the plan, without changing anything\n"
    "       kxremove --yes PRODUCT             remove without a window or a question\n"
    "       kxremove --installer FILE ...      with the product's installer at hand, keep the files\n"
    "                                          changed since the installation (with any mode above)\n"
    "       kxremove --help\n";

// Printed after USAGE for --help only. Usage errors print USAGE alone.
const char HELP[] =
    "\n"
    "Undoes the installations of PRODUCT that the boot drive's install log\n"
    "(X:\\OS2\\INSTALL\\KXINST.LOG) records and that are not removed yet, oldest\n"
    "first: destroys their desktop objects, undoes their CONFIG.SYS changes (the\n"
    "file as it was is saved as X:\\CONFIG.KXR), deletes their files and then\n"
    "their folders that are empty. What the log does not name is never deleted;\n"
    "a file another product installed too is kept; a folder that still holds\n"
    "anything is kept and named. Each step is recorded in the log as it is done,\n"
    "so a removal that was stopped can be run again and finishes the job.\n"
    "\n"
    "The window runs on the Presentation Manager layer (DISPLAY, or a response\n"
    "file through OS2_PM_SCRIPT); --list, --dry-run and --yes need neither.\n"
    "\n"
    "Exit codes: 0 done; 1 refused, cancelled or partly done (the reason is\n"
    "printed); 2 wrong usage.\n";

int usage_error(const char* text) {
  std::fprintf(stderr, "kxremove: %s\n%s", text, USAGE);
  return KXREMOVE_USAGE;
}

// done counts the steps already finished, so the step about to run is shown as done + 1. For
// example, done 0 and total 5 prints "[1/5] ...". A call with done equal to total prints nothing
// but still flushes.
void print_step(void*, const std::string& step, int done, int total) {
  if (done < total) std::printf("[%d/%d] %s\n", done + 1, total, step.c_str());
  std::fflush(stdout);
}

// The product a name means: exactly, or else ignoring letter case when only
// one product matches so.
const ProductSummary* find_product(const std::vector<ProductSummary>& products, const std::string& name) {
  // An exact match wins even when other products differ from the name only by letter case.
  for (const ProductSummary& p : products)
    if (p.product == name) return &p;
  const ProductSummary* found = nullptr;
  for (const ProductSummary& p : products) {
    if (path_key(p.product) != path_key(name)) continue;
    // A second product with the same path_key as the name makes the result null, so an ambiguous
    // name matches no product.
    if (found != nullptr) return nullptr;
    found = &p;
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false, dry_run = false, yes = false;
  const char* installer = nullptr;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s%s", USAGE, HELP);
      return KXREMOVE_DONE;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--dry-run") {
      dry_run = true;
    } else if (arg == "--yes") {
      yes = true;
    } else if (arg == "--installer") {
      // The file is taken from the next argument, even if it starts with a dash.
      if (++i >= argc) return usage_error("--installer needs the installer's file");
      installer = argv[i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return usage_error(("unknown option " + arg).c_str());
    } else {
      if (arg == "--") {
        // Everything after "--" is a product name, including arguments that start with a dash.
        for (++i; i < argc; ++i) names.push_back(argv[i]);
        break;
      }
      names.push_back(arg);
    }
  }
  // The checks below run on the whole command line before the install log is touched, so usage
  // errors change nothing.
  if (names.size() > 1) return usage_error("name one product only (quote a name with blanks)");
  if (list && (dry_run || yes || installer || !names.empty()))
    return usage_error("--list takes no product and no other option");
  if (dry_run && yes) return usage_error("--dry-run and --yes exclude each other");
  if ((dry_run || yes) && names.empty()) return usage_error("name the product to remove (see kxremove --list)");

  patch_boot_drive_paths();
  std::vector<LogSection> log;
  const int read = read_install_log(install_log_path, log);
  // Only a positive result stops here. Zero or a negative value goes on with whatever was placed
  // in log.
  if (read > 0) {
    std::fprintf(stderr, "kxremove: the install log %s cannot be read: %s\n", install_log_path, std::strerror(errno));
    return KXREMOVE_NOT_DONE;
  }
  const std::vector<ProductSummary> products = summarize_products(log);
  if (list) {
    // The message is printed in addition to the list text when no product is recorded.
    if (products.empty()) std::printf("No installation is recorded in %s.\n", install_log_path);
    std::printf("%s", product_list_text(products).c_str());
    return KXREMOVE_DONE;
  }

  std::vector<InstallerMember> members;
  if (installer != nullptr) {
    std::string why;
    // The installer is read before any removal starts, so its failure leaves nothing changed.
    if (read_installer_members(installer, members, why) != 0) {
      std::fprintf(stderr, "kxremove: %s cannot serve as the product's installer: %s. Nothing was changed.\n",
                   installer, why.c_str());
      return KXREMOVE_NOT_DONE;
    }
  }
  // Without --installer this is null, so the plan and the removal do not treat any files as
  // changed since the installation.
  const std::vector<InstallerMember>* member_list = installer != nullptr ? &members : nullptr;

  // Without --dry-run or --yes, the window handles everything. An empty name makes it start from
  // the product list.
  if (!dry_run && !yes) return run_remove_window(log, names.empty() ? std::string() : names[0], member_list);

  // names[0] exists here, because --dry-run and --yes were refused above without a name.
  const ProductSummary* product = find_product(products, names[0]);
  if (product == nullptr) {
    std::fprintf(stderr, "kxremove: the install log %s records no product \"%s\"; kxremove --list shows those it "
                 "records. Nothing was changed.\n", install_log_path, names[0].c_str());
    return KXREMOVE_NOT_DONE;
  }
  RemovalPlan plan;
  build_removal_plan(log, product->product, plan);
  if (plan.state == PRODUCT_REMOVED) {
    std::printf("\"%s\" is removed already; there is nothing to do.\n", plan.product.c_str());
    return KXREMOVE_DONE;
  }
  if (dry_run) {
    std::printf("%sNothing was changed (--dry-run).\n", plan_text(plan, member_list).c_str());
    return KXREMOVE_DONE;
  }
  RemovalReport report;
  // print_step reports each step on stdout as it runs. The removal's result only picks the exit
  // code; the summary is printed either way.
  const int result = run_removal(plan, install_log_path, member_list, print_step, nullptr, report);
  std::printf("%s", removal_summary(plan, report).c_str());
  return result == 0 ? KXREMOVE_DONE : KXREMOVE_NOT_DONE;
}
