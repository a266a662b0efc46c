// The PCI configuration space that "OEMHLP$" serves: a snapshot of the
// host's bus (sysfs), of a fixture file, or no PCI BIOS at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os2cp {

struct PciFunction {
  uint8_t bus = 0, device = 0, function = 0;
  std::vector<uint8_t> config;  // as much of the 256-byte space as could be read
};

struct PciBus {
  bool bios_present = false;
  uint8_t last_bus = 0;
  std::vector<PciFunction> functions;
  // Reads 1, 2 or 4 bytes; a function that is not there reads as all ones.
  uint32_t read(uint8_t bus, uint8_t devfn, uint8_t reg, uint8_t size) const;
};

// A fixture holds at most 65,536 functions (256 buses of 32 devices of 8);
// a line each with room for comments stays far below this.
constexpr size_t PCI_FIXTURE_LIMIT = 8u << 20;

// From the OS2_PCI setting: "" = the host's bus, "none" = no PCI BIOS,
// anything else a fixture file. Returns an OS/2 error number.
int pci_load(const std::string& setting, PciBus& out);
// Fixture text, one function a line: "bus:dev.fn vendor:device class command"
// in hex; '#' starts a comment. Returns 0, or the number of the bad line.
int pci_parse_fixture(const std::string& text, PciBus& out);

}  // namespace os2cp
