// Display adapter detection on PCI fixtures (OS2_PCI) with driver tables in
// the boot drive's root, and one look at this machine's own bus.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>

#include "display_detect.h"
#include "os2.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

// One line per function: "bus:dev.fn vendor:device class command".
const char VGA_ON[] = "00:02.0 1002:4750 0300 0003\n";

// A table in the product's layout: comments, groups, CR LF, blank or tab
// between the file name and the comment.
const char PRODUCT_TABLE[] =
    "; Veltrona Brightline driver table\r\n"
    "; F VVVV:DDDD driver ; chip\r\n"
    "\r\n"
    "; ATI\r\n"
    "0 1002:4750 qrxati.drv ; Rage Pro\r\n"
    "1 1002:4755 qrxvbe.drv\t; Rage II\r\n"
    "; Texas Instruments\r\n"
    "0 104C:3D07 qrxti.drv ; Permedia 2\r\n"
    "; 3Dlabs\r\n"
    "1 3D3D:0009 qrxvbe.drv ; Permedia 2V\r\n"
    "; Duplicates: the first counts\r\n"
    "1 1002:4750 qrxvbe.drv ; Rage Pro again\r\n";

// Points OS2_PCI at a fixture file in the machine's folder and writes driver tables into drive
// C:'s root, so each test picks its own bus and table.
class DetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = machine_.root() + "/pci.txt";
    enter_boot_root();
  }
  // Makes drive 3 (C:) current with its root as the current directory. The relative name
  // "driver.tab" that detect passes then resolves to the file that table() writes under root()/C.
  void enter_boot_root() {
    DosSetDefaultDisk(3);
    DosSetCurrentDir("\\");
  }
  // Writes the bus text, sets OS2_PCI and resets. enter_boot_root runs again after the reset,
  // because SetUp's choice of drive and folder is not relied on to survive it.
  void bus(const std::string& functions) {
    write_file(fixture_, functions);
    setenv("OS2_PCI", fixture_.c_str(), 1);
    os2_cp_reset();
    enter_boot_root();
  }
  void table(const std::string& text) { write_file(machine_.root() + "/C/driver.tab", text); }
  // Asks at level 2. LevelBelowTwoLooksNoFurther shows level 1 stops at DETECT_NO_PCI_DISPLAY even
  // with a listed VGA device.
  int32_t detect() { return detect_display_adapter(2, "install", "driver.tab"); }

  TestMachine machine_;
  std::string fixture_;
};

struct BusCase {
  const char* name;
  std::string functions;  // fixture text; "none" for no PCI BIOS
  int32_t result;         // with PRODUCT_TABLE
};

// Cases show by name in test output.
void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

// The cases show the rules. The command word needs both bit 0 (I/O) and bit 1 (memory), so 0002
// and 0001 count as no display. Classes 0300, 0301 and the pre-class-code 0001 count as display
// devices. Class 0380 counts only for vendors 104C and 3D3D. Flag 0 in the table gives
// DETECT_SUPPORTED and flag 1 gives DETECT_UNACCELERATED. The first active display decides, and a
// display with command 0000 is skipped.
const BusCase BUS_CASES[] = {
    {"NoPciBios", "none", DETECT_NO_PCI_DISPLAY},
    {"NoDisplayDevice", "00:00.0 8086:1237 0600 0006\n", DETECT_NO_PCI_DISPLAY},
    {"SupportedVga", VGA_ON, DETECT_SUPPORTED},
    {"ListedWithFlag1", "00:02.0 1002:4755 0300 0003\n", DETECT_UNACCELERATED},
    {"NotListed", "00:02.0 1234:1111 0300 0003\n", DETECT_NOT_LISTED},
    {"RightVendorOtherDevice", "00:02.0 1002:4751 0300 0003\n", DETECT_NOT_LISTED},
    {"IoDecodingOff", "00:02.0 1002:4750 0300 0002\n", DETECT_NO_PCI_DISPLAY},
    {"MemoryDecodingOff", "00:02.0 1002:4750 0300 0001\n", DETECT_NO_PCI_DISPLAY},
    {"XgaController", "00:02.0 1002:4750 0301 0007\n", DETECT_SUPPORTED},
    {"PreClassCodeVgaDevice", "00:02.0 1002:4750 0001 0003\n", DETECT_SUPPORTED},
    {"OtherDisplayOfTexasInstruments", "00:02.0 104C:3D07 0380 0003\n", DETECT_SUPPORTED},
    {"OtherDisplayOf3Dlabs", "00:02.0 3D3D:0009 0380 0003\n", DETECT_UNACCELERATED},
    {"OtherDisplayOfAnotherVendor", "00:02.0 1002:4750 0380 0003\n", DETECT_NO_PCI_DISPLAY},
    {"FirstOfTwoDisplaysCounts", "00:02.0 1234:1111 0300 0003\n01:00.0 1002:4750 0300 0003\n", DETECT_NOT_LISTED},
    {"InactiveFirstDisplayIsSkipped", "00:02.0 1234:1111 0300 0000\n01:00.0 1002:4750 0300 0003\n",
     DETECT_SUPPORTED},
};

