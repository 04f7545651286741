#include "console/backends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/backends/terminal/terminal_keys.h"
#include "console/backends/terminal/terminal_render.h"
#include "console/system/deadline.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Shared with the signal handlers: the terminal's settings from before the
// program changed them and the program's own (raw) settings, whether the
// terminal is in the program's state now, whether it was put back for a stop
// of the program (and is to be taken again when it continues), and the pipe
// that wakes the key wait when the terminal's size changes ('w') or the
// whole screen is to be drawn again ('r'), with a flag saying that it has
// something to read.
termios g_saved_settings;
termios g_raw_settings;
volatile sig_atomic_t g_changed = 0;
volatile sig_atomic_t g_stopped = 0;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_woken = 0;
// How many holds of the end and stop signals are on (TerminalSignalsBlocked),
// and the signals that came meanwhile, by number.
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_held[NSIG] = {};

// In a handler: whether its signal is to wait for the hold's end.
bool held(int signal_number) {
  if (!g_holding) return false;
  if (signal_number > 0 && signal_number < NSIG) g_held[signal_number] = 1;
  return true;
}
constexpr char kWakeResize = 'w';
constexpr char kWakeRedraw = 'r';

// Alternate screen, cursor hidden, cleared.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Colours reset, cleared, cursor home and shown, alternate screen left.
constexpr char kLeave[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";

// The signals that end the program with the terminal put back first. Ctrl-C
// in the terminal is a key, not a signal (raw mode); these come from outside
// (kill, a closed terminal, a timer).
constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                               SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
// The signals of a fault of the program itself (or the same sent from
// outside): the terminal is put back at once, even in the middle of a
// picture, since the program cannot go on to the end of a hold; then the
// signal has the action it had before the terminal was taken.
constexpr int kFaultSignals[] = {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_before_fault[NSIG];
// SIGTSTP stops the program with the terminal put back; SIGCONT takes the
// terminal again and has the whole screen drawn anew. Ctrl-Z is a key too
// (the character 26): only a stop from outside, such as a job control
// command, stops the program.
constexpr int kStopSignals[] = {SIGTSTP, SIGCONT};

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

// Async-signal-safe.
void wake(char reason) {
  g_woken = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &reason, 1);
}

// Async-signal-safe: raw mode, the alternate screen (cleared), the cursor
// hidden, and the whole screen to be drawn again.
void takeTerminal() {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_settings);
  writeFully(kEnter, sizeof kEnter - 1);
  g_changed = 1;
  g_stopped = 0;
  wake(kWakeRedraw);
}

void onContinue(int signal_number) {
  if (held(signal_number)) return;
  const int saved_errno = errno;
  // Also after a stop that the program could not see (SIGSTOP): the shell
  // may have changed the terminal's settings meanwhile.
  if (g_stopped || g_changed) takeTerminal();
  errno = saved_errno;
}

