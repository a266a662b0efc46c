// Devices: "OEMHLP$" PCI BIOS services from a fixture, from this machine's
// bus and absent; "\DEV\DOS$" restart; unknown devices and IOCtls.
#include <cstdio>
#include <filesystem>

#include "cp_test.h"

namespace {

constexpr ULONG kDeviceMode = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE;  // 0x42

// Holds one handle to the "OEMHLP$" device and wraps the two PCI subfunctions the tests use.
struct Oemhlp {
  // Zero means the open never succeeded, so the destructor has nothing to close.
  HFILE h = 0;
  APIRET open() {
    ULONG action;
    // The result is returned rather than asserted, so the fixture-error test can compare it with
    // the expected failure code.
    return DosOpen("OEMHLP$", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr);
  }
  // Subfunction 0: return code, mechanism, major, minor, last bus.
  APIRET query(BYTE out[5]) {
    // The parameter is the single subfunction byte, and the five data bytes receive the fields
    // listed above.
    BYTE param = PCI_GET_BIOS_INFO;
    ULONG plen = 1, dlen = 5;
    return DosDevIOCtl(h, IOCTL_OEMHLP, OEMHLP_PCI, &param, 1, &plen, out, 5, &dlen);
  }
  // Subfunction 3: one configuration dword.
  APIRET read(int bus, int dev, int fn, int reg, BYTE& rc, uint32_t& value) {
    // The layout is subfunction, bus, then one byte with the device in the upper five bits and the
    // function in the lower three, then the register and a size of 4. Device 31 with function 7
    // gives 31<<3|7 = 0xFF.
    BYTE param[5] = {PCI_READ_CONFIG, (BYTE)bus, (BYTE)(dev << 3 | fn), (BYTE)reg, 4};
    // The buffer is zeroed so that any byte the call does not write reads as 0 in rc and value.
    BYTE data[5] = {};
    ULONG plen = 5, dlen = 5;
    APIRET r = DosDevIOCtl(h, IOCTL_OEMHLP, OEMHLP_PCI, param, 5, &plen, data, 5, &dlen);
    // Byte 0 of the data is the BIOS return code; the dword follows it.
    rc = data[0];
    // This assembles a little-endian dword from bytes 1 to 4: the bytes 34 12 11 11 give
    // 0x11111234. The top byte is cast first so that shifting it by 24 stays unsigned.
    value = data[1] | data[2] << 8 | data[3] << 16 | (uint32_t)data[4] << 24;
    return r;
  }
  ~Oemhlp() {
    if (h) DosClose(h);
  }
};

}  // namespace

class Devices : public CpTest {
 protected:
  // The PCI bus the layer shows from now on (OS2_PCI: a fixture, or "none").
  static void use_bus(const std::string& pci) {
    // The layer reads OS2_PCI when it is reset, so the reset after setenv is what makes the new
    // fixture take effect.
    setenv("OS2_PCI", pci.c_str(), 1);
    os2_cp_reset();
  }
};