class BusCases : public DetectTest, public ::testing::WithParamInterface<BusCase> {};

TEST_P(BusCases, Result) {
  const BusCase& c = GetParam();
  // "none" goes straight into OS2_PCI instead of into a fixture file, which stands for a machine
  // without a PCI BIOS.
  if (c.functions == "none") {
    setenv("OS2_PCI", "none", 1);
    os2_cp_reset();
    enter_boot_root();
  } else {
    bus(c.functions);
  }
  table(PRODUCT_TABLE);
  EXPECT_EQ(detect(), c.result);
}

// Test names come from each case's name field, so every name must be a valid gtest identifier of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Fixtures, BusCases, ::testing::ValuesIn(BUS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Device 2 answers under all eight function numbers with the same IDs, which is how a
// single-function device looks, so it counts once. The total is 4: 00:00.0, 00:02.0, 00:03.0 and
// 00:03.1. Device 3's two functions differ and both count.
TEST_F(DetectTest, SingleFunctionDeviceAnsweringUnderEveryNumberCountsOnce) {
  std::string functions = "00:00.0 8086:1237 0600 0006\n";
  for (int fn = 0; fn < 8; ++fn) functions += "00:02." + std::to_string(fn) + " 1002:4750 0300 0003\n";
  functions += "00:03.0 8086:7000 0601 0007\n00:03.1 8086:7010 0101 0005\n";
  bus(functions);
  // A null buffer with zero slots returns only the count.
  EXPECT_EQ(scan_pci_functions(nullptr, 0), 4);

  std::vector<PciFunctionRecord> records(4);
  // The scan fills only records whose size field says how many bytes they hold, so each size is
  // set first.
  for (auto& r : records) r.size = PCI_RECORD_SIZE;
  ASSERT_EQ(scan_pci_functions(records.data(), 4), 4);
  EXPECT_EQ(records[1].address, pci_function_address(0, 2, 0));
  EXPECT_EQ(records[1].kind, 2u);
  EXPECT_EQ(pci_vendor_id(records[1]), 0x1002);
  EXPECT_EQ(pci_device_id(records[1]), 0x4750);
  EXPECT_EQ(records[3].address, pci_function_address(0, 3, 1));
}

// Asked for 2 slots of 3 functions, the scan still returns 3. The record sized 8 gets its size and
// address, while its config stays 0xDEADBEEF.
TEST_F(DetectTest, ScanFillsNoMoreSlotsOrBytesThanGiven) {
  bus("00:00.0 8086:1237 0600 0006\n00:02.0 1002:4750 0300 0003\n00:03.0 8086:7000 0601 0007\n");
  PciFunctionRecord records[3] = {};
  records[0].size = PCI_RECORD_SIZE;
  records[1].size = 8;  // size and address only
  records[2].size = PCI_RECORD_SIZE;
  records[1].config[0] = 0xDEADBEEF;
  EXPECT_EQ(scan_pci_functions(records, 2), 3);
  EXPECT_EQ(records[1].address, pci_function_address(0, 2, 0));
  EXPECT_EQ(records[1].config[0], 0xDEADBEEFu);
  EXPECT_EQ(records[2].address, 0u) << "a third slot was not offered";
}

TEST_F(DetectTest, LevelBelowTwoLooksNoFurther) {
  bus(VGA_ON);
  table(PRODUCT_TABLE);
  EXPECT_EQ(detect_display_adapter(1, "install", "driver.tab"), DETECT_NO_PCI_DISPLAY);
}

TEST_F(DetectTest, MissingTableIsNotListed) {
  bus(VGA_ON);
  EXPECT_EQ(detect(), DETECT_NOT_LISTED);
}

struct TableCase {
  const char* name;
  std::string table;
  int32_t listed;
  int32_t supported;
};

