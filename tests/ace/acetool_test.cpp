// acetool as a program: exit codes, listings, extraction that stays inside
// its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ace_builder.h"
#include "library_walk.h"
#include "run_program.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

ProgramRun run(const std::string& arguments) { return run_shell(std::string(ACETOOL_PATH) + " " + arguments); }

// Fixture giving each test its own temporary folder; the tests write archives and decoy files
// there and extract into subfolders of it.
class Acetool : public ::testing::Test {
 protected:
  // Stores the bytes under the given name in the temporary folder and returns the full path that
  // the command lines pass to the tool.
  std::string write(const std::string& name, const Bytes& bytes) { return temp_.write(name, std::string(bytes.begin(), bytes.end())); }
  TempFolder temp_;
  // Initialised from temp_, so temp_ must stay declared above it: members are initialised in
  // declaration order.
  const std::string root = temp_.path();
};

// Joins the parts in order. The tests use it to glue a main header to one or more file blocks.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kText = {'t', 'e', 'x', 't', '\n'};

}  // namespace

// Skipped when sample_path gives an empty path. Otherwise each sample must list with its CRC and
// backslash-separated name, pass test, and extract to the expected bytes.
TEST_F(Acetool, RealArchives) {
  for (const char* name : {"method1.ace", "method1-solid.ace"}) {
    std::string path = sample_path(name);
    if (path.empty()) GTEST_SKIP() << "../shared/ace-samples is absent";
    ProgramRun list = run("list " + path);
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_NE(list.output.find("0x304ef637"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("exe\\test.exe"), std::string::npos);
    EXPECT_EQ(run("test " + path).exit_code, 0);
    std::string out = root + "/" + name;
    ASSERT_EQ(run("extract " + path + " " + out).exit_code, 0);
    for (const char* file : {"exe/test.exe", "jpg/test.jpg", "Tect.txt.txt"})
      EXPECT_TRUE(file_bytes(out + "/" + file) == file_bytes(sample_path(std::string("expected/") + file))) << file;
    // 86400 seconds is one day, so an extraction that stamped files with the current time would
    // fail the check below.
    struct stat st;
    ASSERT_EQ(stat((out + "/Tect.txt.txt").c_str(), &st), 0);
    EXPECT_LT(st.st_mtime, time(nullptr) - 86400);  // the member's time, not now
  }
}

// Exit status 0 means every member is fine. Status 1 means some member was refused or broken, as
// every archive case here shows. Status 2 means the input is no archive, is empty, or is missing.
TEST_F(Acetool, TestExitCodes) {
  FileSpec bad = stored_file("bad.txt", kText);
  // Flipping the lowest bit of the stored CRC makes it disagree with the data while the data
  // itself stays intact.
  bad.crc ^= 1;
  FileSpec encrypted = stored_file("secret.txt", kText);
  encrypted.flags |= 0x4000;
  FileSpec split = stored_file("part.txt", kText);
  split.flags |= 0x2000;
  FileSpec unknown = stored_file("m9.txt", kText);
  unknown.method = 9;
  // One literal followed by a 257-byte match gives the 258 'a' bytes passed as the content.
  FileSpec bomb = lz_file("bomb.bin", lz_stream({{lit('a'), match(0, 257)}}), Bytes(258, 'a'));
  bomb.unpacked = 0xFFFFFFF0;  // far more than its few packed bytes can give
  struct Case {
    const char* what;
    Bytes archive;
    int status;
    const char* says;
  };
  Bytes good = concat({main_header(), file_block(stored_file("a.txt", kText))});
  Bytes damaged_header = good;
  // Flips one bit ten bytes into the first file block. The tool must report this as damaged.
  damaged_header[main_header().size() + 10] ^= 1;
  const Case cases[] = {
      {"intact", good, 0, "ok          a.txt"},
      {"CRC mismatch", concat({main_header(), file_block(bad)}), 1, "CRC error"},
      {"encrypted", concat({main_header(), file_block(encrypted)}), 1, "encrypted"},
      {"continued in another volume", concat({main_header(0x0800), file_block(split)}), 1, "next volume"},
      {"unknown method", concat({main_header(), file_block(unknown)}), 1, "unknown method"},
      {"impossible unpacked size", concat({main_header(), file_block(bomb)}), 1, "cannot hold"},
      {"later volume", concat({main_header(0x0800, "", 1), file_block(stored_file("a.txt", kText))}), 1, "volume 1"},
      {"damaged block header", damaged_header, 1, "damaged"},
      {"no archive", Bytes(3000, 'x'), 2, "not an ACE archive"},
      {"empty file", Bytes(), 2, "not an ACE archive"},
  };
  // Every case reuses case.ace. The tool's output is printed whenever the exit code or the
  // expected message does not match.
  for (const Case& c : cases) {
    ProgramRun r = run("test " + write("case.ace", c.archive));
    EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
  }
  EXPECT_EQ(run("test " + root + "/missing.ace").exit_code, 2);
}

// out/link is a symlink to the decoy folder elsewhere, so any name resolved through it would land
// outside out.
TEST_F(Acetool, ExtractStaysInsideItsFolder) {
  fs::create_directories(root + "/out");
  fs::create_directories(root + "/elsewhere");
  fs::create_directory_symlink(root + "/elsewhere", root + "/out/link");
  Bytes archive = main_header();
  // Backslashes act as separators in member names. Only the last name is acceptable: the others
  // start with a parent step, a leading separator, or a drive prefix, climb two levels after going
  // one down, or pass through the link.
  for (const char* name : {"..\\escaped.txt", "\\absolute.txt", "/rooted.txt", "C:\\drive.txt", "a\\..\\..\\up.txt",
                           "link\\through-link.txt", "sub\\dir\\kept.txt"})
    archive = concat({archive, file_block(stored_file(name, kText))});
  ProgramRun r = run("extract " + write("names.ace", archive) + " " + root + "/out");
  // Exit 1 because some members were refused, even though kept.txt was still written.
  EXPECT_EQ(r.exit_code, 1) << r.output;
  for (const char* refused : {"escaped.txt", "absolute.txt", "rooted.txt", "drive.txt", "up.txt", "through-link.txt"})
    EXPECT_NE(r.output.find(refused), std::string::npos) << refused;
  EXPECT_TRUE(file_bytes(root + "/out/sub/dir/kept.txt") == kText);
  // Nothing but the archive, the output folder and the decoy folder (still
  // empty) exists outside.
  EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
  size_t outside = 0;
  // Counts every entry in root except the archive. The output folder and the decoy folder give the
  // expected 2.
  for (const auto& e : fs::directory_iterator(root)) outside += e.path().filename() != "names.ace";
  EXPECT_EQ(outside, 2u);
}

// out/hard.txt shares its file with hard-target.txt, and out/soft.txt is a symlink to
// soft-target.txt. Both targets must keep their content.
TEST_F(Acetool, ExtractReplacesLinksInsteadOfWritingThroughThem) {
  fs::create_directories(root + "/out");
  const Bytes outside = {'o', 'u', 't', 's', 'i', 'd', 'e'};
  write("hard-target.txt", outside);
  write("soft-target.txt", outside);
  fs::create_hard_link(root + "/hard-target.txt", root + "/out/hard.txt");
  fs::create_symlink(root + "/soft-target.txt", root + "/out/soft.txt");
  Bytes archive = concat({main_header(), file_block(stored_file("hard.txt", kText)),
                          file_block(stored_file("soft.txt", kText))});
  ProgramRun r = run("extract " + write("links.ace", archive) + " " + root + "/out");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const std::string name : {"hard", "soft"}) {
    EXPECT_TRUE(file_bytes(root + "/" + name + "-target.txt") == outside) << name;
    EXPECT_TRUE(file_bytes(root + "/out/" + name + ".txt") == kText) << name;
    // symlink_status does not follow links, so a regular file here shows that the symlink itself
    // was replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/out/" + name + ".txt"))) << name;
  }
  // A count of 1 shows that out/hard.txt no longer shares the target's file.
  EXPECT_EQ(fs::hard_link_count(root + "/hard-target.txt"), 1u);
  // Nothing of the temporary names is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()), 2);
}

