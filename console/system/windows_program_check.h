#pragma once

// Whether a file begins like a Windows program for this machine: a DOS stub
// ("MZ") that points at a PE header for the machine the package was built
// for, of an executable image (no DLL), whose optional header and section
// table and every section's data lie within the file. Plain bytes, no
// system calls: the file is read through `read_at`, which fills `length`
// bytes from offset `at` or returns false.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace angulon {

using ReadAt = std::function<bool(void* to, std::size_t length, std::uint64_t at)>;

// The PE machine of the build: x86-64 (0x8664) or ARM64 (0xAA64).
inline constexpr std::uint16_t kPeMachineX86_64 = 0x8664;
inline constexpr std::uint16_t kPeMachineArm64 = 0xAA64;
#if defined(__aarch64__)
inline constexpr std::uint16_t kPeMachine = kPeMachineArm64;
#else
inline constexpr std::uint16_t kPeMachine = kPeMachineX86_64;
#endif

bool saneWindowsProgram(const ReadAt& read_at, std::uint64_t file_size,
                        std::uint16_t machine = kPeMachine);

}  // namespace angulon
