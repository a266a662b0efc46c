#include "pci_bios.h"

#include <cstddef>

#include "os2.h"

bool open_oemhlp(HFILE* device) {
  ULONG action = 0;
  return DosOpen("OEMHLP$", device, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr) == NO_ERROR;
}

namespace {
// One PCI function of OEMHLP$: the parameter bytes in, the five data bytes
// (return code first) out. False when the call itself fails.
template <size_t N>
bool oemhlp_pci(HFILE device, UCHAR (&parameters)[N], UCHAR (&data)[5]) {
  ULONG parameter_length = N;
  ULONG data_length = sizeof data;
  return DosDevIOCtl(device, IOCTL_OEMHLP, OEMHLP_PCI, parameters, N, &parameter_length, data, sizeof data,
                     &data_length) == NO_ERROR;
}
}  // namespace

uint32_t pci_bios_query(HFILE device, uint8_t* mechanism, uint8_t* last_bus) {
  UCHAR parameters[1] = {PCI_GET_BIOS_INFO};
  UCHAR data[5] = {};
  if (!oemhlp_pci(device, parameters, data) || data[0] != PCI_SUCCESSFUL) return 0;
  uint32_t version = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8);
  if (version == 0) return 0;
  if (mechanism != nullptr) *mechanism = data[1];
  if (last_bus != nullptr) *last_bus = data[4];
  return version;
}

uint32_t pci_read_config_dword(HFILE device, uint32_t reg, uint32_t address) {
  UCHAR parameters[5] = {PCI_READ_CONFIG, static_cast<UCHAR>(address >> 16), static_cast<UCHAR>(address >> 8),
                         static_cast<UCHAR>(reg), 4};
  UCHAR data[5] = {};
  if (!oemhlp_pci(device, parameters, data)) return 0;
  // The return-code byte is not examined: a function that is absent reads
  // as all ones, which the scan recognises by itself.
  return static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
         (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
}
