// The display host on Windows: its pipe's messages, the checks a program
// makes of what it is handed, the host serving the real programs of a run
// from a display of the test's own, across their hand-overs, and a program
// of another build refused.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_protocol.h"
#include "console/backends/host/host_serve.h"
#include "console/backends/host/host_system.h"
#include "console/keys.h"
#include "console/screen.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Type = HostMessageType;

// Messages pass both ways in order; one longer than any of the protocol is
// malformed and the next one stands; a look finds nothing while nothing
// has come, and a wait ends on its time; the other end's close is the end.
TEST(HostPipe, MessagesPassInOrderAndTheEndIsSeen) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const int host = channel->host_end.get();
  const int chain = channel->chain_end.get();
  EXPECT_EQ(receiveHostMessage(chain, HostWait::kNo).kind, HostReceipt::Kind::kNothing);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(receiveHostMessageWithin(chain, milliseconds(100)).kind, HostReceipt::Kind::kNothing);
  EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(90));

  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kWelcome}));
  const std::vector<std::uint8_t> too_long(kHostMessageMaxSize + 40, 3);
  DWORD written = 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(::WriteFile(channel->host_end.handle(), too_long.data(),
                          static_cast<DWORD>(too_long.size()), nullptr, &overlapped) ||
              ::GetLastError() == ERROR_IO_PENDING);
  ASSERT_TRUE(::GetOverlappedResult(channel->host_end.handle(), &overlapped, &written, TRUE));
  ::CloseHandle(overlapped.hEvent);
  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kKey, .key = characterKey('x')}));

  const HostReceipt welcome = receiveHostMessage(chain, HostWait::kUntilOne);
  ASSERT_EQ(welcome.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(welcome.message.type, Type::kWelcome);
  EXPECT_EQ(receiveHostMessage(chain, HostWait::kUntilOne).kind, HostReceipt::Kind::kMalformed);
  const HostReceipt key = receiveHostMessageWithin(chain, milliseconds(5000));
  ASSERT_EQ(key.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(key.message.key, characterKey('x'));

  ASSERT_TRUE(sendHostMessage(chain, {.type = Type::kBell}));
  EXPECT_EQ(receiveHostMessage(host, HostWait::kUntilOne).message.type, Type::kBell);
  channel->chain_end.reset();
  EXPECT_EQ(receiveHostMessage(host, HostWait::kUntilOne).kind, HostReceipt::Kind::kClosed);
  EXPECT_FALSE(sendHostMessage(host, {.type = Type::kBell}));
}

// What this process's ANGULON_RUN names it: the parent of a run, its pipe
// for the programs' handles a pipe of no use here.
class AsRunParent : public ::testing::Test {
 protected:
  void SetUp() override {
    SECURITY_ATTRIBUTES plain{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    ASSERT_TRUE(::CreatePipe(&read_, &write_, &plain, 0));
    ASSERT_TRUE(::DuplicateHandle(
        ::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self_,
        PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
    const std::string run = handleText(write_) + " " + handleText(self_);
    ASSERT_EQ(::_putenv_s("ANGULON_RUN", run.c_str()), 0);
  }
  void TearDown() override {
    ::_putenv_s("ANGULON_RUN", "");
    for (HANDLE handle : {read_, write_, self_}) ::CloseHandle(handle);
  }
  static std::string handleText(HANDLE handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
  }

  HANDLE read_ = nullptr, write_ = nullptr, self_ = nullptr;
};

// A program takes only the client end of a message-mode pipe whose server
// is the run's parent, and a raster's mapping of a Raster's size at least.
TEST_F(AsRunParent, OnlyTheRunParentsMessagePipeAndAWholeRasterAreTaken) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const std::string raster = std::to_string(channel->raster_fd.get());
  const auto link = [&raster](int pipe) { return hostLink(std::to_string(pipe) + " " + raster); };
  HANDLE byte_read = nullptr, byte_write = nullptr;
  ASSERT_TRUE(::CreatePipe(&byte_read, &byte_write, nullptr, 0));
  const HostHandle byte_pipe(byte_read);
  const HostHandle byte_writer(byte_write);
  const HostHandle file(::CreateFileW(L"NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));

  const std::optional<HostLink> taken = link(channel->chain_end.get());
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->socket, channel->chain_end.get());
  EXPECT_EQ(taken->raster, channel->raster_fd.get());
  EXPECT_FALSE(link(channel->host_end.get())) << "the server's end";
  EXPECT_FALSE(link(byte_pipe.get())) << "a pipe of bytes";
  EXPECT_FALSE(link(file.get())) << "no pipe";
  for (const char* text : {"", "12", "12 ", " 12 34", "12 34 ", "x 34", "12,34"}) {
    EXPECT_FALSE(hostLink(text)) << '"' << text << '"';
  }
  // The pipe's server is not the run's parent (another process, kept
  // suspended, is), or there is none.
  const std::filesystem::path other = std::filesystem::path(ANGULON_BIN_DIR) / "angulon.exe";
  std::wstring command = L"\"" + other.wstring() + L"\" --version";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(::CreateProcessW(other.c_str(), command.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &started));
  const HostHandle other_process(started.hProcess);
  const HostHandle other_thread(started.hThread);
  const std::string other_run = handleText(write_) + " " + handleText(started.hProcess);
  ::_putenv_s("ANGULON_RUN", other_run.c_str());
  EXPECT_FALSE(link(channel->chain_end.get())) << "another run's parent";
  ::TerminateProcess(started.hProcess, 0);
  ::_putenv_s("ANGULON_RUN", "");
  EXPECT_FALSE(link(channel->chain_end.get())) << "no run's parent";

  EXPECT_TRUE(sharedRaster(*taken, {}));
  const HostHandle small(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              sizeof(Raster) / 2, nullptr));
  ASSERT_TRUE(small);
  EXPECT_FALSE(sharedRaster({taken->socket, small.get()}, {})) << "a mapping too small";
}

// A display for the host's tests: it gives its keys one per look and counts
// the presents. Once they have run out it ends (as a window closed), when
// it is to, at the first wait with time in it; else a wait without limit
// that the chain does not wake within a while ends it too, so that a key
// lost on the way fails the test rather than hangs it.
class FakeDisplay final : public Display {
 public:
  static constexpr int kEndStatus = 5;

  explicit FakeDisplay(std::vector<Key> keys, bool ends_after_keys = false)
      : keys_(keys.begin(), keys.end()), ends_after_keys_(ends_after_keys) {}

  void present(const Screen&) override { ++presents_; }
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (timeout == milliseconds(0)) return std::nullopt;
    if (ends_after_keys_) throw PlatformExit{kEndStatus, "the display ended"};
    const DWORD wait_ms = timeout ? static_cast<DWORD>(timeout->count()) : kGiveUpMs;
    if (::WaitForSingleObject(::LongToHandle(wake_), wait_ms) == WAIT_TIMEOUT && !timeout) {
      throw PlatformExit{kEndStatus, "out of keys"};
    }
    return std::nullopt;
  }
  void discardPendingKeys() override {}
  void bell() override {}
  milliseconds monotonicNow() override { return milliseconds(0); }
  WallClock wallNow() override { return {}; }
  void sleepFor(milliseconds) override {}
  void restoreTextScreen() override {}
  HandOver prepareHandOver() override { return {}; }
  void wakeOnReadable(int fd) override { wake_ = fd; }

  std::size_t keysLeft() const { return keys_.size(); }
  int presents() const { return presents_; }

 private:
  static constexpr DWORD kGiveUpMs = 20000;

  std::deque<Key> keys_;
  bool ends_after_keys_;
  int wake_ = -1;
  int presents_ = 0;
};

// The host serving the package's real programs from `display`, the
// launcher started as the chain: the run's outcome.
HostOutcome serveThePackage(FakeDisplay& display) {
  std::optional<HostChannel> channel = openHostChannel();
  EXPECT_TRUE(channel);
  if (!channel) return {kStatusError, "no channel"};
  ::_putenv_s("ANGULON_DISPLAY", "");
  const std::filesystem::path launcher = std::filesystem::path(ANGULON_BIN_DIR) / "angulon.exe";
  const std::unique_ptr<ChainProcess> chain = startChain(launcher, *channel);
  EXPECT_TRUE(chain);
  EXPECT_FALSE(channel->chain_end) << "the host kept the chain's end";
  if (!chain) return {kStatusError, "no chain"};
  KeyRecorder recorder(nullptr);
  HostOutcome outcome = serveChain(display, *channel, *chain, recorder);
  ::_putenv_s(kHostVariable, "");
  ::_putenv_s("ANGULON_RUN", "");
  return outcome;
}

// Keys the display gives at once, before the programs look for them, reach
// them in order across three hand-overs (launcher, main menu, right solver,
// main menu): the last one's Esc ends the run with 0 once the chain's pipe
// has ended.
TEST(HostServesThePackage, KeysGivenAtOnceReachEveryProgramAcrossTheHandOvers) {
  const Key enter = characterKey(code::kEnter);
  FakeDisplay display({characterKey('x'), characterKey('1'), characterKey('1'), characterKey('3'),
                       enter, characterKey('4'), enter, characterKey('N'), enter,
                       characterKey(code::kEsc)});
  const HostOutcome outcome = serveThePackage(display);
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(display.keysLeft(), 0u);
  EXPECT_GT(display.presents(), 0);
}

// A display that ends (the window closed) in the right solver ends the run
// with its status: the program there is told, and the host says the
// display's message.
TEST(HostServesThePackage, TheDisplaysEndIsTheRunsEnd) {
  FakeDisplay display({characterKey('x'), characterKey('1')}, true);
  const HostOutcome outcome = serveThePackage(display);
  EXPECT_EQ(outcome.status, FakeDisplay::kEndStatus);
  EXPECT_EQ(outcome.message, "the display ended");
}

// A program of another build greeting the host in another version is told
// the host's version and then the end, with status 2, and the host says
// why. (The program is a thread of the test on the chain's end of the pipe;
// the chain's process, of which the host is the run's parent, is one of
// the system's programs that ends at once.)
TEST(HostServesAProgram, AHelloOfAnotherVersionEndsTheRun) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  std::optional<HostMessage> welcome, end;
  std::thread program([&] {
    const int socket = channel->chain_end.get();
    if (!sendHostMessage(socket, {.type = Type::kHello, .version = kHostProtocolVersion + 7})) {
      return;
    }
    const HostReceipt first = receiveHostMessage(socket, HostWait::kUntilOne);
    if (first.kind == HostReceipt::Kind::kMessage) welcome = first.message;
    const HostReceipt second = receiveHostMessage(socket, HostWait::kUntilOne);
    if (second.kind == HostReceipt::Kind::kMessage) end = second.message;
    channel->chain_end.reset();
  });
  wchar_t system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::unique_ptr<ProgramRun> run =
      ProgramRun::start(std::filesystem::path(system) / "hostname.exe");
  ASSERT_TRUE(run);
  ChainProcess chain(std::move(run));
  FakeDisplay display({});
  KeyRecorder recorder(nullptr);
  const HostOutcome outcome = serveChain(display, *channel, chain, recorder);
  program.join();
  ::_putenv_s("ANGULON_RUN", "");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->type, Type::kWelcome);
  EXPECT_EQ(welcome->version, kHostProtocolVersion);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->type, Type::kEnd);
  EXPECT_EQ(end->status, kStatusCannotStart);
  EXPECT_NE(outcome.message.find("speaks version " + std::to_string(kHostProtocolVersion + 7)),
            std::string::npos)
      << outcome.message;
}

}  // namespace
}  // namespace angulon
