// The ACE 2.0 reader against the synthetic archives in ../shared/ace2-vectors
// (every mode of method 2, solid archives, encryption, volumes, 64-bit
// headers and recovery records), and its cipher against known values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ace2_archive.h"
#include "ace2_cipher.h"
#include "ace2_decoder.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Every test that reads the vectors skips itself when this folder is absent, rather than failing.
const std::string kVectors = ACE2_VECTORS_DIR;
const char kPassword[] = "secret";  // of the encrypted vectors (their MANIFEST.txt)

// Whole-file bytes, so decoded output and expected files compare with plain vector equality.
std::vector<uint8_t> file_bytes(const fs::path& path) {
  const std::string bytes = read_file(path.string());
  return {bytes.begin(), bytes.end()};
}

// One member's outcome: its name and stored CRC from the header, the decoder's result, and every
// byte the sink received, even when decoding failed.
struct Decoded {
  std::string name;
  Ace2Result result;
  std::vector<uint8_t> bytes;
  uint32_t stored_crc;
};

// Decodes every member of the archive in order, as acetool test does.
std::vector<Decoded> decode_all(const std::string& path, const std::string& password, std::string& error) {
  // Returns the members decoded before any failure. error keeps the message from open or next
  // unless next ended with 0, the normal end, which clears it. The cipher is keyed once from the
  // password and handed only to encrypted members. The window is reserved anew for each member's
  // dictionary size.
  std::vector<Decoded> out;
  Ace2Archive archive;
  if (!archive.open(path, error)) return out;
  Ace2Decoder decoder;
  AceCipher cipher;
  uint32_t key[5];
  ace_password_key(password, key);
  cipher.set_key(key);
  Ace2Member m;
  int r;
  while ((r = archive.next(m, error)) == 1) {
    Decoded d{m.name, {}, {}, m.crc};
    decoder.reserve_window(m.dictionary_bits());
    d.result = decoder.decode(
        archive.packed_input(m, m.encrypted() ? &cipher : nullptr), m.method, m.unpacked, [&](const uint8_t* p, size_t n) {
          // The sink appends each chunk and returns true to go on decoding.
          d.bytes.insert(d.bytes.end(), p, p + n);
          return true;
        });
    out.push_back(std::move(d));
  }
  if (r == 0) error.clear();
  return out;
}

class Ace2Vectors : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kVectors)) GTEST_SKIP() << "ACE 2.0 vectors not found at " << kVectors;
  }
};

TEST_P(Ace2Vectors, EveryMemberDecodesToItsExpectedBytes) {
  const std::string name = GetParam();
  std::string error;
  const std::vector<Decoded> members = decode_all(kVectors + "/" + name + ".ace", kPassword, error);
  ASSERT_EQ(error, "");
  const fs::path expected_dir = fs::path(kVectors) / "expected" / name;
  // The expected folder holds one regular file per member, so the member count is checked against
  // it before each member's status, CRC and bytes.
  size_t expected_count = 0;
  for (const auto& e : fs::directory_iterator(expected_dir)) expected_count += e.is_regular_file();
  EXPECT_EQ(members.size(), expected_count);
  for (const Decoded& d : members) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.result.status, ACE2_OK);
    EXPECT_EQ(d.result.crc, d.stored_crc);
    EXPECT_TRUE(d.bytes == file_bytes(expected_dir / d.name)) << "bytes differ";
  }
}

// The name generator makes each instance's name the vector's name, such as
// All/Ace2Vectors.EveryMemberDecodesToItsExpectedBytes/v07_encrypted.
INSTANTIATE_TEST_SUITE_P(All, Ace2Vectors,
                         ::testing::Values("v01_lz", "v02_exe", "v03_delta", "v04_sound", "v05_pic",
                                           "v06_solid_mixed", "v07_encrypted", "v08_multivol",
                                           "v09_file64_recovery"),
                         [](const auto& info) { return std::string(info.param); });

// A wrong password need not make the decoder report an error: a member counts as failed when
// either its status is not OK or the CRC of its output differs from the stored one.
TEST(Ace2Reader, WrongPasswordFailsEveryEncryptedMember) {
  if (!fs::is_directory(kVectors)) GTEST_SKIP() << "ACE 2.0 vectors not found at " << kVectors;
  std::string error;
  const std::vector<Decoded> members = decode_all(kVectors + "/v07_encrypted.ace", "not the password", error);
  ASSERT_FALSE(members.empty());
  for (const Decoded& d : members)
    EXPECT_TRUE(d.result.status != ACE2_OK || d.result.crc != d.stored_crc) << d.name;
}

