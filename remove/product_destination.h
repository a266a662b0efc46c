// The folder kxremove names as where a product lives ("Remove ... from
// C:\QRX?"), from the files of its newest installation and what the disk
// holds now.
#pragma once

#include <string>
#include <vector>

// files: the newest installation's files, in log order. product_paths: every
// file and folder the log's lines of the product name. The files are grouped
// by top-level folder (drive and first folder) and the largest group taken;
// the folder that holds all of that group is the fallback. From there, down
// towards the product's files, the first folder that holds at least half of
// the group and nothing on disk the product's lines do not name is shown, so
// that a product below a system folder is not shown as that system folder.
// Empty when there are no files.
std::string destination_of(const std::vector<std::string>& files, const std::vector<std::string>& product_paths);
