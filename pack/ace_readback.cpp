/*
 * Walks an in-memory archive with the extractor's reader session. After the main header, each file
 * block's header fields are copied into a member. Its data is then decoded chunk by chunk, and the
 * decoder's CRC and byte count are checked against the header. Results arrive through shared
 * objects such as ace_header, archive_info, lz_decoder and extract_error, so start_file follows
 * each header before decode_chunk. The file variant loads the whole file and calls the same
 * routine.
 */
#include "ace_readback.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ace_header.h"
#include "lz_decoder.h"
#include "reader_session.h"
#include "state.h"

int ace_read_back(const uint8_t* data, size_t size, bool keep_data, AceReadArchive& out,
                  std::string* error) {
  // Reset first, so on failure out holds only the members decoded up to that point.
  out = AceReadArchive{};
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return 1;
  };
  if (size == 0 || size > 0xFFFFFFFFu) return fail("archive empty or too large");
  ReaderSession session;
  int rc = 0;
  if (session.open_memory(data, size, true) != 0) {
    rc = fail("no memory for the window");
  } else {
    if (!find_archive_header()) {
      rc = fail("no main header");
    } else {
      out.solid = archive_info.solid;
      uint8_t chunk[LZ_CHUNK_SIZE];
      while (read_block_header(1)) {
        if (ace_header.type != ACE_TYPE_FILE) continue;
        AceReadMember m;
        m.name.assign(ace_header.name(), ace_header.name_length());
        m.attributes = ace_header.attributes();
        m.dos_time = ace_header.file_time();
        m.method = ace_header.method();
        m.packed = ace_header.packed_size();
        m.unpacked = ace_header.unpacked_size();
        const uint32_t stored_crc = ace_header.stored_crc();
        start_file();
        uint64_t produced = 0;
        while (extract_error == 0) {
          const int n = decode_chunk(chunk, LZ_CHUNK_SIZE);
          if (n == 0) break;
          produced += static_cast<uint64_t>(n);
          if (keep_data) m.data.insert(m.data.end(), chunk, chunk + n);
        }
        // Both must hold: a stream whose CRC matches but which stops short of the header's
        // unpacked size is still marked bad.
        m.crc_ok = lz_decoder.file_crc == stored_crc && produced == m.unpacked;
        out.members.push_back(std::move(m));
        // The failing member is already in out when the walk stops.
        if (extract_error != 0) {
          rc = fail("decoder error");
          break;
        }
      }
    }
  }
  return rc;
}

int ace_read_back_file(const std::string& path, bool keep_data, AceReadArchive& out,
                       std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ace_read_back(bytes.data(), bytes.size(), keep_data, out, error);
}