TEST(Ace2Reader, MissingVolumeIsNamed) {
  if (!fs::is_directory(kVectors)) GTEST_SKIP() << "ACE 2.0 vectors not found at " << kVectors;
  TempFolder temp;
  const fs::path dir = temp.path();
  // Only the first two volumes are copied, under the name set, so the third is missing; finding
  // set.c01 in the error shows the missing name is built from the opened archive's name.
  fs::copy_file(fs::path(kVectors) / "v08_multivol.ace", dir / "set.ace", fs::copy_options::overwrite_existing);
  fs::copy_file(fs::path(kVectors) / "v08_multivol.c00", dir / "set.c00", fs::copy_options::overwrite_existing);
  std::string error;
  decode_all((dir / "set.ace").string(), kPassword, error);
  EXPECT_NE(error.find("set.c01"), std::string::npos) << error;
}

// The key derived from a password is checked word by word against fixed values.
TEST(Ace2Cipher, KnownValues) {
  uint32_t key[5];
  ace_password_key("123456789", key);
  const uint32_t want_key[5] = {0xB70ECB9C, 0xC63C99E5, 0xF1E50085, 0x4E0246FE, 0x3571369E};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(key[i], want_key[i]) << i;

  struct Case {
    std::vector<uint8_t> in, out;
    bool encrypt;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(8, 0xFF), {0xb7, 0x77, 0x46, 0x40, 0x35, 0x2e, 0x65, 0x72}, false},
      {std::vector<uint8_t>(16, 0x37),
       {0x09, 0x5f, 0xd0, 0x61, 0x7d, 0x1d, 0x68, 0xdd, 0x3e, 0x68, 0xe7, 0x56, 0x4a, 0x2a, 0x5f, 0xea},
       false},
      {std::vector<uint8_t>(16, 0),
       {0x63, 0xa2, 0x5b, 0xfd, 0x6a, 0x8b, 0x6c, 0x95, 0x2d, 0x73, 0xc2, 0x62, 0x0a, 0xb3, 0xf2, 0xe2},
       true},
  };
  // Each case gets a new cipher keyed the same way, so no state from an earlier case carries over;
  // p[0] is checked right after set_key only in the encrypting case.
  for (const Case& c : cases) {
    AceCipher cipher;
    cipher.set_key(key);
    if (c.encrypt) {
      EXPECT_EQ(cipher.p[0], 0xCC3661E4u);
    }
    std::vector<uint8_t> data = c.in;
    if (c.encrypt)
      cipher.encrypt(data.data(), data.size());
    else
      cipher.decrypt(data.data(), data.size());
    EXPECT_EQ(data, c.out);
  }
}

TEST(Ace2Decoder, DamagedStreamsEndWithAnError) {
  // Bytes that are no valid method-2 stream must end in a status, never a
  // hang or a read outside the input.
  Ace2Decoder decoder;
  decoder.reserve_window(10);
  // 64 seeds give 64 different 257-byte inputs from a linear congruential generator, each byte
  // taken from the generator's top eight bits.
  for (int seed = 0; seed < 64; ++seed) {
    std::vector<uint8_t> junk(257);
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
    for (uint8_t& b : junk) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    size_t at = 0;
    // Hands out the junk in order, then returns 0 on every later call, so the decoder meets a
    // clean end of input.
    Ace2Input input = [&](uint8_t* out, size_t n) {
      const size_t k = std::min(n, junk.size() - at);
      std::copy_n(junk.data() + at, k, out);
      at += k;
      return static_cast<long>(k);
    };
    // The decoder is asked for 1 << 20 = 1048576 bytes from 257 bytes of junk. The check passes on
    // any error status, or on OK only when that full count was produced.
    const Ace2Result r =
        decoder.decode(input, ACE_METHOD_V2, 1 << 20, [](const uint8_t*, size_t) { return true; });
    EXPECT_TRUE(r.status != ACE2_OK || r.produced == (1u << 20)) << seed;
  }
}

}  // namespace