TEST_F(Acetool, NamesAreShownWithControlCharactersEscaped) {
  // The name carries ESC, BEL and DEL bytes. In the tool's output each one must appear as a \x
  // escape of two hex digits.
  const std::string hostile = std::string("evil\x1b]0;owned\x07\x1b[2J\x7f.txt");
  const std::string shown = "evil\\x1b]0;owned\\x07\\x1b[2J\\x7f.txt";
  std::string path = write("hostile.ace", concat({main_header(), file_block(stored_file(hostile, kText))}));
  for (const std::string& command : {"list " + path, "test " + path, "extract " + path + " " + root + "/out"}) {
    ProgramRun r = run(command);
    EXPECT_EQ(r.exit_code, 0) << command << "\n" << r.output;
    EXPECT_NE(r.output.find(shown), std::string::npos) << command << "\n" << r.output;
    // None of the raw ESC, BEL or DEL bytes may reach the output.
    EXPECT_EQ(r.output.find_first_of("\x1b\x07\x7f"), std::string::npos) << command;
  }
  EXPECT_TRUE(file_bytes(root + "/out/" + hostile) == kText);  // the file keeps its stored name
  // Refusals show the name the same way.
  Bytes up = concat({main_header(), file_block(stored_file("..\\\x1b[2J", kText))});
  ProgramRun refused = run("extract " + write("up.ace", up) + " " + root + "/out");
  EXPECT_EQ(refused.exit_code, 1);
  // The search text is the literal two dots and backslash, followed by the escaped ESC as plain
  // text.
  EXPECT_NE(refused.output.find("..\\\\x1b[2J"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find('\x1b'), std::string::npos);
}

TEST_F(Acetool, DeepFoldersGetTheirTimesAndFilesLandInThem) {
  // A chain of 1,000 nested folder members (names of 2,000 bytes, near the
  // longest a header holds) and a short one, each innermost folder holding a
  // file, then folders side by side.
  auto folder = [](const std::string& name, uint32_t time) {
    FileSpec f = stored_file(name, {});
    f.attributes = 0x10;
    f.time = time;
    return file_block(f);
  };
  const uint32_t deep_time = 0x4A210000;   // 2017-01-01 00:00:00
  const uint32_t other_time = 0x52210000;  // 2021-01-01 00:00:00
  Bytes archive = main_header();
  auto add = [&](const Bytes& block) { archive.insert(archive.end(), block.begin(), block.end()); };
  std::vector<std::string> innermost;
  // The 1000-deep chain starts at c0 and the 3-deep one at c3. Adding "\d" per level after the
  // first gives the innermost name c0 plus 999 "\d", which is 2000 bytes.
  for (int depth : {1000, 3}) {
    std::string name = "c" + std::to_string(depth % 10);
    for (int level = 0; level < depth; ++level) {
      add(folder(name, deep_time));
      // No "\d" is added after the last level, so name ends as the innermost folder, which then
      // receives the file f.
      if (level + 1 < depth) name += "\\d";
    }
    add(file_block(stored_file(name + "\\f", kText)));
    innermost.push_back(name);
  }
  for (const char* name : {"x", "x\\y", "x\\w", "z"}) add(folder(name, other_time));
  add(file_block(stored_file("z\\last.txt", kText)));
  ProgramRun r = run("extract " + write("deep.ace", archive) + " " + root + "/out");
  // Prints only the last 2000 bytes of output, since the deep names make it very long.
  ASSERT_EQ(r.exit_code, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  // Turns a member name into its host path: backslashes become slashes, prefixed by the output
  // folder.
  auto host = [&](std::string name) {
    for (char& c : name)
      if (c == '\\') c = '/';
    return root + "/out/" + name;
  };
  auto mtime = [&](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(host(name).c_str(), &st), 0) << name.substr(0, 8);
    return st.st_mtime;
  };
  const time_t deep = mtime("c0"), other = mtime("x");
  // The two groups carry different stored times, so matching either one proves the stored time was
  // applied rather than some common time.
  EXPECT_NE(deep, other);
  for (const std::string& name : innermost) {
    EXPECT_TRUE(file_bytes(host(name + "\\f")) == kText) << name.substr(0, 2);
    // Writing f inside the folder updates the folder's mtime, so this equality holds only if the
    // stored time is set after the file is written.
    EXPECT_EQ(mtime(name), deep) << name.substr(0, 2);
    // The first two characters name the outermost folder, c0 or c3.
    EXPECT_EQ(mtime(name.substr(0, 2)), deep);
  }
  for (const char* name : {"x", "x\\y", "x\\w", "z"}) EXPECT_EQ(mtime(name), other) << name;
}

// --help exits 0 and shows the extract usage line. An unknown command, or list with no archive,
// exits 2.
TEST_F(Acetool, HelpAndUsage) {
  ProgramRun help = run("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("acetool extract ARCHIVE DIR"), std::string::npos);
  EXPECT_EQ(run("test --help").exit_code, 0);
  EXPECT_EQ(run("frobnicate x").exit_code, 2);
  EXPECT_EQ(run("list").exit_code, 2);
}
