/*
 * Derives a five-word key from a password by one SHA-style compression of a single padded block.
 * set_key expands that key into the 18-word P array and four 256-word S-boxes of a 16-round
 * Feistel cipher. encrypt and decrypt then run that cipher over two-word blocks, each chained by
 * XOR with the previous ciphertext block kept in chain. set_key comes before either.
 */
#include "ace2_cipher.h"

#include <cstring>
#include <utility>

namespace {

// Only called with 5 and 30; n = 0 would shift by 32.
inline uint32_t rotl(uint32_t v, int n) { return v << n | v >> (32 - n); }
inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

constexpr uint32_t kInit[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

}  // namespace

// Block words are loaded little-endian, so the key depends on this byte order. For example, "abc"
// fills bytes 0 to 2, puts 0x80 at byte 3 and 24 in the last word.
void ace_password_key(const std::string& password, uint32_t key[5]) {
  // One 64-byte block: the password (at most 50 bytes), 0x80, zeros, and the
  // bit length in the last word alone.
  const size_t length = password.size() < ACE_PASSWORD_MAX ? password.size() : ACE_PASSWORD_MAX;
  uint8_t block[64] = {};
  std::memcpy(block, password.data(), length);
  block[length] = 0x80;
  store_le32(block + 60, static_cast<uint32_t>(8 * length));
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = load_le32(block + 4 * t);
  // The older schedule: no rotation of the mixed word.
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  uint32_t a = kInit[0], b = kInit[1], c = kInit[2], d = kInit[3], e = kInit[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  }
  // The key is the start values plus the final working values.
  key[0] = kInit[0] + a;
  key[1] = kInit[1] + b;
  key[2] = kInit[2] + c;
  key[3] = kInit[3] + d;
  key[4] = kInit[4] + e;
}

namespace {

// The four bytes of x, highest first, index s[0] to s[3]; the sums wrap modulo 2^32.
inline uint32_t round_f(const AceCipher& c, uint32_t x) {
  return ((c.s[0][x >> 24] + c.s[1][(x >> 16) & 255]) ^ c.s[2][(x >> 8) & 255]) + c.s[3][x & 255];
}

}  // namespace

void AceCipher::encrypt_block(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= p[i];
    r ^= round_f(*this, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p[16];
  l ^= p[17];
  left = l;
  right = r;
}

// Applying P in reverse order makes decrypt_block undo encrypt_block.
void AceCipher::decrypt_block(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 17; i >= 2; --i) {
    l ^= p[i];
    r ^= round_f(*this, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p[1];
  l ^= p[0];
  left = l;
  right = r;
}

void AceCipher::set_key(const uint32_t key[5]) {
  // The key words repeat every five entries: p[5] is mixed with key[0].
  for (int i = 0; i < 18; ++i) p[i] = ACE_BLOWFISH_P_INIT[i] ^ key[i % 5];
  std::memcpy(s, ACE_BLOWFISH_S_INIT, sizeof s);
  uint32_t l = 0, r = 0;
  // A zero block is encrypted again and again; each result replaces the next two P, then S,
  // entries, so later rounds already use the new values: 9 encryptions for P, 512 for S.
  for (int i = 0; i < 18; i += 2) {
    encrypt_block(l, r);
    p[i] = l;
    p[i + 1] = r;
  }
  for (int box = 0; box < 4; ++box)
    for (int j = 0; j < 256; j += 2) {
      encrypt_block(l, r);
      s[box][j] = l;
      s[box][j + 1] = r;
    }
  restart();
}

void AceCipher::decrypt(uint8_t* data, size_t count) {
  for (size_t at = 0; at + ACE_CIPHER_BLOCK <= count; at += ACE_CIPHER_BLOCK) {
    // The ciphertext words are saved before decryption overwrites them, since they become the next
    // chain; a trailing partial block is left as it is.
    const uint32_t c0 = load_le32(data + at), c1 = load_le32(data + at + 4);
    uint32_t l = c0, r = c1;
    decrypt_block(l, r);
    store_le32(data + at, l ^ chain[0]);
    store_le32(data + at + 4, r ^ chain[1]);
    chain[0] = c0;
    chain[1] = c1;
  }
}

void AceCipher::encrypt(uint8_t* data, size_t count) {
  for (size_t at = 0; at + ACE_CIPHER_BLOCK <= count; at += ACE_CIPHER_BLOCK) {
    // Plaintext is XORed with chain before encryption and the ciphertext becomes the next chain,
    // so decrypt from the same start chain reverses it.
    uint32_t l = load_le32(data + at) ^ chain[0], r = load_le32(data + at + 4) ^ chain[1];
    encrypt_block(l, r);
    store_le32(data + at, l);
    store_le32(data + at + 4, r);
    chain[0] = l;
    chain[1] = r;
  }
}