void onStop(int signal_number) {
  if (held(signal_number)) return;
  const int saved_errno = errno;
  if (g_changed) {
    restoreTerminal();
    g_stopped = 1;
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours;
  ::sigaction(signal_number, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // The program stops here. When it continues, SIGCONT's handler runs
  // before raise returns and takes the terminal again. In a process group
  // that no shell looks after (orphaned) the system discards the stop; the
  // terminal is then taken again at once.
  ::raise(signal_number);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(signal_number, &ours, nullptr);
  if (g_stopped) takeTerminal();
  errno = saved_errno;
}

void onEndSignal(int signal_number) {
  if (held(signal_number)) return;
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

void onFault(int signal_number, siginfo_t* info, void*) {
  restoreTerminal();
  ::sigaction(signal_number, &g_before_fault[signal_number], nullptr);
  // A fault of an instruction comes again as the handler returns; a signal
  // that was sent (kill, raise, abort) is sent again, to come then.
  if (info == nullptr || info->si_code <= 0) ::raise(signal_number);
}

void onResize(int) {
  const int saved_errno = errno;
  wake(kWakeResize);
  errno = saved_errno;
}

// The end and stop signals.
sigset_t terminalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kStopSignals) sigaddset(&set, s);
  return set;
}

// Holds the end and stop signals off while the terminal's state is being
// changed or a picture is being written, so that the terminal is not put
// back in the middle of an escape sequence. Their handlers note a signal
// that comes meanwhile, and it is raised again once the hold ends: the
// same as blocking them, without two system calls for every picture.
class TerminalSignalsBlocked {
 public:
  TerminalSignalsBlocked() {
    g_holding = g_holding + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~TerminalSignalsBlocked() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_holding = g_holding - 1;
    if (g_holding != 0) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t s = 0; s < std::size(g_held); ++s) {
      if (g_held[s] == 0) continue;
      g_held[s] = 0;
      ::raise(static_cast<int>(s));
    }
  }
  TerminalSignalsBlocked(const TerminalSignalsBlocked&) = delete;
  TerminalSignalsBlocked& operator=(const TerminalSignalsBlocked&) = delete;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class TerminalPlatform final : public Display {
 public:
  TerminalPlatform();
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override;
  void discardPendingKeys() override;
  void bell() override { write("\a"); }
  milliseconds monotonicNow() override { return steadyNow(); }
  WallClock wallNow() override { return wallClockNow(); }
  void sleepFor(milliseconds duration) override { std::this_thread::sleep_for(duration); }
  void restoreTextScreen() override;
  HandOver prepareHandOver() override;
  void wakeOnReadable(int fd) override { wake_fd_ = fd; }

 private:
  static constexpr int kNeededRows = kTextRows;
  static constexpr int kNeededColumns = kTextColumns;

  void write(std::string_view bytes) { writeFully(bytes.data(), bytes.size()); }
  // Takes a size change or a redraw signalled since the last look, if any.
  void takeSignalled();
  // What woke a wait for input.
  struct Woken {
    bool terminal = false;  // the terminal has bytes, or has gone
    bool host = false;      // the display host's socket (wakeOnReadable)
  };
  // Waits until input comes or `until` (none: without limit), whichever is
  // first; an unfinished escape sequence's time ends the wait too.
  Woken waitForInput(std::optional<Clock::time_point> until);
  // Feeds the decoder what the terminal has; false when a signal came
  // first. Throws PlatformExit when the terminal has gone.
  bool readTerminal();
  void readSize();
  bool tooSmall() const { return rows_ < kNeededRows || columns_ < kNeededColumns; }
  // Brings the terminal to frame_, or to the message when it is too small.
  void show();

  ColourSupport colours_;
  BlockSet blocks_;
  TerminalKeyDecoder decoder_;
  Clock::time_point last_byte_{};
  // The picture the console presented last, and what the terminal shows of
  // it (nothing known when empty).
  std::optional<TerminalFrame> frame_;
  std::optional<TerminalFrame> shown_;
  // The rows in which frame_ may differ from shown_.
  std::uint32_t unshown_rows_ = kAllTextRows;
  // The raster and palette frame_ was made from, so that a present works
  // out anew only the cells that changed.
  Raster frame_raster_{};
  Palette frame_palette_{};
  // The too-small message the terminal shows, if any.
  std::string message_shown_;
  const Screen* presented_screen_ = nullptr;
  std::uint64_t presented_generation_ = 0;
  // The descriptor that also ends a key wait (the display host's socket).
  int wake_fd_ = -1;
  int rows_ = kNeededRows;
  int columns_ = kNeededColumns;
  // The signals' handling before the program's, for those it handles.
  struct Previous {
    int signal_number;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
};

TerminalPlatform::TerminalPlatform()
    : colours_(colourSupport(environment("COLORTERM"), environment("TERM"))),
      blocks_(blockSet(environment("TERM"))) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw PlatformExit{kStatusCannotStart,
                       "angulon: the terminal display needs a terminal on standard input and "
                       "output"};
  }
  if (const std::string term = environment("TERM"); !cursorAddressable(term)) {
    throw PlatformExit{kStatusCannotStart,
                       "angulon: the terminal display needs a terminal that can place the "
                       "cursor, which TERM=" +
                           term +
                           " does not say; set TERM to the terminal's name (such as "
                           "xterm-256color), or ANGULON_DISPLAY=headless"};
  }
  if (g_wake_pipe[0] >= 0)
    throw PlatformExit{kStatusCannotStart, "angulon: the terminal is in use already"};
  termios settings;
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
    throw PlatformExit{kStatusCannotStart, "angulon: cannot read the terminal's settings"};
  }
  if (!openWakePipe(g_wake_pipe)) {
    throw PlatformExit{kStatusCannotStart, "angulon: cannot set up the terminal display"};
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
  g_raw_settings = raw;

  // Each handler runs with the others of the terminal held off, but for
  // SIGCONT in SIGTSTP's, which runs while the program is stopped there.
  const auto install = [this](int signal_number, void (*handler)(int), sigset_t mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = SA_RESTART;
    Previous previous{signal_number, {}};
    ::sigaction(signal_number, nullptr, &previous.action);
    // An end or stop signal ignored by whoever started the program (nohup,
    // a shell without job control) stays ignored.
    const bool ends_or_stops = signal_number != SIGCONT && signal_number != SIGWINCH;
    if (ends_or_stops && previous.action.sa_handler == SIG_IGN) return;
    ::sigaction(signal_number, &action, nullptr);
    previous_.push_back(previous);
  };
  const sigset_t all = terminalSignalSet();
  sigset_t all_but_continue = all;
  sigdelset(&all_but_continue, SIGCONT);
  {
    const TerminalSignalsBlocked blocked;
    for (int s : kEndSignals) install(s, onEndSignal, all);
    for (int s : kFaultSignals) {
      ::sigaction(s, nullptr, &g_before_fault[s]);
      struct sigaction action {};
      action.sa_sigaction = onFault;
      action.sa_mask = all;
      action.sa_flags = SA_SIGINFO;
      if (g_before_fault[s].sa_handler == SIG_IGN) continue;
      ::sigaction(s, &action, nullptr);
      previous_.push_back({s, g_before_fault[s]});
    }
    install(SIGTSTP, onStop, all_but_continue);
    install(SIGCONT, onContinue, all);
    install(SIGWINCH, onResize, sigset_t{});
    // Keys typed ahead (during a hand-over from the previous program) stay.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_changed = 1;
    write(kEnter);
  }
  readSize();
}

