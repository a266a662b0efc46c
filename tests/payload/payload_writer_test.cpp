// The writing side: the description format, the refusals of the installer
// builder, and the round trip through the installer's own reading side.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ace_writer.h"
#include "archive_view.h"
#include "install_header.h"
#include "package_select.h"
#include "payload_archives.h"
#include "payload_description.h"
#include "payload_file.h"
#include "payload_writer.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Fills the 13 header texts in order. Fields 5 to 9 stay empty, and the last two, "100" and "275",
// come back in the round trip as the bitmap width and height.
PayloadDescription sample_description() {
  PayloadDescription d;
  const char* fields[DESCRIPTION_FIELDS] = {"Test Product", "1.0", "Installing Test Product", "C:\\",
                                            "Test^Folder,,<WP_DESKTOP>,<TEST_FOLDER>,OPEN=NO;",
                                            "", "", "", "", "", "DEVICE=%BOOTDRIVE%:\\OS2\\TEST.SYS", "100", "275"};
  for (int n = 0; n < DESCRIPTION_FIELDS; ++n) d.fields[n] = fields[n];
  return d;
}

// Builds a package from a folder. solid asks for a solid ACE archive, which the round trip reads
// back as the summary's solid flag.
PackageSpec folder_package(const std::string& name, const std::string& folder, bool solid) {
  PackageSpec p;
  p.name = name;
  p.folder = folder;
  p.solid = solid;
  return p;
}

// A stored ACE archive with the given members, for ready-made packages.
std::string stored_archive(const TempFolder& temp, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& members) {
  // Members are stored uncompressed, so their bytes appear verbatim inside the archive, and the
  // marker trap case below relies on that. EXPECT is used rather than ASSERT because gtest's
  // ASSERT macros only work in functions returning void.
  AceWriter writer({.store = true});
  for (const auto& [member, bytes] : members)
    EXPECT_EQ(writer.add_bytes(member, bytes.data(), bytes.size(), ace_dos_time(946684800)), 0) << writer.error();
  std::string path = temp / name;
  EXPECT_EQ(writer.write(path), 0) << writer.error();
  return path;
}

// Each test gets its own folder holding a stub, an output path that does not yet exist and two
// package folders: misc with 2 files, and main with 3 files under USERDIR, USERDIR\disk and OS2.
struct Fixture {
  TempFolder temp;
  std::string stub;
  std::string output;
  Fixture() {
    // The stub is 17 bytes of script plus 3000 filler bytes, 3017 in all, which is the offset
    // where the round trip expects the header magic.
    stub = temp.write("stub", "#!/bin/sh\nexit 0\n" + std::string(3000, 'S'));
    output = temp / "setup";
    temp.write("misc/driver.tab", "; table\r\n0 1234:1111 BOCHS.VDX ; QEMU\r\n");
    temp.write("misc/readme.txt", "Read me.\r\n");
    temp.write("main/USERDIR/disk/setup.cmd", "/* setup */\r\nexit 0\r\n");
    temp.write("main/USERDIR/readme.txt", "Read me.\r\n");
    temp.write("main/OS2/TEST.SYS", std::string(20000, 'x'));
  }
  BuildOptions options() const {
    BuildOptions o;
    o.stub = stub;
    o.output = output;
    o.quiet = true;
    return o;
  }
};

}  // namespace

TEST(PayloadDescription, ReadsFieldsContinuationsAndPackages) {
  TempFolder temp;
  // The text mixes CR LF and bare LF line ends and puts a comment line before the first key.
  std::string path = temp.write("product.kxp",
                                "# comment\r\n"
                                "product = Test Product\r\n"
                                "title=Installing\r\n"
                                "programs = A,B,,<D>,<E>,\n"
                                "programs += F,G,,<H>,<I>,\n"
                                "config-lines = DEVICE=%BOOTDRIVE%:\\X.SYS\n"
                                "bitmap-width = 100\n"
                                "[package]\n"
                                "name = Misc. Files\n"
                                "folder = misc\n"
                                "[package]\n"
                                "name = Main\n"
                                "archive = /abs/main.ace\n");
  PayloadDescription d;
  std::string error;
  ASSERT_EQ(read_payload_description(path, d, error), 0) << error;
  EXPECT_EQ(d.fields[0], "Test Product");
  EXPECT_EQ(d.fields[2], "Installing");
  // A "+=" line appends its text straight onto the value set before, with no separator between
  // them.
  EXPECT_EQ(d.fields[5], "A,B,,<D>,<E>,F,G,,<H>,<I>,");
  EXPECT_EQ(d.fields[10], "DEVICE=%BOOTDRIVE%:\\X.SYS");
  // Keys that are never set read as empty fields.
  EXPECT_EQ(d.fields[8], "");
  ASSERT_EQ(d.packages.size(), 2u);
  EXPECT_EQ(d.packages[0].name, "Misc. Files");
  // A relative folder is taken from the description file's own folder, while an absolute archive
  // path is kept as written.
  EXPECT_EQ(d.packages[0].folder, temp / "misc");
  EXPECT_FALSE(d.packages[0].solid);
  EXPECT_EQ(d.packages[1].archive, "/abs/main.ace");
}

