/*
 * Turns a checked description into a self-extracting installer file: the stub, the header magic
 * and header text, then, for each package, a marker followed by its ACE archive. Folder packages
 * are archived into a temporary work folder, and ready-made archives are used as given. Each
 * archive's headers are walked to count members and check every member name. The file is first
 * written inside the work folder and read back through the installer's own marker search and
 * header reader; only then is it renamed to the output path. Any failure returns 1 with a message,
 * and the work folder is removed with whatever it holds.
 */
#include "payload_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ace_writer.h"
#include "install_names.h"
#include "install_header.h"
#include "marker_search.h"
#include "package_select.h"
#include "payload_archives.h"
#include "payload_layout.h"
#include "reader_session.h"
#include "state.h"

namespace fs = std::filesystem;

namespace {

// The plain marker texts, built from their stored form so that no plain copy
// exists even in this program.
std::string plain_text(const char* letters) {
  // decode_letter_pairs hands back an allocated string or null. Null becomes an empty text, and
  // the buffer is released either way.
  char* text = decode_letter_pairs(letters);
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

const char* const kFieldNames[DESCRIPTION_FIELDS] = {
    "product name", "product version", "window title", "install base path", "folder records",
    "program records", "shadow records", "object records", "SET entries", "path-list entries",
    "CONFIG.SYS lines", "bitmap width", "bitmap height"};

// n must be a header field number from 0 to 12, because kFieldNames is indexed without a range
// check.
std::string field_label(int n) {
  return "header field " + std::to_string(n) + " (" + kFieldNames[n] + ", key \"" + description_key(n) + "\")";
}

std::string package_label(size_t n, const PackageSpec& package) {
  return "package " + std::to_string(n) + " \"" + package.name + "\"";
}

bool plain_decimal(const std::string& text) {
  // Allowing at most nine digits keeps the later std::atoi within a 32-bit int, since 999999999 is
  // below 2147483647.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A temporary folder beside the output, removed with everything in it.
struct WorkFolder {
  std::string path;
  // mkdtemp replaces the six X's in place. On failure, path stays empty, errno is left for the
  // caller's message and the destructor does nothing. Creating the folder beside the output keeps
  // the final rename within the output's own folder.
  explicit WorkFolder(const std::string& output) {
    std::string pattern = output + ".kxpack-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path = name.data();
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

std::string member_name_error(size_t n, const PackageSpec& package, const std::string& name,
                              const std::string& why) {
  return package_label(n, package) + ": the member name \"" + name + "\" " + why +
         "; the installer could not create it";
}

// Checks a package folder the way its archive will name the members: every
// entry below it, relative, with backslashes.
int check_package_folder(size_t n, const PackageSpec& package, const std::string& base, std::string& error) {
  std::error_code code;
  if (!fs::is_directory(package.folder, code)) {
    error = package_label(n, package) + ": the folder " + package.folder +
            (fs::exists(package.folder, code) ? " is not a folder" : " does not exist");
    return 1;
  }
  size_t entries = 0;
  // The error_code form ends the loop at the first read error instead of throwing, and that error
  // is reported after the loop. Directories count as entries, so a folder holding only empty
  // subfolders passes the empty check.
  for (auto it = fs::recursive_directory_iterator(package.folder, code); !code && it != fs::end(it);
       it.increment(code)) {
    ++entries;
    // For a folder misc holding docs/a.txt, the member name becomes docs\a.txt, the form the
    // archive stores.
    std::string name = fs::relative(it->path(), package.folder).generic_string();
    for (char& c : name)
      if (c == '/') c = '\\';
    if (name.size() > MEMBER_NAME_MAX) {
      error = package_label(n, package) + ": the member name " + name.substr(0, 60) + "... has " +
              std::to_string(name.size()) + " characters; the installer reads at most " +
              std::to_string(MEMBER_NAME_MAX);
      return 1;
    }
    if (std::string why = member_name_problem(name, base); !why.empty()) {
      error = member_name_error(n, package, name, why);
      return 1;
    }
  }
  if (code) {
    error = package_label(n, package) + ": cannot read the folder " + package.folder + ": " + code.message();
    return 1;
  }
  if (entries == 0) {
    error = package_label(n, package) + ": the folder " + package.folder + " is empty";
    return 1;
  }
  return 0;
}

int read_whole_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return in.bad() ? 1 : 0;
}

// Offsets are byte positions in the written installer. archive_start lies right after the
// package's marker, and file_count counts both file and directory members.
struct BuiltPackage {
  std::string archive_path;
  uint32_t file_count = 0;
  uint32_t archive_size = 0;
  long marker_offset = 0;
  long archive_start = 0;
};

// Runs the installer's own search over the written file: the header must be
// found where it was written and read back to the same values, and every
// package marker likewise.
int verify_installer(const std::string& path, long header_offset, const PayloadDescription& description,
                     const std::vector<BuiltPackage>& built, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read back " + path;
    return 1;
  }
  ReaderSession session;
  session.open_installer(file);
  // result starts as a failure, and each later check runs only while it is 0. This means the
  // header release, the session close and the fclose below are reached on every path after the
  // open.
  int result = 1;
  std::string magic = plain_text(STORED_HEADER_MAGIC);
  long found = find_marker(magic.c_str());
  if (found != header_offset) {
    error = "the installer's search finds the header magic at offset " + std::to_string(found) +
            ", not where it was written (" + std::to_string(header_offset) + ")";
  } else if (read_installer_header() != HEADER_LOADED) {
    error = "the written header does not read back";
  } else {
    result = 0;
    for (int n = 0; n < HEADER_TEXT_FIELDS && result == 0; ++n)
      if (description.fields[n] != install_header.text[n]) {
        error = field_label(n) + " reads back as \"" + install_header.text[n] + "\"";
        result = 1;
      }
    // The bitmap fields passed plain_decimal before anything was written, so atoi reads them
    // exactly. The package count is compared with the number of packages written.
    if (result == 0 && (install_header.bitmap_width != std::atoi(description.fields[FIELD_BITMAP_WIDTH].c_str()) ||
                        install_header.bitmap_height != std::atoi(description.fields[FIELD_BITMAP_HEIGHT].c_str()) ||
                        install_header.package_count != static_cast<int32_t>(built.size()))) {
      error = "the numeric header fields do not read back";
      result = 1;
    }
    for (size_t n = 0; n < built.size() && result == 0; ++n) {
      const PackageSpec& package = description.packages[n];
      // A null entry counts as a mismatch before the string comparison runs, so the comparison
      // never reads a null pointer.
      if (package_names[n] == nullptr || package.name != package_names[n]) {
        error = package_label(n, package) + ": the name does not read back";
        result = 1;
        break;
      }
      PackageMarker marker = {0, 0, 0, 0};
      int located = locate_package(static_cast<int>(n), &marker);
      // A marker found at another offset means the search stopped on an earlier copy of the marker
      // text. When no marker is found at all, -1 is printed.
      if (located != PACKAGE_FOUND || marker.marker_offset != built[n].marker_offset) {
        error = package_label(n, package) + ": the installer's search finds its marker at offset " +
                std::to_string(located == PACKAGE_FOUND ? marker.marker_offset : -1) + ", not where it was written (" +
                std::to_string(built[n].marker_offset) + "); a member or an earlier archive holds the marker text";
        result = 1;
      } else if (marker.file_count != built[n].file_count || marker.archive_size != built[n].archive_size ||
                 marker.archive_start != built[n].archive_start) {
        error = package_label(n, package) + ": its marker reads back with other numbers";
        result = 1;
      }
    }
  }
  release_installer_header();
  session.close();
  std::fclose(file);
  return result;
}

void progress(const BuildOptions& options, const std::string& text) {
  if (!options.quiet) std::fprintf(stderr, "kxpack: %s\n", text.c_str());
}

}  // namespace

// Each of the thirteen fields is followed by FIELD_SEPARATOR, and the package count comes after
// them. Each package name is then preceded by a separator, and the terminator closes the text.
// With two packages A and B, the tail reads 2, separator, A, separator, B, terminator.
std::string payload_header_text(const PayloadDescription& description) {
  std::string text;
  for (const std::string& field : description.fields) text += field + FIELD_SEPARATOR;
  text += std::to_string(description.packages.size());
  for (const PackageSpec& package : description.packages) text += FIELD_SEPARATOR + package.name;
  text += FIELD_TERMINATOR;
  return text;
}

// The package number and file count are joined with no separator between them. Package 1 with 15
// members and package 11 with 5 members therefore both give the digits 115 after the prefix.
std::string payload_package_marker(int n, uint32_t file_count, uint32_t archive_size) {
  return plain_text(STORED_PACKAGE_MARKER_PREFIX) + std::to_string(n) + std::to_string(file_count) +
         FIELD_SEPARATOR + std::to_string(archive_size) + FIELD_TERMINATOR;
}

long find_plain_marker(const std::string& bytes) {
  long first = -1;
  for (const char* stored : {STORED_HEADER_MAGIC, STORED_PACKAGE_MARKER_PREFIX}) {
    size_t at = bytes.find(plain_text(stored));
    if (at != std::string::npos && (first < 0 || static_cast<long>(at) < first)) first = static_cast<long>(at);
  }
  return first;
}

int check_payload_description(const PayloadDescription& description, std::string& error) {
  for (int n = 0; n < DESCRIPTION_FIELDS; ++n) {
    const std::string& field = description.fields[n];
    // As the message says, '-' and '~' end a header field, so a field containing one would split
    // when the installer reads it back.
    size_t bad = field.find_first_of("-~");
    if (bad != std::string::npos) {
      error = field_label(n) + " contains '" + field[bad] + "', which ends a header field: \"" + field + "\"";
      return 1;
    }
  }
  if (std::string why = base_path_problem(description.fields[FIELD_INSTALL_BASE_PATH]); !why.empty()) {
    error = field_label(FIELD_INSTALL_BASE_PATH) + " " + why;
    return 1;
  }
  for (int n : {FIELD_BITMAP_WIDTH, FIELD_BITMAP_HEIGHT})
    if (!plain_decimal(description.fields[n])) {
      error = field_label(n) + " must be a decimal number, not \"" + description.fields[n] + "\"";
      return 1;
    }
  size_t count = description.packages.size();
  if (count == 0) {
    error = "the description names no package; the installer needs package 0 for its own files";
    return 1;
  }
  // The installer's hard table limit is tested first so that it gets its own message. The tighter
  // limit that follows comes from the joined digits in payload_package_marker.
  if (count > PAYLOAD_MAX_PACKAGES) {
    error = "the description names " + std::to_string(count) + " packages; the installer holds at most " +
            std::to_string(PAYLOAD_MAX_PACKAGES);
    return 1;
  }
  if (count > PAYLOAD_RELIABLE_PACKAGES) {
    error = "the description names " + std::to_string(count) +
            " packages; from 11 packages on the marker of package 11 can match package 1's, so at most " +
            std::to_string(PAYLOAD_RELIABLE_PACKAGES) + " are allowed";
    return 1;
  }
  for (size_t n = 0; n < count; ++n) {
    const PackageSpec& package = description.packages[n];
    size_t bad = package.name.find_first_of("-~");
    if (bad != std::string::npos) {
      error = "the name of package " + std::to_string(n) + " (header field " +
              std::to_string(FIELD_FIRST_PACKAGE_NAME + n) + ") contains '" + package.name[bad] +
              "', which ends a header field: \"" + package.name + "\"";
      return 1;
    }
  }
  // The size is measured on the exact text that will be written, because the installer reads only
  // HEADER_WINDOW bytes after the magic.
  std::string header = payload_header_text(description);
  if (header.size() > HEADER_WINDOW) {
    error = "the header takes " + std::to_string(header.size()) + " bytes; the installer reads at most " +
            std::to_string(HEADER_WINDOW) + " behind the magic";
    return 1;
  }
  return 0;
}

int build_installer(const PayloadDescription& description, const BuildOptions& options, std::string& error) {
  if (check_payload_description(description, error) != 0) return 1;

  std::string stub;
  if (read_whole_file(options.stub, stub) != 0) {
    error = "cannot read the stub " + options.stub;
    return 1;
  }
  // The installer's search would stop at an earlier plain copy, so a stub holding one is refused
  // before anything is built.
  if (long at = find_plain_marker(stub); at >= 0) {
    error = "the stub " + options.stub + " contains a marker text in plain form at offset " + std::to_string(at) +
            "; the installer would find it instead of its payload";
    return 1;
  }
  for (size_t n = 0; n < description.packages.size(); ++n) {
    const PackageSpec& package = description.packages[n];
    if (!package.folder.empty() &&
        check_package_folder(n, package, description.fields[FIELD_INSTALL_BASE_PATH], error) != 0)
      return 1;
  }

  // From here on, every early return destroys work, which deletes the built archives and any
  // half-written installer.
  WorkFolder work(options.output);
  if (work.path.empty()) {
    error = "cannot create a work folder beside " + options.output + ": " + std::strerror(errno);
    return 1;
  }

  // The package archives: built from their folders, or checked as given.
  std::vector<BuiltPackage> built(description.packages.size());
  for (size_t n = 0; n < built.size(); ++n) {
    const PackageSpec& package = description.packages[n];
    BuiltPackage& out = built[n];
    if (!package.folder.empty()) {
      progress(options, "archiving " + package_label(n, package) + " from " + package.folder +
                            (package.solid ? " (solid)" : ""));
      out.archive_path = work.path + "/package" + std::to_string(n) + ".ace";
      AceWriteOptions ace;
      ace.solid = package.solid;
      size_t members = 0;
      if (ace_create_from_dir(out.archive_path, package.folder, ace, &members) != 0) {
        error = package_label(n, package) + ": archiving " + package.folder + " failed";
        return 1;
      }
    } else {
      out.archive_path = package.archive;
    }
    std::error_code code;
    uintmax_t size = fs::file_size(out.archive_path, code);
    // The size must be non-zero and below 0x7FFFFFFF so that it fits the uint32 archive_size and
    // the long offsets used below.
    if (code || size == 0 || size >= 0x7FFFFFFF) {
      error = package_label(n, package) + ": the archive " + out.archive_path +
              (code ? " cannot be read" : " is empty or too large for the installer's 32-bit offsets");
      return 1;
    }
    out.archive_size = static_cast<uint32_t>(size);

    FILE* archive = std::fopen(out.archive_path.c_str(), "rb");
    if (archive == nullptr) {
      error = package_label(n, package) + ": cannot read the archive " + out.archive_path;
      return 1;
    }
    ArchiveSummary summary;
    std::string why;
    // With test false, the walk reads headers only and does not decode member data. The archive
    // starts at offset 0 of its own file.
    int walked = summarize_archive(archive, 0, out.archive_size, false, summary, why);
    std::fclose(archive);
    if (walked != 0) {
      error = package_label(n, package) + ": " + out.archive_path + " is not a readable ACE archive: " + why;
      return 1;
    }
    // Ready-made archives skipped the folder checks, so their names are checked here from the
    // archive's own headers. For built archives, this repeats the folder check on the names
    // actually stored.
    if (summary.longest_name.size() > MEMBER_NAME_MAX) {
      error = package_label(n, package) + ": the member name " + summary.longest_name.substr(0, 60) + "... has " +
              std::to_string(summary.longest_name.size()) + " characters; the installer reads at most " +
              std::to_string(MEMBER_NAME_MAX);
      return 1;
    }
    for (const std::string& name : summary.names)
      if (std::string why = member_name_problem(name, description.fields[FIELD_INSTALL_BASE_PATH]); !why.empty()) {
        error = member_name_error(n, package, name, why);
        return 1;
      }
    out.file_count = summary.members;
  }

  // The installer: stub, magic and header, then marker and archive per package.
  std::string temporary = work.path + "/installer";
  std::string header = payload_header_text(description);
  // The magic is written right after the stub, so its offset equals the stub size, and
  // verify_installer expects it there.
  long header_offset = static_cast<long>(stub.size());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(stub.data(), static_cast<std::streamsize>(stub.size()));
    std::string magic = plain_text(STORED_HEADER_MAGIC);
    out << magic << header;
    // Offsets are computed rather than read from the stream. With a 1000-byte stub, the first
    // marker begins at 1000 plus the magic and header sizes. Each later marker begins right after
    // the previous archive's archive_size bytes.
    long offset = header_offset + static_cast<long>(magic.size() + header.size());
    for (size_t n = 0; n < built.size(); ++n) {
      std::string marker = payload_package_marker(static_cast<int>(n), built[n].file_count, built[n].archive_size);
      built[n].marker_offset = offset;
      built[n].archive_start = offset + static_cast<long>(marker.size());
      out << marker;
      std::ifstream archive(built[n].archive_path, std::ios::binary);
      out << archive.rdbuf();
      offset = built[n].archive_start + built[n].archive_size;
    }
    out.flush();
    // The 2 GiB limit is tested explicitly on the computed end offset, because long may be wider
    // than 32 bits.
    if (!out || offset > 0x7FFFFFFFL) {
      error = !out ? "writing " + temporary + " failed" : "the installer would pass the 2 GiB the installer can seek";
      return 1;
    }
  }
  std::error_code code;
  // The size on disk must equal the computed end of the last archive. This catches an archive copy
  // that stopped early without putting the stream into a failed state.
  if (fs::file_size(temporary, code) != static_cast<uintmax_t>(built.empty() ? 0 : built.back().archive_start +
                                                                                        built.back().archive_size)) {
    error = "writing " + temporary + " failed (short file)";
    return 1;
  }

  progress(options, "checking the payload with the installer's own search");
  // A refused installer is never renamed, so the output path is left as it was.
  if (verify_installer(temporary, header_offset, description, built, error) != 0) {
    error = "refused: " + error;
    return 1;
  }

  ::chmod(temporary.c_str(), 0755);
  // rename replaces any existing output. Afterwards the work folder's destructor removes the
  // archives left in it.
  fs::rename(temporary, options.output, code);
  if (code) {
    error = "cannot move the installer to " + options.output + ": " + code.message();
    return 1;
  }
  for (size_t n = 0; n < built.size(); ++n)
    progress(options, package_label(n, description.packages[n]) + ": " + std::to_string(built[n].file_count) +
                          " members, " + std::to_string(built[n].archive_size) + " bytes");
  progress(options, "wrote " + options.output);
  return 0;
}
