// The archive format's CRC-32: reflected polynomial 0xEDB88320, register
// preset to 0xFFFFFFFF, no final inversion (archives store the raw register).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t ACE_CRC_INIT = 0xFFFFFFFFu;

// Runs the register over count bytes and returns it.
uint32_t crc32_accumulate(uint32_t crc_register, const void* bytes, size_t count);
// The same, copying the bytes to `out` (not overlapping them) on the way.
uint32_t crc32_copy(uint32_t crc_register, void* out, const void* in, size_t count);