TerminalPlatform::~TerminalPlatform() {
  {
    const TerminalSignalsBlocked blocked;
    restoreTerminal();
    g_stopped = 0;
    for (const Previous& p : previous_) ::sigaction(p.signal_number, &p.action, nullptr);
  }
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

void TerminalPlatform::takeSignalled() {
  if (!g_woken) return;
  g_woken = 0;
  char bytes[64];
  bool resized = false;
  bool redraw = false;
  for (ssize_t n; (n = ::read(g_wake_pipe[0], bytes, sizeof bytes)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) (bytes[i] == kWakeRedraw ? redraw : resized) = true;
  }
  if (!resized && !redraw) return;
  const int old_rows = rows_;
  const int old_columns = columns_;
  readSize();  // also after a stop: the terminal may have changed size meanwhile
  if (!redraw && rows_ == old_rows && columns_ == old_columns) return;
  // The picture moves to the new middle, gives way to the message, or is
  // drawn whole on the cleared screen after a continue.
  shown_.reset();
  message_shown_.clear();
  show();
}

void TerminalPlatform::show() {
  const TerminalSignalsBlocked blocked;
  if (!g_changed) return;
  if (tooSmall()) {
    // Two short lines, so that a narrow terminal does not break the numbers;
    // written anew whenever the size it tells changes.
    std::string message = "ANGULON needs a terminal of at least 80x25;\r\nthis one is " +
                          std::to_string(columns_) + "x" + std::to_string(rows_);
    if (message == message_shown_) return;
    write("\x1b[0m\x1b[2J\x1b[H" + message);
    message_shown_ = std::move(message);
    shown_.reset();
    return;
  }
  if (!frame_) return;
  std::string out;
  if (!shown_ || !message_shown_.empty()) {
    out = "\x1b[0m\x1b[2J";
    shown_.reset();
    message_shown_.clear();
  }
  const int top = (rows_ - kNeededRows) / 2 + 1;
  const int left = (columns_ - kNeededColumns) / 2 + 1;
  out += frameUpdate(*frame_, shown_ ? &*shown_ : nullptr, colours_, top, left, unshown_rows_);
  write(out);
  if (shown_) {
    for (int row = 0; row < kTextRows; ++row) {
      if ((unshown_rows_ >> row & 1) == 0) continue;
      const auto first = static_cast<std::ptrdiff_t>(row * kTextColumns);
      std::copy_n(frame_->begin() + first, kTextColumns, shown_->begin() + first);
    }
  } else {
    shown_ = frame_;
  }
  unshown_rows_ = 0;
}

void TerminalPlatform::present(const Screen& screen) {
  takeSignalled();
  if (&screen == presented_screen_ && screen.generation() == presented_generation_) return;
  // Of the screen presented last, only the rows it changed since are looked at.
  const std::uint32_t rows =
      &screen == presented_screen_ ? screen.rowsChangedSince(presented_generation_) : kAllTextRows;
  presented_screen_ = &screen;
  presented_generation_ = screen.generation();
  unshown_rows_ |= rows;
  if (frame_ && screen.palette() == frame_palette_) {
    renderChangedCells(*frame_, screen.raster(), frame_raster_, frame_palette_, blocks_, rows);
  } else {
    unshown_rows_ = kAllTextRows;
    frame_ = renderFrame(screen.raster(), screen.palette(), blocks_);
    frame_palette_ = screen.palette();
    frame_raster_ = screen.raster();
  }
  show();
}

std::optional<Key> TerminalPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = deadlineAfter(Clock::now(), *timeout);
  for (;;) {
    if (auto key = decoder_.next()) return key;
    takeSignalled();
    const Woken woken = waitForInput(deadline);
    if (woken.terminal && readTerminal()) continue;
    const Clock::time_point after = Clock::now();
    if (decoder_.holding() && after >= last_byte_ + kEscapeTimeout) decoder_.expire();
    if (auto key = decoder_.next()) return key;
    if (deadline && after >= *deadline) return std::nullopt;
    if (woken.host) return std::nullopt;
  }
}

