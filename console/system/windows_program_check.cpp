/*
 * Decides from a file's headers whether it is a complete Windows executable for the given machine.
 * The check follows the file's own pointers, from the DOS header to the PE header to the section
 * table to each section's data, and tests that each range lies within the file before going on.
 * All reading goes through the caller's function.
 */
#include "console/system/windows_program_check.h"

#include <vector>

namespace angulon {
namespace {

std::uint32_t little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  // Goes from the last byte to the first: 64 86 gives 0x86, then 0x8664. Four bytes are the most
  // that fit.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool isWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t file_size) {
  // Written without a sum, which could wrap for large values.
  return offset <= file_size && length <= file_size - offset;
}

// The places of the fields read, from the PE format's layout.
constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kPeOffsetField = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;  // after the 4-byte "PE\0\0"
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kExecutableImage = 0x0002;
constexpr std::uint32_t kDll = 0x2000;

}  // namespace

bool saneWindowsProgram(const ReadAt& read_at, std::uint64_t file_size, std::uint16_t machine) {
  unsigned char dos[kDosHeaderSize];
  if (file_size < kDosHeaderSize || !read_at(dos, sizeof dos, 0)) return false;
  if (dos[0] != 'M' || dos[1] != 'Z') return false;
  const std::uint64_t pe = little(dos + kPeOffsetField, 4);
  unsigned char header[4 + kFileHeaderSize];
  if (!isWithin(pe, sizeof header, file_size) || !read_at(header, sizeof header, pe)) return false;
  if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return false;
  const unsigned char* file_header = header + 4;
  const std::uint32_t sections = little(file_header + 2, 2);
  const std::uint64_t optional_size = little(file_header + 16, 2);
  const std::uint32_t characteristics = little(file_header + 18, 2);
  if (little(file_header, 2) != machine || sections == 0) return false;
  if ((characteristics & kExecutableImage) == 0 || (characteristics & kDll) != 0) return false;
  // The section table follows the optional header: with pe 128 and an optional size of 240 it
  // starts at 128 + 24 + 240 = 392.
  const std::uint64_t table = pe + sizeof header + optional_size;
  if (optional_size == 0 ||
      !isWithin(table, std::uint64_t{sections} * kSectionHeaderSize, file_size)) {
    return false;
  }
  // The section count is a 16-bit field, so this takes at most 65535 * 40 bytes.
  std::vector<unsigned char> entries(std::size_t{sections} * kSectionHeaderSize);
  if (!read_at(entries.data(), entries.size(), table)) return false;
  for (std::uint32_t i = 0; i < sections; ++i) {
    const unsigned char* entry = entries.data() + std::size_t{i} * kSectionHeaderSize;
    const std::uint32_t raw_size = little(entry + 16, 4);
    const std::uint32_t raw_offset = little(entry + 20, 4);
    // A section without bytes in the file, such as zeroed data, has no range to check, so its
    // offset is ignored.
    if (raw_size != 0 && !isWithin(raw_offset, raw_size, file_size)) return false;
  }
  return true;
}

}  // namespace angulon
