#pragma once

// Small helpers shared by the fuzz targets: a failed check prints what was
// expected and aborts, so that libFuzzer keeps the input that shows it; a
// reader hands out the fuzz input piece by piece (zeros once it runs out).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace angulon::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
  std::abort();
}

// FUZZ_CHECK(condition, text): the text (a std::string expression) is
// built only when the condition fails.
#define FUZZ_CHECK(condition, text)                                    \
  do {                                                                 \
    if (!(condition)) ::angulon::fuzz::fail(__FILE__, __LINE__, text); \
  } while (false)

// For the checks: the fuzzer's coverage should come from the code under test,
// not from the loops that check its results.
// (The replay build without the fuzzer has no coverage to leave out.)
#if defined(__clang__)
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage"), noinline))
#else
#define FUZZ_ORACLE __attribute__((noinline))
#endif

// Whether n bytes are equal, compared without the fuzzer's memcmp hook
// (which would trace every comparison of two screens).
FUZZ_ORACLE inline bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

FUZZ_ORACLE inline bool allZero(const std::uint8_t* a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != 0) return false;
  }
  return true;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return size_ - pos_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t word() {
    const std::uint16_t high = byte();
    return static_cast<std::uint16_t>(high << 8 | byte());
  }
  std::uint32_t quad() {
    const std::uint32_t high = word();
    return high << 16 | word();
  }
  // A value in [low, high], both included.
  int between(int low, int high) {
    return low + static_cast<int>(word() % static_cast<unsigned>(high - low + 1));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Bytes as a C++ string literal, for the messages of failed checks.
inline std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X\"\"", c);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace angulon::fuzz
