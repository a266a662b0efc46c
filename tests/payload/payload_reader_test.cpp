// The reading side of the payload: letter pairs, the sliding marker search,
// header parsing, package selection and the archive view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_view.h"
#include "install_header.h"
#include "marker_search.h"
#include "payload_layout.h"
#include "package_select.h"
#include "payload_file.h"
#include "payload_layout.h"

namespace {

std::string padding(size_t n, char c = 'x') { return std::string(n, c); }

std::string decoded(const char* letters) {
  char* text = decode_letter_pairs(letters);
  std::string result = text;
  std::free(text);
  return result;
}

// The header of the product, fields 0 to 15, as the payload stores it.
const char* const kProductHeader =
    "KELPAX-HEADERVeltrona Brightline-7.0-Installing Veltrona Brightline-C:\\-"
    "folders-programs-shadows-objects---DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS-100-275-2-"
    "Misc. Files-QRX Main Package~";

}  // namespace

TEST(LetterPairs, StoredMarkersDecodeToTheirTexts) {
  EXPECT_EQ(decoded(STORED_HEADER_MAGIC), "KELPAX-HEADER");
  EXPECT_EQ(decoded(STORED_PACKAGE_MARKER_PREFIX), "KELPAX-ACE");
  EXPECT_EQ(std::strlen(STORED_HEADER_MAGIC), 2u * HEADER_MAGIC_LENGTH);
  EXPECT_EQ(std::strlen(STORED_PACKAGE_MARKER_PREFIX), 2u * PACKAGE_MARKER_PREFIX_LENGTH);
}

TEST(LetterPairs, OddLengthStopsBeforeTheIncompletePair) {
  EXPECT_EQ(decoded("EBECE"), "AB");
  EXPECT_EQ(decoded(""), "");
}

TEST(ParseDecimal, ReadsLikeTheHeaderNumbers) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"275", 275}, {"  42x", 42}, {"+7", 7}, {"-3", -3}, {"", 0}, {"abc", 0}, {"99999999999", 4294967295L}};
  for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
}

TEST(FindMarker, FindsTheFirstOccurrenceAtEveryOffsetAroundBlockBoundaries) {
  const std::string marker = "KELPAX-ACE1";
  // Starts near the file's start and on both sides of the first and second
  // block boundaries, so that some markers cross the boundary between two
  // reads.
  const size_t block = SEARCH_BLOCK_SIZE;
  for (size_t at : {0ul, 250ul, 256ul, 1020ul, block - 11, block - 10, block - 5, block - 1, block, block + 1,
                    2 * block - 6, 2 * block}) {
    PayloadFile file(padding(at) + marker + padding(40) + marker + padding(600));
    EXPECT_EQ(find_marker(marker.c_str()), static_cast<long>(at)) << "marker at " << at;
  }
}

TEST(FindMarker, MissingOrCutMarkerIsNotFound) {
  {
    PayloadFile file(padding(2000));
    EXPECT_EQ(find_marker("KELPAX-HEADER"), -1);
  }
  {
    // The file ends in the middle of the marker: nothing beyond the bytes
    // read may complete it.
    PayloadFile file(padding(700) + "KELPAX-HEA");
    EXPECT_EQ(find_marker("KELPAX-HEADER"), -1);
  }
  {
    PayloadFile file("");
    EXPECT_EQ(find_marker("KELPAX-HEADER"), -1);
  }
}

TEST(FindMarker, NoPhantomMatchFromTheStaleWindowOfAShortLastRead) {
  // The last read brings only 10 bytes; the window slot after them still
  // holds the previous window's bytes, which spell the rest of the marker.
  std::string bytes = padding(512) + "abKELPAX-H";
  bytes.resize(512 + 256, 'y');
  std::memcpy(&bytes[256 + 10], "EADER", 5);  // bytes that shift to 522..526
  bytes.resize(512 + 10);
  PayloadFile file(bytes);
  EXPECT_EQ(find_marker("KELPAX-HEADER"), -1);
}

TEST(InstallHeader, ProductHeaderFieldsAreTakenExactlyBetweenSeparators) {
  PayloadFile file(padding(300) + kProductHeader + "KELPAX-ACE04-91031~");
  ASSERT_EQ(load_installer_header(), 1);
  EXPECT_STREQ(header_field(FIELD_PRODUCT_NAME), "Veltrona Brightline");
  EXPECT_STREQ(header_field(FIELD_PRODUCT_VERSION), "7.0");
  EXPECT_STREQ(header_field(FIELD_WINDOW_TITLE), "Installing Veltrona Brightline");
  EXPECT_STREQ(window_title, "Installing Veltrona Brightline");
  EXPECT_STREQ(header_field(FIELD_INSTALL_BASE_PATH), "C:\\");
  EXPECT_STREQ(header_field(FIELD_OBJECT_RECORDS), "objects");
  // Three dashes after field 7: fields 8 and 9 are empty.
  EXPECT_STREQ(header_field(FIELD_SET_ENTRIES), "");
  EXPECT_STREQ(header_field(FIELD_PATH_ENTRIES), "");
  EXPECT_STREQ(header_field(FIELD_CONFIG_LINES), "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS");
  EXPECT_EQ(install_header.bitmap_width, 100);
  EXPECT_EQ(install_header.bitmap_height, 275);
  EXPECT_EQ(install_header.package_count, 2);
  EXPECT_STREQ(package_names[0], "Misc. Files");
  EXPECT_STREQ(package_names[1], "QRX Main Package");
  EXPECT_EQ(package_names[2], nullptr);
}

