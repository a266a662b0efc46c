// Fuzzing the ACE 2.0 reader of the tools: archives (headers, volumes,
// encrypted data areas) and bare method-2 streams. No input may make it read
// or write out of bounds, hang, or report more bytes than a member holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "ace2_archive.h"
#include "ace2_cipher.h"
#include "ace2_decoder.h"

namespace {

// Members that would unpack to more than this are skipped: the work per
// input stays small.
constexpr uint64_t kMaxUnpacked = 1u << 16;
// Windows are held at 64 KiB: the allocation would dominate each run.
constexpr int kMaxWindowBits = 16;

bool check_archive(const uint8_t* data, size_t size) {
  const int fd = memfd_create("fuzz-ace2", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return false;
  }
  {
    Ace2Archive archive;
    std::string error;
    if (archive.open("/proc/self/fd/" + std::to_string(fd), error)) {
      AceCipher cipher;
      uint32_t key[5];
      ace_password_key("secret", key);
      cipher.set_key(key);
      Ace2Decoder decoder;
      Ace2Member m;
      for (int n = 0; n < 64 && archive.next(m, error) == 1; ++n) {
        if (m.unpacked > kMaxUnpacked) continue;
        decoder.reserve_window(std::min(m.dictionary_bits(), kMaxWindowBits));
        const Ace2Result r = decoder.decode(archive.packed_input(m, m.encrypted() ? &cipher : nullptr), m.method,
                                            m.unpacked, [](const uint8_t*, size_t) { return true; });
        if (r.produced > m.unpacked) std::abort();
      }
    }
  }
  close(fd);
  return true;
}

void check_stream(const uint8_t* data, size_t size) {
  // Byte 0: low bit encrypted (key from "secret"), the rest the dictionary;
  // bytes 1-2: the unpacked size in units of 4 bytes.
  if (size < 3) return;
  const bool encrypted = data[0] & 1;
  const int bits = 10 + (data[0] >> 1) % (kMaxWindowBits - 9);
  const uint64_t unpacked = (static_cast<uint64_t>(data[1]) | static_cast<uint64_t>(data[2]) << 8) * 4;
  std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  if (encrypted) {
    bytes.resize(bytes.size() - bytes.size() % ACE_CIPHER_BLOCK);
    AceCipher cipher;
    uint32_t key[5];
    ace_password_key("secret", key);
    cipher.set_key(key);
    cipher.decrypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  }
  size_t at = 0;
  Ace2Decoder decoder;
  decoder.reserve_window(bits);
  const Ace2Result r = decoder.decode(
      [&](uint8_t* out, size_t n) {
        const size_t k = std::min(n, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, k);
        at += k;
        return static_cast<long>(k);
      },
      ACE_METHOD_V2, unpacked, [](const uint8_t*, size_t) { return true; });
  if (r.produced > unpacked) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8 + 7 && std::memcmp(data + 7, "**ACE**", 7) == 0)
    check_archive(data, size);
  else
    check_stream(data, size);
  return 0;
}
