// Code page 850 against UTF-8: the conversion table, refusals, letter case,
// and host file names, which are UTF-8 on disk and code page 850 for the
// OS/2 side.
#include <vector>

#include "cp850.h"
#include "cp_test.h"

TEST(CodePage850, ConvertsBothWaysAndRefusesWhatItCannotHold) {
  const struct {
    const char* cp850;
    const char* utf8;
  } both_ways[] = {
      {"Install", "Install"},
      {"D:\\B\x81", "D:\\B\xC3\xBC"},                          // ü
      {"Gr\x81\xE1" "e \x9A\x8E\x99", "Gr\xC3\xBC\xC3\x9F" "e \xC3\x9C\xC3\x84\xC3\x96"},  // Grüße ÜÄÖ
      {"\x9C 5 \xCF", "\xC2\xA3 5 \xC2\xA4"},                  // £, ¤
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},  // box drawing
      {"\xD5", "\xC4\xB1"},                                    // dotless i
  };
  for (const auto& c : both_ways) {
    EXPECT_EQ(cp850_to_utf8(c.cp850), c.utf8) << c.cp850;
    std::string back;
    ASSERT_TRUE(utf8_to_cp850(c.utf8, &back)) << c.utf8;
    EXPECT_EQ(back, c.cp850);
  }
  // Every byte of the code page comes back as itself.
  std::string all;
  for (int b = 1; b < 256; ++b) all += (char)b;
  std::string back;
  ASSERT_TRUE(utf8_to_cp850(cp850_to_utf8(all), &back));
  EXPECT_EQ(back, all);

  const char* refused[] = {
      "\xE2\x82\xAC",      // euro sign: not in code page 850
      "a\xE6\x97\xA5",     // a CJK character
      "\xF0\x9F\x98\x80",  // outside the basic plane
      "B\xFC",             // Latin-1, not UTF-8
      "\xC3",              // cut short
      "\xC0\x80",          // overlong
      "\x80",              // a lone continuation byte
  };
  for (const char* text : refused) {
    std::string out = "untouched";
    EXPECT_FALSE(utf8_to_cp850(text, &out)) << text;
    EXPECT_EQ(out, "");
  }
}

TEST(CodePage850, LetterCaseCoversAccentedLetters) {
  EXPECT_EQ(cp850_upper('a'), 'A');
  EXPECT_EQ(cp850_upper(0x81), 0x9A);  // ü Ü
  EXPECT_EQ(cp850_upper(0x82), 0x90);  // é É
  EXPECT_EQ(cp850_upper(0xC6), 0xC7);  // ã Ã
  EXPECT_EQ(cp850_upper(0xE1), 0xE1);  // ß has no capital here
  EXPECT_EQ(cp850_upper(0x98), 0x98);  // nor ÿ
  EXPECT_TRUE(cp850_equal_nocase("B\x81ro", "B\x9ARO"));
  EXPECT_FALSE(cp850_equal_nocase("B\x81ro", "Buro"));
}

class HostNames : public CpTest {};

TEST_F(HostNames, Os2NamesAreUtf8OnDiskAndMatchWithoutCase) {
  ASSERT_EQ(DosCreateDir("C:\\B\x81ro", nullptr), NO_ERROR);
  EXPECT_TRUE(host_exists(c_ + "/B\xC3\xBCro"));
  std::string host;
  ASSERT_EQ(os2_host_path("C:\\B\x9ARO\\Neu.txt", host), NO_ERROR);  // BÜRO finds Büro
  EXPECT_EQ(host, c_ + "/B\xC3\xBCro/Neu.txt");

  // Found names come back in code page 850; a host name it cannot hold has
  // no OS/2 name and is not listed.
  write_file(c_ + "/B\xC3\xBCro/Gr\xC3\xBC\xC3\x9F" "e.txt", "x");
  write_file(c_ + "/B\xC3\xBCro/\xE6\x97\xA5.txt", "x");
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  std::vector<std::string> names;
  APIRET rc = DosFindFirst("C:\\b\x81ro\\*", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    names.emplace_back(buf.achName, buf.cchName);
    count = 1;
    rc = DosFindNext(h, &buf, sizeof buf, &count);
  }
  DosFindClose(h);
  EXPECT_EQ(names, (std::vector<std::string>{"Gr\x81\xE1" "e.txt"}));

  std::string os2;
  ASSERT_EQ(os2_path_from_host((c_ + "/B\xC3\xBCro").c_str(), os2), NO_ERROR);
  EXPECT_EQ(os2, "C:\\B\x81ro");
  EXPECT_EQ(os2_path_from_host((c_ + "/B\xC3\xBCro/\xE6\x97\xA5.txt").c_str(), os2), ERROR_INVALID_NAME);
}
