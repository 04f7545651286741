#pragma once

// Sending and receiving the display host's messages (host_protocol.h) on its
// socket, for both ends.

#include <chrono>
#include <optional>

#include "console/backends/host/host_protocol.h"
#include "console/platform.h"

namespace angulon {

// Sends one message, with the descriptor `pass_fd` alongside when it is not
// negative; false when the other end has gone. Never raises SIGPIPE.
bool sendHostMessage(int socket, const HostMessage& message, int pass_fd = -1);

struct HostReceipt {
  enum class Kind { kMessage, kNothing, kClosed, kMalformed } kind;
  HostMessage message;
  int passed_fd = -1;  // a descriptor that came with the message (close-on-exec)
};

// Receives the next message, waiting for it when `wait` is set; kNothing when
// none has come (and `wait` is not set), kClosed at the socket's end.
HostReceipt receiveHostMessage(int socket, bool wait);

}  // namespace angulon
