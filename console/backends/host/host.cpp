#include "console/backends/host/host.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_record.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/system/posix.h"

extern char** environ;

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The file a run's keys are recorded in (host_record.h).
constexpr const char* kRecordVariable = "ANGULON_RECORD";
// The highest descriptor marked close-on-exec one by one for the chain
// where the kernel cannot mark them all at once.
constexpr int kCountedDescriptors = 1024;
// The chain's status when its first program could not be started.
constexpr int kStatusCannotStartChain = 127;
// How long a program that took a key with its picture left unshown may
// go on without a word before that picture is shown after all: a program
// that has handled its key draws the next picture well within it.
constexpr milliseconds kQuietMoment{50};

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

// The host's side: serves the chain's requests from the display and keeps
// the keys that come meanwhile.
class DisplayHost {
 public:
  DisplayHost(Display& display, int socket, int shared_fd, const Raster* shared, std::FILE* record)
      : display_(display),
        socket_(socket),
        shared_fd_(shared_fd),
        shared_(shared),
        recorder_(record) {}

  // Serves until the chain has closed its end of the socket.
  void run();
  // What the display said when it ended, if it did.
  const std::optional<PlatformExit>& ended() const { return ended_; }

 private:
  void serve(const HostMessage& request);
  void answer(const HostMessage& message) { sendHostMessage(socket_, message); }
  void answerKey();
  // Waits for a key on the display at most `timeout`, keeping it.
  void takeKey(std::optional<milliseconds> timeout);
  // Keeps every key that has arrived at the display.
  void takeArrivedKeys();
  // Whether a key has come that the program has not taken yet: one kept,
  // or else one that has arrived at the display, which is then kept.
  bool keyWaiting();
  // Presents the picture of screen_ on the display.
  void show();
  void end(const PlatformExit& exit);
  void endAnswer() { answer({.type = HostMessageType::kEnd, .status = ended_->status}); }

  Display& display_;
  const int socket_;
  const int shared_fd_;
  const Raster* shared_;
  Screen screen_;
  bool presented_ = false;
  // Whether screen_ holds a picture the display has not shown, and when
  // the program was last given a key.
  bool unshown_ = false;
  Clock::time_point answered_{};
  std::deque<Key> keys_;
  // A key request being waited on, and its deadline (none: without limit).
  bool waiting_ = false;
  std::optional<Clock::time_point> deadline_;
  milliseconds timeout_{0};
  // Whether the display was looked at since the request came: a request
  // with no time to wait is answered after one look.
  bool looked_ = false;
  bool chain_gone_ = false;
  std::optional<PlatformExit> ended_;
  KeyRecorder recorder_;
};

void DisplayHost::run() {
  display_.wakeOnReadable(socket_);
  // Whether the chain may have sent something since the socket was last
  // read to its end: after every look at the display, whose wait also ends
  // on the socket.
  bool look_at_socket = true;
  while (!chain_gone_) {
    while (look_at_socket) {
      const HostReceipt receipt = receiveHostMessage(socket_, false);
      if (receipt.kind == HostReceipt::Kind::kNothing) {
        look_at_socket = false;
        break;
      }
      if (receipt.kind == HostReceipt::Kind::kClosed) {
        chain_gone_ = true;
        break;
      }
      // A malformed packet is no request; the chain is ours, so it is passed over.
      if (receipt.kind != HostReceipt::Kind::kMessage) continue;
      serve(receipt.message);
      // A program sends nothing more while it waits for an answer.
      if (awaitsAnswer(receipt.message)) {
        look_at_socket = false;
        break;
      }
    }
    if (chain_gone_) break;
    if (waiting_ && !keys_.empty()) {
      answerKey();
      continue;
    }
    if (waiting_ && ended_) {
      waiting_ = false;
      endAnswer();
      continue;
    }
    std::optional<milliseconds> timeout;
    if (waiting_ && deadline_) {
      const auto left = std::chrono::ceil<milliseconds>(*deadline_ - Clock::now());
      if (left <= milliseconds(0) && looked_) {
        waiting_ = false;
        recorder_.timedOut(timeout_);
        answer({.type = HostMessageType::kNoKey});
        continue;
      }
      timeout = std::max(left, milliseconds(0));
    }
    if (ended_) {
      // Nothing to show any more: only the chain's messages are waited for.
      pollfd socket{socket_, POLLIN, 0};
      ::poll(&socket, 1, -1);
      look_at_socket = true;
      continue;
    }
    if (unshown_ && keys_.empty()) {
      // Once the keys have run out, the program's latest picture is shown
      // before the display is waited on.
      if (!keyWaiting() && !ended_) show();
      look_at_socket = true;
      continue;
    }
    if (unshown_ && !waiting_) {
      // The program took its key and has not asked for another: should it
      // stay quiet a moment (a pause, a hand-over), the picture it left
      // stands, and is shown.
      const auto left = std::chrono::ceil<milliseconds>(answered_ + kQuietMoment - Clock::now());
      if (left <= milliseconds(0)) {
        show();
        look_at_socket = true;
        continue;
      }
      timeout = left;
    }
    takeKey(timeout);
    look_at_socket = true;
  }
  recorder_.finish();
}

