// The terminal back end on the Windows console, against a console of the
// test's own: what is set when the console is taken, that all of it is
// given back at each end, the control events, and the input records as keys.

#include "console/backends/terminal/windows_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/backends/terminal/terminal_keys.h"
#include "console/screen.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// What the test's console holds; the console handling owns the fake, the
// test keeps this.
struct ConsoleState {
  std::optional<std::uint32_t> input_mode = 0x01F7;  // cmd.exe's, quick edit and all
  std::optional<std::uint32_t> output_mode = 0x0003;
  unsigned input_code_page = 437;
  unsigned output_code_page = 850;
  bool takes_terminal_output = true;
  bool takes_terminal_input = true;
  TerminalSize size{25, 80};
  std::deque<ConsoleRecord> records;
  // Every call that changes the console, in order ("write", "input mode",
  // "output mode", "input code page", "output code page").
  std::vector<std::string> changes;
  std::string written;
  WindowsConsole* attached = nullptr;
  std::vector<int> exits;
  int notified = 0;
  int flushed = 0;
  // The handle a wait was given for the display host, and whether it is
  // signalled.
  int host_handle = -1;
  bool host_signalled = false;
};

class FakeConsole final : public ConsoleApi {
 public:
  explicit FakeConsole(ConsoleState& state) : s_(state) {}
  std::optional<std::uint32_t> inputMode() override { return s_.input_mode; }
  std::optional<std::uint32_t> outputMode() override { return s_.output_mode; }
  bool setInputMode(std::uint32_t mode) override {
    if (!s_.takes_terminal_input && (mode & kConsoleVirtualTerminalInput)) return false;
    s_.changes.push_back("input mode");
    s_.input_mode = mode;
    return true;
  }
  bool setOutputMode(std::uint32_t mode) override {
    if (!s_.takes_terminal_output && (mode & kConsoleVirtualTerminalProcessing)) return false;
    s_.changes.push_back("output mode");
    s_.output_mode = mode;
    return true;
  }
  unsigned inputCodePage() override { return s_.input_code_page; }
  unsigned outputCodePage() override { return s_.output_code_page; }
  void setInputCodePage(unsigned code_page) override {
    s_.changes.push_back("input code page");
    s_.input_code_page = code_page;
  }
  void setOutputCodePage(unsigned code_page) override {
    s_.changes.push_back("output code page");
    s_.output_code_page = code_page;
  }
  void write(std::string_view bytes) override {
    s_.changes.push_back("write");
    s_.written += bytes;
  }
  std::optional<TerminalSize> windowSize() override { return s_.size; }
  std::optional<std::size_t> pendingRecords() override { return s_.records.size(); }
  std::optional<ConsoleRecord> readRecord() override {
    const ConsoleRecord record = s_.records.front();
    s_.records.pop_front();
    return record;
  }
  void flushInput() override {
    ++s_.flushed;
    s_.records.clear();
  }
  Ready wait(int timeout_ms, int host_handle) override {
    s_.host_handle = host_handle;
    if (!s_.records.empty()) return Ready::kInput;
    if (host_handle >= 0 && s_.host_signalled) return Ready::kHost;
    // A wait without limit with nothing to end it would never return.
    if (timeout_ms < 0) throw PlatformExit{kStatusError, "a wait that nothing ends"};
    return Ready::kTimeout;
  }
  void notifyControl() override { ++s_.notified; }
  void attach(WindowsConsole* console) override { s_.attached = console; }
  void exitProcess(int status) override { s_.exits.push_back(status); }

 private:
  ConsoleState& s_;
};

std::unique_ptr<WindowsConsole> take(ConsoleState& state) {
  return std::make_unique<WindowsConsole>(std::make_unique<FakeConsole>(state),
                                          ColourSupport::kTrueColour, BlockSet::kQuadrants);
}

