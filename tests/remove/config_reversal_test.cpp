/*
 * Checks reverse_config_edits case by case: each case gives CONFIG.SYS as found at removal time
 * and the edits logged for it, newest first, and states the lines expected afterwards, how many
 * lines are reported as left alone and how many edits found nothing left to undo.
 */
#include "config_reversal.h"

#include <gtest/gtest.h>

namespace {

// An edit that only added a line: nothing is recorded as removed.
ConfigEdit added(const std::string& line) { return {"C:\\CONFIG.SYS", {}, line, true}; }
// An edit that replaced one line: before is the single removed line, after the added one.
ConfigEdit replaced(const std::string& before, const std::string& after) {
  return {"C:\\CONFIG.SYS", {before}, after, true};
}

struct Case {
  const char* name;
  std::vector<std::string> now;        // CONFIG.SYS as it is at removal time
  // Order matters: in the case of two installations of one line, the newer edit (dev replaced by
  // itself) and the older addition are both undone, leaving only A.
  std::vector<ConfigEdit> edits;       // newest first
  std::vector<std::string> expected;
  size_t left;                         // lines reported as left as they are
  int found_undone;                    // edits of which the file held nothing any more
};

}  // namespace

TEST(ConfigReversal, UndoesEachEditByWhatItMeant) {
  const std::string dev = "DEVICE=C:\\OS2\\QRXHELP.SYS";
  // Worked example, SET with another value added since: SET QRXHOME=C:\QRX;D:\MORE minus our added
  // C:\QRX entry leaves SET QRXHOME=D:\MORE, and nothing is reported as left.
  const Case cases[] = {
      {"added line taken out, any letter case", {"A=1", "device=c:\\os2\\qrxhelp.sys", "B=2"}, {added(dev)},
       {"A=1", "B=2"}, 0, 0},
      {"only the last of two copies goes", {dev, "X", dev}, {added(dev)}, {dev, "X"}, 0, 0},
      {"added line gone already: nothing, nothing to tell", {"DEVICE=C:\\OS2\\OTHER.SYS"}, {added(dev)},
       {"DEVICE=C:\\OS2\\OTHER.SYS"}, 0, 1},
      {"line there before the installation only moved: it stays", {"A", dev},
       {{"C:\\CONFIG.SYS", {"device=C:\\os2\\qrxhelp.sys"}, dev, true}}, {"A", dev}, 0, 0},
      {"two installations of one line, both undone", {"A", dev},
       {{"C:\\CONFIG.SYS", {dev}, dev, true}, added(dev)}, {"A"}, 0, 0},
      {"SET value replaced: old text back", {"SET QRX=NEW", "Z"}, {replaced("set qrx=old", "SET QRX=NEW")},
       {"set qrx=old", "Z"}, 0, 0},
      {"SET value replaced and changed since: left and told", {"SET QRX=THIRD"},
       {replaced("SET QRX=OLD", "SET QRX=NEW")}, {"SET QRX=THIRD"}, 1, 0},
      {"SET added, another value added since: only ours goes", {"SET QRXHOME=C:\\QRX;D:\\MORE"},
       {added("SET QRXHOME=C:\\QRX")}, {"SET QRXHOME=D:\\MORE"}, 0, 0},
      {"SET added, replaced since by another program: left and told", {"SET QRXHOME=E:\\ELSE"},
       {added("SET QRXHOME=C:\\QRX")}, {"SET QRXHOME=E:\\ELSE"}, 1, 0},
      {"path entry appended: line back exactly", {"LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;"},
       {replaced("LIBPATH=.;C:\\OS2\\DLL", "LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;")}, {"LIBPATH=.;C:\\OS2\\DLL"}, 0, 0},
      {"path entry appended, another entry added since: it stays",
       {"LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;D:\\TOOLS\\DLL;"},
       {replaced("LIBPATH=.;C:\\OS2\\DLL;", "LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;")},
       {"LIBPATH=.;C:\\OS2\\DLL;D:\\TOOLS\\DLL;"}, 0, 0},
      {"path statement added whole, entry added since: only ours goes", {"A", "QRXPATH=C:\\QRX;D:\\X;"},
       {added("QRXPATH=C:\\QRX;")}, {"A", "QRXPATH=D:\\X;"}, 0, 0},
      {"SET value replaced, set back by hand since: nothing to do", {"SET QRX=OLD"},
       {replaced("SET QRX=OLD", "SET QRX=NEW")}, {"SET QRX=OLD"}, 0, 1},
      {"path entry appended, statement gone since", {"A"},
       {replaced("LIBPATH=.;C:\\OS2\\DLL", "LIBPATH=.;C:\\OS2\\DLL;C:\\QRX\\DLL;")}, {"A"}, 0, 1},
      {"lines removed without the line added: the file was never written", {"A"},
       {{"C:\\CONFIG.SYS", {"A"}, "", false}}, {"A"}, 0, 0},
  };
  // Each case works on its own copy of now and fresh counters, so cases cannot affect one another.
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.now, left;
    int found_undone = 0;
    // left receives the lines kept as they are; found_undone counts the edits the file no longer
    // showed.
    reverse_config_edits(lines, c.edits, left, &found_undone);
    // The case name labels each failure, since one test runs all cases.
    EXPECT_EQ(lines, c.expected) << c.name;
    EXPECT_EQ(left.size(), c.left) << c.name;
    EXPECT_EQ(found_undone, c.found_undone) << c.name;
  }
}