TEST(PayloadDescription, SyntaxErrorsNameTheLine) {
  // Each error names the line after a colon. A package with neither folder nor archive, or with
  // both, is reported at its "[package]" line, 1 here, not where its section ends.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"colour = red\n", ":1: unknown header key \"colour\""},
      {"product = A\nproduct = B\n", ":2: \"product\" is set twice"},
      {"folders += X\n", ":1: \"folders +=\" continues a value that was never set"},
      {"just text\n", ":1: expected KEY = VALUE"},
      {"[package]\nname = A\nsolid = maybe\n", ":3: solid must be yes or no"},
      {"[package]\nname = A\n", ":1: a package needs either \"folder\" or \"archive\""},
      {"[package]\nfolder = a\narchive = b.ace\n", ":1: a package needs either"},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    std::string path = temp.write("bad.kxp", c.text);
    PayloadDescription d;
    std::string error;
    EXPECT_EQ(read_payload_description(path, d, error), 1) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  PayloadDescription d;
  std::string error;
  // A file that cannot be opened also gives 1.
  EXPECT_EQ(read_payload_description(temp / "missing.kxp", d, error), 1);
}

TEST(PayloadWriter, HeaderAndMarkerTexts) {
  PayloadDescription d = sample_description();
  // Neither the folders nor the solid flags appear in the header text.
  d.packages = {folder_package("Misc. Files", "m", false), folder_package("QRX Main Package", "q", true)};
  // The 13 fields and the package count, 2, are joined by '-', followed by the names, and '~' ends
  // the header. The empty fields 5 to 9 give the run of dashes.
  EXPECT_EQ(payload_header_text(d),
            "Test Product-1.0-Installing Test Product-C:\\-Test^Folder,,<WP_DESKTOP>,<TEST_FOLDER>,OPEN=NO;-"
            "-----DEVICE=%BOOTDRIVE%:\\OS2\\TEST.SYS-100-275-2-Misc. Files-QRX Main Package~");
  // The index runs straight into the next number: 1, 104 and 5681983 give "KELPAX-ACE" + "1" +
  // "104" + "-5681983~".
  EXPECT_EQ(payload_package_marker(1, 104, 5681983), "KELPAX-ACE1104-5681983~");
  // The result is the offset of the first complete marker text, 4 here. The cut-off "KELPAX-AC"
  // matches nothing, so that call gives -1.
  EXPECT_EQ(find_plain_marker("abc KELPAX-HEADER KELPAX-ACE"), 4);
  EXPECT_EQ(find_plain_marker("abc KELPAX-AC"), -1);
}

