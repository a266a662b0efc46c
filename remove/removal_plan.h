// What the install log says about each product, and the plan that undoes
// its installations: desktop objects, CONFIG.SYS edits, files and folders,
// each list in the order the removal works through it.
#pragma once

#include <string>
#include <vector>

#include "install_log_reader.h"

enum ProductState : int {
  PRODUCT_INSTALLED = 0,     // the last run ended after its system changes
  PRODUCT_ABORTED_KEPT = 1,  // ended without system changes; the copied files were kept
  PRODUCT_INCOMPLETE = 2,    // the run ended the process before its end line (killed)
  PRODUCT_REMOVED = 3,       // nothing of it is left to remove
};

// The state's words as --list prints them.
const char* product_state_text(int state);

// One CONFIG.SYS edit as the log shows it: the lines removed or replaced,
// then the line added or written in their place.
struct ConfigEdit {
  std::string config_path;
  std::vector<std::string> removed;
  std::string added;
  bool has_added = false;
};

struct PlannedObject {
  std::string kind;  // "folder", "program", "shadow", "object"
  std::string title;
  std::string object_id;
};

// Something the removal leaves where it is, and why.
struct KeptItem {
  std::string what;
  std::string reason;
};

struct RemovalPlan {
  std::string product;
  std::string version;      // of the newest section removed
  std::string destination;  // where the product lives, as shown (see product_destination.h)
  int state = PRODUCT_REMOVED;
  std::vector<size_t> sections;             // indices of the installation sections undone, oldest first
  std::vector<PlannedObject> objects;       // to destroy, contents before their folders
  std::vector<ConfigEdit> config_edits;     // newest first: the order they are reversed in
  std::vector<std::string> files;           // to delete, in log order
  std::vector<std::string> shared_files;    // kept: an installation of another product holds them too
  std::vector<std::string> folders;         // to remove when empty, deepest first
  std::vector<KeptItem> kept_objects;       // left by rule: no id, or another product's too
};

struct ProductSummary {
  std::string product;
  std::string version;
  std::string destination;
  int state = PRODUCT_REMOVED;
  size_t files = 0, folders = 0, objects = 0, config_edits = 0;
};

// Every product the log names, in the order of their first section.
std::vector<ProductSummary> summarize_products(const std::vector<LogSection>& log);

// The plan for one product (matched exactly). False when the log has no
// section of it.
bool build_removal_plan(const std::vector<LogSection>& log, const std::string& product, RemovalPlan& plan);

// Letter case folded as OS/2 file names compare.
std::string path_key(const std::string& path);