ConsoleRecord keyDown(char16_t character, std::uint16_t virtual_key = 0,
                      std::uint32_t key_state = 0) {
  return {.kind = ConsoleRecord::Kind::kKey,
          .key_down = true,
          .character = character,
          .virtual_key = virtual_key,
          .key_state = key_state};
}

// The last index of `change` in the console's changes.
std::ptrdiff_t lastChange(const ConsoleState& state, const std::string& change) {
  for (std::size_t i = state.changes.size(); i-- > 0;) {
    if (state.changes[i] == change) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

TEST(WindowsConsole, TakingTheConsoleSetsKeysAsBytesAndTerminalOutputInUtf8) {
  ConsoleState state;
  const auto console = take(state);
  // Processed, line, echo and mouse input off; window and terminal input
  // on; quick edit, insert and the extended flags as they were.
  EXPECT_EQ(*state.input_mode, (0x01F7u & ~0x17u) | 0x0208u);
  EXPECT_EQ(*state.output_mode, 0x0003u | kConsoleVirtualTerminalProcessing);
  EXPECT_EQ(state.input_code_page, kUtf8CodePage);
  EXPECT_EQ(state.output_code_page, kUtf8CodePage);
  EXPECT_EQ(state.written, kTerminalEnter);
  EXPECT_EQ(state.attached, console.get());
  EXPECT_TRUE(console->taken());
  // The sequences are written once the console takes them.
  EXPECT_GT(lastChange(state, "write"), lastChange(state, "output mode"));
}

// Each way the program ends gives the console back whole, the leave
// sequence written while the console still takes sequences; the close of
// the console ends the program with the hang-up status.
TEST(WindowsConsole, EveryEndGivesTheConsoleBack) {
  struct End {
    const char* what;
    void (*end)(std::unique_ptr<WindowsConsole>&);
    std::vector<int> exits;
  };
  const End ends[] = {
      {"the program's end, or a hand-over", [](auto& c) { c->restore(); }, {}},
      {"the display's destruction (an exception unwinding)", [](auto& c) { c.reset(); }, {}},
      {"a fault of the program", [](auto& c) { c->restoreAtFault(); }, {}},
      {"the console window closed",
       [](auto& c) { EXPECT_TRUE(c->controlEvent(kCtrlCloseEvent)); },
       {kStatusHangUp}},
      {"a logoff",
       [](auto& c) { EXPECT_TRUE(c->controlEvent(kCtrlLogoffEvent)); },
       {kStatusHangUp}},
      {"a shutdown",
       [](auto& c) { EXPECT_TRUE(c->controlEvent(kCtrlShutdownEvent)); },
       {kStatusHangUp}},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    ConsoleState state;
    auto console = take(state);
    state.changes.clear();
    state.written.clear();
    end.end(console);
    EXPECT_EQ(state.input_mode, 0x01F7u);
    EXPECT_EQ(state.output_mode, 0x0003u);
    EXPECT_EQ(state.input_code_page, 437u);
    EXPECT_EQ(state.output_code_page, 850u);
    EXPECT_EQ(state.written, kTerminalLeave);
    EXPECT_LT(lastChange(state, "write"), lastChange(state, "output mode"));
    EXPECT_EQ(state.exits, end.exits);
    if (console) {
      EXPECT_FALSE(console->taken());
      // Given back once: a later end changes nothing.
      state.changes.clear();
      console->restore();
      console.reset();
      EXPECT_EQ(state.changes, std::vector<std::string>{});
    }
    EXPECT_EQ(state.attached, nullptr);
  }
}

TEST(WindowsConsole, AConsoleThatCannotServeIsLeftAsItWas) {
  ConsoleState no_console;
  no_console.output_mode.reset();  // standard output redirected
  try {
    take(no_console);
    ADD_FAILURE() << "taken without a console";
  } catch (const PlatformExit& exit) {
    EXPECT_EQ(exit.status, kStatusCannotStart);
  }
  EXPECT_EQ(no_console.changes, std::vector<std::string>{});

  ConsoleState old_console;  // no virtual-terminal sequences
  old_console.takes_terminal_output = false;
  try {
    take(old_console);
    ADD_FAILURE() << "taken without terminal sequences";
  } catch (const PlatformExit& exit) {
    EXPECT_EQ(exit.status, kStatusCannotStart);
    EXPECT_NE(exit.message.find("virtual-terminal"), std::string::npos) << exit.message;
  }
  EXPECT_EQ(old_console.changes, std::vector<std::string>{});
  EXPECT_EQ(old_console.attached, nullptr);

  // Without the terminal input mode the keys come as key codes.
  ConsoleState no_terminal_input;
  no_terminal_input.takes_terminal_input = false;
  const auto console = take(no_terminal_input);
  EXPECT_EQ(*no_terminal_input.input_mode, (0x01F7u & ~0x17u) | kConsoleWindowInput);
}

// The keys the display gives for the records that come.
std::vector<Key> keysOf(std::vector<ConsoleRecord> records) {
  ConsoleState state;
  state.records.assign(records.begin(), records.end());
  const auto display = createTerminalPlatform(take(state));
  std::vector<Key> keys;
  // (Past the wait for the rest of a sequence that a lone Esc ends.)
  while (auto key = display->waitKey(kEscapeTimeout * 2)) keys.push_back(*key);
  return keys;
}

TEST(WindowsConsole, InputRecordsAreKeys) {
  const ConsoleRecord release{.kind = ConsoleRecord::Kind::kKey, .character = u'x'};
  const ConsoleRecord focus{.kind = ConsoleRecord::Kind::kOther};
  ConsoleRecord repeated = keyDown(u'b');
  repeated.repeat = 3;
  struct Case {
    const char* what;
    std::vector<ConsoleRecord> records;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"characters, in code page 437",
       {keyDown(u'a'), keyDown(u'\u00e9'), keyDown(u'\u03b1'), keyDown(13)},
       {characterKey('a'), characterKey(130), characterKey(224), characterKey(13)}},
      {"Ctrl-C is its character", {keyDown(3)}, {characterKey(3)}},
      {"a key held down", {repeated}, {characterKey('b'), characterKey('b'), characterKey('b')}},
      {"releases and other events give nothing",
       {release, focus, keyDown(u'y')},
       {characterKey('y')}},
      {"the terminal input mode's sequences",
       {keyDown(0x1b), keyDown(u'['), keyDown(u'A'), keyDown(0x1b), keyDown(u'['), keyDown(u'1'),
        keyDown(u';'), keyDown(u'5'), keyDown(u'H')},
       {extendedKey(scan::kUp), extendedKey(119)}},
      // A console without that mode (wine's) gives the key codes alone.
      {"cursor and editing keys by their codes",
       {keyDown(0, 0x26), keyDown(0, 0x25, kLeftCtrlPressed), keyDown(0, 0x24, kRightCtrlPressed),
        keyDown(0, 0x22), keyDown(0, 0x2E), keyDown(0, 0x26, kLeftAltPressed)},
       {extendedKey(scan::kUp), extendedKey(scan::kCtrlLeft), extendedKey(119),
        extendedKey(scan::kPageDown), extendedKey(scan::kDelete), extendedKey(152)}},
      {"function keys by their codes",
       {keyDown(0, 0x70), keyDown(0, 0x70, kShiftPressed), keyDown(0, 0x74, kLeftCtrlPressed),
        keyDown(0, 0x7B)},
       {extendedKey(scan::kF1), extendedKey(scan::kShiftF1), extendedKey(98), extendedKey(134)}},
      {"Esc by its code", {keyDown(0, 0x1B)}, {characterKey(27)}},
      {"Shift alone gives nothing",
       {keyDown(0, 0x10, kShiftPressed), keyDown(u'Q', 0, kShiftPressed)},
       {characterKey('Q')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysOf(c.records), c.keys) << c.what;
  }
}

TEST(WindowsConsole, CtrlBreakAndCtrlCEventsAreKeys) {
  ConsoleState state;
  auto console = take(state);
  WindowsConsole& events = *console;
  const auto display = createTerminalPlatform(std::move(console));
  EXPECT_TRUE(events.controlEvent(kCtrlBreakEvent));
  EXPECT_TRUE(events.controlEvent(kCtrlCEvent));
  EXPECT_EQ(state.notified, 2);
  EXPECT_EQ(display->waitKey(milliseconds(0)), breakKey());
  EXPECT_EQ(display->waitKey(milliseconds(0)), characterKey(3));
  EXPECT_EQ(display->waitKey(milliseconds(0)), std::nullopt);
  EXPECT_EQ(state.exits, std::vector<int>{});
  // Dropped with the other keys that were not read.
  events.controlEvent(kCtrlBreakEvent);
  display->discardPendingKeys();
  EXPECT_EQ(display->waitKey(milliseconds(0)), std::nullopt);
}

// Keys for the next program stay in the console: a program without a host
// reads one key's records at a time.
TEST(WindowsConsole, OneKeyAtATimeUnlessHosted) {
  ConsoleState state;
  const auto console = take(state);
  state.records = {keyDown(u'a'), keyDown(u'b')};
  std::string bytes;
  std::vector<Key> keys;
  EXPECT_TRUE(console->read(bytes, keys, false));
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(state.records.size(), 1u);
  EXPECT_TRUE(console->read(bytes, keys, true));
  EXPECT_EQ(bytes, "ab");
  EXPECT_FALSE(console->read(bytes, keys, false));
}

// Under a display host the key wait also ends when the host's handle is
// signalled, and all the records that have come are read at once.
TEST(WindowsConsole, TheHostsHandleEndsTheKeyWait) {
  ConsoleState state;
  const auto display = createTerminalPlatform(take(state));
  display->wakeOnReadable(0x1234);
  state.host_signalled = true;
  EXPECT_EQ(display->waitKey(std::nullopt), std::nullopt);
  EXPECT_EQ(state.host_handle, 0x1234);
  state.host_signalled = false;
  state.records = {keyDown(u'a'), keyDown(u'b')};
  EXPECT_EQ(display->waitKey(milliseconds(0)), characterKey('a'));
  EXPECT_TRUE(state.records.empty());
  EXPECT_EQ(display->waitKey(milliseconds(0)), characterKey('b'));
}

// A change of the console's size moves the picture to the new middle.
TEST(WindowsConsole, AResizeDrawsThePictureAnew) {
  ConsoleState state;
  const auto display = createTerminalPlatform(take(state));
  Screen screen;
  screen.setGraphicsScreen();
  screen.locate(1, 1);
  screen.setColour(15);
  screen.printLine("HELLO");
  display->present(screen);
  EXPECT_NE(state.written.find("\x1b[1;1H"), std::string::npos);
  state.written.clear();
  state.size = {29, 100};
  state.records = {{.kind = ConsoleRecord::Kind::kResize}};
  EXPECT_EQ(display->waitKey(milliseconds(0)), std::nullopt);
  EXPECT_EQ(state.written.rfind("\x1b[0m\x1b[2J", 0), 0u) << state.written;
  EXPECT_NE(state.written.find("\x1b[3;11H"), std::string::npos) << state.written;
  EXPECT_NE(state.written.find("HELLO"), std::string::npos);
}

// A close of the console while a picture is being written waits for its
// end, so that the leave sequence does not land in the middle of it.
TEST(WindowsConsole, ACloseWaitsForThePictureBeingWritten) {
  ConsoleState state;
  const auto console = take(state);
  console->hold();
  std::thread close([&] { console->controlEvent(kCtrlCloseEvent); });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(console->taken());
  EXPECT_EQ(state.exits, std::vector<int>{});
  console->release();
  close.join();
  EXPECT_FALSE(console->taken());
  EXPECT_EQ(state.exits, std::vector<int>{kStatusHangUp});
}

}  // namespace
}  // namespace angulon
