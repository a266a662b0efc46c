// Bit writer for the LZ77 stream: bits go most significant first into 32-bit
// words, and each word is stored little-endian, which is how the decoder's
// bit buffer takes them apart.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the low `count` bits of value (count 0..32).
  void put(uint32_t value, int count) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (value & mask(count));
    bits_ += count;
    if (bits_ >= 32) {
      bits_ -= 32;
      store(static_cast<uint32_t>(acc_ >> bits_));
      acc_ &= mask(bits_);
    }
  }

  // Pads the last word with zero bits and stores it.
  void finish() {
    if (bits_ > 0) {
      store(static_cast<uint32_t>(acc_ << (32 - bits_)));
      acc_ = 0;
      bits_ = 0;
    }
  }

  uint64_t bits_written() const { return out_.size() * 8ull + bits_; }

 private:
  static uint64_t mask(int count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }
  void store(uint32_t word) {
    out_.push_back(static_cast<uint8_t>(word));
    out_.push_back(static_cast<uint8_t>(word >> 8));
    out_.push_back(static_cast<uint8_t>(word >> 16));
    out_.push_back(static_cast<uint8_t>(word >> 24));
  }

  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int bits_ = 0;
};
