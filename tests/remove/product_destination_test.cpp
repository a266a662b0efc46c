// The folder kxremove names for a product, read against a small machine: a
// product below a system folder is named by its own folder, not the system's.
#include "removal_plan.h"

#include <gtest/gtest.h>

#include "test_machine.h"

namespace {

std::string install(const std::string& body) {
  return "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Start>\r\n" + body + "<End>\r\n";
}

std::string file_lines(const std::vector<std::string>& files) {
  std::string lines;
  for (const std::string& file : files) lines += "<FileInst>," + file + "\r\n";
  return lines;
}

// Installed into C:\QRX, with files in system folders beside it.
const std::string ORDINARY = install("<NewDir>,C:\\QRX\r\n<NewDir>,C:\\QRX\\SUB\r\n" +
                                     file_lines({"C:\\QRX\\A.EXE", "C:\\QRX\\B.HLP", "C:\\QRX\\SUB\\C.DAT",
                                                 "C:\\OS2\\DLL\\VX.DLL", "C:\\OS2\\HELP\\VX.HLP"}));

// Installed into a folder typed as c:\os2\Qrx: most files there, the rest in
// the system's folders around it, one in C:\OS2 itself. Its subfolder SUB
// has no line of its own; the files in it name it.
const std::string BELOW_SYSTEM =
    install("<NewDir>,c:\\os2\\Qrx\r\n<NewDir>,C:\\OS2\\DLL\r\n" +
            file_lines({"C:\\OS2\\DLL\\VX.DLL", "c:\\os2\\Qrx\\A.EXE", "c:\\os2\\Qrx\\B.HLP",
                        "c:\\os2\\Qrx\\SUB\\C.DAT", "c:\\os2\\Qrx\\SUB\\D.DAT", "C:\\OS2\\HELP\\VX.HLP",
                        "C:\\OS2\\QRXHELP.SYS"}));

// A removal that deleted the files and was cut short: the product still counts as there.
const std::string CUT_SHORT_REMOVAL =
    "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Remove>\r\n<FileDel>,c:\\os2\\Qrx\\A.EXE\r\n";

}  // namespace

TEST(ProductDestination, TheProductsOwnFolderIsNamedNotTheSharedOneAroundIt) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> on_disk;  // besides the log itself
    std::string destination;
  } cases[] = {
      {"ordinary destination", ORDINARY,
       {"C:\\QRX\\A.EXE", "C:\\QRX\\B.HLP", "C:\\QRX\\SUB\\C.DAT", "C:\\OS2\\DLL\\VX.DLL", "C:\\OS2\\CMD.EXE"},
       "C:\\QRX"},
      {"below a system folder that holds the system's own file", BELOW_SYSTEM,
       {"C:\\OS2\\CMD.EXE", "C:\\OS2\\DLL\\VX.DLL", "C:\\OS2\\DLL\\DOSCALL1.DLL", "C:\\OS2\\qrx\\a.exe",
        "C:\\OS2\\qrx\\b.hlp", "C:\\OS2\\qrx\\sub\\c.dat", "C:\\OS2\\qrx\\sub\\D.DAT", "C:\\OS2\\HELP\\VX.HLP",
        "C:\\OS2\\QRXHELP.SYS"},
       "c:\\os2\\Qrx"},
      {"below a system folder, the product's folder gone", BELOW_SYSTEM + CUT_SHORT_REMOVAL,
       {"C:\\OS2\\CMD.EXE", "C:\\OS2\\DLL\\DOSCALL1.DLL"}, "c:\\os2\\Qrx"},
      {"the person's file in the destination: no folder below it holds half", ORDINARY,
       {"C:\\QRX\\A.EXE", "C:\\QRX\\MINE.TXT", "C:\\QRX\\SUB\\C.DAT"}, "C:\\QRX"},
      {"the person's file in the product's folder below a system folder", BELOW_SYSTEM,
       {"C:\\OS2\\CMD.EXE", "c:\\os2\\Qrx\\A.EXE", "c:\\os2\\Qrx\\MINE.TXT", "c:\\os2\\Qrx\\SUB\\C.DAT"},
       "C:\\OS2"},
      {"a folder the log does not name in the product's folder", BELOW_SYSTEM,
       {"C:\\OS2\\CMD.EXE", "c:\\os2\\Qrx\\A.EXE", "c:\\os2\\Qrx\\SETUP\\SETUP.OUT"}, "C:\\OS2"},
      {"no disk entry at all: today's answer", ORDINARY, {}, "C:\\QRX"},
  };
  for (const Case& c : cases) {
    TestMachine machine;
    machine.write("C:\\OS2\\INSTALL\\KXINST.LOG", c.log);
    for (const std::string& path : c.on_disk) machine.write(path, "x");
    RemovalPlan plan;
    ASSERT_TRUE(build_removal_plan(parse_install_log(c.log), "Veltrona Brightline", plan)) << c.what;
    EXPECT_EQ(plan.destination, c.destination) << c.what;
    // --list names the same folder.
    const std::vector<ProductSummary> products = summarize_products(parse_install_log(c.log));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].destination, c.destination) << c.what;
  }
}

TEST(ProductDestination, FilesOnAnotherDriveOrHalfSplitFolders) {
  // Equal halves in two folders below a folder that holds something else:
  // the first of them the log names is the way down.
  const std::string log = install(file_lines({"D:\\APPS\\ONE\\A", "D:\\APPS\\TWO\\B", "D:\\APPS\\TWO\\C",
                                              "D:\\APPS\\ONE\\D", "C:\\OS2\\DLL\\X.DLL"}));
  TestMachine machine;
  machine.write("C:\\OS2\\INSTALL\\KXINST.LOG", log);
  for (const char* path : {"D:\\APPS\\OTHER.EXE", "D:\\APPS\\ONE\\A", "D:\\APPS\\ONE\\D", "D:\\APPS\\TWO\\B"})
    machine.write(path, "x");
  RemovalPlan plan;
  ASSERT_TRUE(build_removal_plan(parse_install_log(log), "Veltrona Brightline", plan));
  EXPECT_EQ(plan.destination, "D:\\APPS\\ONE");
}
