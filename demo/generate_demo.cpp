// Writes the demo product's file trees, deterministically, so that the large
// contents never need to live in the repository:
//   OUT/misc  package 0 "Misc. Files": the four text files of the source
//             folder's misc/, with CR LF line ends
//   OUT/main  package 1 "QRX Main Package": 104 members (95 files and 9
//             directories), 14.8 MiB, names below USERDIR and OS2
// Usage: kx-demo-gen SOURCE_DIR OUT_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Unpacked size of package 1: 14.8 MiB.
constexpr uint64_t kMainPackageBytes = 15518924;

// splitmix64: the same output on every machine.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

uint64_t seed_of(const std::string& name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::vector<std::string> random_phrases(Random& random, int count) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) {
    std::string phrase(4 + random.below(28), '\0');
    for (char& c : phrase) c = static_cast<char>(random.below(256));
    list.push_back(phrase);
  }
  return list;
}

// Phrases shared by all program files, so that a solid archive finds matches
// across members, as it would in the code of one product.
const std::vector<std::string>& shared_phrases() {
  static std::vector<std::string> phrases = [] {
    Random random(7);
    return random_phrases(random, 96);
  }();
  return phrases;
}

// Something like an executable module: a header, then a mix of repeated
// code phrases, literal bytes, zero runs and small numbers.
std::string binary_content(const std::string& name, uint64_t size) {
  Random random(seed_of(name));
  std::vector<std::string> own = random_phrases(random, 48);
  std::string out = "MZ";
  out.append(58, '\0');
  out.append("\x80\0\0\0", 4);
  out.append(64, '\0');
  out += "LX";
  out += name;
  while (out.size() < size) {
    uint32_t pick = random.below(100);
    if (pick < 25) {
      out += shared_phrases()[random.below(96)];
    } else if (pick < 45) {
      out += own[random.below(48)];
    } else if (pick < 88) {
      for (uint32_t n = 1 + random.below(12); n > 0; --n) out += static_cast<char>(random.below(256));
    } else if (pick < 94) {
      out.append(2 + random.below(30), '\0');
    } else {
      uint32_t value = random.below(4096);
      out.append(reinterpret_cast<const char*>(&value), 4);
    }
  }
  out.resize(size);
  return out;
}

// Plain text in CR LF lines, for help and documentation files.
std::string text_content(const std::string& name, uint64_t size) {
  static const char* const words[] = {
      "display", "driver",   "mode",     "refresh", "monitor", "resolution", "palette", "chip",
      "memory",  "Brightline", "screen", "colour",  "setting", "OS/2",       "Warp",    "desktop",
      "the",     "a",        "of",       "and",     "to",      "is",         "with",    "for",
      "select",  "press",    "restart",  "system",  "window",  "program",    "table",   "accelerated"};
  Random random(seed_of(name));
  std::string out = name + "\r\n\r\n";
  size_t line = 0;
  while (out.size() < size) {
    std::string word = words[random.below(sizeof words / sizeof words[0])];
    if (line + word.size() > 70) {
      out += random.below(6) == 0 ? ".\r\n\r\n" : "\r\n";
      line = 0;
    }
    out += word;
    out += ' ';
    line += word.size() + 1;
  }
  out.resize(size);
  return out;
}

