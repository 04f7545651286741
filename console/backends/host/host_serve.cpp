#include "console/backends/host/host_serve.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <string>

#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_system.h"
#include "console/program.h"
#include "console/system/deadline.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Whether the program that sent `request` waits for the answer before it
// sends anything else: a present on its own is answered while it goes on.
bool awaitsAnswer(const HostMessage& request) {
  switch (request.type) {
    case HostMessageType::kPresent:
      return request.then != HostMessageType::kDone;
    case HostMessageType::kHello:
    case HostMessageType::kWaitKey:
    case HostMessageType::kArrivedKey:
    case HostMessageType::kDiscardKeys:
    case HostMessageType::kRelease:
      return true;
    default:
      return false;
  }
}

// How long a program that took a key with its picture left unshown may go
// on without a word before that picture is shown after all: a program that
// has handled its key draws the next picture well within it.
constexpr milliseconds kQuietMoment{50};

// The host's side: serves the chain's requests from the display and keeps
// the keys that come meanwhile. A picture the program looks for a key after
// while a key is there already (a paste, keys typed ahead) is not shown,
// since the program draws the next one at once; its latest is shown once
// the keys have run out, or once the program has been quiet a moment.
class DisplayHost {
 public:
  DisplayHost(Display& display, const HostChannel& channel, ChainProcess& chain,
              KeyRecorder& recorder)
      : display_(display),
        channel_(channel),
        socket_(channel.host_end.get()),
        chain_(chain),
        recorder_(recorder),
        wake_(socket_) {}

  // Serves until the chain has closed its end of the socket.
  void run();
  // What the display said when it ended, if it did.
  const std::optional<PlatformExit>& ended() const { return ended_; }

 private:
  // Serves the requests that have come, until one waits for its answer;
  // false when the chain has closed its end.
  bool serveArrived();
  // Answers the key request waited on when it can be answered now.
  bool answerWaiting();
  // Waits for what comes next: a key, a request, a change of the chain.
  void waitForNext();
  // Shows the picture left unshown when it is due now; false when it is
  // not, with `timeout` cut to when it will be.
  bool showWhenDue(std::optional<milliseconds>& timeout);
  // Whether a key has come that the program has not taken yet: one kept,
  // or else one that has arrived at the display, which is then kept.
  bool keyWaiting();
  // Presents the picture of screen_ on the display.
  void show();

  void serve(const HostMessage& request);
  void serveHello(const HostMessage& hello);
  void servePresent(const HostMessage& request);
  void serveWaitKey(std::int64_t timeout_ms);
  void serveArrivedKey();
  void answer(const HostMessage& message) { sendHostMessage(socket_, message); }
  // Answers kDone, or kEnd once the display has ended.
  void done();
  void answerKey();
  void endAnswer() { answer({.type = HostMessageType::kEnd, .status = ended_->status}); }
  // Runs a call of the display, unless it has ended; a call that fails ends
  // it, with the status and message of the failure.
  template <typename Call>
  void guarded(Call call);
  void end(const PlatformExit& exit);

  Display& display_;
  const HostChannel& channel_;
  const int socket_;
  ChainProcess& chain_;
  KeyRecorder& recorder_;
  HostWake wake_;
  Screen screen_;
  bool presented_ = false;
  // Whether screen_ holds a picture the display has not shown, and when the
  // program was last given a key.
  bool unshown_ = false;
  Clock::time_point answered_{};
  std::deque<Key> keys_;
  // Whether the chain may have sent something since the socket was last
  // read to its end: after every look at the display, whose wait also ends
  // on the socket.
  bool look_at_socket_ = true;
  // A key request being waited on, and its deadline (none: without limit).
  bool waiting_ = false;
  std::optional<Clock::time_point> deadline_;
  milliseconds timeout_{0};
  // Whether the display was looked at since the request came: a request
  // with no time to wait is answered after one look.
  bool looked_ = false;
  std::optional<PlatformExit> ended_;
};