TEST_F(Devices, PciFromAFixture) {
  // Each line is "bus:dev.fn vendor:device class command" in hex. Lines starting with '#' and
  // blank lines carry no device.
  write_file(base_ + "/pci.txt",
             "# bus:dev.fn vendor:device class command\n"
             "00:00.0 8086:1237 0600 0006\n"
             "00:02.0 1234:1111 0300 0003\n"
             "\n"
             "02:1f.7 104c:3d07 0380 0002\n");
  use_bus(base_ + "/pci.txt");
  Oemhlp dev;
  ASSERT_EQ(dev.open(), NO_ERROR);
  BYTE info[5];
  ASSERT_EQ(dev.query(info), NO_ERROR);
  EXPECT_EQ(info[0], 0);     // success
  // Bytes 2 and 3 are the major and minor version; only a nonzero value is required.
  EXPECT_NE(info[2] | info[3] << 8, 0);  // a version
  // The last bus is the highest bus named in the fixture, 2, even though bus 1 has no devices.
  EXPECT_EQ(info[4], 2);     // last bus

  // Register 0 is device<<16|vendor, so 1234:1111 reads 0x11111234. Register 8 carries the class
  // in its top 16 bits, so 0300 reads 0x03000000. Register 4 gives the command, 0003. Register
  // 0x3C is not described by the fixture and reads 0.
  const struct {
    int bus, dev, fn, reg;
    uint32_t value;
  } reads[] = {
      {0, 2, 0, 0x00, 0x11111234}, {0, 2, 0, 0x04, 0x00000003}, {0, 2, 0, 0x08, 0x03000000},
      {2, 31, 7, 0x00, 0x3d07104c}, {2, 31, 7, 0x08, 0x03800000}, {0, 2, 0, 0x3C, 0},
      {0, 3, 0, 0x00, 0xFFFFFFFF},  // nothing answers there
      {1, 0, 0, 0x00, 0xFFFFFFFF},
  };
  for (const auto& r : reads) {
    BYTE rc;
    uint32_t v;
    ASSERT_EQ(dev.read(r.bus, r.dev, r.fn, r.reg, rc, v), NO_ERROR);
    // The return code is 0 even for the all-ones reads at addresses where no function is listed.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(v, r.value) << r.bus << ":" << r.dev << "." << r.fn << " reg " << r.reg;
  }
}

TEST_F(Devices, NoPciBios) {
  // "none" hides the PCI BIOS: the device still opens and the query call succeeds, but the return
  // code byte inside the data says the BIOS is absent.
  use_bus("none");
  Oemhlp dev;
  ASSERT_EQ(dev.open(), NO_ERROR);
  BYTE info[5];
  ASSERT_EQ(dev.query(info), NO_ERROR);
  EXPECT_NE(info[0], 0);  // the BIOS reports that it is not there
}

TEST_F(Devices, AFixtureThatCannotServeFailsTheOpenAndSaysWhy) {
  // This line has only three fields, with no command word, so it cannot be parsed.
  write_file(base_ + "/bad.txt", "00:02.0 1234:1111 0300\n");
  std::filesystem::create_directory(base_ + "/folder");
  // Each fixture fails at DosOpen of the device. The message on stderr must give both the reason
  // and the fixture path.
  const struct {
    std::string fixture;
    APIRET rc;
    const char* says;
  } cases[] = {
      {base_ + "/bad.txt", ERROR_INVALID_DATA, "line 1 of"},
      {base_ + "/absent.txt", ERROR_FILE_NOT_FOUND, "cannot be read"},
      {base_ + "/folder", ERROR_ACCESS_DENIED, "is a folder"},
      {"/dev/zero", ERROR_INVALID_DATA, "is larger than"},  // endless: read only up to the bound
  };
  for (const auto& c : cases) {
    use_bus(c.fixture);
    Oemhlp dev;
    // Stderr is captured around the open alone, since the open is where the failure is reported.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dev.open(), c.rc) << c.fixture;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << c.fixture << ": " << said;
    EXPECT_NE(said.find(c.fixture), std::string::npos) << said;
  }
}

TEST_F(Devices, AFixtureOfEveryAddressAnswersEachWithItsOwnFunction) {
  // 65,536 functions: every read is a lookup, so this also shows the lookup
  // does not walk the whole list (it would take minutes).
  std::string text;
  // 64 bytes holds one generated line, which is about 28 characters.
  char line[64];
  for (int bus = 0; bus < 256; ++bus)
    for (int dev = 0; dev < 32; ++dev)
      for (int fn = 0; fn < 8; ++fn) {
        // The vendor field holds the bus and the device field holds dev<<3|fn, so each function
        // answers with a distinct dword. Address 01:02.3 gives 0001:0013, which reads as
        // 0x00130001.
        std::snprintf(line, sizeof line, "%02x:%02x.%x %04x:%04x 0300 0003\n", bus, dev, fn, bus, dev << 3 | fn);
        text += line;
      }
  // The repeated line for 00:02.0 comes last, and the read expected for that address still matches
  // the generated first line, not ffff:ffff.
  text += "00:02.0 ffff:ffff 0300 0003  # a second line for one function: the first counts\n";
  write_file(base_ + "/full.txt", text);
  use_bus(base_ + "/full.txt");
  Oemhlp dev;
  ASSERT_EQ(dev.open(), NO_ERROR);
  BYTE info[5];
  ASSERT_EQ(dev.query(info), NO_ERROR);
  EXPECT_EQ(info[4], 255);
  int wrong = 0;
  for (int bus = 0; bus < 256; ++bus)
    for (int d = 0; d < 32; ++d)
      for (int fn = 0; fn < 8; ++fn) {
        BYTE rc;
        uint32_t v;
        ASSERT_EQ(dev.read(bus, d, fn, 0, rc, v), NO_ERROR);
        // Each mismatch adds 1. Bus 0, device 2, function 0 must read 0x00100000.
        wrong += v != ((uint32_t)(d << 3 | fn) << 16 | (uint32_t)bus);
      }
  EXPECT_EQ(wrong, 0);
}

