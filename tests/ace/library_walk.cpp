/*
 * Runs the archive reader over a byte buffer and records, for each file block, its header fields,
 * its raw data area and its decoded chunks. walk opens a ReaderSession either on a FILE over the
 * buffer or on the memory itself. It then finds the main header and repeats read_block_header,
 * start_file and decode_chunk until a read fails or extract_error is set. walk_archive and
 * walk_archive_in_memory only choose which of the two views is used.
 */
#include "library_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "ace_header.h"
#include "archive_view.h"
#include "lz_decoder.h"
#include "reader_session.h"
#include "state.h"
#include "test_files.h"

namespace {

// file null: the bytes are read through the memory view.
WalkResult walk(const Bytes& bytes, FILE* file, size_t start, size_t size, int window_bits) {
  WalkResult result;
  // Clamps size so that start + size never passes the end of bytes; the default SIZE_MAX becomes
  // the rest of the buffer.
  size = std::min(size, bytes.size() - start);
  ReaderSession session;
  if (file)
    session.open_file(file, uint32_t(start), uint32_t(size), true);
  else
    session.open_memory(bytes.data(), bytes.size(), true);
  // As if the larger windows could not be had.
  if (window_bits < lz_decoder.window_bits) allocate_window(window_bits);
  result.found = find_archive_header() != 0;
  result.solid = archive_info.solid != 0;
  if (result.found) {
    while (extract_error == 0 && read_block_header(1)) {
      if (ace_header.type != ACE_TYPE_FILE) continue;
      WalkedMember m;
      m.name.assign(ace_header.name(), ace_header.name_length());
      m.unpacked = ace_header.unpacked_size();
      m.method = ace_header.method();
      m.stored_crc = ace_header.stored_crc();
      m.attributes = ace_header.attributes();
      // Taken before start_file and decoding move the stream, so it is the member's first data
      // byte, read as an offset into bytes. end also stops at the view's end, so a truncated
      // member keeps only the bytes that are there.
      const size_t here = file ? size_t(std::ftell(file)) : size_t(archive_tell(0));
      const size_t end = std::min(here + data_area_left, start + size);
      if (here < end) m.data_area.assign(bytes.begin() + long(here), bytes.begin() + long(end));
      start_file();
      if (extract_error != 0) break;
      uint8_t chunk[LZ_CHUNK_SIZE];
      int n;
      while (extract_error == 0 && (n = decode_chunk(chunk, LZ_CHUNK_SIZE)) > 0) {
        m.output.insert(m.output.end(), chunk, chunk + n);
        m.chunk_sizes.push_back(n);
      }
      m.crc = lz_decoder.file_crc;
      result.members.push_back(std::move(m));
    }
  }
  result.extract_error = extract_error;
  session.close();
  return result;
}

}  // namespace

WalkResult walk_archive(const Bytes& bytes, size_t start, size_t size, int window_bits) {
  // fmemopen takes a non-const buffer, so it opens over a copy that lives until the walk has
  // ended.
  Bytes copy = bytes;
  if (copy.empty()) copy.push_back(0);  // fmemopen needs a buffer
  FILE* file = fmemopen(copy.data(), bytes.empty() ? 1 : copy.size(), "rb");
  WalkResult result = walk(bytes, file, start, size, window_bits);
  std::fclose(file);
  return result;
}

WalkResult walk_archive_in_memory(const Bytes& bytes) {
  // No FILE and no offset: the whole buffer with the usual 20-bit window.
  return walk(bytes, nullptr, 0, SIZE_MAX, 20);
}

std::string sample_path(const std::string& name) {
  std::string path = std::string(ACE_SAMPLES_DIR) + "/" + name;
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? path : std::string();
}

Bytes file_bytes(const std::string& path) {
  const std::string bytes = read_file(path);
  return Bytes(bytes.begin(), bytes.end());
}