void DisplayHost::run() {
  guarded([this] { display_.wakeOnReadable(wake_.fd()); });
  // A stop of the chain before the watch began.
  chain_.followStop();
  while (serveArrived()) {
    if (!answerWaiting()) waitForNext();
  }
  recorder_.finish();
}

bool DisplayHost::serveArrived() {
  while (look_at_socket_) {
    const HostReceipt receipt = wake_.receive();
    switch (receipt.kind) {
      case HostReceipt::Kind::kNothing:
        look_at_socket_ = false;
        break;
      case HostReceipt::Kind::kClosed:
        return false;
      case HostReceipt::Kind::kMalformed:
        // No request; the chain is ours, so it is passed over.
        break;
      case HostReceipt::Kind::kMessage:
        serve(receipt.message);
        // A program sends nothing more while it waits for an answer.
        if (awaitsAnswer(receipt.message)) look_at_socket_ = false;
        break;
    }
  }
  return true;
}

bool DisplayHost::answerWaiting() {
  if (!waiting_) return false;
  if (!keys_.empty()) {
    answerKey();
  } else if (ended_) {
    waiting_ = false;
    endAnswer();
  } else if (deadline_ && looked_ && Clock::now() >= *deadline_) {
    waiting_ = false;
    recorder_.timedOut(timeout_);
    answer({.type = HostMessageType::kNoKey});
  } else {
    return false;
  }
  return true;
}

void DisplayHost::waitForNext() {
  look_at_socket_ = true;
  if (ended_) {
    // Nothing to show any more: only the chain's messages are waited for.
    wake_.wait();
  } else {
    std::optional<milliseconds> timeout;
    if (waiting_ && deadline_) {
      timeout =
          std::max(std::chrono::ceil<milliseconds>(*deadline_ - Clock::now()), milliseconds(0));
    }
    if (showWhenDue(timeout)) return;
    looked_ = true;
    guarded([&] {
      if (const auto key = display_.waitKey(timeout)) keys_.push_back(*key);
    });
  }
  if (wake_.takeNotes()) chain_.followStop();
}

bool DisplayHost::showWhenDue(std::optional<milliseconds>& timeout) {
  if (!unshown_) return false;
  if (keys_.empty()) {
    // Once the keys have run out, the program's latest picture is shown
    // before the display is waited on.
    if (!keyWaiting() && !ended_) show();
    return true;
  }
  if (waiting_) return false;
  // The program took its key and has not asked for another: should it stay
  // quiet a moment (a pause, a hand-over), the picture it left stands, and
  // is shown.
  const auto left = std::chrono::ceil<milliseconds>(answered_ + kQuietMoment - Clock::now());
  if (left <= milliseconds(0)) {
    show();
    return true;
  }
  timeout = timeout ? std::min(*timeout, left) : left;
  return false;
}

bool DisplayHost::keyWaiting() {
  if (keys_.empty()) {
    guarded([this] {
      if (const auto key = display_.waitKey(milliseconds(0))) keys_.push_back(*key);
    });
  }
  return !keys_.empty();
}

void DisplayHost::show() {
  presented_ = true;
  unshown_ = false;
  guarded([this] { display_.present(screen_); });
}

void DisplayHost::serve(const HostMessage& request) {
  switch (request.type) {
    case HostMessageType::kHello:
      return serveHello(request);
    case HostMessageType::kPresent:
      return servePresent(request);
    case HostMessageType::kWaitKey:
      return serveWaitKey(request.timeout_ms);
    case HostMessageType::kArrivedKey:
      return serveArrivedKey();
    case HostMessageType::kDiscardKeys:
      keys_.clear();
      guarded([this] { display_.discardPendingKeys(); });
      return done();
    case HostMessageType::kBell:
      return guarded([this] { display_.bell(); });
    case HostMessageType::kRelease:
      // Given back, the display shows no picture that waited.
      unshown_ = false;
      guarded([this] { display_.restoreTextScreen(); });
      return done();
    default:
      return;  // not a request
  }
}

