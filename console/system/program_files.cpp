/*
 * Finds the folder the program runs from and, below it, another program file that can be executed.
 * A search walks the name parts one folder at a time, then checks the type, the execute permission
 * and the first bytes of the result before it hands back a path. What goes wrong on the way is
 * reported as a ProgramFileFault. The starter at the end joins this search to execProgramFile
 * behind the ProgramStarter interface. On Windows only the folder lookup is compiled here.
 */
#include "console/system/program_files.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/posix.h"

// Program files are ELF files where the compiler makes them so (Linux, the
// BSDs); elsewhere (macOS' Mach-O) only a "#!" line is looked at, and the
// exec itself judges the rest.
#if defined(__ELF__) && __has_include(<elf.h>) && __has_include(<link.h>)
#define ANGULON_ELF_PROGRAMS 1
#include <elf.h>
#include <link.h>
#endif

namespace angulon {
namespace {

namespace fs = std::filesystem;

// The folder of an existing regular file, resolved; empty for anything else.
fs::path folderOfFile(const fs::path& file) {
  std::error_code ec;
  // canonical follows every symlink and fails when the file does not exist, so the parent taken
  // below is the real folder, not that of a link.
  const fs::path resolved = fs::canonical(file, ec);
  if (ec || !resolved.is_absolute() || !fs::is_regular_file(resolved, ec)) return {};
  return resolved.parent_path();
}

// Windows' search and start of program files: windows_program_files.cpp.
#if !defined(_WIN32)
bool readAt(int fd, void* to, std::size_t size, off_t at) {
  // Reads until all `size` bytes are there, since pread may give fewer at once. An interrupted
  // call is repeated; the end of the file before the last byte counts as failure.
  auto* bytes = static_cast<char*>(to);
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

bool isWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t file_size) {
  // Subtracting instead of adding keeps huge values from wrapping. With offset 100, file size 200
  // and length 2^64-1, the sum would wrap to 99 and pass, while here the length is compared with
  // 100 and fails.
  return offset <= file_size && length <= file_size - offset;
}

#if defined(ANGULON_ELF_PROGRAMS)
#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#else
constexpr int kMachine = -1;  // not checked
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
// The kernel reads at most 64 KiB of program headers.
constexpr std::size_t kMaxProgramHeaders = 65536 / sizeof(ElfW(Phdr));

// Reads the ELF header, then the program header table, then checks each segment's place in the
// file. Each read relies on the checks before it: the table's size and position are bounded before
// memory is taken for it.
bool saneElf(int fd, std::uint64_t file_size) {
  ElfW(Ehdr) header;
  if (!readAt(fd, &header, sizeof header, 0)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
      header.e_ident[EI_DATA] != kByteOrder || header.e_ident[EI_VERSION] != EV_CURRENT) {
    return false;
  }
  // Position-independent executables carry ET_DYN, so both types count.
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
  if (kMachine >= 0 && header.e_machine != kMachine) return false;
  // The table is read straight into an array of Phdr, so the entry size must match exactly. With
  // 56-byte entries the limit is 65536 / 56 = 1170 headers.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      header.e_phnum > kMaxProgramHeaders ||
      !isWithin(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), file_size)) {
    return false;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!readAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)),
              static_cast<off_t>(header.e_phoff))) {
    return false;
  }
  bool loads = false;
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_INTERP) continue;
    if (!isWithin(segment.p_offset, segment.p_filesz, file_size)) return false;
    if (segment.p_type == PT_LOAD) {
      // A segment may take more memory than file bytes (zeroed data), but not less.
      if (segment.p_filesz > segment.p_memsz) return false;
      loads = true;
    }
  }
  // A file without any PT_LOAD segment has nothing to run.
  return loads;
}
#endif

