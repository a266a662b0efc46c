// The two passes over the PCI bus and the choice of the display device.
#include <cstring>
#include <new>
#include <vector>

#include "display_detect.h"
#include "os2.h"

int32_t scan_pci_functions(PciFunctionRecord* records, int32_t slots) {
  HFILE device = 0;
  if (!open_oemhlp(&device)) return 0;
  uint8_t mechanism = 0, last_bus = 0;
  if (pci_bios_query(device, &mechanism, &last_bus) == 0) {
    DosClose(device);
    return 0;
  }
  PciFunctionRecord previous{};
  int32_t count = 0;
  for (uint32_t bus = 0; bus <= last_bus; ++bus) {
    for (uint32_t dev = 0; dev < 32; ++dev) {
      for (uint32_t fn = 0; fn < 8; ++fn) {
        const uint32_t address = pci_function_address(bus, dev, fn);
        if (pci_read_config_dword(device, 0, address) == 0xFFFFFFFFu) continue;
        PciFunctionRecord current{};
        current.size = PCI_RECORD_SIZE;
        current.address = address;
        current.kind = PCI_RECORD_KIND;
        for (uint32_t reg = 0; reg < 16; ++reg) current.config[reg] = pci_read_config_dword(device, reg * 4, address);
        // A single-function device answers under every function number with
        // the same header; a vendor ID of 0 is what a failed read gives.
        const bool same_device = ((current.address ^ previous.address) & 0x00FFF800u) == 0 &&
                                 pci_device_id(current) == pci_device_id(previous);
        const bool duplicate = pci_vendor_id(current) == 0 || same_device;
        if (!duplicate) {
          if (records != nullptr && count < slots) {
            size_t bytes = records[count].size < sizeof current ? records[count].size : sizeof current;
            memcpy(&records[count], &current, bytes);
          }
          ++count;
        }
        previous = current;
      }
    }
  }
  DosClose(device);
  return count;
}

namespace {

bool is_display_class(const PciFunctionRecord& r) {
  const uint8_t base = pci_base_class(r), sub = pci_sub_class(r);
  if (base == 0x03 && (sub == 0x00 || sub == 0x01)) return true;  // VGA or XGA controller
  if (base == 0x00 && sub == 0x01) return true;                    // VGA device from before class codes
  // Other display controllers only of the two makers the product drives.
  return base == 0x03 && sub == 0x80 && (pci_vendor_id(r) == 0x3D3D || pci_vendor_id(r) == 0x104C);
}

bool decodes_io_and_memory(const PciFunctionRecord& r) { return (pci_command(r) & 0x0003) == 0x0003; }

}  // namespace

int32_t find_display_device(PciFunctionRecord* found) {
  const int32_t n = scan_pci_functions(nullptr, 0);
  if (n <= 0) return 0;
  std::vector<PciFunctionRecord> records;
  try {
    records.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (PciFunctionRecord& r : records) r.size = PCI_RECORD_SIZE;
  const int32_t filled = scan_pci_functions(records.data(), n);
  // Only the slots this pass filled hold records; the bus may have changed
  // between the two passes.
  const int32_t usable = filled < n ? filled : n;
  for (int32_t i = 0; i < usable; ++i) {
    if (is_display_class(records[i]) && decodes_io_and_memory(records[i])) {
      if (found != nullptr) *found = records[i];
      return 1;
    }
  }
  return 0;
}
