#pragma once

// The terminal on the Windows console: its output through the console's
// virtual-terminal processing in the UTF-8 code page, its keys from the
// console's input records in virtual-terminal input mode, given to the
// terminal key decoder as the bytes a terminal sends. The handling is pure
// over the few console calls it makes (ConsoleApi), so that it is the same
// with the real console and with a test's.
//
// What it does to the console: the input mode loses processed input (Ctrl-C
// comes as its character), line input, echo and mouse input and gains window
// input (the size changes) and virtual-terminal input; the output mode gains
// processed output and virtual-terminal processing; both code pages become
// UTF-8 (65001). All four are given back, with the leave sequence written
// first, at every end: the program's own, a hand-over, a fault of the
// program, and the console's close, logoff and shutdown events, after which
// the program ends with kStatusHangUp. Ctrl-Break (and Ctrl-C, should the
// console send it as an event) comes to the program as its key.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backends/terminal/terminal_device.h"

namespace angulon {

// The status a program ends with when its console goes away: the one a
// POSIX shell gives a program ended by SIGHUP, as the terminal back end's
// programs end when their terminal is closed there.
inline constexpr int kStatusHangUp = 128 + 1;

// The console modes and events this handling uses, with Windows' values.
inline constexpr std::uint32_t kConsoleProcessedInput = 0x0001;
inline constexpr std::uint32_t kConsoleLineInput = 0x0002;
inline constexpr std::uint32_t kConsoleEchoInput = 0x0004;
inline constexpr std::uint32_t kConsoleWindowInput = 0x0008;
inline constexpr std::uint32_t kConsoleMouseInput = 0x0010;
inline constexpr std::uint32_t kConsoleVirtualTerminalInput = 0x0200;
inline constexpr std::uint32_t kConsoleProcessedOutput = 0x0001;
inline constexpr std::uint32_t kConsoleVirtualTerminalProcessing = 0x0004;
inline constexpr unsigned kUtf8CodePage = 65001;
inline constexpr unsigned kCtrlCEvent = 0;
inline constexpr unsigned kCtrlBreakEvent = 1;
inline constexpr unsigned kCtrlCloseEvent = 2;
inline constexpr unsigned kCtrlLogoffEvent = 5;
inline constexpr unsigned kCtrlShutdownEvent = 6;
// The control key states of a key record.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;

// One console input record, as far as it matters here.
struct ConsoleRecord {
  enum class Kind : std::uint8_t { kKey, kResize, kOther };
  Kind kind = Kind::kOther;
  bool key_down = false;
  char16_t character = 0;  // UTF-16 code unit; 0 for a key without one
  std::uint16_t virtual_key = 0;
  std::uint16_t repeat = 1;
  std::uint32_t key_state = 0;  // the control key states
};

class WindowsConsole;

// The console calls, on the standard input and output handles.
class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;
  // nullopt when the handle is no console.
  virtual std::optional<std::uint32_t> inputMode() = 0;
  virtual std::optional<std::uint32_t> outputMode() = 0;
  virtual bool setInputMode(std::uint32_t mode) = 0;
  virtual bool setOutputMode(std::uint32_t mode) = 0;
  virtual unsigned inputCodePage() = 0;
  virtual unsigned outputCodePage() = 0;
  virtual void setInputCodePage(unsigned code_page) = 0;
  virtual void setOutputCodePage(unsigned code_page) = 0;
  virtual void write(std::string_view bytes) = 0;
  // The size of the console's window, in cells.
  virtual std::optional<TerminalSize> windowSize() = 0;
  // How many input records wait; nullopt when the console has gone.
  virtual std::optional<std::size_t> pendingRecords() = 0;
  // The next input record, which is there (pendingRecords); nullopt when
  // the console has gone.
  virtual std::optional<ConsoleRecord> readRecord() = 0;
  virtual void flushInput() = 0;
  enum class Ready : std::uint8_t { kTimeout, kInput, kControl, kHost, kFailed };
  // Waits at most `timeout_ms` (-1: without limit) for input, a control
  // event (notifyControl) or the host's handle, when not negative.
  virtual Ready wait(int timeout_ms, int host_handle) = 0;
  // Ends a wait with kControl; called from the control events' thread.
  virtual void notifyControl() = 0;
  // Gives the console's control events and the program's faults to
  // `console` (controlEvent, restoreAtFault); nullptr to stop, which
  // returns once no control event is being handled any more (so that the
  // console may go), and must not be called with the console's lock held.
  virtual void attach(WindowsConsole* console) = 0;
  // Ends the process with the status.
  virtual void exitProcess(int status) = 0;
};

class WindowsConsole final : public TerminalDevice {
 public:
  // Takes the console. Throws PlatformExit when standard input or output
  // is no console, or it takes no virtual-terminal sequences.
  WindowsConsole(std::unique_ptr<ConsoleApi> api, ColourSupport colours, BlockSet blocks);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // A control event of the console (on a thread of its own): true when it
  // is handled here.
  bool controlEvent(unsigned event);
  // A fault of the program: the console is given back at once.
  void restoreAtFault() { restoreNow(); }

  ColourSupport colours() const override { return colours_; }
  BlockSet blocks() const override { return blocks_; }
  void hold() override { mutex_.lock(); }
  void release() override { mutex_.unlock(); }
  bool taken() const override { return taken_; }
  void write(std::string_view bytes) override { api_->write(bytes); }
  void restore() override;
  std::optional<TerminalSize> size() override { return api_->windowSize(); }
  TerminalChanges takeChanges() override;
  TerminalWoken wait(std::optional<SteadyClock::time_point> until) override;
  bool read(std::string& bytes, std::vector<Key>& keys, bool all) override;
  void discardInput() override;
  void wakeOnReadable(int handle) override { host_handle_ = handle; }

 private:
  void restoreNow();
  // The bytes of a key record.
  void translate(const ConsoleRecord& record, std::string& bytes);

  std::unique_ptr<ConsoleApi> api_;
  ColourSupport colours_;
  BlockSet blocks_;
  // What the console had before.
  std::uint32_t saved_input_mode_ = 0;
  std::uint32_t saved_output_mode_ = 0;
  unsigned saved_input_code_page_ = 0;
  unsigned saved_output_code_page_ = 0;
  std::atomic<bool> taken_{false};
  // Held while the console's state changes or a picture is written.
  std::recursive_mutex mutex_;
  // The keys of control events, for the display's thread.
  std::mutex control_mutex_;
  std::deque<Key> control_keys_;
  bool resized_ = false;
  // The first half of a character outside the basic plane.
  char16_t high_surrogate_ = 0;
  int host_handle_ = -1;
};

}  // namespace angulon
