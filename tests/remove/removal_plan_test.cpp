/*
 * Tests reading the install log and planning a removal from it: parse_install_log splits the text
 * into product sections, build_removal_plan merges every section of one product into a plan with
 * state, destination, files, shared files, folders, desktop objects and CONFIG.SYS edits, and
 * summarize_products gives each product's counts for a listing.
 */
#include "removal_plan.h"

#include <gtest/gtest.h>

namespace {

// Builds one installation section with version 7.0; ended false leaves out the <End> line, as a
// run that stopped midway would.
std::string install(const std::string& product, const std::string& body, bool ended = true) {
  return "[" + product + "]\r\n<Version>,7.0\r\n<Start>\r\n" + body + (ended ? "<End>\r\n" : "");
}

// A folder on the desktop, a program in it and a shadow in it; the plan lists them in reverse,
// contents before the folder.
const char OBJECTS[] =
    "<WPSFolderAdd>,Veltrona^Brightline 7.0,,<WP_DESKTOP>,<VELTRONA_DESKTOP>,OPEN=NO;\r\n"
    "<WPSProgramAdd>,Configuration^Program,C:\\QRX\\VXCTRL.EXE,,<VELTRONA_DESKTOP>,<VELTRONA_VXCTRL>,\r\n"
    "<WPSShadowAdd>,System,<WP_SYSTEM>,<VELTRONA_DESKTOP>,<VELTRONA_SYSTEM>\r\n";

// Expects the plan to build and shows the log if not, but returns the plan either way.
RemovalPlan plan_for(const std::string& log, const std::string& product = "Veltrona Brightline") {
  RemovalPlan plan;
  EXPECT_TRUE(build_removal_plan(parse_install_log(log), product, plan)) << log;
  return plan;
}

}  // namespace

TEST(InstallLogReader, SectionsStartOnlyAtLineStartsAndACutLastLineIsLeftOut) {
  // The stray line before any section is dropped; [B] inside a value and the comma in C:\X,Y stay
  // part of the value; lines may end in LF alone; the final HALF line, without a line end, is not
  // read, and Q has no <End>.
  const auto log = parse_install_log(
      "stray line\r\n" + install("P", "<FileInst>,C:\\A[B]\r\n<FileInst>,C:\\X,Y\r\n") +
      "[Q]\r\n<Version>,1\r\n<Start>\r\n<FileInst>,C:\\Q\\ONE\n<FileInst>,C:\\Q\\HALF");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].product, "P");
  ASSERT_EQ(log[0].lines.size(), 2u);
  EXPECT_EQ(log[0].lines[1].value, "C:\\X,Y");
  EXPECT_TRUE(log[0].ended);
  EXPECT_EQ(log[1].version, "1");
  ASSERT_EQ(log[1].lines.size(), 1u);
  EXPECT_EQ(log[1].lines[0].value, "C:\\Q\\ONE");
  EXPECT_FALSE(log[1].ended);
}

// The first two cases differ only in OBJECTS: a finished run without desktop objects counts as
// aborted but kept.
TEST(RemovalPlan, StatesFollowHowTheLastRunEnded) {
  struct Case {
    std::string log;
    int state;
  } cases[] = {
      {install("Veltrona Brightline", std::string("<FileInst>,C:\\QRX\\A\r\n") + OBJECTS), PRODUCT_INSTALLED},
      {install("Veltrona Brightline", "<FileInst>,C:\\QRX\\A\r\n"), PRODUCT_ABORTED_KEPT},
      {install("Veltrona Brightline", "<FileInst>,C:\\QRX\\A\r\n", false), PRODUCT_INCOMPLETE},
      {install("Veltrona Brightline", "<FileInst>,C:\\QRX\\A\r\n<Removed>\r\n"), PRODUCT_REMOVED},
      {install("Veltrona Brightline", "<FileInst>,C:\\QRX\\A\r\n") +
           "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Remove>\r\n<FileDel>,C:\\QRX\\A\r\n<End>\r\n",
       PRODUCT_REMOVED},
      // A removal that was cut short leaves the installation in place.
      {install("Veltrona Brightline", "<FileInst>,C:\\QRX\\A\r\n") +
           "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Remove>\r\n<FileDel>,C:\\QRX\\A\r\n",
       PRODUCT_ABORTED_KEPT},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_for(c.log).state, c.state) << c.log;
}