// A "#!" line as the kernel reads it: blanks, the interpreter's name up to a
// blank or the line's end, all within its first 256 bytes.
bool saneScript(int fd) {
  char line[256];
  ssize_t n;
  do {
    n = ::pread(fd, line, sizeof line, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 2 || line[0] != '#' || line[1] != '!') return false;
  const auto end = static_cast<std::size_t>(n);
  std::size_t begin = 2;
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  std::size_t stop = begin;
  while (stop < end && std::strchr(" \t\n", line[stop]) == nullptr && line[stop] != '\0') ++stop;
  // A file that is just "#!/bin/sh" with no newline ends after 9 bytes and is accepted; only a
  // name that reaches the end of a full 256-byte buffer is refused as possibly cut off.
  if (stop == end && end == sizeof line) return false;  // the name runs past what is read
  const std::string interpreter(line + begin, stop - begin);
  // A relative name would be looked up from the current folder.
  if (interpreter.empty() || interpreter.front() != '/') return false;
  struct stat status;
  return ::stat(interpreter.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(interpreter.c_str(), X_OK) == 0;
}

// Whether the open regular file `fd` begins like a program this system
// starts (searchProgramFile).
bool beginsLikeAProgram(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 2) return false;
  char magic[2];
  if (!readAt(fd, magic, 2, 0)) return false;
  if (magic[0] == '#' && magic[1] == '!') return saneScript(fd);
#if defined(ANGULON_ELF_PROGRAMS)
  return saneElf(fd, static_cast<std::uint64_t>(status.st_size));
#else
  return true;
#endif
}

// The fault of a file or folder that could not be opened.
ProgramFileFault openFault(int error) {
  if (error == EACCES || error == EPERM) return ProgramFileFault::kAccessDenied;
  if (error == EMFILE || error == ENFILE) return ProgramFileFault::kTooManyFiles;
  return ProgramFileFault::kNotFound;
}

ProgramFileSearch failed(ProgramFileFault why) {
  return {{}, why};
}

// The entry of `folder` named `name`, exactly or else ignoring the letter
// case of a-z (searchProgramFile).
ProgramFileSearch findEntry(const fs::path& folder, const std::string& name) {
  const fs::path exact = folder / name;
  struct stat status;
  // lstat does not follow a symlink, so a dangling one still counts as the exact entry and no
  // other spelling is tried. searchProgramFile's stat then reports it.
  if (::lstat(exact.c_str(), &status) == 0) return {exact};
  // Only a missing entry leads to the listing; a denied or otherwise failed lookup is final.
  if (errno != ENOENT) return failed(openFault(errno));
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return failed(openFault(ec.value()));
  const std::string wanted = upperCase(name);
  std::optional<std::string> chosen;
  for (const auto& entry : entries) {
    std::string entry_name = entry.path().filename().string();
    // Keeping the smallest name makes the listing's order irrelevant: of "Game" and "GAME", the
    // second wins because 'A' sorts before 'a'.
    if (upperCase(entry_name) == wanted && (!chosen || entry_name < *chosen)) {
      chosen = std::move(entry_name);
    }
  }
  if (!chosen) return failed(ProgramFileFault::kNotFound);
  return {folder / *chosen};
}
#endif

}  // namespace

fs::path programFolderFrom(const fs::path& self_link, const char* start_name) {
  if (fs::path folder = folderOfFile(self_link); !folder.empty()) return folder;
  if (start_name == nullptr || *start_name == '\0') return {};
  fs::path name(start_name);
  if (name.is_relative()) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    if (ec || !current.is_absolute()) return {};
    name = current / name;
  }
  return folderOfFile(name);
}

fs::path findProgramFolder(const char* argument_zero) {
  return programFolderFrom(runningFileLink(), startName(argument_zero));
}

#if !defined(_WIN32)
ProgramFileSearch searchProgramFile(const fs::path& folder, std::span<const std::string> parts) {
  fs::path file = folder;
  for (const std::string& part : parts) {
    // What one step finds is the folder of the next, so each part can have its own difference in
    // letter case.
    ProgramFileSearch entry = findEntry(file, part);
    if (entry.fault != ProgramFileFault::kNone) return entry;
    file = std::move(entry.file);
  }
  struct stat status;
  if (::stat(file.c_str(), &status) != 0) return failed(openFault(errno));
  if (!S_ISREG(status.st_mode)) return failed(ProgramFileFault::kNotFound);
  // The path may name something else since the stat above: O_NONBLOCK keeps a FIFO from blocking
  // the open, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failed(openFault(errno));
  struct stat opened;
  // Asks the descriptor, not the path, so the type is that of the file whose bytes are read next.
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  const bool runnable = regular && ::access(file.c_str(), X_OK) == 0 && beginsLikeAProgram(fd);
  ::close(fd);
  if (!regular) return failed(ProgramFileFault::kNotFound);
  // A file without execute permission and one with unfit contents give the same fault.
  if (!runnable) return failed(ProgramFileFault::kAccessDenied);
  return {file};
}

namespace {

class DiskProgramStarter final : public ProgramStarter {
 public:
  ProgramFileSearch findProgramFile(const std::filesystem::path& folder,
                                    std::span<const std::string> parts) const override {
    return searchProgramFile(folder, parts);
  }
  // Returns only when the exec failed, with errno set by execProgramFile.
  void startProgram(const std::filesystem::path& file, const HandOver& hand_over) const override {
    execProgramFile(file, hand_over.all_descriptors ? Inherited::kAll : Inherited::kStandardOnly,
                    hand_over.kept_descriptor);
  }
};

}  // namespace

const ProgramStarter& diskProgramStarter() {
  // The starter has no fields, so one shared object serves all callers. It is made at the first
  // call and the reference stays valid until the program exits.
  static const DiskProgramStarter starter;
  return starter;
}
#endif

}  // namespace angulon