TEST(InstallHeader, ExtraPackageNamesAreKeptAndTheCountDecides) {
  PayloadFile file("KELPAX-HEADERa-b-c-d-e-f-g-h-i-j-k-1-2-1-first-second-third~");
  ASSERT_EQ(load_installer_header(), 1);
  EXPECT_EQ(install_header.package_count, 1);
  EXPECT_STREQ(package_names[0], "first");
  EXPECT_STREQ(package_names[1], "second");
  EXPECT_STREQ(package_names[2], "third");
}

TEST(InstallHeader, ShortHeaderLeavesEmptyFieldsNotNulls) {
  PayloadFile file("KELPAX-HEADERProduct-1.0~");
  ASSERT_EQ(load_installer_header(), 1);
  EXPECT_STREQ(header_field(FIELD_PRODUCT_VERSION), "1.0");
  for (int n = FIELD_WINDOW_TITLE; n < HEADER_TEXT_FIELDS; ++n) {
    ASSERT_NE(install_header.text[n], nullptr) << n;
    EXPECT_STREQ(install_header.text[n], "") << n;
  }
  EXPECT_EQ(install_header.package_count, 0);
}

TEST(InstallHeader, TerminatorMustLieWithinTheWindow) {
  std::string field(HEADER_WINDOW - 1, 'a');
  {
    PayloadFile file("KELPAX-HEADER" + field + "~");  // the '~' is the window's last byte
    EXPECT_EQ(load_installer_header(), 1);
  }
  {
    PayloadFile file("KELPAX-HEADER" + field + "a~");
    EXPECT_EQ(load_installer_header(), 0);
  }
  {
    // A short file: the header is cut before its '~'.
    PayloadFile file("KELPAX-HEADERProduct-1.0-");
    EXPECT_EQ(load_installer_header(), 0);
  }
}

TEST(InstallHeaderDeathTest, MissingMagicEndsWithCode2) {
  PayloadFile file(padding(1000));
  EXPECT_EXIT(load_installer_header(), testing::ExitedWithCode(2),
              "Could not find Selfinstaller header in executable\\.");
}

TEST(InstallHeaderDeathTest, MoreThan20PackagesEndsWithCode2) {
  {
    PayloadFile file("KELPAX-HEADERa-b-c-d-e-f-g-h-i-j-k-1-2-21~");
    EXPECT_EXIT(load_installer_header(), testing::ExitedWithCode(2), "21 packages; at most 20");
  }
  {
    // A count beyond 32 bits saturates instead of wrapping to a small one.
    PayloadFile file("KELPAX-HEADERa-b-c-d-e-f-g-h-i-j-k-1-2-4294967297~");
    EXPECT_EXIT(load_installer_header(), testing::ExitedWithCode(2), "2147483647 packages; at most 20");
  }
}

TEST(SelectPackage, ProductMarkerOfPackage1) {
  std::string before = padding(1000) + "KELPAX-ACE04-91031~" + padding(777);
  std::string after = "**ACE**" + padding(100);
  PayloadFile file(before + "KELPAX-ACE1104-5681983~" + after);
  ASSERT_EQ(select_package(1), 1);
  EXPECT_EQ(archive_view.package_file_count, 104u);
  EXPECT_EQ(archive_view.archive_size, 5681983u);
  EXPECT_EQ(archive_view.archive_start, before.size() + 23);
  EXPECT_EQ(archive_view.files_done, 0u);
  EXPECT_EQ(std::ftell(installer_file), static_cast<long>(before.size() + 23));

  ASSERT_EQ(select_package(0), 1);
  EXPECT_EQ(archive_view.package_file_count, 4u);
  EXPECT_EQ(archive_view.archive_size, 91031u);
  EXPECT_EQ(archive_view.archive_start, 1000u + 19);
}

TEST(SelectPackageDeathTest, MissingMarkerEndsWithCode2) {
  PayloadFile file("KELPAX-ACE04-10~" + padding(10));
  EXPECT_EXIT(select_package(1), testing::ExitedWithCode(2), "Could not find ACE header in executable\\.");
}

