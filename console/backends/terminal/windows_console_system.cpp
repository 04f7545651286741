// The Windows console's own calls for the terminal back end: the console on
// the standard handles, its control events and the program's faults routed
// to the console taken, and the terminal of the system made of them.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>

#include "console/backends/terminal/terminal_device.h"
#include "console/backends/terminal/windows_console.h"

namespace angulon {
namespace {

static_assert(kConsoleProcessedInput == ENABLE_PROCESSED_INPUT);
static_assert(kConsoleLineInput == ENABLE_LINE_INPUT);
static_assert(kConsoleEchoInput == ENABLE_ECHO_INPUT);
static_assert(kConsoleWindowInput == ENABLE_WINDOW_INPUT);
static_assert(kConsoleMouseInput == ENABLE_MOUSE_INPUT);
static_assert(kConsoleVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(kConsoleProcessedOutput == ENABLE_PROCESSED_OUTPUT);
static_assert(kConsoleVirtualTerminalProcessing == ENABLE_VIRTUAL_TERMINAL_PROCESSING);
static_assert(kUtf8CodePage == CP_UTF8);
static_assert(kCtrlCEvent == CTRL_C_EVENT && kCtrlBreakEvent == CTRL_BREAK_EVENT &&
              kCtrlCloseEvent == CTRL_CLOSE_EVENT && kCtrlLogoffEvent == CTRL_LOGOFF_EVENT &&
              kCtrlShutdownEvent == CTRL_SHUTDOWN_EVENT);
static_assert(kRightAltPressed == RIGHT_ALT_PRESSED && kLeftAltPressed == LEFT_ALT_PRESSED &&
              kRightCtrlPressed == RIGHT_CTRL_PRESSED && kLeftCtrlPressed == LEFT_CTRL_PRESSED &&
              kShiftPressed == SHIFT_PRESSED);

// The console that the control events and the faults go to. The control
// events come on a thread the console starts for each; the console is not
// let go (attach(nullptr), before it is destroyed) while one is handled.
std::atomic<WindowsConsole*> g_console{nullptr};
std::mutex g_control_events;
LPTOP_LEVEL_EXCEPTION_FILTER g_before_filter = nullptr;
using SignalHandler = void (*)(int);
SignalHandler g_before_abort = SIG_DFL;

BOOL WINAPI onControlEvent(DWORD event) {
  const std::lock_guard handling(g_control_events);
  WindowsConsole* console = g_console.load();
  return console != nullptr && console->controlEvent(event) ? TRUE : FALSE;
}

// A fault the program does not handle (an access violation, say): the
// console is given back before the fault takes its course.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  if (WindowsConsole* console = g_console.load()) console->restoreAtFault();
  return g_before_filter != nullptr ? g_before_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort(), which an exception nobody catches ends in.
void onAbort(int signal_number) {
  if (WindowsConsole* console = g_console.load()) console->restoreAtFault();
  std::signal(signal_number, g_before_abort);
  std::raise(signal_number);
}

class SystemConsole final : public ConsoleApi {
 public:
  SystemConsole()
      : input_(::GetStdHandle(STD_INPUT_HANDLE)),
        output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        control_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~SystemConsole() override {
    if (control_ != nullptr) ::CloseHandle(control_);
  }
  SystemConsole(const SystemConsole&) = delete;
  SystemConsole& operator=(const SystemConsole&) = delete;

  std::optional<std::uint32_t> inputMode() override { return modeOf(input_); }
  std::optional<std::uint32_t> outputMode() override { return modeOf(output_); }
  bool setInputMode(std::uint32_t mode) override { return ::SetConsoleMode(input_, mode) != 0; }
  bool setOutputMode(std::uint32_t mode) override { return ::SetConsoleMode(output_, mode) != 0; }
  unsigned inputCodePage() override { return ::GetConsoleCP(); }
  unsigned outputCodePage() override { return ::GetConsoleOutputCP(); }
  void setInputCodePage(unsigned code_page) override { ::SetConsoleCP(code_page); }
  void setOutputCodePage(unsigned code_page) override { ::SetConsoleOutputCP(code_page); }

  // As UTF-16, which the console takes whatever its code page: the
  // renderer's bytes are UTF-8.
  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                          length);
    std::wstring_view rest = text;
    while (!rest.empty()) {
      DWORD written = 0;
      const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 14));
      if (!::WriteConsoleW(output_, rest.data(), size, &written, nullptr) || written == 0) {
        return;  // the console has gone; nothing more can be shown
      }
      rest.remove_prefix(written);
    }
  }

  std::optional<TerminalSize> windowSize() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1,
                        info.srWindow.Right - info.srWindow.Left + 1};
  }

  std::optional<std::size_t> pendingRecords() override {
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(input_, &count)) return std::nullopt;
    return count;
  }

  std::optional<ConsoleRecord> readRecord() override {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!::ReadConsoleInputW(input_, &record, 1, &got) || got != 1) return std::nullopt;
    ConsoleRecord out;
    if (record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      out.kind = ConsoleRecord::Kind::kKey;
      out.key_down = key.bKeyDown != 0;
      out.character = static_cast<char16_t>(key.uChar.UnicodeChar);
      out.virtual_key = key.wVirtualKeyCode;
      out.repeat = key.wRepeatCount;
      out.key_state = key.dwControlKeyState;
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      out.kind = ConsoleRecord::Kind::kResize;
    }
    return out;
  }

  void flushInput() override { ::FlushConsoleInputBuffer(input_); }

  Ready wait(int timeout_ms, int host_handle) override {
    HANDLE handles[3] = {input_, control_, ::LongToHandle(host_handle)};
    const DWORD count = host_handle >= 0 ? 3 : 2;
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    const DWORD ready = ::WaitForMultipleObjects(count, handles, FALSE, timeout);
    switch (ready) {
      case WAIT_OBJECT_0:
        return Ready::kInput;
      case WAIT_OBJECT_0 + 1:
        return Ready::kControl;
      case WAIT_OBJECT_0 + 2:
        return Ready::kHost;
      case WAIT_TIMEOUT:
        return Ready::kTimeout;
      default:
        return Ready::kFailed;
    }
  }

  void notifyControl() override { ::SetEvent(control_); }

  void attach(WindowsConsole* console) override {
    if (console != nullptr) {
      g_console = console;
      ::SetConsoleCtrlHandler(onControlEvent, TRUE);
      g_before_filter = ::SetUnhandledExceptionFilter(onUnhandledException);
      g_before_abort = std::signal(SIGABRT, onAbort);
      if (g_before_abort == SIG_ERR) g_before_abort = SIG_DFL;
    } else {
      ::SetUnhandledExceptionFilter(g_before_filter);
      std::signal(SIGABRT, g_before_abort);
      ::SetConsoleCtrlHandler(onControlEvent, FALSE);
      const std::lock_guard handled(g_control_events);
      g_console = nullptr;
    }
  }

  // At once, as the console's end would: nothing of the program runs on
  // (its other thread may be in the middle of writing).
  void exitProcess(int status) override {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  }

 private:
  static std::optional<std::uint32_t> modeOf(HANDLE handle) {
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
      return std::nullopt;
    }
    return mode;
  }

  HANDLE input_;
  HANDLE output_;
  // Set by a control event, so that the key wait ends for its key.
  HANDLE control_;
};

}  // namespace

std::unique_ptr<TerminalDevice> openSystemTerminal() {
  // The console of Windows 10 and later shows 24-bit colour; a terminal
  // that names itself (TERM, COLORTERM: wine in a terminal, say) is taken
  // at its word.
  const std::string term = environment("TERM");
  const std::string colorterm = environment("COLORTERM");
  const ColourSupport colours = term.empty() && colorterm.empty() ? ColourSupport::kTrueColour
                                                                  : colourSupport(colorterm, term);
  return std::make_unique<WindowsConsole>(std::make_unique<SystemConsole>(), colours,
                                          blockSet(term));
}

}  // namespace angulon
