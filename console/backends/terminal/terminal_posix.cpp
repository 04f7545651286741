// The terminal on a POSIX system: the one on standard input and output, in
// raw mode, with the signals that concern it handled. The terminal is put
// back as it was at every end of the program, including SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and SIGPIPE from outside (the
// program then ends by the signal), and while a SIGTSTP from outside stops
// it; SIGCONT takes the terminal again and has the whole screen drawn anew.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/backends/terminal/terminal_device.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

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
// How many holds of the end and stop signals are on (PosixTerminal::hold),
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
  writeFully(kTerminalLeave.data(), kTerminalLeave.size());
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
  writeFully(kTerminalEnter.data(), kTerminalEnter.size());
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

class PosixTerminal final : public TerminalDevice {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  ColourSupport colours() const override {
    return colourSupport(environment("COLORTERM"), environment("TERM"));
  }
  BlockSet blocks() const override { return blockSet(environment("TERM")); }
  void hold() override {
    g_holding = g_holding + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  void release() override;
  bool taken() const override { return g_changed != 0; }
  void write(std::string_view bytes) override { writeFully(bytes.data(), bytes.size()); }
  void restore() override { restoreTerminal(); }
  std::optional<TerminalSize> size() override;
  TerminalChanges takeChanges() override;
  TerminalWoken wait(std::optional<SteadyClock::time_point> until) override;
  bool read(std::string& bytes, std::vector<Key>& keys, bool all) override;
  void discardInput() override { ::tcflush(STDIN_FILENO, TCIFLUSH); }
  void wakeOnReadable(int fd) override { wake_fd_ = fd; }

 private:
  // The descriptor that also ends a wait (the display host's socket).
  int wake_fd_ = -1;
  // The signals' handling before the program's, for those it handles.
  struct Previous {
    int signal_number;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
};

// The end and stop signals that came during a hold are raised again once
// the last hold ends: the same as blocking them, without two system calls
// for every picture.
void PosixTerminal::release() {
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

PosixTerminal::PosixTerminal() {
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
  const TerminalHold held(*this);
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
  write(kTerminalEnter);
}

PosixTerminal::~PosixTerminal() {
  {
    const TerminalHold held(*this);
    restoreTerminal();
    g_stopped = 0;
    for (const Previous& p : previous_) ::sigaction(p.signal_number, &p.action, nullptr);
  }
  ::close(g_wake_pipe[0]);
  ::close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

std::optional<TerminalSize> PosixTerminal::size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return TerminalSize{size.ws_row, size.ws_col};
  }
  return std::nullopt;
}

TerminalChanges PosixTerminal::takeChanges() {
  TerminalChanges changes;
  if (!g_woken) return changes;
  g_woken = 0;
  char bytes[64];
  for (ssize_t n; (n = ::read(g_wake_pipe[0], bytes, sizeof bytes)) > 0;) {
    for (ssize_t i = 0; i < n; ++i)
      (bytes[i] == kWakeRedraw ? changes.redraw : changes.resized) = true;
  }
  return changes;
}

TerminalWoken PosixTerminal::wait(std::optional<SteadyClock::time_point> until) {
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const int ready = ::poll(fds, wake_fd_ >= 0 ? 3 : 2, waitTimeoutMs(until));
  if (ready < 0 && errno != EINTR) {
    throw PlatformExit{kStatusError, "angulon: cannot read the terminal"};
  }
  if (ready <= 0) return {};
  return {.input = fds[0].revents != 0, .host = wake_fd_ >= 0 && fds[2].revents != 0};
}

bool PosixTerminal::read(std::string& bytes, std::vector<Key>& /*keys*/, bool all) {
  char got[256];
  const ssize_t n = ::read(STDIN_FILENO, got, all ? sizeof got : 1);
  if (n > 0) {
    bytes.append(got, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    throw PlatformExit{kStatusError, "angulon: the terminal has gone away"};
  }
  return false;
}

}  // namespace

std::unique_ptr<TerminalDevice> openSystemTerminal() {
  return std::make_unique<PosixTerminal>();
}

}  // namespace angulon
