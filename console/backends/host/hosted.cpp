// The program's side of the display host (host.h): a platform whose display
// is the host's, reached over the inherited socket.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console/backends/host/host.h"
#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_system.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/system/deadline.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long a program waits for the host's greeting before it takes the
// descriptor to be no host's.
constexpr int kWelcomeTimeoutMs = 5000;
// A program whose host has gone ends as after an error.
constexpr int kStatusHostGone = kStatusError;

class HostedPlatform final : public Display {
 public:
  HostedPlatform(int socket, Mapping shared, std::optional<int> ended)
      : socket_(socket),
        mapping_(std::move(shared)),
        shared_(static_cast<Raster*>(mapping_.get())),
        ended_(ended) {}
  ~HostedPlatform() override { flushPresent(); }
  HostedPlatform(const HostedPlatform&) = delete;
  HostedPlatform& operator=(const HostedPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override {
    // A wait longer than the protocol's longest is one of its longest.
    return keyAnswer(request(
        {.type = HostMessageType::kWaitKey,
         .timeout_ms = timeout ? std::clamp<std::int64_t>(timeout->count(), 0, kHostTimeoutLimitMs)
                               : std::int64_t{-1}}));
  }
  std::optional<Key> arrivedKey() override {
    return keyAnswer(request({.type = HostMessageType::kArrivedKey}));
  }
  void discardPendingKeys() override { request({.type = HostMessageType::kDiscardKeys}); }
  void bell() override {
    if (ended_) return;
    flushPresent();
    sendHostMessage(socket_, {.type = HostMessageType::kBell});
  }
  milliseconds monotonicNow() override { return steadyNow(); }
  WallClock wallNow() override { return wallClockNow(); }
  void sleepFor(milliseconds duration) override;
  // The host keeps the picture until the next program presents its own, and
  // gives the display back itself when the chain ends.
  void restoreTextScreen() override {}
  HandOver prepareHandOver() override;
  void handOverFailed() override;

 private:
  // Sends a request and gives its answer; raises PlatformExit when the
  // display has ended or the host has gone.
  HostMessage request(const HostMessage& message);
  // Sends the picture presented and not sent yet on its own, if any (a
  // failed send shows at the next request).
  void flushPresent();
  // Takes the host's answer to the present in flight, if any.
  void settlePresent();
  // The next message from the host, waiting for it; raises as request does.
  HostMessage receive();
  // The message received, if any; raises as request does.
  std::optional<HostMessage> take(const HostReceipt& receipt);
  static std::optional<Key> keyAnswer(const HostMessage& answer) {
    if (answer.type == HostMessageType::kKey) return answer.key;
    return std::nullopt;
  }
  [[noreturn]] void endNow() const { throw PlatformExit{*ended_, ""}; }

  const int socket_;
  Mapping mapping_;
  Raster* shared_;
  std::optional<int> ended_;
  const Screen* presented_screen_ = nullptr;
  std::uint64_t presented_generation_ = 0;
  // The present of the picture in the shared raster, kept to go with the
  // key request that follows it.
  std::optional<HostMessage> unsent_present_;
  // A present sent on its own whose kDone has not been taken yet.
  bool present_pending_ = false;
};

HostMessage HostedPlatform::receive() {
  for (;;) {
    if (const auto message = take(receiveHostMessage(socket_, HostWait::kUntilOne))) {
      return *message;
    }
  }
}

std::optional<HostMessage> HostedPlatform::take(const HostReceipt& receipt) {
  if (receipt.kind == HostReceipt::Kind::kClosed) {
    throw PlatformExit{kStatusHostGone, "angulon: the display has gone away"};
  }
  if (receipt.kind != HostReceipt::Kind::kMessage) return std::nullopt;
  if (receipt.message.type == HostMessageType::kEnd) {
    ended_ = receipt.message.status;
    endNow();
  }
  // The host answers in order: the first kDone after a present is its.
  if (present_pending_ && receipt.message.type == HostMessageType::kDone) {
    present_pending_ = false;
  }
  return receipt.message;
}

void HostedPlatform::flushPresent() {
  if (!unsent_present_) return;
  if (sendHostMessage(socket_, *unsent_present_)) present_pending_ = true;
  unsent_present_.reset();
}

void HostedPlatform::settlePresent() {
  while (present_pending_) receive();
}

HostMessage HostedPlatform::request(const HostMessage& message) {
  if (ended_) endNow();
  bool sent = false;
  if (unsent_present_ &&
      (message.type == HostMessageType::kWaitKey || message.type == HostMessageType::kArrivedKey)) {
    // The picture and the key request as one message, answered as the
    // request is.
    HostMessage both = *unsent_present_;
    unsent_present_.reset();
    both.then = message.type;
    both.timeout_ms = message.timeout_ms;
    sent = sendHostMessage(socket_, both);
  } else {
    flushPresent();
    sent = sendHostMessage(socket_, message);
  }
  if (!sent) throw PlatformExit{kStatusHostGone, "angulon: the display has gone away"};
  settlePresent();
  return receive();
}

void HostedPlatform::present(const Screen& screen) {
  if (&screen == presented_screen_ && screen.generation() == presented_generation_) return;
  if (ended_) endNow();
  // The host may still be reading the picture before.
  settlePresent();
  // Only the bands of the text rows that changed are written, and named:
  // of the screen shown last, those it changed since; of another, those
  // that differ from the host's picture.
  constexpr std::size_t kBand = std::size_t{kScreenHeight / kTextRows} * kScreenWidth;
  const std::uint32_t candidates =
      &screen == presented_screen_ ? screen.rowsChangedSince(presented_generation_) : kAllTextRows;
  // The rows of a picture not sent yet are in the shared raster already and
  // still to be named.
  std::uint32_t rows = unsent_present_ ? unsent_present_->rows : 0;
  for (int row = 0; row < kTextRows; ++row) {
    if ((candidates >> row & 1) == 0) continue;
    const std::uint8_t* now = &screen.raster()[row * kBand];
    std::uint8_t* shared = &(*shared_)[row * kBand];
    if (std::memcmp(now, shared, kBand) == 0) continue;
    std::memcpy(shared, now, kBand);
    rows |= 1u << row;
  }
  // Sent with the key request that follows (a console presents when it is
  // about to look for a key), or on its own before anything else.
  unsent_present_ = HostMessage{.type = HostMessageType::kPresent,
                                .generation = screen.generation(),
                                .palette = screen.palette(),
                                .rows = rows,
                                .mark = screen.mark()};
  presented_screen_ = &screen;
  presented_generation_ = screen.generation();
}

void HostedPlatform::sleepFor(milliseconds duration) {
  // Woken only by the display's end, which ends the program at once.
  if (ended_) endNow();
  flushPresent();
  const Clock::time_point deadline = deadlineAfter(Clock::now(), duration);
  for (;;) {
    const int wait_ms = waitTimeoutMs(deadline);
    if (wait_ms == 0) return;
    take(receiveHostMessageWithin(socket_, milliseconds(wait_ms)));
  }
}

HandOver HostedPlatform::prepareHandOver() {
  // The next program's first message from the host is to be its welcome.
  flushPresent();
  settlePresent();
  // Nothing but the environment, the standard streams and the display's
  // socket passes to the next program.
  return {.kept_descriptor = socket_};
}

void HostedPlatform::handOverFailed() {
  // The message that follows is to be read on the display's text state.
  if (ended_) return;
  try {
    request({.type = HostMessageType::kRelease});
  } catch (const PlatformExit&) {
    // Gone already: nothing to give back.
  }
}

}  // namespace