TerminalPlatform::Woken TerminalPlatform::waitForInput(std::optional<Clock::time_point> until) {
  if (decoder_.holding()) {
    const Clock::time_point escape_end = last_byte_ + kEscapeTimeout;
    until = until ? std::min(*until, escape_end) : escape_end;
  }
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const int ready = ::poll(fds, wake_fd_ >= 0 ? 3 : 2, waitTimeoutMs(until));
  if (ready < 0 && errno != EINTR) {
    throw PlatformExit{kStatusError, "angulon: cannot read the terminal"};
  }
  if (ready <= 0) return {};
  return {.terminal = fds[0].revents != 0, .host = wake_fd_ >= 0 && fds[2].revents != 0};
}

bool TerminalPlatform::readTerminal() {
  // One byte at a time, so that the keys this program does not take stay in
  // the terminal for the next one; a display host, which reads the terminal
  // for the whole run, takes all that has come.
  unsigned char bytes[256];
  const ssize_t n = ::read(STDIN_FILENO, bytes, wake_fd_ >= 0 ? sizeof bytes : 1);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
    last_byte_ = Clock::now();
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    throw PlatformExit{kStatusError, "angulon: the terminal has gone away"};
  }
  return false;
}

void TerminalPlatform::discardPendingKeys() {
  decoder_.clear();
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void TerminalPlatform::restoreTextScreen() {
  const TerminalSignalsBlocked blocked;
  restoreTerminal();
}

HandOver TerminalPlatform::prepareHandOver() {
  // Nothing but the environment and the terminal passes to the next program.
  restoreTextScreen();
  return {};
}

}  // namespace

std::unique_ptr<Display> createTerminalPlatform() {
  return std::make_unique<TerminalPlatform>();
}

}  // namespace angulon
