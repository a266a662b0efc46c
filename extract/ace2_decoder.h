// The decoder of ACE 2.0 archives for the tools: stored members, the LZ77
// method of ACE 1.0 and method 2 with its modes (LZ77, EXE, DELTA, SOUND,
// PIC), with a window of up to 4 MiB that carries over from member to member
// in solid archives. The installer keeps its own ACE 1.0 decoder
// (lz_decoder.h); this one serves acetool, which must read what the 2.x
// archivers wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

enum : uint8_t { ACE_METHOD_V2 = 2 };

// Largest dictionary of the format: 2^22 bytes.
constexpr int ACE2_MAX_WINDOW_BITS = 22;
constexpr int ACE2_MIN_WINDOW_BITS = 10;

enum Ace2Status : int {
  ACE2_OK = 0,
  ACE2_CORRUPT = 1,        // the packed stream breaks a rule of the format
  ACE2_READ_ERROR = 2,     // the input reported an error
  ACE2_UNKNOWN_METHOD = 3,
};

// The member's packed bytes in order, joined across volumes and decrypted.
// read returns the count read (0 at the end) or -1 on an error.
using Ace2Input = std::function<long(uint8_t* buffer, size_t count)>;
// Takes the member's unpacked bytes in order; false reports a write failure
// (decoding goes on, so that a solid window stays right).
using Ace2Output = std::function<bool(const uint8_t* bytes, size_t count)>;

struct Ace2Result {
  Ace2Status status = ACE2_OK;
  uint32_t crc = 0;         // CRC register over the bytes produced (raw, as archives store it)
  uint64_t produced = 0;
  bool output_failed = false;
  uint8_t modes = 0;  // bit n set: a section of mode n was decoded (method 2)
};

// Names of the modes of method 2, by number.
extern const char* const ACE2_MODE_NAMES[8];

class Ace2Decoder {
 public:
  Ace2Decoder();
  ~Ace2Decoder();
  Ace2Decoder(const Ace2Decoder&) = delete;
  Ace2Decoder& operator=(const Ace2Decoder&) = delete;

  // Makes the window at least 2^bits bytes (bits clamped to 10..22); a larger
  // window keeps the bytes it held, so a solid archive whose members ask for
  // more goes on. Returns false when memory is short.
  bool reserve_window(int bits);
  // Decodes one member of `size` unpacked bytes. The window and its position
  // carry over from the previous member, solid archive or not: a valid
  // non-solid member never reaches back before its own start, and for
  // streams that do, the 2.x archivers' reader continues the window too.
  Ace2Result decode(const Ace2Input& input, int method, uint64_t size, const Ace2Output& output);

  struct State;

 private:
  std::unique_ptr<State> state_;
};
