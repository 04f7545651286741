/*
 * Builds small PE images in memory and checks which of them saneWindowsProgram accepts as a
 * program for x86-64. Each case alters one field of an otherwise valid Image, build lays it out as
 * bytes, and sane serves those bytes through a bounds-checked reader, so no file on disk is
 * needed.
 */
#include "console/system/windows_program_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace angulon {
namespace {

// A small PE image: the DOS header pointing at the PE header at 64, the
// file header, an optional header of 240 bytes and one section whose data
// follows the table.
struct Image {
  std::uint16_t machine = kPeMachineX86_64;
  std::uint16_t characteristics = 0x0022;  // executable, large addresses
  std::uint16_t sections = 1;
  std::uint32_t pe_offset = 64;
  // With the default 512 the image is 64 + 24 + 240 + 40 + 512 = 880 bytes.
  std::uint32_t raw_size = 512;
  // Must not exceed the built size, since the subtraction in build is unsigned.
  std::size_t cut = 0;  // bytes taken off the end
  char magic[2] = {'M', 'Z'};
};

std::vector<unsigned char> build(const Image& image) {
  constexpr std::size_t kOptional = 240;
  std::vector<unsigned char> bytes(64 + 24 + kOptional + 40 + image.raw_size);
  // Writes the low `count` bytes of the value, least significant first, as PE fields are stored.
  const auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  bytes[0] = static_cast<unsigned char>(image.magic[0]);
  bytes[1] = static_cast<unsigned char>(image.magic[1]);
  put(0x3C, image.pe_offset, 4);
  // The signature stays at 64 whatever pe_offset says, so changing that field moves only the
  // pointer.
  std::memcpy(bytes.data() + 64, "PE\0\0", 4);
  put(68, image.machine, 2);
  put(70, image.sections, 2);
  put(84, kOptional, 2);
  put(86, image.characteristics, 2);
  const std::size_t section = 64 + 24 + kOptional;
  put(section + 16, image.raw_size, 4);
  put(section + 20, static_cast<std::uint32_t>(section + 40), 4);
  bytes.resize(bytes.size() - image.cut);
  return bytes;
}

bool sane(const std::vector<unsigned char>& bytes) {
  const ReadAt read = [&](void* to, std::size_t length, std::uint64_t at) {
    // Testing `at` first keeps the subtraction from wrapping; a read past the end fails instead of
    // being shortened.
    if (at > bytes.size() || length > bytes.size() - at) return false;
    std::memcpy(to, bytes.data() + at, length);
    return true;
  };
  return saneWindowsProgram(read, bytes.size(), kPeMachineX86_64);
}

TEST(WindowsProgramCheck, OnlyACompleteExecutableForTheMachine) {
  const struct {
    const char* what;
    std::function<void(Image&)> change;
    bool sane;
  } cases[] = {
      {"a complete executable", [](Image&) {}, true},
      {"no MZ", [](Image& i) { i.magic[0] = 'Z'; }, false},
      {"for ARM64", [](Image& i) { i.machine = kPeMachineArm64; }, false},
      {"a DLL", [](Image& i) { i.characteristics |= 0x2000; }, false},
      {"not marked executable", [](Image& i) { i.characteristics = 0x0020; }, false},
      {"no sections", [](Image& i) { i.sections = 0; }, false},
      {"the PE header past the end", [](Image& i) { i.pe_offset = 1 << 20; }, false},
      {"a section's data cut short", [](Image& i) { i.cut = 1; }, false},
      {"the section table cut short", [](Image& i) { i.sections = 40; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image image;
    c.change(image);
    EXPECT_EQ(sane(build(image)), c.sane);
  }
  // The magic alone, with nothing at 0x3C to read.
  EXPECT_FALSE(sane(std::vector<unsigned char>{'M', 'Z'}));
  EXPECT_FALSE(sane({}));
}

}  // namespace
}  // namespace angulon
