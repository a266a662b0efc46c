// Devices reached by name through DosOpen: "OEMHLP$" (PCI BIOS services),
// "\DEV\DOS$" (the restart, only when OS2_REBOOT names a command) and "NUL".
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp_internal.h"
#include "handles.h"
#include "pci_bus.h"
#include "spawn.h"

namespace os2cp {
namespace {

// Upper-cases each byte and turns every forward slash into a backslash, so "/dev/nul" and
// "\DEV\NUL" end up as the same text for the comparisons in open_device.
std::string upper(std::string s) {
  for (char& c : s) c = (char)std::toupper((unsigned char)c);
  for (char& c : s) if (c == '/') c = '\\';
  return s;
}

// The length pointers passed to DosDevIOCtl may be null, so a length is stored only when the
// caller gave a place for it.
void set_len(PULONG p, ULONG v) {
  if (p) *p = v;
}

// Serves only the PCI subfunction of the OEMHLP category, using the PciBus loaded at open time.
// The outcome of a subfunction goes in the first data byte, and the call itself still returns
// NO_ERROR.
class OemHelp : public Device {
 public:
  explicit OemHelp(PciBus bus) : bus_(std::move(bus)) {}
  APIRET ioctl(ULONG category, ULONG function, PVOID params, ULONG cbParmLenMax, PULONG pcbParmLen,
               PVOID data, ULONG cbDataLenMax, PULONG pcbDataLen) override {
    if (category != IOCTL_OEMHLP) return ERROR_INVALID_CATEGORY;
    if (function != OEMHLP_PCI) return ERROR_INVALID_FUNCTION;
    // The parameter packet must hold at least the subfunction byte. The data packet always
    // receives five bytes: a status byte and then four value bytes.
    if (!params || cbParmLenMax < 1) return ERROR_INVALID_PARAMETER;
    if (!data || cbDataLenMax < 5) return ERROR_BUFFER_OVERFLOW;
    const uint8_t* in = static_cast<const uint8_t*>(params);
    uint8_t* out = static_cast<uint8_t*>(data);
    // Zeroing first leaves the status byte and any unused value bytes at 0 on every path that does
    // not set them.
    std::memset(out, 0, 5);
    uint8_t sub = in[0];
    // A config read carries two addressing bytes for bus_.read, then the register and the size in
    // bytes 3 and 4, so it needs five parameter bytes. The parameter length reported back follows
    // the same rule.
    if (sub == PCI_READ_CONFIG && cbParmLenMax < 5) return ERROR_INVALID_PARAMETER;
    set_len(pcbParmLen, sub == PCI_READ_CONFIG ? 5 : 1);
    set_len(pcbDataLen, 5);
    if (!bus_.bios_present) {
      out[0] = PCI_FUNC_NOT_SUPPORTED;
      return NO_ERROR;
    }
    if (sub == PCI_GET_BIOS_INFO) {
      out[1] = 1;     // configuration mechanism #1
      out[2] = 2;     // version 2.10
      out[3] = 0x10;
      out[4] = bus_.last_bus;
      return NO_ERROR;
    }
    if (sub == PCI_READ_CONFIG) {
      // The size must be 1, 2 or 4, and the register must be a multiple of it. Register 6 with
      // size 4 is refused (6 % 4 = 2), while register 6 with size 2 passes.
      uint8_t reg = in[3], size = in[4];
      if ((size != 1 && size != 2 && size != 4) || reg % size != 0) {
        out[0] = PCI_BAD_REGISTER_NUMBER;
        return NO_ERROR;
      }
      uint32_t v = bus_.read(in[1], in[2], reg, size);
      // The value is written little-endian into bytes 1 to 4, so 0x1234 becomes 34 12 00 00.
      for (int i = 0; i < 4; ++i) out[1 + i] = (uint8_t)(v >> (8 * i));
      return NO_ERROR;
    }
    out[0] = PCI_FUNC_NOT_SUPPORTED;
    return NO_ERROR;
  }

 private:
  PciBus bus_;
};

// Runs the OS2_REBOOT command and ends this process with status 0 once that command succeeds. The
// ioctl packets are ignored.
class DosRestart : public Device {
 public:
  explicit DosRestart(std::string command) : command_(std::move(command)) {}
  APIRET ioctl(ULONG category, ULONG function, PVOID, ULONG, PULONG, PVOID, ULONG, PULONG) override {
    if (category != IOCTL_DOS_RESTART_CATEGORY) return ERROR_INVALID_CATEGORY;
    if (function != IOCTL_DOS_RESTART_FUNCTION) return ERROR_INVALID_FUNCTION;
    std::vector<std::string> argv = split_command_words(command_);
    if (argv.empty()) return ERROR_INVALID_PARAMETER;
    // Flushing here and again before exit makes output buffered so far reach its destination
    // before the command runs and before the process ends.
    std::fflush(nullptr);
    pid_t pid;
    int err = spawn_process(argv, nullptr, std::string(), false, pid);
    if (err) return error_from_errno(err);
    // A command that fails refuses the restart: the caller goes on.
    if (wait_process(pid) != 0) return ERROR_ACCESS_DENIED;
    std::fflush(nullptr);
    std::exit(0);
  }

 private:
  std::string command_;
};

}  // namespace

// Returns NO_ERROR with a device record, an OS/2 error for a device that cannot be opened, or -1
// when the name is no device, which tells DosOpen to treat it as a file path. An unknown name
// after "\DEV\" gives ERROR_FILE_NOT_FOUND rather than -1.
int open_device(const char* name, std::shared_ptr<OpenFile>& file) {
  std::string n = upper(name);
  bool dev_prefix = n.rfind("\\DEV\\", 0) == 0;
  if (dev_prefix) n = n.substr(5);
  if (n == "OEMHLP$") {
    PciBus bus;
    // Each open reloads the bus description named by OS2_PCI. A failed load fails the open with
    // that load's code.
    int rc = pci_load(setting("OS2_PCI"), bus);
    if (rc != NO_ERROR) return rc;
    file = std::make_shared<OpenFile>();
    file->device = std::make_unique<OemHelp>(std::move(bus));
    return NO_ERROR;
  }
  if (n == "DOS$") {
    std::string cmd = setting("OS2_REBOOT");
    if (cmd.empty()) return ERROR_FILE_NOT_FOUND;  // the host is never restarted by default
    file = std::make_shared<OpenFile>();
    file->device = std::make_unique<DosRestart>(cmd);
    return NO_ERROR;
  }
  if (n == "NUL") {
    // NUL is a plain host descriptor with no device object, so DosRead and DosWrite work on it and
    // DosDevIOCtl refuses it.
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    file = std::make_shared<OpenFile>();
    file->fd = fd;
    return NO_ERROR;
  }
  if (dev_prefix) return ERROR_FILE_NOT_FOUND;
  return -1;
}

}  // namespace os2cp

using namespace os2cp;

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen) {
  auto f = find_handle(hDevice);
  if (!f) return ERROR_INVALID_HANDLE;
  // Handles without a device object, such as NUL and the standard streams, refuse every ioctl.
  if (!f->device) return ERROR_INVALID_CATEGORY;
  return f->device->ioctl(category, function, pParams, cbParmLenMax, pcbParmLen, pData, cbDataLenMax,
                          pcbDataLen);
}
