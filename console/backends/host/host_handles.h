#pragma once

// The owners of what the display host's channel is made of. On POSIX
// systems a descriptor and a shared mapping (owners.h); on Windows a handle
// and a view of a file mapping. The channel's functions take a handle as its
// value in an int, as they take a descriptor: Windows' kernel handles are
// significant in their low 32 bits on 64-bit Windows too, so that
// HandleToLong and LongToHandle carry one there and back.

#include <cstddef>
#include <utility>

#if defined(_WIN32)

namespace angulon {

// A kernel handle, closed when its owner goes; none is null.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(void* handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  void* handle() const { return handle_; }
  // The handle's value as the channel's functions take it (-1: none).
  int get() const;
  explicit operator bool() const { return handle_ != nullptr; }
  void* release() { return std::exchange(handle_, nullptr); }
  void reset(void* handle = nullptr);

 private:
  void* handle_ = nullptr;
};

// A view of a file mapping, unmapped when its owner goes.
class Mapping {
 public:
  Mapping() = default;
  // Maps the first `size` bytes of the file mapping `section` (the value of
  // its handle), to be written when `writable`; an empty owner when that
  // fails, the mapping being smaller, say.
  static Mapping view(int section, std::size_t size, bool writable);
  Mapping(Mapping&& other) noexcept : at_(std::exchange(other.at_, nullptr)) {}
  Mapping& operator=(Mapping&& other) noexcept {
    if (this != &other) {
      reset();
      at_ = std::exchange(other.at_, nullptr);
    }
    return *this;
  }
  ~Mapping() { reset(); }

  void* get() const { return at_; }
  explicit operator bool() const { return at_ != nullptr; }
  void reset();

 private:
  explicit Mapping(void* at) : at_(at) {}

  void* at_ = nullptr;
};

using HostHandle = UniqueHandle;

}  // namespace angulon

#else

#include "console/system/owners.h"

namespace angulon {

using HostHandle = UniqueFd;

}  // namespace angulon

#endif
