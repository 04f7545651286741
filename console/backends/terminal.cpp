#include "console/backends/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "console/backends/terminal_keys.h"
#include "console/backends/terminal_render.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Shared with the signal handlers: the terminal's settings from before the
// program changed them, whether they are changed now, and the pipe that
// wakes the key wait when the terminal's size changes.
termios g_saved_settings;
volatile sig_atomic_t g_changed = 0;
int g_wake_pipe[2] = {-1, -1};

// Alternate screen, cursor hidden, cleared.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Colours reset, cleared, cursor home and shown, alternate screen left.
constexpr char kLeave[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";

// The signals that end the program with the terminal put back first. Ctrl-C
// in the terminal is a key, not a signal (raw mode); these come from outside
// (kill, a closed terminal) or from an abort.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};

// Async-signal-safe.
void writeFully(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; nothing more can be shown
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe.
void restoreTerminal() {
  if (!g_changed) return;
  g_changed = 0;
  writeFully(kLeave, sizeof kLeave - 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
}

void onEndSignal(int signal_number) {
  const int saved_errno = errno;
  restoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  // Blocked while this handler runs: it ends the process with its default
  // action as soon as the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
}

void onResize(int) {
  const int saved_errno = errno;
  const char byte = 'w';
  [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  return set;
}

// Holds the end signals off while the terminal's state is being changed.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    const sigset_t set = endSignalSet();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class TerminalPlatform final : public Platform {
 public:
  TerminalPlatform();
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override;
  void discardPendingKeys() override;
  void bell() override { write("\a"); }
  milliseconds monotonicNow() override {
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch());
  }
  WallClock wallNow() override;
  void sleepFor(milliseconds duration) override { std::this_thread::sleep_for(duration); }
  void restoreTextScreen() override;
  void execProgram(const std::filesystem::path& file) override;

 private:
  static constexpr int kNeededRows = kTextRows;
  static constexpr int kNeededColumns = kTextColumns;

  void write(std::string_view bytes) { writeFully(bytes.data(), bytes.size()); }
  // Takes a size change signalled since the last look, if any.
  void takeResize();
  void readSize();
  bool tooSmall() const { return rows_ < kNeededRows || columns_ < kNeededColumns; }
  // Brings the terminal to frame_, or to the message when it is too small.
  void show();

  ColourSupport colours_;
  TerminalKeyDecoder decoder_;
  Clock::time_point last_byte_{};
  // The picture the console presented last, and what the terminal shows of
  // it (nothing known when empty).
  std::optional<TerminalFrame> frame_;
  std::optional<TerminalFrame> shown_;
  bool message_shown_ = false;
  const Screen* presented_screen_ = nullptr;
  std::uint64_t presented_generation_ = 0;
  int rows_ = kNeededRows;
  int columns_ = kNeededColumns;
  struct sigaction previous_end_[std::size(kEndSignals)];
  struct sigaction previous_resize_;
};

TerminalPlatform::TerminalPlatform()
    : colours_(colourSupport(environment("COLORTERM"), environment("TERM"))) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw PlatformExit{2,
                       "angulon: the terminal display needs a terminal on standard input and "
                       "output"};
  }
  if (g_wake_pipe[0] >= 0) throw PlatformExit{2, "angulon: the terminal is in use already"};
  termios settings;
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
    throw PlatformExit{2, "angulon: cannot read the terminal's settings"};
  }
  if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw PlatformExit{2, "angulon: cannot set up the terminal display"};
  }
  g_saved_settings = settings;

  // Raw: every byte as it comes, no echo, no signals from Ctrl-C, Ctrl-Z or
  // Ctrl-\ (they are the program's keys), no output processing.
  termios raw = settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  struct sigaction end {};
  end.sa_handler = onEndSignal;
  sigemptyset(&end.sa_mask);
  struct sigaction resize {};
  resize.sa_handler = onResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  {
    const EndSignalsBlocked blocked;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
      ::sigaction(kEndSignals[i], &end, &previous_end_[i]);
    }
    ::sigaction(SIGWINCH, &resize, &previous_resize_);
    // Keys typed ahead (during a hand-over from the previous program) stay.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_changed = 1;
    write(kEnter);
  }
  readSize();
}