void DisplayHost::serveHello(const HostMessage& hello) {
  // A new program of the chain: whatever its predecessor waited for is
  // over, the keys stay.
  waiting_ = false;
  if (hello.version == kHostProtocolVersion) {
    sendHostMessage(socket_, {.type = HostMessageType::kWelcome}, channel_.raster_fd.get());
    return;
  }
  // A program of another build: it is told this host's version, which it
  // refuses, and the run ends.
  answer({.type = HostMessageType::kWelcome});
  end(PlatformExit{kStatusCannotStart,
                   "angulon: a program of another build was started in the display's care (it "
                   "speaks version " +
                       std::to_string(hello.version) + " of the display's protocol, not " +
                       std::to_string(kHostProtocolVersion) + ")"});
}

void DisplayHost::servePresent(const HostMessage& request) {
  if (ended_) return endAnswer();
  // The same picture again (a hand-over's first screen is often the last
  // one) is not presented anew.
  if (screen_.takePicture(channel_.picture(), request.palette, request.rows, request.mark) ||
      !presented_) {
    unshown_ = true;
  }
  if (unshown_ && (request.then == HostMessageType::kDone || !keyWaiting()) && !ended_) show();
  if (ended_) return;  // the end has been said
  if (request.then == HostMessageType::kDone) return answer({.type = HostMessageType::kDone});
  // The key request that came with the picture.
  serve({.type = request.then, .timeout_ms = request.timeout_ms});
}

void DisplayHost::serveWaitKey(std::int64_t timeout_ms) {
  waiting_ = true;
  looked_ = false;
  deadline_.reset();
  timeout_ = milliseconds(std::max<std::int64_t>(timeout_ms, 0));
  if (timeout_ms >= 0) deadline_ = deadlineAfter(Clock::now(), timeout_);
}

void DisplayHost::serveArrivedKey() {
  guarded([this] {
    while (const auto key = display_.waitKey(milliseconds(0))) keys_.push_back(*key);
  });
  if (ended_) return endAnswer();
  if (keys_.empty()) return answer({.type = HostMessageType::kNoKey});
  recorder_.arrived(keys_.front());
  answer({.type = HostMessageType::kKey, .key = keys_.front()});
  keys_.pop_front();
  answered_ = Clock::now();
}

void DisplayHost::done() {
  if (ended_) return endAnswer();
  answer({.type = HostMessageType::kDone});
}

void DisplayHost::answerKey() {
  recorder_.waited(keys_.front());
  answer({.type = HostMessageType::kKey, .key = keys_.front()});
  keys_.pop_front();
  waiting_ = false;
  answered_ = Clock::now();
}

template <typename Call>
void DisplayHost::guarded(Call call) {
  if (ended_) return;
  try {
    call();
  } catch (const PlatformExit& exit) {
    end(exit);
  } catch (const InputExhausted&) {
    end(PlatformExit{kStatusInputExhausted, ""});
  } catch (const std::exception& failure) {
    end(PlatformExit{kStatusError, std::string("angulon: the display failed: ") + failure.what()});
  }
}

void DisplayHost::end(const PlatformExit& exit) {
  if (ended_) return;
  ended_ = exit;
  // Said at once, so that a program in a pause or a sleep ends now.
  endAnswer();
}

}  // namespace

HostOutcome serveChain(Display& display, HostChannel& channel, ChainProcess& chain,
                       KeyRecorder& recorder) {
  HostOutcome outcome;
  try {
    DisplayHost host(display, channel, chain, recorder);
    host.run();
    if (host.ended()) outcome.message = host.ended()->message;
  } catch (...) {
    // The chain is told by the socket's end that its display has gone.
    channel.host_end.reset();
    chain.wait();
    throw;
  }
  channel.host_end.reset();
  outcome.status = chain.wait();
  return outcome;
}

}  // namespace angulon