void DisplayHost::answerKey() {
  recorder_.waited(keys_.front());
  answer({.type = HostMessageType::kKey, .key = keys_.front()});
  keys_.pop_front();
  waiting_ = false;
  answered_ = Clock::now();
}

void DisplayHost::takeKey(std::optional<milliseconds> timeout) {
  looked_ = true;
  try {
    if (const auto key = display_.waitKey(timeout)) keys_.push_back(*key);
  } catch (const PlatformExit& exit) {
    end(exit);
  } catch (const InputExhausted&) {
    end(PlatformExit{kStatusInputExhausted, ""});
  }
}

bool DisplayHost::keyWaiting() {
  if (keys_.empty()) takeKey(milliseconds(0));
  return !keys_.empty();
}

void DisplayHost::show() {
  presented_ = true;
  unshown_ = false;
  try {
    display_.present(screen_);
  } catch (const PlatformExit& exit) {
    end(exit);
  }
}

void DisplayHost::takeArrivedKeys() {
  if (ended_) return;
  try {
    while (const auto key = display_.waitKey(milliseconds(0))) keys_.push_back(*key);
  } catch (const PlatformExit& exit) {
    end(exit);
  } catch (const InputExhausted&) {
    end(PlatformExit{kStatusInputExhausted, ""});
  }
}

void DisplayHost::end(const PlatformExit& exit) {
  if (ended_) return;
  ended_ = exit;
  // Said at once, so that a program in a pause or a sleep ends now.
  endAnswer();
}

void DisplayHost::serve(const HostMessage& request) {
  switch (request.type) {
    case HostMessageType::kHello:
      // A new program of the chain: whatever its predecessor waited for is
      // over, the keys stay.
      waiting_ = false;
      sendHostMessage(socket_, {.type = HostMessageType::kWelcome}, shared_fd_);
      return;
    case HostMessageType::kPresent:
      if (ended_) return endAnswer();
      // The same picture again (a hand-over's first screen is often the
      // last one) is not presented anew.
      if (screen_.takePicture(*shared_, request.palette, request.rows, request.mark) ||
          !presented_) {
        unshown_ = true;
      }
      // A picture the program looks for a key after, with a key there
      // already (a paste, keys typed ahead), is not shown: the program
      // draws the next one at once. Its latest is shown once the keys have
      // run out (run).
      if (unshown_ && (request.then == HostMessageType::kDone || !keyWaiting()) && !ended_) {
        show();
      }
      if (ended_) return endAnswer();
      if (request.then == HostMessageType::kDone) return answer({.type = HostMessageType::kDone});
      // The key request that came with the picture.
      return serve({.type = request.then, .timeout_ms = request.timeout_ms});
    case HostMessageType::kWaitKey:
      waiting_ = true;
      looked_ = false;
      deadline_.reset();
      timeout_ = milliseconds(std::max<std::int64_t>(request.timeout_ms, 0));
      if (request.timeout_ms >= 0) deadline_ = Clock::now() + timeout_;
      return;
    case HostMessageType::kArrivedKey:
      takeArrivedKeys();
      if (ended_) return endAnswer();
      if (keys_.empty()) return answer({.type = HostMessageType::kNoKey});
      recorder_.arrived(keys_.front());
      answer({.type = HostMessageType::kKey, .key = keys_.front()});
      keys_.pop_front();
      answered_ = Clock::now();
      return;
    case HostMessageType::kDiscardKeys:
      keys_.clear();
      if (!ended_) display_.discardPendingKeys();
      return answer({.type = HostMessageType::kDone});
    case HostMessageType::kBell:
      if (!ended_) display_.bell();
      return;
    case HostMessageType::kRelease:
      // Given back, the display shows no picture that waited.
      unshown_ = false;
      display_.restoreTextScreen();
      return answer({.type = HostMessageType::kDone});
    default:
      return;  // not a request
  }
}

