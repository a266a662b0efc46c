// PCI configuration snapshots. The host's bus is read once per open of the
// device, each function's config file whole, not one file open per register.
#include "pci_bus.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <tuple>

#include "os2cp.h"
#include "setting_file.h"

namespace os2cp {
namespace {

// Sorted by address (a stable sort: of two lines for one function the first
// counts), so that a read finds its function by binary search: a scan reads
// every address of every bus, and a linear lookup made a fixture of 65,536
// functions take minutes.
void finish(PciBus& bus) {
  std::stable_sort(bus.functions.begin(), bus.functions.end(), [](const PciFunction& a, const PciFunction& b) {
    return std::tie(a.bus, a.device, a.function) < std::tie(b.bus, b.device, b.function);
  });
  bus.last_bus = 0;
  for (const PciFunction& f : bus.functions) bus.last_bus = std::max(bus.last_bus, f.bus);
}

int load_sysfs(PciBus& out) {
  const char* root = "/sys/bus/pci/devices";
  DIR* d = opendir(root);
  if (!d) return NO_ERROR;  // no PCI on this machine: no PCI BIOS
  out.bios_present = true;
  while (dirent* e = readdir(d)) {
    unsigned domain, bus, dev, fn;
    char tail;
    if (std::sscanf(e->d_name, "%x:%x:%x.%x%c", &domain, &bus, &dev, &fn, &tail) != 4) continue;
    if (domain != 0 || bus > 255 || dev > 31 || fn > 7) continue;  // the BIOS sees domain 0 only
    std::string path = std::string(root) + "/" + e->d_name + "/config";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    PciFunction f;
    f.bus = (uint8_t)bus;
    f.device = (uint8_t)dev;
    f.function = (uint8_t)fn;
    f.config.resize(256);
    ssize_t n = pread(fd, f.config.data(), f.config.size(), 0);
    close(fd);
    if (n < 4) continue;
    f.config.resize((size_t)n);
    out.functions.push_back(std::move(f));
  }
  closedir(d);
  finish(out);
  return NO_ERROR;
}

void put16(std::vector<uint8_t>& c, size_t off, unsigned v) {
  c[off] = (uint8_t)v;
  c[off + 1] = (uint8_t)(v >> 8);
}

}  // namespace

uint32_t PciBus::read(uint8_t bus, uint8_t devfn, uint8_t reg, uint8_t size) const {
  const auto key = std::make_tuple(bus, (uint8_t)(devfn >> 3), (uint8_t)(devfn & 7));
  auto it = std::lower_bound(functions.begin(), functions.end(), key, [](const PciFunction& f, const auto& k) {
    return std::tie(f.bus, f.device, f.function) < k;
  });
  if (it != functions.end() && std::tie(it->bus, it->device, it->function) == key) {
    const PciFunction& f = *it;
    uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
      size_t at = (size_t)reg + i;
      uint32_t b = at < f.config.size() ? f.config[at] : 0;
      v |= b << (8 * i);
    }
    return v;
  }
  return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
}

int pci_parse_fixture(const std::string& text, PciBus& out) {
  out = PciBus();
  out.bios_present = true;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    unsigned bus, dev, fn, vendor, device, cls, command;
    char tail[2];
    if (std::sscanf(line.c_str(), " %x:%x.%x %x:%x %x %x %1s", &bus, &dev, &fn, &vendor, &device, &cls,
                    &command, tail) != 7 ||
        bus > 255 || dev > 31 || fn > 7 || vendor > 0xFFFF || device > 0xFFFF || cls > 0xFFFF ||
        command > 0xFFFF)
      return number;
    PciFunction f;
    f.bus = (uint8_t)bus;
    f.device = (uint8_t)dev;
    f.function = (uint8_t)fn;
    f.config.assign(64, 0);
    put16(f.config, 0x00, vendor);
    put16(f.config, 0x02, device);
    put16(f.config, 0x04, command);
    put16(f.config, 0x0A, cls);  // sub-class at 0x0A, base class at 0x0B
    out.functions.push_back(std::move(f));
  }
  finish(out);
  return 0;
}

int pci_load(const std::string& setting, PciBus& out) {
  out = PciBus();
  if (setting.empty()) return load_sysfs(out);
  if (setting == "none") return NO_ERROR;
  std::string text, why;
  SettingFile got = read_setting_file(setting, PCI_FIXTURE_LIMIT, &text, &why);
  if (got != SettingFile::Read) {
    std::fprintf(stderr, "%s; no PCI BIOS\n",
                 setting_file_problem("OS2_PCI", setting, got, PCI_FIXTURE_LIMIT, why).c_str());
    return got == SettingFile::Missing ? ERROR_FILE_NOT_FOUND
           : got == SettingFile::Folder ? ERROR_ACCESS_DENIED
                                        : ERROR_INVALID_DATA;
  }
  int bad = pci_parse_fixture(text, out);
  if (bad) {
    std::fprintf(stderr, "OS2_PCI: line %d of \"%s\" is not \"bus:dev.fn vendor:device class command\"\n",
                 bad, setting.c_str());
    out = PciBus();
    return ERROR_INVALID_DATA;
  }
  return NO_ERROR;
}

}  // namespace os2cp
