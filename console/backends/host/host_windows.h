#pragma once

// The display host's reads on Windows, for both ends of its pipe.

#include <windows.h>

#include <optional>

#include "console/backends/host/host_channel.h"

namespace angulon {

// One overlapped read of a message of the pipe at a time, its event
// signalled once the read has ended: a message has come, or the pipe's end.
class HostRead {
 public:
  HostRead();
  ~HostRead();
  HostRead(const HostRead&) = delete;
  HostRead& operator=(const HostRead&) = delete;

  // Starts a read of the next message, unless one is under way; false when
  // none can be.
  bool post(HANDLE pipe);
  // The outcome of the read under way once it has ended, waiting for its end
  // when `wait`; nullopt while it goes on, or with no read under way.
  // kNothing for a read called off.
  std::optional<HostReceipt> take(bool wait);
  // Calls off the read under way, if any, and waits until it has ended.
  void cancel();
  // Signalled while a read has ended and its outcome is not taken.
  HANDLE event() const { return event_; }
  OVERLAPPED* overlapped() { return &overlapped_; }

 private:
  static void drainMessage(HANDLE pipe);

  HANDLE event_;
  HANDLE pipe_ = nullptr;
  OVERLAPPED overlapped_{};
  bool posted_ = false;
  DWORD failed_ = 0;  // the error of a read refused at once
  // One more byte than the largest message, so that a longer one is not
  // taken for a message cut short.
  std::uint8_t bytes_[kHostMessageMaxSize + 1];
};

}  // namespace angulon
