#pragma once

// Sending and receiving the display host's messages (host_protocol.h) on its
// socket, for both ends.

#include <chrono>
#include <optional>

#include "console/backends/host/host_protocol.h"
#include "console/platform.h"
#include "console/system/owners.h"

namespace angulon {

// Sends one message, with the descriptor `pass_fd` alongside when it is not
// negative; false when the other end has gone. Never raises SIGPIPE.
bool sendHostMessage(int socket, const HostMessage& message, int pass_fd = -1);

struct HostReceipt {
  enum class Kind { kMessage, kNothing, kClosed, kMalformed } kind;
  HostMessage message;
  UniqueFd passed_fd;  // a descriptor that came with the message (close-on-exec)
};

// Whether a receive waits for a message to come.
enum class HostWait { kUntilOne, kNo };

// Receives the next message, waiting for it with HostWait::kUntilOne; kNothing
// when none has come (and it does not wait), kClosed at the socket's end.
HostReceipt receiveHostMessage(int socket, HostWait wait);

}  // namespace angulon