// The chain's exit status as this process's: 128 + the signal when it was
// killed by one.
int chainStatus(pid_t chain) {
  int status = 0;
  while (::waitpid(chain, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

std::unique_ptr<Display> hostDisplay(std::unique_ptr<Display> display) {
  // The chain is this program file started again, found through the
  // kernel's link to it (and started by its name, so that the process is
  // named after it); without /proc each program keeps its own display.
  const std::filesystem::path link = runningFileLink();
  if (link.empty() || ::access(link.c_str(), X_OK) != 0) return display;
  std::error_code error;
  std::string self = std::filesystem::read_symlink(link, error).string();
  if (error || self.empty() || ::access(self.c_str(), X_OK) != 0) self = link.string();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return display;
  const int shared_fd = ::memfd_create("angulon-raster", MFD_CLOEXEC);
  void* shared = MAP_FAILED;
  if (shared_fd >= 0 && ::ftruncate(shared_fd, sizeof(Raster)) == 0) {
    shared = ::mmap(nullptr, sizeof(Raster), PROT_READ, MAP_SHARED, shared_fd, 0);
  }
  if (shared == MAP_FAILED) {
    if (shared_fd >= 0) ::close(shared_fd);
    ::close(pair[0]);
    ::close(pair[1]);
    return display;
  }

  // A run to be recorded: the file is the host's alone.
  std::FILE* record = nullptr;
  if (const char* path = std::getenv(kRecordVariable); path && *path) {
    record = std::fopen(path, "we");
    if (!record) {
      const std::string why = std::strerror(errno);
      ::munmap(shared, sizeof(Raster));
      ::close(shared_fd);
      ::close(pair[0]);
      ::close(pair[1]);
      throw PlatformExit{
          kStatusCannotStart,
          std::string("angulon: cannot write the record of the run to ") + path + ": " + why};
    }
  }

  // Everything the child needs is made before the fork: between the fork
  // and the exec only async-signal-safe calls are allowed.
  const auto named = [](const char* entry, const char* name) {
    return std::strncmp(entry, name, std::strlen(name)) == 0 && entry[std::strlen(name)] == '=';
  };
  std::vector<std::string> variables;
  for (char** v = environ; *v; ++v) {
    if (!named(*v, kHostVariable) && !named(*v, kRecordVariable)) variables.emplace_back(*v);
  }
  variables.push_back(std::string(kHostVariable) + "=" + std::to_string(pair[1]));
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* const argv[] = {program_invocation_name, nullptr};
  std::fflush(nullptr);

  const pid_t chain = ::fork();
  if (chain == 0) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = 3; fd < kCountedDescriptors; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::fcntl(pair[1], F_SETFD, 0);
    ::execve(self.c_str(), argv, envp.data());
    ::_exit(kStatusCannotStartChain);
  }
  ::close(pair[1]);
  if (chain < 0) {
    if (record) std::fclose(record);
    ::munmap(shared, sizeof(Raster));
    ::close(shared_fd);
    ::close(pair[0]);
    return display;
  }

  DisplayHost host(*display, pair[0], shared_fd, static_cast<const Raster*>(shared), record);
  host.run();
  if (record) std::fclose(record);
  const int status = chainStatus(chain);
  // The display is given back before anything is said.
  display.reset();
  if (host.ended() && !host.ended()->message.empty()) {
    std::fprintf(stderr, "%s\n", host.ended()->message.c_str());
  }
  if (status == kStatusCannotStartChain) {
    std::fprintf(stderr, "angulon: cannot start the program in the display's care\n");
  }
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace angulon
