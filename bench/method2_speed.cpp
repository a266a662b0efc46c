#include "method2_speed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ace2_archive.h"
#include "ace2_cipher.h"
#include "ace2_decoder.h"

namespace fs = std::filesystem;

namespace {

// Decodes every member of every vector archive once; returns the bytes.
// The archives' setup (opening, keying the cipher) counts too: the vectors
// are small, so the figure is a lower bound of the decoder's speed.
uint64_t decode_vectors(const fs::path& folder, Ace2Decoder& decoder, bool& intact) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".ace") continue;
    Ace2Archive archive;
    std::string error;
    if (!archive.open(e.path().string(), error)) continue;
    AceCipher cipher;
    uint32_t key[5];
    ace_password_key("secret", key);
    cipher.set_key(key);
    Ace2Member m;
    while (archive.next(m, error) == 1) {
      decoder.reserve_window(m.dictionary_bits());
      const Ace2Result r = decoder.decode(archive.packed_input(m, m.encrypted() ? &cipher : nullptr), m.method,
                                          m.unpacked, [](const uint8_t*, size_t) { return true; });
      intact = intact && r.status == ACE2_OK && r.crc == m.crc;
      total += r.produced;
    }
  }
  return total;
}

}  // namespace

void report_method2_speed() {
  const fs::path folder = ACE2_VECTORS_DIR;
  if (!fs::is_directory(folder)) {
    std::printf("method 2: skipped (no vectors at %s)\n", folder.c_str());
    return;
  }
  double best = 1e300;
  uint64_t bytes = 0;
  bool intact = true;
  Ace2Decoder decoder;  // one window for all, as one archive would have
  for (int round = 0; round < 7; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t round_bytes = 0;
    for (int k = 0; k < 20; ++k) round_bytes += decode_vectors(folder, decoder, intact);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    bytes = round_bytes;
  }
  std::printf("method 2 decode + CRC (synthetic vectors, all modes, %llu bytes a round%s): %.1f MB/s\n",
              static_cast<unsigned long long>(bytes), intact ? "" : ", NOT INTACT", bytes / best / 1e6);
}