// A display mode file: a few settings that differ from mode to mode.
std::string mode_content(int width, int height, int depth, int refresh) {
  std::ostringstream out;
  out << "[Mode]\r\nWidth=" << width << "\r\nHeight=" << height << "\r\nBitsPerPixel=" << depth
      << "\r\nRefresh=" << refresh << "\r\nHSync=" << (height * refresh * 105 / 100000) << "\r\n"
      << "Timing=";
  Random random(static_cast<uint64_t>(width) * 131 + height * 7 + depth * 3 + refresh);
  for (int i = 0; i < 256; ++i) out << std::hex << random.below(65536) << (i % 16 == 15 ? "\r\n" : ",");
  return out.str();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct MainFile {
  std::string name;
  std::string bytes;
};

std::vector<MainFile> main_package(const fs::path& source) {
  std::vector<MainFile> files;
  auto add = [&](const std::string& name, std::string bytes) { files.push_back({name, std::move(bytes)}); };

  add("OS2/QRXHELP.SYS", binary_content("QRXHELP.SYS", 28672));
  add("OS2/DLL/QRXPMI.DLL", binary_content("QRXPMI.DLL", 1245184));
  add("OS2/DLL/QRXVIO.DLL", binary_content("QRXVIO.DLL", 98304));
  add("OS2/DLL/QRXGRE.DLL", binary_content("QRXGRE.DLL", 712704));
  add("OS2/HELP/QRXHELP.HLP", text_content("QRXHELP.HLP", 156000));
  static const char* const modules[] = {"I810", "I845", "I915", "RAGE", "RADEON", "MGA", "S3", "SAVAGE", "CIRRUS",
                                        "TRIDENT", "NV", "VOODOO", "PERMEDIA", "I128", "SIS", "TSENG", "BOCHS",
                                        "VMWARE"};
  int index = 0;
  for (const char* module : modules) {
    std::string name = std::string(module) + ".VDX";
    add("OS2/DRIVERS/PALORIN/" + name, binary_content(name, 180224 + 16384 * static_cast<uint64_t>(index++ % 9)));
  }
  add("OS2/DRIVERS/PALORIN/VBEAF.DRV", binary_content("VBEAF.DRV", 143360));

  add("USERDIR/vxoption.exe", binary_content("vxoption.exe", 421888));
  add("USERDIR/VXCTRL.EXE", binary_content("VXCTRL.EXE", 612352));
  add("USERDIR/VXREPORT.EXE", binary_content("VXREPORT.EXE", 180736));
  add("USERDIR/QRXCFG.DLL", binary_content("QRXCFG.DLL", 251904));
  add("USERDIR/QRXRES.DLL", binary_content("QRXRES.DLL", 301056));
  add("USERDIR/readme.txt", with_crlf(read_file(source / "misc" / "readme.txt")));
  add("USERDIR/license.txt", with_crlf(read_file(source / "misc" / "license.txt")));
  add("USERDIR/whatsnew.txt", with_crlf(read_file(source / "misc" / "whatsnew.txt")));

  // The setup files carry copies of the driver modules: identical members
  // that a solid archive stores once in effect.
  add("USERDIR/disk/setup.cmd", with_crlf(read_file(source / "disk_setup.cmd")));
  add("USERDIR/disk/QRXPMI.DLL", files[1].bytes);
  add("USERDIR/disk/QRXHELP.SYS", files[0].bytes);
  add("USERDIR/disk/QRXVIO.DLL", files[2].bytes);
  add("USERDIR/disk/restore.cmd",
      with_crlf("/* Veltrona Brightline: restores the previous display driver */\n"
                "say 'Restoring the previous display driver...'\nexit 0\n"));
  add("USERDIR/disk/qrxinst.dat", binary_content("qrxinst.dat", 24576));

  static const char* const docs[] = {"manual.txt", "modes.txt", "monitors.txt", "tuning.txt", "support.txt",
                                     "history.txt"};
  for (const char* doc : docs) add(std::string("USERDIR/docs/") + doc, text_content(doc, 38000));

  // Mode files: five resolutions by depth and refresh; the 60 Hz files of
  // each resolution are repeated under a second name.
  static const int resolutions[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  static const int depths[] = {8, 16, 32};
  static const int refreshes[] = {60, 75, 85};
  int mode = 0;
  for (const auto& resolution : resolutions)
    for (int depth : depths)
      for (int refresh : refreshes) {
        if (mode >= 40) break;
        std::string width = std::to_string(resolution[0]);
        width.insert(0, width.size() < 4 ? 4 - width.size() : 0, '0');  // M0640x0.MOD
        add("USERDIR/modes/M" + width + "x" + std::to_string(mode) + ".MOD",
            mode_content(resolution[0], resolution[1], depth, refresh));
        ++mode;
      }
  for (int copy = 0; copy < 10; ++copy) {
    add("USERDIR/modes/DEFAULT" + std::to_string(copy) + ".MOD",
        files[files.size() - 40 + static_cast<size_t>(copy) * 4].bytes);
  }

  // The main display driver takes up the rest of the package's size.
  uint64_t total = 0;
  for (const MainFile& file : files) total += file.bytes.size();
  add("OS2/DRIVERS/PALORIN/GRAPHICS.VDX", binary_content("GRAPHICS.VDX", kMainPackageBytes - total));
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) == "--help") {
    std::fprintf(argc == 2 ? stdout : stderr,
                 "Usage: kx-demo-gen SOURCE_DIR OUT_DIR\n"
                 "Writes the demo product's package trees OUT_DIR/misc and OUT_DIR/main.\n");
    return argc == 2 ? 0 : 2;
  }
  try {
    fs::path source = argv[1];
    fs::path out = argv[2];
    fs::remove_all(out / "misc");
    fs::remove_all(out / "main");
    for (const char* name : {"driver.tab", "license.txt", "readme.txt", "whatsnew.txt"})
      write_file(out / "misc" / name, with_crlf(read_file(source / "misc" / name)));
    for (const MainFile& file : main_package(source)) write_file(out / "main" / file.name, file.bytes);
    write_file(out / "generated.stamp", "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kx-demo-gen: %s\n", error.what());
    return 1;
  }
  return 0;
}
