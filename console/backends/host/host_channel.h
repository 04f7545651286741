#pragma once

// Sending and receiving the display host's messages (host_protocol.h) on its
// socket, for both ends. On Windows the socket is a message-mode named pipe
// opened for overlapped use (its handle's value, host_handles.h), and no
// descriptor passes with a message: the chain inherits the raster's mapping.

#include <chrono>
#include <optional>

#include "console/backends/host/host_handles.h"
#include "console/backends/host/host_protocol.h"
#include "console/platform.h"

namespace angulon {

// Sends one message, with the descriptor `pass_fd` alongside when it is not
// negative (POSIX systems only); false when the other end has gone. Never
// raises SIGPIPE.
bool sendHostMessage(int socket, const HostMessage& message, int pass_fd = -1);

struct HostReceipt {
  enum class Kind { kMessage, kNothing, kClosed, kMalformed } kind;
  HostMessage message;
  HostHandle passed_fd;  // a descriptor that came with the message (close-on-exec)
};

// Whether a receive waits for a message to come.
enum class HostWait { kUntilOne, kNo };

// Receives the next message, waiting for it with HostWait::kUntilOne; kNothing
// when none has come (and it does not wait), kClosed at the socket's end.
HostReceipt receiveHostMessage(int socket, HostWait wait);

// Receives the next message, waiting at most `timeout` for it to come;
// kNothing when none came within it.
HostReceipt receiveHostMessageWithin(int socket, std::chrono::milliseconds timeout);

}  // namespace angulon
