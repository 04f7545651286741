// The display host's messages on Windows: each one a message of a
// message-mode named pipe opened for overlapped use, so that a wait for one
// can end (a timeout, a look without waiting) by cancelling the read.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_windows.h"

namespace angulon {

int UniqueHandle::get() const {
  return handle_ == nullptr ? -1 : static_cast<int>(::HandleToLong(handle_));
}

void UniqueHandle::reset(void* handle) {
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  handle_ = handle;
}

Mapping Mapping::view(int section, std::size_t size, bool writable) {
  void* at = ::MapViewOfFile(::LongToHandle(section), writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0,
                             0, size);
  if (at == nullptr) return {};
  // A view is never larger than its mapping: one that stops short of the
  // size asked for is no view of it.
  MEMORY_BASIC_INFORMATION region{};
  if (::VirtualQuery(at, &region, sizeof region) == 0 || region.RegionSize < size) {
    ::UnmapViewOfFile(at);
    return {};
  }
  return Mapping(at);
}

void Mapping::reset() {
  if (at_ != nullptr) ::UnmapViewOfFile(at_);
  at_ = nullptr;
}

HostRead::HostRead() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

HostRead::~HostRead() {
  cancel();
  if (event_ != nullptr) ::CloseHandle(event_);
}

bool HostRead::post(HANDLE pipe) {
  if (posted_) return true;
  if (event_ == nullptr) return false;
  pipe_ = pipe;
  overlapped_ = {};
  overlapped_.hEvent = event_;
  failed_ = 0;
  // A read that ends at once still signals the event and is taken as any.
  if (!::ReadFile(pipe, bytes_, sizeof bytes_, nullptr, &overlapped_)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) {
      // Refused at once (the pipe's end): no outcome stands in the
      // overlapped's status, so the error is kept for it.
      failed_ = error;
      ::SetEvent(event_);
    }
  }
  posted_ = true;
  return true;
}

std::optional<HostReceipt> HostRead::take(bool wait) {
  if (!posted_) return std::nullopt;
  DWORD got = 0;
  if (failed_ != 0 || !::GetOverlappedResult(pipe_, &overlapped_, &got, wait ? TRUE : FALSE)) {
    const DWORD error = failed_ != 0 ? failed_ : ::GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return std::nullopt;
    posted_ = false;
    if (error == ERROR_OPERATION_ABORTED) return HostReceipt{HostReceipt::Kind::kNothing, {}, {}};
    if (error == ERROR_MORE_DATA) {
      drainMessage(pipe_);
      return HostReceipt{HostReceipt::Kind::kMalformed, {}, {}};
    }
    return HostReceipt{HostReceipt::Kind::kClosed, {}, {}};
  }
  posted_ = false;
  HostReceipt receipt{HostReceipt::Kind::kMalformed, {}, {}};
  if (const auto message = decodeHostMessage(std::span(bytes_, got))) {
    receipt.kind = HostReceipt::Kind::kMessage;
    receipt.message = *message;
  }
  return receipt;
}

void HostRead::cancel() {
  if (!posted_) return;
  posted_ = false;
  if (failed_ != 0) return;
  ::CancelIoEx(pipe_, &overlapped_);
  DWORD got = 0;
  ::GetOverlappedResult(pipe_, &overlapped_, &got, TRUE);
}

void HostRead::drainMessage(HANDLE pipe) {
  // The rest of a message too long for any of the protocol, read to its end.
  HostRead rest;
  for (;;) {
    if (!rest.post(pipe)) return;
    DWORD got = 0;
    const bool whole =
        rest.failed_ == 0 && ::GetOverlappedResult(pipe, &rest.overlapped_, &got, TRUE);
    const DWORD error = rest.failed_ != 0 ? rest.failed_ : ::GetLastError();
    rest.posted_ = false;
    if (whole || error != ERROR_MORE_DATA) return;
  }
}

bool sendHostMessage(int socket, const HostMessage& message, int /*pass_fd*/) {
  const std::vector<std::uint8_t> bytes = encodeHostMessage(message);
  const HANDLE pipe = ::LongToHandle(socket);
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return false;
  DWORD written = 0;
  bool sent =
      ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped) ||
      ::GetLastError() == ERROR_IO_PENDING;
  sent =
      sent && ::GetOverlappedResult(pipe, &overlapped, &written, TRUE) && written == bytes.size();
  ::CloseHandle(overlapped.hEvent);
  return sent;
}

namespace {

// Reads one message, waiting at most `wait_ms` (INFINITE: without limit).
HostReceipt readWithin(int socket, DWORD wait_ms) {
  const HANDLE pipe = ::LongToHandle(socket);
  HostRead read;
  if (!read.post(pipe)) return {HostReceipt::Kind::kClosed, {}, {}};
  if (std::optional<HostReceipt> receipt = read.take(false)) return std::move(*receipt);
  if (wait_ms != 0 && ::WaitForSingleObject(read.event(), wait_ms) == WAIT_OBJECT_0) {
    if (std::optional<HostReceipt> receipt = read.take(true)) return std::move(*receipt);
  }
  // Nothing came in time: the read is called off, unless it ended meanwhile.
  ::CancelIoEx(pipe, read.overlapped());
  if (std::optional<HostReceipt> receipt = read.take(true)) return std::move(*receipt);
  return {HostReceipt::Kind::kNothing, {}, {}};
}

}  // namespace

HostReceipt receiveHostMessage(int socket, HostWait wait) {
  return readWithin(socket, wait == HostWait::kUntilOne ? INFINITE : 0);
}

HostReceipt receiveHostMessageWithin(int socket, std::chrono::milliseconds timeout) {
  // (INFINITE is one more than the longest wait asked for.)
  const auto wait_ms = std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1);
  return readWithin(socket, static_cast<DWORD>(wait_ms));
}

}  // namespace angulon