TerminalPlatform::~TerminalPlatform() {
  {
    const EndSignalsBlocked blocked;
    restoreTerminal();
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
      ::sigaction(kEndSignals[i], &previous_end_[i], nullptr);
    }
  }
  ::sigaction(SIGWINCH, &previous_resize_, nullptr);
  ::close(g_wake_pipe[0]);
  ::close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

void TerminalPlatform::readSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = kNeededRows;  // a terminal that does not tell is taken to fit
    columns_ = kNeededColumns;
  }
}

void TerminalPlatform::takeResize() {
  char bytes[64];
  bool signalled = false;
  while (::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) signalled = true;
  if (!signalled) return;
  const int old_rows = rows_;
  const int old_columns = columns_;
  readSize();
  if (rows_ == old_rows && columns_ == old_columns) return;
  shown_.reset();  // the picture moves to the new middle, or gives way to the message
  show();
}

void TerminalPlatform::show() {
  if (!g_changed) return;
  if (tooSmall()) {
    if (message_shown_) return;
    write("\x1b[0m\x1b[2J\x1b[H");
    // Two short lines, so that a narrow terminal does not break the numbers.
    write("ANGULON needs a terminal of at least 80x25;\r\nthis one is " + std::to_string(columns_) +
          "x" + std::to_string(rows_));
    message_shown_ = true;
    shown_.reset();
    return;
  }
  if (!frame_) return;
  std::string out;
  if (!shown_ || message_shown_) {
    out = "\x1b[0m\x1b[2J";
    shown_.reset();
    message_shown_ = false;
  }
  const int top = (rows_ - kNeededRows) / 2 + 1;
  const int left = (columns_ - kNeededColumns) / 2 + 1;
  out += frameUpdate(*frame_, shown_ ? &*shown_ : nullptr, colours_, top, left);
  write(out);
  shown_ = frame_;
}

void TerminalPlatform::present(const Screen& screen) {
  takeResize();
  if (&screen == presented_screen_ && screen.generation() == presented_generation_) return;
  presented_screen_ = &screen;
  presented_generation_ = screen.generation();
  frame_ = renderFrame(screen);
  show();
}

std::optional<Key> TerminalPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  for (;;) {
    if (auto key = decoder_.next()) return key;
    takeResize();
    const Clock::time_point now = Clock::now();
    // How long poll may sleep: until the deadline, and while an escape
    // sequence is unfinished, until its time is up.
    std::optional<Clock::time_point> wake = deadline;
    const Clock::time_point escape_end = last_byte_ + kEscapeTimeout;
    if (decoder_.holding()) wake = wake ? std::min(*wake, escape_end) : escape_end;
    int wait_ms = -1;
    if (wake) {
      const auto left = std::chrono::ceil<milliseconds>(*wake - now).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) throw PlatformExit{1, "angulon: cannot read the terminal"};
    if (ready > 0 && fds[0].revents != 0) {
      // One byte at a time, so that the keys this program does not take stay
      // in the terminal for the next one.
      unsigned char byte;
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) {
        decoder_.feed(byte);
        last_byte_ = Clock::now();
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        throw PlatformExit{1, "angulon: the terminal has gone away"};
      }
    }
    const Clock::time_point after = Clock::now();
    if (decoder_.holding() && after >= last_byte_ + kEscapeTimeout) decoder_.expire();
    if (auto key = decoder_.next()) return key;
    if (deadline && after >= *deadline) return std::nullopt;
  }
}

void TerminalPlatform::discardPendingKeys() {
  decoder_.clear();
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

WallClock TerminalPlatform::wallNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return WallClock{
      local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
      local.tm_sec,         static_cast<int>(ms / 10)};
}

void TerminalPlatform::restoreTextScreen() {
  const EndSignalsBlocked blocked;
  restoreTerminal();
}

void TerminalPlatform::execProgram(const std::filesystem::path& file) {
  restoreTextScreen();
  // Nothing but the environment and the terminal passes to the next program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
  ::execv(file.c_str(), argv);
}

}  // namespace

std::unique_ptr<Platform> createTerminalPlatform() {
  return std::make_unique<TerminalPlatform>();
}

}  // namespace angulon