std::unique_ptr<Display> handedOverDisplay() {
  const char* setting = std::getenv(kHostVariable);
  if (!setting) return nullptr;
  const auto refuse = [] {
    unsetEnvironment(kHostVariable);
    return nullptr;
  };
  const std::optional<HostLink> link = hostLink(setting);
  if (!link) return refuse();
  const int socket = link->socket;
  if (!sendHostMessage(socket, {.type = HostMessageType::kHello})) return refuse();
  // The display may have ended while this program was starting: the end
  // comes before the welcome and stands for the whole program.
  std::optional<int> ended;
  const Clock::time_point give_up = deadlineAfter(Clock::now(), milliseconds(kWelcomeTimeoutMs));
  for (;;) {
    const int wait_ms = waitTimeoutMs(give_up);
    if (wait_ms == 0) return refuse();
    HostReceipt receipt = receiveHostMessageWithin(socket, milliseconds(wait_ms));
    if (receipt.kind == HostReceipt::Kind::kNothing) continue;
    if (receipt.kind != HostReceipt::Kind::kMessage) return refuse();
    if (receipt.message.type == HostMessageType::kEnd) {
      ended = receipt.message.status;
      continue;
    }
    if (receipt.message.type != HostMessageType::kWelcome) return refuse();
    // The host is this program's parent: its display is no other's to open.
    if (receipt.message.version != kHostProtocolVersion) {
      throw PlatformExit{kStatusCannotStart,
                         "angulon: the display's host is of another build (it speaks version " +
                             std::to_string(receipt.message.version) +
                             " of the display's protocol, not " +
                             std::to_string(kHostProtocolVersion) + ")"};
    }
    Mapping shared = sharedRaster(*link, receipt);
    if (!shared) throw PlatformExit{kStatusCannotStart, kRasterRefused};
    leaveControlKeysToHost();
    return std::make_unique<HostedPlatform>(socket, std::move(shared), ended);
  }
}

}  // namespace angulon
