/*
 * Loads the benchmark corpus into memory. Each path is either a regular file, stored under its own
 * name, or a folder walked recursively, whose files are sorted by path and stored under the
 * folder's last name. Names are made backslash-separated with no leading backslash. The whole list
 * is then sorted by name and only one file per name is kept.
 */
#include "bench_corpus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Only a failed open counts as failure; the read replaces whatever bytes held.
bool read_file(const fs::path& p, std::vector<uint8_t>& bytes) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// For example, "/usr/x" becomes "usr\x".
std::string stored(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  while (!s.empty() && s[0] == '\\') s.erase(0, 1);
  return s;
}

}  // namespace

bool load_corpus(const std::vector<std::string>& paths, std::vector<CorpusFile>& out) {
  for (const std::string& root : paths) {
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) {
      CorpusFile f{stored(fs::path(root).filename().string()), {}};
      if (read_file(root, f.bytes)) out.push_back(std::move(f));
      continue;
    }
    std::vector<fs::path> files;
    // An error from the walk or from a type check ends this folder's walk, keeping the files found
    // so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    // Sorting makes the order independent of the order the directory is listed in.
    std::sort(files.begin(), files.end());
    const std::string base = fs::path(root).filename().string();
    for (const fs::path& p : files) {
      // For example, root "/usr/include/c++/12" and file ".../12/vector" give "12\vector".
      CorpusFile f{stored(base + "/" + fs::relative(p, root, ec).string()), {}};
      if (read_file(p, f.bytes)) out.push_back(std::move(f));
    }
  }
  // Stored names must be unique.
  std::sort(out.begin(), out.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
  // std::sort is not stable, so which of two equally named files survives is not fixed.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const CorpusFile& a, const CorpusFile& b) { return a.name == b.name; }),
            out.end());
  if (out.empty()) {
    std::fprintf(stderr, "ace-bench: no readable files in the corpus\n");
    return false;
  }
  return true;
}
