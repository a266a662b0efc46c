// PCI BIOS services through the "OEMHLP$" device (category 0x80, function
// 0x0B), and the record kept for each PCI function found.
#pragma once

#include <cstdint>

#include "os2def.h"

// One PCI function: 104 bytes, laid out as the scan hands them on.
struct PciFunctionRecord {
  uint32_t size;         // always 104; the caller presets it in each slot
  uint32_t address;      // bit 31, bus << 16, device << 11, function << 8
  uint32_t kind;         // always 2
  uint32_t config[16];   // configuration registers 0x00 to 0x3C
  uint8_t reserved[28];  // zero
};
static_assert(sizeof(PciFunctionRecord) == 104, "PciFunctionRecord is 104 bytes");

#define PCI_RECORD_SIZE 104
#define PCI_RECORD_KIND 2

// Fields of the configuration header.
inline uint16_t pci_vendor_id(const PciFunctionRecord& r) { return static_cast<uint16_t>(r.config[0]); }
inline uint16_t pci_device_id(const PciFunctionRecord& r) { return static_cast<uint16_t>(r.config[0] >> 16); }
inline uint16_t pci_command(const PciFunctionRecord& r) { return static_cast<uint16_t>(r.config[1]); }
inline uint8_t pci_sub_class(const PciFunctionRecord& r) { return static_cast<uint8_t>(r.config[2] >> 16); }
inline uint8_t pci_base_class(const PciFunctionRecord& r) { return static_cast<uint8_t>(r.config[2] >> 24); }

// The PCI function address of bus, device (0-31) and function (0-7).
inline uint32_t pci_function_address(uint32_t bus, uint32_t device, uint32_t function) {
  return 0x80000000u | (bus << 16) | (device << 11) | (function << 8);
}

// Subfunction 0 on the open "OEMHLP$" device: the version word (major
// version in the low byte, minor in the high byte) with the hardware
// mechanism and the last bus number; 0 when the request fails, reports an
// error or no version.
uint32_t pci_bios_query(HFILE device, uint8_t* mechanism, uint8_t* last_bus);

// Subfunction 3: one 32-bit configuration register of the function at
// address; 0 when the request itself fails.
uint32_t pci_read_config_dword(HFILE device, uint32_t reg, uint32_t address);

// Opens "OEMHLP$"; false when the system has no such device.
bool open_oemhlp(HFILE* device);
