// A reader session sets the process-wide reader up for one archive and puts
// the installer file and the archive view back when it ends.
#include "reader_session.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ace_builder.h"
#include "ace_header.h"
#include "archive_view.h"
#include "lz_decoder.h"
#include "state.h"

namespace {

Bytes one_member_archive() {
  Bytes archive = main_header();
  const Bytes member = file_block(stored_file("a.txt", {'h', 'i'}));
  archive.insert(archive.end(), member.begin(), member.end());
  return archive;
}

TEST(ReaderSession, ReadsOneArchiveAndPutsTheInstallersStateBack) {
  FILE* own_file = std::tmpfile();
  ASSERT_NE(own_file, nullptr);
  installer_file = own_file;
  archive_view.archive_start = 100;
  archive_view.archive_size = 200;
  extract_error = 6;
  install_state = INSTALL_ABORTED;
  failure_kind = FAILURE_ERROR;
  const Bytes archive = one_member_archive();
  {
    ReaderSession session;
    ASSERT_EQ(session.open_memory(archive.data(), archive.size(), true), 0);
    EXPECT_EQ(extract_error, 0);
    EXPECT_EQ(install_state, INSTALL_IDLE);
    EXPECT_EQ(failure_kind, FAILURE_NONE);
    EXPECT_EQ(installer_file, nullptr);
    EXPECT_NE(lz_decoder.window, nullptr);
    ASSERT_TRUE(find_archive_header());
    ASSERT_TRUE(read_block_header(1));
    EXPECT_EQ(ace_header.type, ACE_TYPE_FILE);
    start_file();
    uint8_t chunk[LZ_CHUNK_SIZE];
    EXPECT_EQ(decode_chunk(chunk, LZ_CHUNK_SIZE), 2);
  }
  EXPECT_EQ(installer_file, own_file);
  EXPECT_EQ(archive_view.archive_start, 100u);
  EXPECT_EQ(archive_view.archive_size, 200u);
  EXPECT_EQ(lz_decoder.window, nullptr);
  installer_file = nullptr;
  std::fclose(own_file);
  reset_shared_state();
}

TEST(ReaderSession, NestedSessionsEndInTheOuterOnesFile) {
  // kxpack: the installer's file for the header, then each package's
  // archive within it, each in its own session.
  const Bytes archive = one_member_archive();
  Bytes installer(64, 'x');
  installer.insert(installer.end(), archive.begin(), archive.end());
  FILE* file = fmemopen(installer.data(), installer.size(), "rb");
  ASSERT_NE(file, nullptr);
  installer_file = nullptr;
  {
    ReaderSession outer;
    outer.open_installer(file);
    EXPECT_EQ(installer_file, file);
    {
      ReaderSession inner;
      ASSERT_EQ(inner.open_file(file, 64, static_cast<uint32_t>(archive.size()), false), 0);
      EXPECT_TRUE(find_archive_header());
      EXPECT_EQ(lz_decoder.window, nullptr);  // walking headers needs no window
    }
    EXPECT_EQ(installer_file, file);
  }
  EXPECT_EQ(installer_file, nullptr);
  std::fclose(file);
  reset_shared_state();
}

}  // namespace