// Cases show by name in test output.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// The device of all these cases is 1002:4750.
const TableCase TABLE_CASES[] = {
    {"Flag0", "0 1002:4750 qrxati.drv ; Rage Pro\r\n", 1, 1},
    {"Flag1", "1 1002:4750 qrxvbe.drv ; Rage Pro\r\n", 1, 0},
    {"OtherFlagCharacter", "x 1002:4750 qrxvbe.drv ; Rage Pro\r\n", 1, 0},
    {"LowerCaseHexAnd0xPrefix", "0 0x1002:4750 a b\n", 1, 1},
    {"CrOnlyLineEnds", ";c\r0 1002:1111 a b\r\r0 1002:4750 a b\r", 1, 1},
    {"LfOnlyLineEnds", ";c\n\n\n0 1002:4750 a b\n", 1, 1},
    {"CommentLinesAreSkipped", "; 0 1002:4750 a b\r\n1 1002:4750 a b\r\n", 1, 0},
    {"FirstMatchingEntryWins", "1 1002:4750 a b\n0 1002:4750 a b\n", 1, 0},
    {"OtherDeviceOfTheVendor", "0 1002:4751 a b\n", 0, 0},
    {"WordEndingItsLineEndsTheSearch", "0 1234:0001 a\r\n0 1002:4750 a b\r\n", 0, 0},
    {"WordEndingTheTextEndsTheSearch", "0 1002:4750 a", 0, 0},
    {"MissingColonEndsTheSearch", "0 1002 4750 a b\n0 1002:4750 a b\n", 0, 0},
    {"NothingAfterDeviceId", "0 1002:4750\n", 0, 0},
    {"NonHexIdMatchesNothingButGoesOn", "0 zz:4750 a b\n0 1002:4750 a b\n", 1, 1},
    {"EmptyTable", "", 0, 0},
};

class TableCases : public DetectTest, public ::testing::WithParamInterface<TableCase> {};

// The table cases show the rules. Only flag '0' means supported. Hex is case-insensitive and may
// carry 0x. CR, LF and CR LF all end lines, and ';' lines are skipped. The first match wins. A
// line with too few words or a missing colon ends the search, but a non-hex ID only fails to
// match.
TEST_P(TableCases, Lookup) {
  table(GetParam().table);
  PciFunctionRecord record{};
  record.size = PCI_RECORD_SIZE;
  // Config dword 0 holds the device ID in its high 16 bits and the vendor in its low 16, giving
  // 4750 and 1002.
  record.config[0] = 0x47501002;
  // Starting at -1 would show a lookup that reports a match without writing the flag. The value is
  // checked only when a match is reported.
  int32_t supported = -1;
  EXPECT_EQ(lookup_driver_table(&record, "driver.tab", &supported), GetParam().listed);
  if (GetParam().listed) {
    EXPECT_EQ(supported, GetParam().supported);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableCases, ::testing::ValuesIn(TABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// This machine's own bus through sysfs: whatever is there is reported, and a
// machine without PCI is no failure.
TEST_F(DetectTest, ThisMachinesBus) {
  unsetenv("OS2_PCI");
  os2_cp_reset();
  enter_boot_root();
  table(PRODUCT_TABLE);
  // The first call only counts, so the vector can be sized before the second call fills it. With a
  // count of zero, the fill is skipped.
  int32_t count = scan_pci_functions(nullptr, 0);
  std::vector<PciFunctionRecord> records(static_cast<size_t>(count));
  for (auto& r : records) r.size = PCI_RECORD_SIZE;
  if (count > 0) scan_pci_functions(records.data(), count);
  printf("PCI functions found on this machine: %d\n", count);
  // The address uses the PCI configuration layout: bus in bits 16-23, device in bits 11-15,
  // function in bits 8-10.
  for (const auto& r : records)
    printf("  %02x:%02x.%x %04x:%04x class %02x%02x command %04x\n", (r.address >> 16) & 0xFF,
           (r.address >> 11) & 0x1F, (r.address >> 8) & 7, pci_vendor_id(r), pci_device_id(r), pci_base_class(r),
           pci_sub_class(r), pci_command(r));
  PciFunctionRecord display{};
  if (find_display_device(&display))
    printf("display device: %04x:%04x\n", pci_vendor_id(display), pci_device_id(display));
  else
    printf("no active PCI display device\n");
  int32_t result = detect();
  printf("detect_display_adapter: %d\n", result);
  // Any result from DETECT_NO_PCI_DISPLAY to DETECT_SUPPORTED is accepted, since the host bus is
  // unknown. Only a machine with no PCI functions has a fixed answer.
  EXPECT_GE(result, DETECT_NO_PCI_DISPLAY);
  EXPECT_LE(result, DETECT_SUPPORTED);
  if (count == 0) {
    EXPECT_EQ(result, DETECT_NO_PCI_DISPLAY);
  }
}

}  // namespace
