// Open file and device handles of the process.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "os2cp.h"

namespace os2cp {

// A device reached through DosOpen and DosDevIOCtl.
struct Device {
  virtual ~Device() = default;
  virtual APIRET ioctl(ULONG category, ULONG function, PVOID params, ULONG cbParmLenMax,
                       PULONG pcbParmLen, PVOID data, ULONG cbDataLenMax, PULONG pcbDataLen) = 0;
};

struct OpenFile {
  int fd = -1;
  bool owns_fd = true;
  ULONG access = OPEN_ACCESS_READONLY;
  std::string host;  // host path of a file; empty for devices
  std::string name;  // last component, for the attributes
  std::unique_ptr<Device> device;
  std::mutex io;  // one read, write or seek at a time on a handle
  ~OpenFile();
};

HFILE add_handle(std::shared_ptr<OpenFile> file);
std::shared_ptr<OpenFile> find_handle(HFILE h);
std::shared_ptr<OpenFile> take_handle(HFILE h);

// Opens a device by its OS/2 name ("OEMHLP$", "\DEV\DOS$", "NUL"). Returns
// -1 when the name is not a device name, else an OS/2 error number.
int open_device(const char* name, std::shared_ptr<OpenFile>& file);

}  // namespace os2cp