TEST(PayloadWriter, RoundTripThroughTheInstallersReadingSide) {
  Fixture f;
  // The third package is a ready-made stored archive with two members, which must reach the output
  // unchanged.
  std::string ready = stored_archive(f.temp, "ready.ace", {{"extra.txt", "ready-made"}, {"b.bin", "xyz"}});
  PayloadDescription d = sample_description();
  d.packages = {folder_package("Misc. Files", f.temp / "misc", false),
                folder_package("Main Package", f.temp / "main", true)};
  PackageSpec prebuilt;
  prebuilt.name = "Prebuilt";
  prebuilt.archive = ready;
  d.packages.push_back(prebuilt);

  std::string error;
  ASSERT_EQ(build_installer(d, f.options(), error), 0) << error;
  struct stat status;
  ASSERT_EQ(stat(f.output.c_str(), &status), 0);
  // The output must be executable by owner, group and others.
  EXPECT_EQ(status.st_mode & 0111, 0111u);
  std::string bytes = read_file(f.output);
  // The 3017 stub bytes come first, with the header magic directly after them.
  EXPECT_EQ(bytes.compare(0, 3017, read_file(f.stub)), 0);
  EXPECT_EQ(bytes.substr(3017, 13), "KELPAX-HEADER");

  // From here the installer's reading functions, which take no file argument, work on these bytes
  // and fill the globals install_header, package_names and archive_view.
  PayloadFile file(bytes);
  ASSERT_EQ(read_installer_header(), HEADER_LOADED);
  for (int n = 0; n < HEADER_TEXT_FIELDS; ++n) EXPECT_EQ(d.fields[n], install_header.text[n]) << n;
  EXPECT_EQ(install_header.bitmap_width, 100);
  EXPECT_EQ(install_header.bitmap_height, 275);
  ASSERT_EQ(install_header.package_count, 3);
  EXPECT_STREQ(package_names[0], "Misc. Files");
  EXPECT_STREQ(package_names[1], "Main Package");
  EXPECT_STREQ(package_names[2], "Prebuilt");

  // Members, directories included: 2 files; 3 files and the directories
  // USERDIR, USERDIR\disk and OS2; 2 files.
  const uint32_t members[] = {2, 6, 2};
  // Only the folder package marked solid comes back solid, since the ready-made archive was
  // stored.
  const int solid[] = {0, 1, 0};
  for (int n = 0; n < 3; ++n) {
    // Selecting a package sets archive_view to that package's archive: where it starts in the
    // file, its size and its member count.
    ASSERT_EQ(select_package(n), 1);
    uint32_t start = archive_view.archive_start, size = archive_view.archive_size;
    EXPECT_EQ(archive_view.package_file_count, members[n]) << n;
    // Ten bytes more than the archive holds are asked for, and the read must return exactly size,
    // so reading stops at the archive's end.
    std::string archive(size + 10, '\0');
    int handle = archive_open("");
    EXPECT_EQ(archive_read(handle, archive.data(), static_cast<long>(archive.size())), static_cast<long>(size));
    archive.resize(size);
    // Each package's bytes form an ACE archive, whose signature sits at offset 7.
    EXPECT_EQ(archive.substr(7, 7), "**ACE**") << n;
    if (n == 2) {
      // The ready-made archive is embedded byte for byte.
      EXPECT_EQ(archive, read_file(ready));
    }

    ArchiveSummary summary;
    // Decodes the archive where it lies inside installer_file. Every member must pass its CRC, and
    // the member count must match the one from the header.
    ASSERT_EQ(summarize_archive(installer_file, start, size, true, summary, error), 0) << error;
    EXPECT_EQ(summary.members, members[n]) << n;
    EXPECT_EQ(summary.crc_failures, 0u) << n;
    EXPECT_EQ(summary.solid, solid[n]) << n;
  }
  // The last archive ends the file.
  EXPECT_EQ(archive_view.archive_start + archive_view.archive_size, bytes.size());
}

