#pragma once

// Owners of what the system hands out and wants back: a descriptor, a shared
// mapping, a C stream. Each gives its resource back when it goes, and moves
// but does not copy.

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdio>
#include <memory>
#include <utility>

namespace angulon {

#if !defined(_WIN32)
// A file descriptor, closed when its owner goes; -1 for none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A mapping of memory (mmap), unmapped when its owner goes.
class Mapping {
 public:
  Mapping() = default;
  // Maps `size` bytes of `fd` from its start; an empty owner when that fails.
  static Mapping shared(int fd, std::size_t size, int protection) {
    void* at = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    return at == MAP_FAILED ? Mapping() : Mapping(at, size);
  }
  Mapping(Mapping&& other) noexcept
      : at_(std::exchange(other.at_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Mapping& operator=(Mapping&& other) noexcept {
    if (this != &other) {
      reset();
      at_ = std::exchange(other.at_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~Mapping() { reset(); }

  void* get() const { return at_; }
  explicit operator bool() const { return at_ != nullptr; }
  void reset() {
    if (at_) ::munmap(at_, size_);
    at_ = nullptr;
    size_ = 0;
  }

 private:
  Mapping(void* at, std::size_t size) : at_(at), size_(size) {}

  void* at_ = nullptr;
  std::size_t size_ = 0;
};
#endif

// A C stream, closed when its owner goes (without a word on a failed close:
// whoever must know closes it with closeFile).
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Closes the stream; false when its last writes or the close failed.
inline bool closeFile(UniqueFile& file) {
  return !file || std::fclose(file.release()) == 0;
}

}  // namespace angulon
