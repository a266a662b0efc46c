// The benchmark's corpus: files read into memory, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CorpusFile {
  std::string name;  // stored name, backslash-separated
  std::vector<uint8_t> bytes;
};

// Reads every regular file below each path (a file counts as itself; links
// are followed). Returns false with a message on stderr when nothing is read.
bool load_corpus(const std::vector<std::string>& paths, std::vector<CorpusFile>& out);