namespace {

// One acetool run: its arguments before expansion, the exit status it must end with and a piece of
// text that must appear in its output.
struct ToolCase {
  const char* what;
  std::string arguments;  // {V} stands for the vectors folder, {T} for a fresh folder
  int status;
  const char* output;  // a part of what acetool prints
};

ProgramRun run_acetool(const std::string& arguments) { return run_shell(std::string(ACETOOL_PATH) + " " + arguments); }

// Replaces every {V}, then every {T}: with folder F, test {T}/set.ace becomes test F/set.ace.
std::string expand(std::string text, const std::string& vectors, const std::string& folder) {
  for (size_t at; (at = text.find("{V}")) != std::string::npos;) text.replace(at, 3, vectors);
  for (size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, folder);
  return text;
}

TEST(Acetool2, Commands) {
  if (!fs::is_directory(kVectors)) GTEST_SKIP() << "ACE 2.0 vectors not found at " << kVectors;
  const ToolCase cases[] = {
      {"modes listed", "list {V}/v06_solid_mixed.ace", 0, "m1 [LZ77+DELTA+EXE+SOUND-2+PIC]"},
      {"volumes listed", "list --password secret {V}/v08_multivol.ace", 0, "(continues over volumes 0 to 2)"},
      {"64-bit headers and recovery records", "test {V}/v09_file64_recovery.ace", 0, "all 2 members intact"},
      {"password", "test --password secret {V}/v07_encrypted.ace", 0, "all 3 members intact"},
      {"wrong password", "test --password wrong {V}/v07_encrypted.ace", 1, "wrong password"},
      {"no password, no terminal", "test {V}/v07_encrypted.ace", 1, "e1: no password given"},
      {"wrong password writes nothing", "extract --password wrong {V}/v07_encrypted.ace {T}/out", 1,
       "e1: wrong password or damaged data; not written"},
      {"missing volume named", "test --password secret {T}/set.ace", 1, "set.c01"},
      {"damaged member kept as decoded", "extract {T}/damaged.ace {T}/kept", 1, "f2: damaged data; written as decoded"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh folder with set.ace and set.c00 (v08 without its third volume) and
    // damaged.ace, so no case sees another's output.
    TempFolder temp;
    const fs::path folder = temp.path();
    fs::copy_file(fs::path(kVectors) / "v08_multivol.ace", folder / "set.ace");
    fs::copy_file(fs::path(kVectors) / "v08_multivol.c00", folder / "set.c00");
    // v09 with a byte of f2's packed data changed (its data area starts at 586).
    std::string damaged = read_file((fs::path(kVectors) / "v09_file64_recovery.ace").string());
    // XOR with 0x5A flips four bits of byte 700, inside f2's packed data; the rest of the archive
    // is unchanged.
    damaged[700] = static_cast<char>(damaged[700] ^ 0x5A);
    write_file((folder / "damaged.ace").string(), damaged);
    const ProgramRun r = run_acetool(expand(c.arguments, kVectors, folder.string()));
    EXPECT_EQ(r.exit_code, c.status) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    // Only the wrong-password extract targets out, which must then hold nothing; only the
    // damaged-data case targets kept, which must hold f2 written from the damaged data.
    if (fs::exists(folder / "out")) {
      EXPECT_TRUE(fs::is_empty(folder / "out"));
    }
    if (fs::exists(folder / "kept")) {
      EXPECT_TRUE(fs::exists(folder / "kept" / "f2"));
    }
  }
}

TEST(Acetool2, ExtractsEveryVectorByteForByte) {
  if (!fs::is_directory(kVectors)) GTEST_SKIP() << "ACE 2.0 vectors not found at " << kVectors;
  TempFolder temp;
  const fs::path folder = temp / "out";
  for (const char* name : {"v06_solid_mixed", "v07_encrypted", "v08_multivol"}) {
    SCOPED_TRACE(name);
    // The output folder is emptied before each archive, so files left from the previous one cannot
    // pass the comparison. Only the expected files are compared; extra extracted files go
    // unchecked.
    fs::remove_all(folder);
    const ProgramRun r = run_acetool("extract --password secret " + kVectors + "/" + name + ".ace " + folder.string());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    for (const auto& e : fs::directory_iterator(fs::path(kVectors) / "expected" / name))
      EXPECT_TRUE(file_bytes(e.path()) == file_bytes(folder / e.path().filename())) << e.path().filename();
  }
}

}  // namespace
