// acetool list, test and extract for archives that need the ACE 2.0 reader:
// method 2, encrypted members, volumes, 64-bit headers, recovery records,
// dictionaries over 1 MiB. ACE 1.0 archives keep the installer's reader.
#include "ace2_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "ace2_archive.h"
#include "ace2_cipher.h"
#include "ace2_decoder.h"
#include "archive_session.h"
#include "member_output.h"
#include "safe_path.h"

namespace {

const char* method_name(uint8_t method) {
  switch (method) {
    case 0: return "stored";
    case 1: return "lz77";
    case 2: return "lz77v2";
    default: return "other";
  }
}

std::string mode_names(uint8_t modes) {
  std::string text;
  for (int m = 0; m < 8; ++m)
    if (modes & (1u << m)) {
      if (!text.empty()) text += "+";
      text += ACE2_MODE_NAMES[m];
    }
  return text;
}

// Reads a password from the terminal without echo. Empty when there is no
// terminal to ask.
std::string prompt_password(const std::string& member) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return {};
  const std::string question = "Password for " + member + ": ";
  if (write(tty, question.data(), question.size()) < 0) {
    close(tty);
    return {};
  }
  termios saved{};
  const bool have_termios = tcgetattr(tty, &saved) == 0;
  if (have_termios) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  std::string password;
  char c;
  while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') password += c;
  if (have_termios) tcsetattr(tty, TCSAFLUSH, &saved);
  if (write(tty, "\n", 1) < 0) {
  }
  close(tty);
  return password;
}

// The password, keyed once; asked for at the first encrypted member when the
// command line gave none.
struct Keys {
  const char* given = nullptr;
  bool ready = false;
  bool missing = false;
  AceCipher cipher;

  const AceCipher* for_member(const Ace2Member& m) {
    if (!m.encrypted()) return nullptr;
    if (!ready && !missing) {
      std::string password = given ? given : prompt_password(escaped_name(m.name));
      if (!given && password.empty()) {
        missing = true;
      } else {
        uint32_t key[5];
        ace_password_key(password, key);
        cipher.set_key(key);
        std::fill(password.begin(), password.end(), '\0');
        ready = true;
      }
    }
    return ready ? &cipher : nullptr;
  }
};

struct Walk {
  Ace2Archive archive;
  Ace2Decoder decoder;
  Keys keys;
};

bool open_walk(const char* path, Walk& walk) {
  std::string error;
  if (!walk.archive.open(path, error)) {
    std::fprintf(stderr, "acetool: %s\n", error.c_str());
    return false;
  }
  return true;
}

void print_notes(Ace2Archive& archive) {
  for (const std::string& note : archive.take_notes()) std::printf("note: %s\n", note.c_str());
}

// Decodes the member; `sink` may be empty (test).
Ace2Result decode(Walk& walk, const Ace2Member& m, const AceCipher* cipher, const Ace2Output& sink) {
  if (!walk.decoder.reserve_window(m.dictionary_bits())) {
    Ace2Result r;
    r.status = ACE2_CORRUPT;
    return r;
  }
  static const Ace2Output discard = [](const uint8_t*, size_t) { return true; };
  return walk.decoder.decode(walk.archive.packed_input(m, cipher), m.method, m.unpacked, sink ? sink : discard);
}

bool intact(const Ace2Member& m, const Ace2Result& r) {
  return r.status == ACE2_OK && r.produced == m.unpacked && r.crc == m.crc;
}

// Why a member failed, as the person can act on it.
const char* failure_text(const Ace2Member& m, const Ace2Result& r) {
  if (r.status == ACE2_UNKNOWN_METHOD) return "unknown method";
  if (r.status == ACE2_READ_ERROR) return "read error";
  if (m.encrypted()) return "wrong password or damaged data";
  return r.status == ACE2_CORRUPT ? "damaged data" : "CRC error";
}

}  // namespace

bool ace2_needed(const char* path) {
  // The ACE 1.0 reader serves everything it can read exactly; any of these
  // needs the 2.0 reader.
  Ace2Archive archive;
  std::string error;
  if (!archive.open(path, error)) return false;
  if (archive.main_header().flags & ACE_FLAG_MULTI_VOLUME) return true;
  Ace2Member m;
  int r;
  while ((r = archive.next(m, error)) == 1) {
    if (m.type != ACE2_TYPE_FILE32 || m.method == ACE_METHOD_V2 || m.encrypted() || m.segments.size() > 1 ||
        m.dictionary_bits() > 20)
      return true;
  }
  return !archive.take_notes().empty();
}

