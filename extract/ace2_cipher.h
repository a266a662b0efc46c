// Encryption of ACE 2.0 members: Blowfish with a 160-bit key in CBC mode,
// IV 0, restarted for every member. ACE departs from textbook Blowfish in its
// initial tables (three words), in the byte order of the block halves (little
// endian) and in how the key is made from the password (one block of a SHA-0
// style compression, words loaded little endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern const uint32_t ACE_BLOWFISH_P_INIT[18];
extern const uint32_t ACE_BLOWFISH_S_INIT[4][256];

// Encrypted data areas are whole cipher blocks.
constexpr size_t ACE_CIPHER_BLOCK = 8;
// Only this many bytes of a password count.
constexpr size_t ACE_PASSWORD_MAX = 50;

// The five key words made from a password.
void ace_password_key(const std::string& password, uint32_t key[5]);

struct AceCipher {
  uint32_t p[18];
  uint32_t s[4][256];
  uint32_t chain[2];  // the previous cipher block (CBC)

  // Key schedule from the five key words; the chain starts at zero.
  void set_key(const uint32_t key[5]);
  // Starts a member: the chain goes back to zero, the keyed tables stay.
  void restart() { chain[0] = chain[1] = 0; }
  void encrypt_block(uint32_t& left, uint32_t& right) const;
  void decrypt_block(uint32_t& left, uint32_t& right) const;
  // Decrypts count bytes in place (count a multiple of 8), continuing the
  // chain from the previous call.
  void decrypt(uint8_t* data, size_t count);
  // Encrypts in place the same way (for tests and for writers).
  void encrypt(uint8_t* data, size_t count);
};