// With no use_bus call, the bus shown is the layer's default, normally this machine's own. Results
// are printed rather than asserted, and a machine without PCI ends the test without failing.
TEST_F(Devices, PciOfThisMachine) {
  Oemhlp dev;
  ASSERT_EQ(dev.open(), NO_ERROR);
  BYTE info[5];
  ASSERT_EQ(dev.query(info), NO_ERROR);
  if (info[0] != 0) {
    std::printf("this machine has no PCI bus\n");
    return;
  }
  int found = 0;
  // The bus loop is inclusive, up to the last bus reported in info[4].
  for (int bus = 0; bus <= info[4]; ++bus)
    for (int d = 0; d < 32; ++d)
      for (int f = 0; f < 8; ++f) {
        BYTE rc;
        uint32_t id, cls, cmd;
        ASSERT_EQ(dev.read(bus, d, f, 0, rc, id), NO_ERROR);
        // All ones means no function answers at this address.
        if (id == 0xFFFFFFFF) continue;
        dev.read(bus, d, f, 8, rc, cls);
        dev.read(bus, d, f, 4, rc, cmd);
        // The vendor is the low half of register 0 and the device the high half. The class is the
        // top 16 bits of register 8, and the command the low 16 bits of register 4.
        std::printf("PCI %02x:%02x.%x %04x:%04x class %04x command %04x\n", bus, d, f, id & 0xFFFF,
                    id >> 16, cls >> 16, cmd & 0xFFFF);
        ++found;
      }
  std::printf("%d PCI functions on this machine\n", found);
}

