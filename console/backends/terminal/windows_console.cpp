#include "console/backends/terminal/windows_console.h"

#include <algorithm>
#include <string>
#include <utility>

namespace angulon {
namespace {

// The keys of a key record without a character, in the xterm forms the key
// decoder knows: the final byte of a CSI sequence (cursor keys, Home, End,
// F1-F4 with SS3 alone) or the number of a CSI ... ~ sequence. A console in
// virtual-terminal input mode sends these keys as such sequences already;
// one that does not take that mode (an older Windows, wine) gives their
// virtual-key codes alone.
struct KeySequence {
  std::uint16_t virtual_key;
  char final_byte;  // 0 for a ~ sequence
  int number;       // of a ~ sequence
  bool single_shift;
};
constexpr KeySequence kKeySequences[] = {
    {0x21, 0, 5, false},    // Page Up
    {0x22, 0, 6, false},    // Page Down
    {0x23, 'F', 0, false},  // End
    {0x24, 'H', 0, false},  // Home
    {0x25, 'D', 0, false},  // Left
    {0x26, 'A', 0, false},  // Up
    {0x27, 'C', 0, false},  // Right
    {0x28, 'B', 0, false},  // Down
    {0x2D, 0, 2, false},    // Insert
    {0x2E, 0, 3, false},    // Delete
    {0x70, 'P', 0, true},   // F1
    {0x71, 'Q', 0, true},   // F2
    {0x72, 'R', 0, true},   // F3
    {0x73, 'S', 0, true},   // F4
    {0x74, 0, 15, false},   // F5
    {0x75, 0, 17, false},   // F6
    {0x76, 0, 18, false},   // F7
    {0x77, 0, 19, false},   // F8
    {0x78, 0, 20, false},   // F9
    {0x79, 0, 21, false},   // F10
    {0x7A, 0, 23, false},   // F11
    {0x7B, 0, 24, false},   // F12
};
constexpr std::uint16_t kVirtualKeyEscape = 0x1B;

// The xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4), 1 for none.
int modifierParameter(std::uint32_t key_state) {
  int parameter = 1;
  if (key_state & kShiftPressed) parameter += 1;
  if (key_state & (kLeftAltPressed | kRightAltPressed)) parameter += 2;
  if (key_state & (kLeftCtrlPressed | kRightCtrlPressed)) parameter += 4;
  return parameter;
}

std::string sequenceOf(const KeySequence& key, std::uint32_t key_state) {
  const int modifiers = modifierParameter(key_state);
  const std::string with = modifiers > 1 ? ";" + std::to_string(modifiers) : "";
  if (key.final_byte == 0) return "\x1b[" + std::to_string(key.number) + with + "~";
  if (modifiers > 1) return "\x1b[1" + with + key.final_byte;
  return std::string(key.single_shift ? "\x1bO" : "\x1b[") + key.final_byte;
}

}  // namespace

WindowsConsole::WindowsConsole(std::unique_ptr<ConsoleApi> api, ColourSupport colours,
                               BlockSet blocks)
    : api_(std::move(api)), colours_(colours), blocks_(blocks) {
  const std::optional<std::uint32_t> input = api_->inputMode();
  const std::optional<std::uint32_t> output = api_->outputMode();
  if (!input || !output) {
    throw PlatformExit{kStatusCannotStart,
                       "angulon: the terminal display needs a console on standard input and "
                       "output"};
  }
  std::unique_lock lock(mutex_);
  // A close of the console from now on finds the console given back.
  api_->attach(this);
  saved_input_mode_ = *input;
  saved_output_mode_ = *output;
  saved_input_code_page_ = api_->inputCodePage();
  saved_output_code_page_ = api_->outputCodePage();
  if (!api_->setOutputMode(*output | kConsoleProcessedOutput | kConsoleVirtualTerminalProcessing)) {
    // (Let go unlocked: a control event being handled may wait for it.)
    lock.unlock();
    api_->attach(nullptr);
    throw PlatformExit{kStatusCannotStart,
                       "angulon: this console does not take virtual-terminal sequences (the "
                       "console of Windows 10 and later does); set ANGULON_DISPLAY=window"};
  }
  const std::uint32_t keys = (*input & ~(kConsoleProcessedInput | kConsoleLineInput |
                                         kConsoleEchoInput | kConsoleMouseInput)) |
                             kConsoleWindowInput;
  // Without the virtual-terminal input mode the keys without a character
  // come as virtual-key codes, which translate() gives their sequences.
  if (!api_->setInputMode(keys | kConsoleVirtualTerminalInput)) api_->setInputMode(keys);
  api_->setOutputCodePage(kUtf8CodePage);
  api_->setInputCodePage(kUtf8CodePage);
  taken_ = true;
  // Keys typed ahead (during a hand-over from the previous program) stay.
  api_->write(kTerminalEnter);
}

WindowsConsole::~WindowsConsole() {
  restore();
  api_->attach(nullptr);
}

void WindowsConsole::restore() {
  const std::lock_guard lock(mutex_);
  restoreNow();
}

void WindowsConsole::restoreNow() {
  if (!taken_.exchange(false)) return;
  // Written while the console still takes the sequences.
  api_->write(kTerminalLeave);
  api_->setInputMode(saved_input_mode_);
  api_->setOutputMode(saved_output_mode_);
  api_->setInputCodePage(saved_input_code_page_);
  api_->setOutputCodePage(saved_output_code_page_);
}

bool WindowsConsole::controlEvent(unsigned event) {
  switch (event) {
    case kCtrlCEvent:
    case kCtrlBreakEvent: {
      // Ctrl-C is the key the console sends as its character in the
      // program's mode; Ctrl-Break is always an event.
      {
        const std::lock_guard lock(control_mutex_);
        control_keys_.push_back(event == kCtrlCEvent ? characterKey(3) : breakKey());
      }
      api_->notifyControl();
      return true;
    }
    case kCtrlCloseEvent:
    case kCtrlLogoffEvent:
    case kCtrlShutdownEvent:
      restore();
      api_->exitProcess(kStatusHangUp);
      return true;
    default:
      return false;
  }
}

TerminalChanges WindowsConsole::takeChanges() {
  return {.resized = std::exchange(resized_, false), .redraw = false};
}

TerminalWoken WindowsConsole::wait(std::optional<SteadyClock::time_point> until) {
  {
    const std::lock_guard lock(control_mutex_);
    if (!control_keys_.empty()) return {.input = true};
  }
  switch (api_->wait(waitTimeoutMs(until), host_handle_)) {
    case ConsoleApi::Ready::kInput:
    case ConsoleApi::Ready::kControl:
      return {.input = true};
    case ConsoleApi::Ready::kHost:
      return {.host = true};
    case ConsoleApi::Ready::kFailed:
      throw PlatformExit{kStatusError, "angulon: cannot read the console"};
    case ConsoleApi::Ready::kTimeout:
      break;
  }
  return {};
}

bool WindowsConsole::read(std::string& bytes, std::vector<Key>& keys, bool all) {
  bool got = false;
  {
    const std::lock_guard lock(control_mutex_);
    got = !control_keys_.empty();
    keys.insert(keys.end(), control_keys_.begin(), control_keys_.end());
    control_keys_.clear();
  }
  for (;;) {
    const std::optional<std::size_t> pending = api_->pendingRecords();
    if (!pending) throw PlatformExit{kStatusError, "angulon: the console has gone away"};
    if (*pending == 0) return got;
    const std::optional<ConsoleRecord> record = api_->readRecord();
    if (!record) throw PlatformExit{kStatusError, "angulon: the console has gone away"};
    got = true;
    const std::size_t before = bytes.size();
    if (record->kind == ConsoleRecord::Kind::kResize) {
      resized_ = true;
    } else if (record->kind == ConsoleRecord::Kind::kKey && record->key_down) {
      translate(*record, bytes);
    }
    // Records that give nothing (key releases, focus, menu and mouse
    // events, the first half of a character) are passed over.
    if (!all && (bytes.size() > before || record->kind == ConsoleRecord::Kind::kResize)) {
      return true;
    }
  }
}

void WindowsConsole::translate(const ConsoleRecord& record, std::string& bytes) {
  std::string one;
  if (record.character != 0) {
    const char16_t unit = record.character;
    if (unit >= 0xD800 && unit < 0xDC00) {
      high_surrogate_ = unit;
      return;
    }
    char32_t ch = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (high_surrogate_ == 0) return;  // a second half alone is no character
      ch = 0x10000 + ((static_cast<char32_t>(high_surrogate_) - 0xD800) << 10) + (unit - 0xDC00);
    }
    high_surrogate_ = 0;
    appendUtf8(one, ch);
  } else if (record.virtual_key == kVirtualKeyEscape) {
    one = "\x1b";
  } else {
    for (const KeySequence& key : kKeySequences) {
      if (key.virtual_key == record.virtual_key) one = sequenceOf(key, record.key_state);
    }
  }
  for (int i = 0; i < std::max<int>(record.repeat, 1); ++i) bytes += one;
}

void WindowsConsole::discardInput() {
  {
    const std::lock_guard lock(control_mutex_);
    control_keys_.clear();
  }
  high_surrogate_ = 0;
  api_->flushInput();
}

}  // namespace angulon