TEST(PayloadWriter, RefusesWhatTheInstallerCouldNotReadBack) {
  // '-' and '~' separate and end the header, so no field or name may hold them. The header must
  // fit the 32384 bytes the installer reads. At most 20 packages are allowed, and from 11 on, one
  // index can begin like another, because the index runs straight into the next number.
  struct Case {
    const char* what;
    // In the stub case, "#!/bin/sh\n" is 10 bytes and "# " adds 2, which puts the marker at offset
    // 12.
    void (*change)(Fixture&, PayloadDescription&);
    const char* expected;
  } cases[] = {
      {"dash in a field", [](Fixture&, PayloadDescription& d) { d.fields[2] = "Installing Test-Product"; },
       "header field 2 (window title"},
      {"tilde in a field", [](Fixture&, PayloadDescription& d) { d.fields[10] = "DEVICE=~X.SYS"; },
       "header field 10 (CONFIG.SYS lines"},
      {"dash in a package name", [](Fixture&, PayloadDescription& d) { d.packages[0].name = "Misc-Files"; },
       "the name of package 0 (header field 14) contains '-'"},
      {"bitmap width not a number", [](Fixture&, PayloadDescription& d) { d.fields[11] = "wide"; },
       "header field 11 (bitmap width"},
      {"header beyond the window", [](Fixture&, PayloadDescription& d) { d.fields[4] = std::string(32400, 'x'); },
       "the installer reads at most 32384"},
      {"21 packages", [](Fixture&, PayloadDescription& d) { d.packages.resize(21, d.packages[0]); },
       "holds at most 20"},
      {"11 packages", [](Fixture&, PayloadDescription& d) { d.packages.resize(11, d.packages[0]); },
       "package 11 can match package 1's"},
      {"no packages", [](Fixture&, PayloadDescription& d) { d.packages.clear(); }, "names no package"},
      {"member name of 512 characters",
       [](Fixture& f, PayloadDescription&) {
         // Under the base "C:\", the folder part alone gives 3 + 200 + 1 + 200 = 404 characters,
         // against the 259 that a path holds.
         f.temp.write("misc/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(110, 'c'), "x");
       },
       // Its folder member's path is already past the file layer's limit.
       "gives the path \"C:\\aaaa"},
      {"plain package marker in the stub",
       [](Fixture& f, PayloadDescription&) { f.temp.write("stub", "#!/bin/sh\n# KELPAX-ACE\n"); },
       "contains a marker text in plain form at offset 12"},
      {"plain header magic in the stub",
       [](Fixture& f, PayloadDescription&) { f.temp.write("stub", "KELPAX-HEADER"); },
       "contains a marker text in plain form at offset 0"},
      {"missing package folder",
       [](Fixture& f, PayloadDescription& d) { d.packages[1].folder = f.temp / "nowhere"; }, "does not exist"},
      {"empty package folder",
       [](Fixture& f, PayloadDescription& d) {
         // An empty folder is refused, and the error names package 1 and its folder.
         fs::create_directories(f.temp / "empty");
         d.packages[1].folder = f.temp / "empty";
       },
       "package 1 \"Main\": the folder"},
      {"not an ACE archive",
       [](Fixture& f, PayloadDescription& d) {
         // Clearing the folder makes the package come from the archive, since a package takes
         // exactly one of the two.
         d.packages[1].folder.clear();
         // 100 bytes of 'z' carry no ACE archive header.
         d.packages[1].archive = f.temp.write("fake.ace", std::string(100, 'z'));
       },
       "is not a readable ACE archive"},
      // Names the installer's file layer would refuse half way through.
      {"base path without a drive", [](Fixture&, PayloadDescription& d) { d.fields[3] = "APPS\\QRX"; },
       "header field 3 (install base path, key \"base-path\") must be a full path"},
      {"base path with a wildcard", [](Fixture&, PayloadDescription& d) { d.fields[3] = "C:\\APPS*"; },
       "header field 3 (install base path, key \"base-path\") has a part \"APPS*\""},
      {"base path beyond the layer's length",
       [](Fixture&, PayloadDescription& d) {
         // 3 + 100 + 1 + 100 + 1 + 60 = 265 characters, 6 more than the 259 that a path holds.
         d.fields[3] = "C:\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" + std::string(60, 'c');
       },
       "of 265 characters; a path holds at most 259"},
      {"member name with a wildcard",
       [](Fixture& f, PayloadDescription& d) {
         // Members of a ready-made archive are checked too, and the error names the part holding
         // the '?'.
         d.packages[1].folder.clear();
         d.packages[1].archive = stored_archive(f.temp, "bad.ace", {{"USERDIR\\a?b.txt", "x"}});
       },
       "package 1 \"Main\": the member name \"USERDIR\\a?b.txt\" has a part \"a?b.txt\""},
      {"member name with a colon inside",
       [](Fixture& f, PayloadDescription&) { f.temp.write("main/OS2/A:B.SYS", "x"); },
       "the member name \"OS2\\A:B.SYS\" has a part"},
      {"member name with a control character",
       [](Fixture& f, PayloadDescription&) { f.temp.write("main/OS2/A\tB.SYS", "x"); },
       "the member name \"OS2\\A\tB.SYS\" has a part"},
      {"member path beyond the layer's length under the base path",
       [](Fixture& f, PayloadDescription& d) {
         // The base path is 3 + 120 + 1 + 120 = 244 characters. With a separator and the
         // 28-character member "OS2\" + 20 + ".SYS", the path reaches 273.
         d.fields[3] = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
         f.temp.write("main/OS2/" + std::string(20, 'n') + ".SYS", "x");
       },
       "a path holds at most 259"},
      {"package 1's marker inside a stored member of package 0",
       [](Fixture& f, PayloadDescription& d) {
         // Package 0 becomes a stored archive whose member text looks like a package 1 marker.
         // Stored bytes are not compressed, so the installer's search meets that text inside
         // package 0's bytes.
         d.packages[0].folder.clear();
         d.packages[0].archive = stored_archive(f.temp, "trap.ace", {{"note.txt", "see KELPAX-ACE15-10~ here"}});
       },
       "package 1 \"Main\": the installer's search finds its marker at offset"},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh fixture and description, so a stub or file written by one case cannot
    // reach the next.
    Fixture f;
    PayloadDescription d = sample_description();
    d.packages = {folder_package("Misc. Files", f.temp / "misc", false), folder_package("Main", f.temp / "main", true)};
    c.change(f, d);
    std::string error;
    EXPECT_EQ(build_installer(d, f.options(), error), 1) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    // A refused build leaves no output file.
    EXPECT_FALSE(fs::exists(f.output)) << c.what;
    // Nothing is left beside the output either.
    size_t entries = 0;
    // Counts the folder's entries whose names contain ".kxpack-", and none may remain after a
    // refusal.
    for (const auto& entry : fs::directory_iterator(f.temp.path()))
      entries += entry.path().filename().string().find(".kxpack-") != std::string::npos;
    EXPECT_EQ(entries, 0u) << c.what;
  }
}