TEST_F(Devices, UnknownDevicesAndIoctls) {
  HFILE h;
  ULONG action;
  // A device name the layer does not know is reported as a missing file.
  EXPECT_EQ(DosOpen("\\DEV\\NOSUCH$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr),
            (APIRET)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosOpen("\\DEV\\DOS$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr),
            (APIRET)ERROR_FILE_NOT_FOUND);  // no OS2_REBOOT: never a restart
  use_bus("none");
  Oemhlp dev;
  ASSERT_EQ(dev.open(), NO_ERROR);
  // This asks to read register 0, size 4, of bus 0, device 0, function 0. Each call below breaks a
  // single argument.
  BYTE param[5] = {PCI_READ_CONFIG, 0, 0, 0, 4}, data[5];
  ULONG plen = 5, dlen = 5;
  // 0x81 is simply a category other than IOCTL_OEMHLP.
  EXPECT_EQ(DosDevIOCtl(dev.h, 0x81, OEMHLP_PCI, param, 5, &plen, data, 5, &dlen), (APIRET)ERROR_INVALID_CATEGORY);
  // 0x0C is simply a function other than OEMHLP_PCI.
  EXPECT_EQ(DosDevIOCtl(dev.h, IOCTL_OEMHLP, 0x0C, param, 5, &plen, data, 5, &dlen), (APIRET)ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosDevIOCtl(dev.h, IOCTL_OEMHLP, OEMHLP_PCI, nullptr, 0, &plen, data, 5, &dlen),
            (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosDevIOCtl(dev.h, IOCTL_OEMHLP, OEMHLP_PCI, param, 1, &plen, data, 5, &dlen),
            (APIRET)ERROR_INVALID_PARAMETER);  // subfunction 3 needs its five bytes
  // A 2-byte data buffer is shorter than the 5 bytes a read returns.
  EXPECT_EQ(DosDevIOCtl(dev.h, IOCTL_OEMHLP, OEMHLP_PCI, param, 5, &plen, data, 2, &dlen),
            (APIRET)ERROR_BUFFER_OVERFLOW);
  // 4242 is a handle that was never issued.
  EXPECT_EQ(DosDevIOCtl(4242, IOCTL_OEMHLP, OEMHLP_PCI, param, 5, &plen, data, 5, &dlen),
            (APIRET)ERROR_INVALID_HANDLE);
  ULONG n;
  // The device handle accepts only IOCtls; reading from it is refused.
  EXPECT_EQ(DosRead(dev.h, data, 1, &n), (APIRET)ERROR_INVALID_FUNCTION);
  write_file(c_ + "/plain", "x");
  HFILE file;
  ASSERT_EQ(DosOpen("C:\\plain", &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr), NO_ERROR);
  // The same OEMHLP request on a plain file handle fails on its category, so categories are
  // checked against the kind of handle.
  EXPECT_EQ(DosDevIOCtl(file, IOCTL_OEMHLP, OEMHLP_PCI, param, 5, &plen, data, 5, &dlen),
            (APIRET)ERROR_INVALID_CATEGORY);
  DosClose(file);
}

// NUL accepts every write and reports all bytes as written.
TEST_F(Devices, NulSwallowsWrites) {
  HFILE h;
  ULONG action, n;
  ASSERT_EQ(DosOpen("NUL", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr), NO_ERROR);
  EXPECT_EQ(DosWrite(h, "abc", 3, &n), NO_ERROR);
  EXPECT_EQ(n, 3u);
  DosClose(h);
}

TEST_F(Devices, RestartRunsTheRebootCommandAndEndsTheProcess) {
  // The marker name contains a space, so the command only creates it if the quotes keep the path
  // as one argument.
  std::string marker = base_ + "/restarted here";
  setenv("OS2_REBOOT", ("/usr/bin/touch \"" + marker + "\"").c_str(), 1);
  // The reset is needed for the layer to read the new OS2_REBOOT.
  os2_cp_reset();
  // The block runs in a child process. Exit code 0 is expected because a restart runs the command
  // and then ends the process; exit code 3 would mean the IOCtl returned.
  EXPECT_EXIT(
      {
        HFILE h;
        ULONG action;
        if (DosOpen("\\DEV\\DOS$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr) == 0)
          DosDevIOCtl(h, IOCTL_DOS_RESTART_CATEGORY, IOCTL_DOS_RESTART_FUNCTION, nullptr, 0, nullptr, nullptr, 0,
                      nullptr);
        std::exit(3);  // reached only when the restart did not happen
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(host_exists(marker));  // the quoted argument stayed one word
}

TEST_F(Devices, RefusedRestartReturnsToTheCaller) {
  const struct {
    const char* command;
    APIRET rc;
  } cases[] = {{"/bin/false", ERROR_ACCESS_DENIED}, {"/no/such/program", ERROR_FILE_NOT_FOUND}};
  for (const auto& c : cases) {
    setenv("OS2_REBOOT", c.command, 1);
    os2_cp_reset();
    HFILE h;
    ULONG action;
    // The name is lowercase here, so device names match regardless of case.
    ASSERT_EQ(DosOpen("\\dev\\dos$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kDeviceMode, nullptr), NO_ERROR);
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_DOS_RESTART_CATEGORY, IOCTL_DOS_RESTART_FUNCTION, nullptr, 0, nullptr, nullptr, 0,
                          nullptr),
              c.rc)
        << c.command;
    // 0xD4 is simply a category other than the restart category, and it is refused on the same
    // handle.
    EXPECT_EQ(DosDevIOCtl(h, 0xD4, IOCTL_DOS_RESTART_FUNCTION, nullptr, 0, nullptr, nullptr, 0, nullptr),
              (APIRET)ERROR_INVALID_CATEGORY);
    DosClose(h);
  }
}
