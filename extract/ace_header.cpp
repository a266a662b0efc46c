#include "ace_header.h"

#include <algorithm>
#include <cstring>

#include "ace_crc.h"
#include "archive_view.h"
#include "info_sink.h"

const char ACE_SIGNATURE[8] = "**ACE**";

AceHeader ace_header;
ArchiveInfo archive_info;
uint32_t data_area_left = 0;

namespace {

const char MSG_ARCHIVE_BROKEN[] = "\nError: archive is broken\n";

// The archive view's handle; archive_open always gives 0.
constexpr int kArchive = 0;

// Fixed fields of each view must lie within the kept header bytes: headers
// shorter than that are damaged, never read beyond their end.
bool header_fields_fit(const AceHeader& h) {
  const uint32_t end = 4 + h.kept;  // first offset past the kept bytes
  if (end < ACE_OFS_FLAGS + 2) return false;
  if ((h.flags & ACE_FLAG_DATA_SIZE) && end < ACE_OFS_DATA_SIZE + 4) return false;
  if (h.type == ACE_TYPE_MAIN) {
    if (end < ACE_OFS_AV_TEXT) return false;
    return ACE_OFS_AV_TEXT + h.u8(ACE_OFS_AV_LENGTH) <= end;
  }
  if (h.type == ACE_TYPE_FILE) {
    if (end < ACE_OFS_NAME) return false;
    return ACE_OFS_NAME + h.name_length() <= end;
  }
  return true;
}

}  // namespace

void reset_archive_reader() {
  std::memset(&ace_header, 0, sizeof ace_header);
  std::memset(&archive_info, 0, sizeof archive_info);
  data_area_left = 0;
}

int read_block_header(int report_damage) {
  AceHeader& h = ace_header;
  if (data_area_left != 0) archive_seek(kArchive, static_cast<long>(data_area_left), 1);
  // Whatever happens below, the previous data area has been passed.
  data_area_left = 0;

  if (archive_read(kArchive, h.bytes, 4) != 4) return 0;
  const uint32_t size = h.u16(ACE_OFS_SIZE);
  h.kept = std::min(size, ACE_HEADER_KEEP);
  if (archive_read(kArchive, h.bytes + 4, h.kept) != static_cast<long>(h.kept)) return 0;
  uint32_t reg = crc32_accumulate(ACE_CRC_INIT, h.bytes + 4, h.kept);
  uint32_t remaining = size - h.kept;
  uint8_t scratch[ACE_SCAN_BUFFER];
  while (remaining != 0) {
    uint32_t piece = std::min(remaining, ACE_SCAN_BUFFER);
    if (archive_read(kArchive, scratch, piece) != static_cast<long>(piece)) return 0;
    reg = crc32_accumulate(reg, scratch, piece);
    remaining -= piece;
  }

  h.type = h.kept >= 1 ? h.bytes[ACE_OFS_TYPE] : 0;
  h.flags = h.kept >= 3 ? h.u16(ACE_OFS_FLAGS) : 0;
  h.data_size = ((h.flags & ACE_FLAG_DATA_SIZE) && h.kept >= 7) ? h.u32(ACE_OFS_DATA_SIZE) : 0;

  bool ok = h.u16(ACE_OFS_CRC) == (reg & 0xFFFF) && header_fields_fit(h);
  if (!ok) {
    if (report_damage) info_sink(MSG_ARCHIVE_BROKEN);
    return 0;
  }
  data_area_left = h.data_size;
  return 1;
}

int find_archive_header() {
  uint8_t buffer[ACE_SCAN_BUFFER] = {};
  uint32_t kept = 0;
  uint32_t total = 0;
  data_area_left = 0;
  while (total < ACE_SCAN_LIMIT) {
    const uint32_t before = total;
    long got = archive_read(kArchive, buffer + kept, ACE_SCAN_BUFFER - kept);
    if (got <= 0) break;  // end of the archive
    total += static_cast<uint32_t>(got);
    const uint32_t filled = kept + static_cast<uint32_t>(got);
    for (uint32_t i = 0; i + 7 <= filled; ++i) {
      if (std::memcmp(buffer + i, ACE_SIGNATURE, 7) != 0) continue;
      const uint32_t signature_at = before + i - kept;  // offset in the archive
      // A header needs its 7 bytes in front of the signature.
      if (signature_at < ACE_SIGNATURE_OFFSET) continue;
      archive_seek(kArchive, static_cast<long>(signature_at - ACE_SIGNATURE_OFFSET), 0);
      // A rejected candidate's data size must not move the next one.
      data_area_left = 0;
      if (read_block_header(0) && ace_header.type == ACE_TYPE_MAIN) {
        const AceHeader& h = ace_header;
        archive_info.flags = h.flags;
        archive_info.solid = (h.flags & ACE_FLAG_SOLID) ? 1 : 0;
        archive_info.multi_volume = (h.flags & ACE_FLAG_MULTI_VOLUME) ? 1 : 0;
        archive_info.volume_number = h.u8(ACE_OFS_VOLUME);
        archive_info.created = h.u32(ACE_OFS_CREATED);
        archive_info.version_needed = h.u8(ACE_OFS_VERSION_NEEDED);
        archive_info.version_made = h.u8(ACE_OFS_VERSION_MADE);
        return 1;
      }
    }
    data_area_left = 0;
    archive_seek(kArchive, static_cast<long>(total), 0);
    std::memmove(buffer, buffer + ACE_SCAN_BUFFER - ACE_SCAN_KEEP, ACE_SCAN_KEEP);
    kept = ACE_SCAN_KEEP;
  }
  return 0;
}