int ace2_list(const char* path, const char* password) {
  Walk walk;
  walk.keys.given = password;
  if (!open_walk(path, walk)) return ACETOOL_UNREADABLE;
  const Ace2MainHeader& h = walk.archive.main_header();
  std::printf("archive %s: flags 0x%04x (%s%s), version needed %u, made by %u, created %s\n", path, h.flags,
              h.solid() ? "solid" : "not solid", (h.flags & ACE_FLAG_MULTI_VOLUME) ? ", multi-volume" : "",
              h.version_needed, h.version_made, format_dos_time(h.created).c_str());
  std::printf("%10s %10s %-7s %-19s %-10s %s\n", "unpacked", "packed", "method", "modified", "crc", "name");
  Ace2Member m;
  std::string error;
  int r;
  int rc = ACETOOL_OK;
  while ((r = walk.archive.next(m, error)) == 1) {
    std::string remarks;
    if (m.directory()) remarks += " (directory)";
    if (m.encrypted()) remarks += " (encrypted)";
    if (m.segments.size() > 1)
      remarks += " (continues over volumes " + std::to_string(m.segments.front().volume) + " to " +
                 std::to_string(m.segments.back().volume) + ")";
    // The modes of method 2 show only in the stream: they are found by
    // decoding it (every member, in order, for a solid window).
    if (m.method == ACE_METHOD_V2 || walk.archive.main_header().solid()) {
      const AceCipher* cipher = walk.keys.for_member(m);
      if (!m.encrypted() || cipher) {
        const Ace2Result result = decode(walk, m, cipher, {});
        if (m.method == ACE_METHOD_V2 && intact(m, result) && result.modes != 0)
          remarks += " [" + mode_names(result.modes) + "]";
      }
    }
    std::printf("%10llu %10llu %-7s %-19s 0x%08x %s%s\n", static_cast<unsigned long long>(m.unpacked),
                static_cast<unsigned long long>(m.packed), method_name(m.method), format_dos_time(m.time).c_str(),
                m.crc, escaped_name(m.name).c_str(), remarks.c_str());
  }
  print_notes(walk.archive);
  if (r < 0) {
    std::fprintf(stderr, "acetool: %s; the listing ends there\n", error.c_str());
    rc = ACETOOL_FAILED;
  }
  return rc;
}

int ace2_test(const char* path, const char* password) {
  Walk walk;
  walk.keys.given = password;
  if (!open_walk(path, walk)) return ACETOOL_UNREADABLE;
  unsigned members = 0, bad = 0;
  Ace2Member m;
  std::string error;
  int r;
  while ((r = walk.archive.next(m, error)) == 1) {
    ++members;
    const std::string name = escaped_name(m.name);
    if (m.directory() && !walk.archive.main_header().solid()) {
      std::printf("ok          %s (directory)\n", name.c_str());
      continue;
    }
    const AceCipher* cipher = walk.keys.for_member(m);
    if (m.encrypted() && !cipher) {
      std::printf("encrypted   %s: no password given (--password)\n", name.c_str());
      ++bad;
      continue;
    }
    const Ace2Result result = decode(walk, m, cipher, {});
    if (intact(m, result)) {
      std::printf("ok          %s\n", name.c_str());
    } else {
      std::printf("error       %s: %s\n", name.c_str(), failure_text(m, result));
      ++bad;
    }
  }
  print_notes(walk.archive);
  if (r < 0) {
    std::printf("%s; the rest of the archive cannot be read\n", error.c_str());
    return ACETOOL_FAILED;
  }
  return report_test(bad, members, "damaged, unsupported or locked");
}

int ace2_extract(const char* path, const char* destination, const char* password) {
  Walk walk;
  walk.keys.given = password;
  if (!open_walk(path, walk)) return ACETOOL_UNREADABLE;
  MemberOutput output;
  if (!output.open_root(destination)) return ACETOOL_FAILED;
  unsigned bad = 0;
  Ace2Member m;
  std::string error;
  int r;
  while ((r = walk.archive.next(m, error)) == 1) {
    const std::string name = escaped_name(m.name);
    const AceCipher* cipher = walk.keys.for_member(m);
    if (m.encrypted() && !cipher) {
      std::fprintf(stderr, "acetool: %s: encrypted, and no password was given (--password)\n", name.c_str());
      ++bad;
      continue;
    }
    if (m.directory()) {
      if (!output.make_directory(m.name, m.time)) ++bad;
      // A solid window still takes a directory's bytes, if it has any.
      if (m.unpacked != 0) decode(walk, m, cipher, {});
      else std::printf("%s\n", name.c_str());
      continue;
    }
    // The member goes to a temporary name beside its place and takes its
    // name when it is complete. What a wrong password (or damage of an
    // encrypted member) gives is noise, and is not kept; other damaged
    // members stay as decoded, with a message, as in ACE 1.0 archives.
    MemberFile file;
    const bool writing = output.begin_file(m.name, file);
    if (!writing) ++bad;
    if (!writing && !walk.archive.main_header().solid()) continue;
    const Ace2Result result =
        decode(walk, m, cipher, writing ? Ace2Output([&](const uint8_t* p, size_t n) { return file.write(p, n); })
                                        : Ace2Output{});
    if (!writing) continue;
    const bool ok = intact(m, result);
    if (!ok) {
      std::fprintf(stderr, "acetool: %s: %s%s\n", name.c_str(), failure_text(m, result),
                   m.encrypted() ? "; not written" : "; written as decoded");
      ++bad;
    }
    if (!ok && m.encrypted()) {
      file.discard();
    } else if (result.output_failed || !file.commit(m.time)) {
      std::fprintf(stderr, "acetool: write error on %s\n", name.c_str());
      ++bad;
    } else {
      std::printf("%s\n", name.c_str());
    }
  }
  output.finish();
  print_notes(walk.archive);
  if (r < 0) {
    std::fprintf(stderr, "acetool: %s; the members behind it were not extracted\n", error.c_str());
    return ACETOOL_FAILED;
  }
  return bad != 0 ? ACETOOL_FAILED : ACETOOL_OK;
}