TEST(SelectPackageDeathTest, MarkerWithoutTerminatorEndsWithCode2) {
  // No '~' within the 100 bytes of the tail, and a tail cut by the file end.
  PayloadFile long_tail("KELPAX-ACE04-10" + padding(200));
  EXPECT_EXIT(select_package(0), testing::ExitedWithCode(2), "marker of package 0 is not terminated");
}

TEST(SelectPackageDeathTest, MarkerCutByTheFileEndEndsWithCode2) {
  PayloadFile short_tail("KELPAX-ACE04-10");
  EXPECT_EXIT(select_package(0), testing::ExitedWithCode(2), "marker of package 0 is not terminated");
}

TEST(ArchiveView, ReadsStopAtTheArchiveEndAndOrigin2DoesNotMove) {
  std::string archive0 = "0123456789";
  PayloadFile file("KELPAX-ACE01-10~" + archive0 + "KELPAX-ACE11-3~abc");
  ASSERT_EQ(select_package(0), 1);
  int handle = archive_open("ignored");
  EXPECT_EQ(handle, 0);

  char buffer[64];
  EXPECT_EQ(archive_read(handle, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(archive_seek(handle, 100, 2), 0);  // origin 2 leaves the position
  EXPECT_EQ(archive_read(handle, buffer, 64), 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  // At the archive's end nothing more is read, although the next marker follows.
  EXPECT_EQ(archive_read(handle, buffer, 64), 0);

  archive_seek(handle, 8, 0);
  EXPECT_EQ(archive_read(handle, buffer, 64), 2);
  archive_seek(handle, -5, 1);
  EXPECT_EQ(archive_read(handle, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "56");
  archive_close(handle);
  EXPECT_EQ(std::ftell(installer_file), static_cast<long>(archive_view.archive_start));
}

TEST(ArchiveView, MemoryViewReadsAndSeeksAsAFileOfTheSameBytes) {
  // Each step: seek (origin, offset; origin -1: none), then read up to n.
  struct Step {
    int origin;
    long offset;
    long n;
  };
  const Step steps[] = {{-1, 0, 4},  {2, 100, 3}, {1, 2, 64}, {-1, 0, 8},  {0, 8, 64}, {1, -5, 2},
                        {1, -50, 4}, {0, 30, 4},  {0, -1, 3}, {1, -28, 0}, {0, 0, 26}, {-1, 0, 1}};
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto run = [&](bool memory) {
    FILE* file = nullptr;
    if (memory) {
      archive_view_use_memory(bytes.data(), bytes.size());
    } else {
      file = std::tmpfile();
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      archive_view_use_file(file, 0, static_cast<uint32_t>(bytes.size()));
    }
    const int handle = archive_open(nullptr);
    std::string trace;
    for (const Step& step : steps) {
      if (step.origin >= 0) archive_seek(handle, step.offset, step.origin);
      char buffer[64];
      const long got = archive_read(handle, buffer, step.n);
      trace += std::to_string(got) + ":" + std::string(buffer, static_cast<size_t>(std::max(got, 0L))) + " ";
    }
    archive_close(handle);
    trace += "/" + std::to_string(archive_read(handle, nullptr, 0));
    if (file) std::fclose(file);
    archive_view_use_memory(nullptr, 0);
    return trace;
  };
  const std::string from_file = run(false);
  EXPECT_EQ(run(true), from_file);
  EXPECT_EQ(from_file.substr(0, 12), "4:ABCD 3:EFG");
  EXPECT_EQ(installer_file, nullptr);
}

TEST(PayloadReader, CutAndMutatedPayloadsAreReadOnlyWithinTheirBytes) {
  // Every prefix of a small installer, and copies with bytes changed: the
  // reader either finds what is there or reports it missing, and never
  // reads beyond the file (the sanitizer build checks the memory side).
  const std::string whole = padding(40) + "KELPAX-HEADERP-1.0-T-C:\\-------DEV-100-275-2-A-B~" +
                            "KELPAX-ACE02-5~abcdeKELPAX-ACE13-4~wxyz";
  uint64_t state = 12345;
  auto next = [&state] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
  for (size_t cut = 0; cut <= whole.size() + 100; ++cut) {
    std::string bytes = whole.substr(0, cut);
    if (cut > whole.size()) {  // beyond the whole file: mutate instead
      bytes = whole;
      for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = "-~0K9A"[next() % 6];
    }
    PayloadFile file(bytes);
    int header = read_installer_header();
    EXPECT_TRUE(header == HEADER_LOADED || header == HEADER_UNTERMINATED || header == HEADER_MAGIC_MISSING ||
                header == HEADER_TOO_MANY_PACKAGES);
    for (int n = 0; n < 2; ++n) {
      PackageMarker marker;
      if (locate_package(n, &marker) == PACKAGE_FOUND) {
        EXPECT_LE(marker.archive_start, static_cast<long>(bytes.size()));
        EXPECT_LT(marker.marker_offset, marker.archive_start);
      }
    }
  }
}
