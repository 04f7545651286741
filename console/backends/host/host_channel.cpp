/*
 * Carries messages over a packet socket, where one send makes one packet and one receive takes
 * one. Outgoing messages are encoded first, with a descriptor attached as ancillary data when one
 * is given; incoming packets are decoded and sorted into the receipt's kinds. The timed receive
 * only puts a poll in front of the plain one. Interrupted calls are retried, so that a signal is
 * not taken for the other end going.
 */
#include "console/backends/host/host_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace angulon {

bool sendHostMessage(int socket, const HostMessage& message, int pass_fd) {
  std::vector<std::uint8_t> bytes = encodeHostMessage(message);
  iovec part{bytes.data(), bytes.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  // Aligned for cmsghdr, because CMSG_FIRSTHDR points straight into this buffer.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (pass_fd >= 0) {
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* item = CMSG_FIRSTHDR(&header);
    item->cmsg_level = SOL_SOCKET;
    item->cmsg_type = SCM_RIGHTS;
    item->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(item), &pass_fd, sizeof(int));
  }
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &header, MSG_NOSIGNAL);
    // A packet goes out whole or not at all, so there is never a remainder to send.
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

HostReceipt receiveHostMessage(int socket, HostWait wait) {
  // One more byte than the largest message, so that a longer packet is not
  // taken for a message cut short.
  std::uint8_t bytes[kHostMessageMaxSize + 1];
  iovec part{bytes, sizeof bytes};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC | (wait == HostWait::kNo ? MSG_DONTWAIT : 0));
  } while (n < 0 && errno == EINTR);
  HostReceipt receipt{HostReceipt::Kind::kNothing, {}, {}};
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) receipt.kind = HostReceipt::Kind::kClosed;
    return receipt;
  }
  // Descriptors are taken before the packet is judged: the kernel has already opened them in this
  // process, and one left without an owner would stay open.
  for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
    if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(item) + i * sizeof(int), sizeof fd);
      UniqueFd passed(fd);
      // The first one is kept; a further one closes as `passed` goes out of scope.
      if (!receipt.passed_fd) receipt.passed_fd = std::move(passed);
    }
  }
  if (n == 0) {
    receipt.kind = HostReceipt::Kind::kClosed;
  } else if (const auto message = decodeHostMessage(std::span(bytes, static_cast<std::size_t>(n)));
             message && (header.msg_flags & MSG_TRUNC) == 0) {
    receipt.kind = HostReceipt::Kind::kMessage;
    receipt.message = *message;
  } else {
    receipt.kind = HostReceipt::Kind::kMalformed;
  }
  if (receipt.kind != HostReceipt::Kind::kMessage) receipt.passed_fd.reset();
  return receipt;
}

HostReceipt receiveHostMessageWithin(int socket, std::chrono::milliseconds timeout) {
  pollfd readable{socket, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&readable, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return {HostReceipt::Kind::kNothing, {}, {}};
  // A hang-up also makes poll report the socket ready, and this receive then tells it as kClosed.
  return receiveHostMessage(socket, HostWait::kNo);
}

}  // namespace angulon