TEST(RemovalPlan, TwoInstallationsAreUndoneInOneOrderedPlan) {
  const std::string log =
      install("Veltrona Brightline",
              "<NewDir>,C:\\QRX\r\n<NewDir>,C:\\QRX\\DISK\r\n<FileInst>,C:\\QRX\\A\r\n<FileInst>,C:\\QRX\\DISK\\B\r\n" +
                  std::string(OBJECTS) + "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n") +
      install("Other", "<FileInst>,C:\\QRX\\A\r\n<FileInst>,C:\\OTHER\\O\r\n") +
      install("Veltrona Brightline",
              "<NewDir>,C:\\QRX\\DISK\\DEEP\r\n<FileInst>,c:\\qrx\\a\r\n<FileInst>,C:\\QRX\\DISK\\DEEP\\C\r\n" +
                  std::string(OBJECTS) +
                  "<CFRemLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n"
                  "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS\r\n");
  const RemovalPlan plan = plan_for(log);
  // Sections 0 and 2 are this product's; section 1 belongs to Other.
  EXPECT_EQ(plan.sections, (std::vector<size_t>{0, 2}));
  EXPECT_EQ(plan.destination, "c:\\qrx");  // as the newest installation wrote it
  // C:\QRX\A belongs to the other product as well.
  EXPECT_EQ(plan.files, (std::vector<std::string>{"C:\\QRX\\DISK\\B", "C:\\QRX\\DISK\\DEEP\\C"}));
  EXPECT_EQ(plan.shared_files, (std::vector<std::string>{"C:\\QRX\\A"}));
  // Folders come deepest first: C:\QRX\DISK\DEEP, then C:\QRX\DISK, then C:\QRX.
  EXPECT_EQ(plan.folders, (std::vector<std::string>{"C:\\QRX\\DISK\\DEEP", "C:\\QRX\\DISK", "C:\\QRX"}));
  ASSERT_EQ(plan.objects.size(), 3u);
  EXPECT_EQ(plan.objects[0].object_id, "<VELTRONA_SYSTEM>");
  EXPECT_EQ(plan.objects[1].object_id, "<VELTRONA_VXCTRL>");
  EXPECT_EQ(plan.objects[2].object_id, "<VELTRONA_DESKTOP>");
  ASSERT_EQ(plan.config_edits.size(), 2u);
  // The newer run removed and re-added the DEVICE line, giving one removed line; the older run
  // only added it.
  EXPECT_EQ(plan.config_edits[0].removed.size(), 1u);  // the newest first
  EXPECT_TRUE(plan.config_edits[1].removed.empty());

  // Once the other product is removed, the shared file is ours to delete.
  const RemovalPlan after =
      plan_for(log + "[Other]\r\n<Version>,7.0\r\n<Remove>\r\n<End>\r\n");
  EXPECT_TRUE(after.shared_files.empty());
  EXPECT_EQ(after.files.front(), "C:\\QRX\\A");
}

TEST(RemovalPlan, ACutShortRemovalThatUndidConfigSysIsNotUndoneTwice) {
  const std::string first = install("Veltrona Brightline", "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=X\r\n");
  // The cut removal logged CONFIG.SYS as restored, so the first run's DEVICE=X edit is not planned
  // again.
  const std::string cut = "[Veltrona Brightline]\r\n<Version>,7.0\r\n<Remove>\r\n<CFRestored>,C:\\CONFIG.SYS\r\n";
  const std::string second = install("Veltrona Brightline", "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=Y\r\n");
  const RemovalPlan plan = plan_for(first + cut + second);
  EXPECT_EQ(plan.sections.size(), 2u);
  ASSERT_EQ(plan.config_edits.size(), 1u);
  EXPECT_EQ(plan.config_edits[0].added, "DEVICE=Y");
}

TEST(RemovalPlan, ProductsAreListedWithTheirCounts) {
  const auto products = summarize_products(parse_install_log(
      install("Veltrona Brightline", "<NewDir>,D:\\APPS\\QRX\r\n<FileInst>,D:\\APPS\\QRX\\A\r\n<FileInst>,"
                                     "D:\\APPS\\QRX\\SUB\\B\r\n" + std::string(OBJECTS)) +
      install("Gone", "<FileInst>,C:\\G\r\n<Removed>\r\n")));
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0].destination, "D:\\APPS\\QRX");
  EXPECT_EQ(products[0].files, 2u);
  // Only the <NewDir> line counts as a folder; SUB, named only through a file path, does not.
  EXPECT_EQ(products[0].folders, 1u);
  EXPECT_EQ(products[0].objects, 3u);
  EXPECT_EQ(products[1].state, PRODUCT_REMOVED);
  RemovalPlan none;
  // An empty log yields no product, so building the plan fails.
  EXPECT_FALSE(build_removal_plan(parse_install_log(""), "Veltrona Brightline", none));
}
