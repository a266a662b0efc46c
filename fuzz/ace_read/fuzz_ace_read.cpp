// Fuzzing the archive reader and the decompressor on arbitrary archives: no
// input may make them read or write out of bounds, hang, or disagree with the
// step-by-step reference decoder, whether the archive is read from a file or
// taken from memory.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ace_header.h"
#include "archive_view.h"
#include "fuzz_input.h"
#include "lz_decoder.h"
#include "reader_session.h"
#include "reference_decoder.h"
#include "state.h"

namespace {

// Members that would unpack to more than this end the run: the decoder's
// work per input stays small.
constexpr uint32_t kMaxUnpacked = 1u << 18;

// Decodes every member over a file or a memory view and compares with the
// reference.
void decode_and_compare(const uint8_t* data, size_t size, bool in_memory) {
  FuzzInputFile input(data, size);
  FILE* file = in_memory ? nullptr : input.get();
  if (!in_memory && !file) return;
  ReaderSession session;
  if (in_memory)
    session.open_memory(data, size, true);
  else
    session.open_file(file, 0, uint32_t(size), true);

  std::vector<RefMember> members;
  std::vector<std::vector<uint8_t>> outputs;
  bool solid = false;
  if (find_archive_header()) {
    solid = archive_info.solid != 0;
    while (extract_error == 0 && read_block_header(1)) {
      if (ace_header.type != ACE_TYPE_FILE) continue;
      if (ace_header.unpacked_size() > kMaxUnpacked) break;
      RefMember m;
      m.unpacked = ace_header.unpacked_size();
      m.method = ace_header.method();
      long here = in_memory ? archive_tell(0) : std::ftell(file);
      uint64_t end = std::min<uint64_t>(uint64_t(here) + data_area_left, size);
      if (here >= 0 && uint64_t(here) < end) m.data.assign(data + here, data + end);
      start_file();
      if (extract_error != 0) break;
      std::vector<uint8_t> out;
      uint8_t chunk[LZ_CHUNK_SIZE];
      int n;
      while (extract_error == 0 && (n = decode_chunk(chunk, LZ_CHUNK_SIZE)) > 0) {
        if (n > 1789 + 258) std::abort();
        out.insert(out.end(), chunk, chunk + n);
      }
      if (extract_error != 0) break;
      if (out.size() > m.unpacked) std::abort();
      members.push_back(std::move(m));
      outputs.push_back(std::move(out));
    }
  }
  session.close();

  if (!members.empty() && reference_decode(members, solid) != outputs) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  decode_and_compare(data, size, false);
  decode_and_compare(data, size, true);
  return 0;
}
