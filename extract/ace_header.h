// ACE archive structure: block headers, the main-header search and the
// data-area bookkeeping. The archive is read only through the archive view
// (archive_open/seek/read/close of payload/archive_view.h).
#pragma once

#include <cstdint>

// Header bytes kept behind the 4-byte prefix (CRC, size); longer headers are
// checked over all their bytes but only this many are kept.
constexpr uint32_t ACE_HEADER_KEEP = 2039;
// Scan buffer of the signature search, also the scratch buffer of the reader.
constexpr uint32_t ACE_SCAN_BUFFER = 1024;
constexpr uint32_t ACE_SCAN_KEEP = 512;
constexpr uint32_t ACE_SCAN_LIMIT = 65536;
// The main header's signature sits this many bytes behind the header start.
constexpr uint32_t ACE_SIGNATURE_OFFSET = 7;
extern const char ACE_SIGNATURE[8];  // "**ACE**"

enum : uint8_t { ACE_TYPE_MAIN = 0, ACE_TYPE_FILE = 1 };

// Header flags.
enum : uint16_t {
  ACE_FLAG_DATA_SIZE = 0x0001,
  ACE_FLAG_COMMENT = 0x0002,
  ACE_FLAG_MULTI_VOLUME = 0x0800,  // main header
  ACE_FLAG_AUTHENTICITY = 0x1000,  // main header
  ACE_FLAG_SPLIT_AFTER = 0x2000,   // file header: data continues in the next volume
  ACE_FLAG_PASSWORD = 0x4000,      // file header
  ACE_FLAG_SOLID = 0x8000,         // main header (file header: compressed in solid mode)
};

// Byte offsets within a block, counted from the block's first byte.
enum : uint32_t {
  ACE_OFS_CRC = 0,
  ACE_OFS_SIZE = 2,
  ACE_OFS_TYPE = 4,
  ACE_OFS_FLAGS = 5,
  ACE_OFS_DATA_SIZE = 7,
  // main header
  ACE_OFS_SIGNATURE = 7,
  ACE_OFS_VERSION_NEEDED = 14,
  ACE_OFS_VERSION_MADE = 15,
  ACE_OFS_HOST = 16,
  ACE_OFS_VOLUME = 17,
  ACE_OFS_CREATED = 18,
  ACE_OFS_AV_LENGTH = 30,
  ACE_OFS_AV_TEXT = 31,
  // file header
  ACE_OFS_PACKED = 7,
  ACE_OFS_UNPACKED = 11,
  ACE_OFS_TIME = 15,
  ACE_OFS_ATTRIBUTES = 19,
  ACE_OFS_FILE_CRC = 23,
  ACE_OFS_METHOD = 27,
  ACE_OFS_QUALITY = 28,
  ACE_OFS_PARAMETER = 29,
  ACE_OFS_NAME_LENGTH = 33,
  ACE_OFS_NAME = 35,
};

constexpr uint32_t ACE_ATTR_DIRECTORY = 0x10;

// The current header: the last one read. Fields of the main or file view are
// available when read_block_header accepted the header; it checks that the
// fixed fields and the name (or authenticity text) lie within the kept bytes.
struct AceHeader {
  uint8_t bytes[4 + ACE_HEADER_KEEP];
  uint32_t kept;       // header bytes behind the prefix that are in `bytes`
  uint8_t type;        // ACE_TYPE_*
  uint16_t flags;      // ACE_FLAG_*
  uint32_t data_size;  // 0 without ACE_FLAG_DATA_SIZE

  uint8_t u8(uint32_t offset) const { return bytes[offset]; }
  uint16_t u16(uint32_t offset) const { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }
  uint32_t u32(uint32_t offset) const {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
  }

  // File view.
  uint32_t packed_size() const { return u32(ACE_OFS_PACKED); }
  uint32_t unpacked_size() const { return u32(ACE_OFS_UNPACKED); }
  uint32_t file_time() const { return u32(ACE_OFS_TIME); }
  uint32_t attributes() const { return u32(ACE_OFS_ATTRIBUTES); }
  uint32_t stored_crc() const { return u32(ACE_OFS_FILE_CRC); }
  uint8_t method() const { return u8(ACE_OFS_METHOD); }
  uint8_t quality() const { return u8(ACE_OFS_QUALITY); }
  uint16_t parameter() const { return u16(ACE_OFS_PARAMETER); }
  uint16_t name_length() const { return u16(ACE_OFS_NAME_LENGTH); }
  const char* name() const { return reinterpret_cast<const char*>(bytes + ACE_OFS_NAME); }
};

// Taken from the main header when it is found.
struct ArchiveInfo {
  int32_t solid;         // flag bit 15
  int32_t multi_volume;  // flag bit 11
  uint8_t volume_number;
  uint32_t created;      // DOS date (high 16 bits) and time
  uint16_t flags;        // the main header's flags, for listings
  uint8_t version_needed;
  uint8_t version_made;
};

extern AceHeader ace_header;
extern ArchiveInfo archive_info;
// Bytes of the current block's data area not yet read; skipped before the
// next header is read.
extern uint32_t data_area_left;

// Returns the reader to its initial state (remainder 0, no header).
void reset_archive_reader();

// Finds the main header by its signature within the archive's first 65,536
// bytes, reads it and fills archive_info. The archive must be open. Returns 1
// when found, 0 otherwise.
int find_archive_header();

// Reads the next block header (after skipping what is left of the previous
// data area) into ace_header. Returns 1 when it was read completely, its CRC
// matched and its fields fit; 0 otherwise. With report_damage, a damaged
// header is reported to the informational sink.
int read_block_header(int report_damage);
