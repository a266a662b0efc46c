#include "payload_archives.h"

#include <vector>

#include "ace_header.h"
#include "lz_decoder.h"
#include "reader_session.h"
#include "state.h"

int summarize_archive(FILE* file, uint32_t start, uint32_t size, bool test, ArchiveSummary& summary,
                      std::string& error) {
  summary = ArchiveSummary{};
  ReaderSession session;
  if (session.open_file(file, start, size, test) != 0) {
    error = "not enough memory for the decoder window";
    return 1;
  }
  if (!find_archive_header()) {
    error = "no ACE main header found";
    return 1;
  }
  summary.solid = archive_info.solid;

  std::vector<uint8_t> chunk(LZ_CHUNK_SIZE);
  while (read_block_header(0)) {
    if (ace_header.type != ACE_TYPE_FILE) continue;
    std::string name(ace_header.name(), ace_header.name_length());
    if (size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
    ++summary.members;
    if (name.size() > summary.longest_name.size()) summary.longest_name = name;
    summary.names.push_back(name);
    bool directory = (ace_header.attributes() & ACE_ATTR_DIRECTORY) != 0;
    if (directory) ++summary.directories;
    else summary.unpacked += ace_header.unpacked_size();
    // As the installer does: every member starts in the decoder; in a solid
    // archive a directory runs through it too (and its CRC is checked), so
    // that the window stays right for the members after it.
    if (!test || (directory && !summary.solid)) continue;

    start_file();
    while (extract_error == 0 && decode_chunk(chunk.data(), LZ_CHUNK_SIZE) > 0) {
    }
    if (extract_error != 0 || lz_decoder.file_crc != ace_header.stored_crc()) {
      if (summary.crc_failures++ == 0) summary.first_failure = name;
      if (extract_error != 0) break;  // the decoder cannot go on in this archive
    }
  }

  // A clean end leaves the reader at the archive's end; anything earlier is
  // a damaged header.
  long position = std::ftell(file);
  if (extract_error == 0 && position >= 0 && static_cast<uint64_t>(position) < static_cast<uint64_t>(start) + size) {
    error = "a damaged block header at archive offset " + std::to_string(position - start);
    return 1;
  }
  if (extract_error != 0 && summary.crc_failures == 0) {
    error = "the decoder stopped with error " + std::to_string(extract_error);
    return 1;
  }
  return 0;
}
