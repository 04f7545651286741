#include "console/backends/host/host_protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/system/deadline.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/backends/host/host.h"
#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_serve.h"
#include "console/screen.h"
#include "console/system/program_files.h"
#endif

namespace angulon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using Type = HostMessageType;

std::optional<HostMessage> decode(const Bytes& bytes) {
  return decodeHostMessage(std::span(bytes.data(), bytes.size()));
}

// Each message's packet, byte for byte, as the protocol's table gives it.
TEST(HostProtocol, Packets) {
  Palette palette{};
  palette[0] = {1, 2, 3};
  palette[15] = {250, 251, 252};
  Bytes present = {3, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 1, 2, 3};
  present.resize(1 + 8 + 45, 0);
  present.insert(present.end(), {250, 251, 252});
  present.insert(present.end(), {0x01, 0x00, 0x00, 0x01});  // rows 1 and 25
  // The picture with a key wait of 1000 ms after it and the line input's
  // cursor at row 6, column 64 in colour 15, and on its own without one.
  Bytes present_then_wait = present;
  present_then_wait.insert(present_then_wait.end(), {6, 64, 219, 15});
  present_then_wait.insert(present_then_wait.end(), {4, 0xE8, 3, 0, 0, 0, 0, 0, 0});
  present.insert(present.end(), {0, 0, 0, 0});
  present.insert(present.end(), {11, 255, 255, 255, 255, 255, 255, 255, 255});
  const struct {
    HostMessage message;
    Bytes packet;
  } cases[] = {
      {{.type = Type::kHello}, {1, 'A', 'N', 'G', 'H', 4, 0}},
      {{.type = Type::kWelcome, .version = 0x0203}, {2, 'A', 'N', 'G', 'H', 3, 2}},
      {{.type = Type::kPresent,
        .generation = 0x0102030405060708,
        .palette = palette,
        .rows = 0x01000001},
       present},
      {{.type = Type::kPresent,
        .generation = 0x0102030405060708,
        .palette = palette,
        .rows = 0x01000001,
        .mark = CellMark{6, 64, 219, 15},
        .then = Type::kWaitKey,
        .timeout_ms = 1000},
       present_then_wait},
      {{.type = Type::kWaitKey, .timeout_ms = -1}, {4, 255, 255, 255, 255, 255, 255, 255, 255}},
      {{.type = Type::kWaitKey, .timeout_ms = 1000}, {4, 0xE8, 3, 0, 0, 0, 0, 0, 0}},
      {{.type = Type::kArrivedKey}, {5}},
      {{.type = Type::kDiscardKeys}, {6}},
      {{.type = Type::kBell}, {7}},
      {{.type = Type::kRelease}, {8}},
      {{.type = Type::kKey, .key = {Key::Kind::kExtended, 0x48}}, {9, 1, 0x48}},
      {{.type = Type::kKey, .key = {Key::Kind::kBreak, 0}}, {9, 3, 0}},
      {{.type = Type::kNoKey}, {10}},
      {{.type = Type::kDone}, {11}},
      {{.type = Type::kEnd, .status = 130}, {12, 130, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.message.type));
    EXPECT_EQ(encodeHostMessage(c.message), c.packet);
    const auto decoded = decode(c.packet);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->type, c.message.type);
    EXPECT_EQ(encodeHostMessage(*decoded), c.packet);
  }
  const auto decoded = decode(present);
  EXPECT_EQ(decoded->generation, 0x0102030405060708u);
  EXPECT_EQ(decoded->palette, palette);
  EXPECT_EQ(decoded->rows, 0x01000001u);
  EXPECT_EQ(decoded->then, Type::kDone);
  EXPECT_EQ(decoded->mark, std::nullopt);
  EXPECT_EQ(decode(present_then_wait)->then, Type::kWaitKey);
  EXPECT_EQ(decode(present_then_wait)->timeout_ms, 1000);
  EXPECT_EQ(decode(present_then_wait)->mark, (CellMark{6, 64, 219, 15}));
  // A row past the 25th is no row; only a key request follows a picture,
  // and its timeout is -1 or more.
  const auto at = [](Bytes packet, std::size_t i, std::uint8_t value) {
    packet[i] = value;
    return packet;
  };
  EXPECT_FALSE(decode(at(present, 1 + 8 + 48 + 3, 0x02)));
  constexpr std::size_t kThen = 1 + 8 + 48 + 4 + 4;
  EXPECT_FALSE(decode(at(present, kThen, 9)));
  EXPECT_FALSE(decode(at(present, kThen, 6)));
  EXPECT_TRUE(decode(at(present, kThen, 5)));
  EXPECT_FALSE(decode(at(present, kThen + 1, 0xFE)));
  // A mark stands in a cell of the grid in one of the sixteen colours; no
  // mark is all zeros.
  constexpr std::size_t kMark = 1 + 8 + 48 + 4;
  EXPECT_EQ(decode(at(at(present, kMark, 25), kMark + 1, 80))->mark, (CellMark{25, 80, 0, 0}));
  EXPECT_FALSE(decode(at(at(present, kMark, 26), kMark + 1, 80)));
  EXPECT_FALSE(decode(at(at(present, kMark, 1), kMark + 1, 0)));
  EXPECT_FALSE(decode(at(at(present, kMark, 1), kMark + 1, 81)));
  EXPECT_FALSE(decode(at(at(at(present, kMark, 1), kMark + 1, 1), kMark + 3, 16)));
  EXPECT_FALSE(decode(at(present, kMark + 2, 219)));
  EXPECT_EQ(decode({4, 0xE8, 3, 0, 0, 0, 0, 0, 0})->timeout_ms, 1000);
  // The longest wait there is, and no longer.
  EXPECT_EQ(decode({4, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})->timeout_ms, kHostTimeoutLimitMs);
  EXPECT_FALSE(decode({4, 0, 0, 0, 0x80, 0, 0, 0, 0}));
  EXPECT_FALSE(decode({4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_FALSE(decode(at(present, kThen + 1 + 7, 0x7F)));
  EXPECT_EQ(decode({9, 2, 1})->key, (Key{Key::Kind::kModifier, 1}));
  EXPECT_EQ(decode({12, 0xFF, 0xFF, 0xFF, 0xFF})->status, -1);
  // Another version is read, for the greeted side to refuse.
  EXPECT_EQ(decode({1, 'A', 'N', 'G', 'H', 9, 0})->version, 9);
}

TEST(HostProtocol, MalformedPacketsAreRefused) {
  const Bytes cases[] = {
      {},
      {0},
      {13},
      {255},
      {1, 'A', 'N', 'G', 'X', 1, 0},                 // another magic
      {1, 'A', 'N', 'G', 'H', 1},                    // short
      {5, 0},                                        // long
      {9, 4, 0},                                     // no such key kind
      {4, 0xFE, 255, 255, 255, 255, 255, 255, 255},  // timeout -2
      {3, 0, 0, 0, 0, 0, 0, 0, 0},                   // a present without its palette
      {12, 0, 0, 0},
  };
  for (const Bytes& packet : cases) EXPECT_FALSE(decode(packet)) << packet.size() << " bytes";
}

// The tests below run the chain's programs as children of the test made by
// fork; on Windows the pipe, the checks of a program and a served chain are
// tested in tests/windows/host_pipe_test.cpp.
#if !defined(_WIN32)

class HostSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair_), 0);
  }
  void TearDown() override {
    for (int fd : pair_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int pair_[2] = {-1, -1};
};

TEST_F(HostSockets, MessagesAndADescriptorPass) {
  EXPECT_EQ(receiveHostMessage(pair_[1], HostWait::kNo).kind, HostReceipt::Kind::kNothing);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_TRUE(sendHostMessage(pair_[0], {.type = Type::kWelcome}, pipe_fds[1]));
  ASSERT_TRUE(sendHostMessage(pair_[0], {.type = Type::kKey, .key = {Key::Kind::kCharacter, 'x'}}));
  const HostReceipt welcome = receiveHostMessage(pair_[1], HostWait::kUntilOne);
  ASSERT_EQ(welcome.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(welcome.message.type, Type::kWelcome);
  ASSERT_TRUE(welcome.passed_fd);
  // The descriptor that came is the pipe's writing end: what goes in comes out.
  ASSERT_EQ(::write(welcome.passed_fd.get(), "k", 1), 1);
  char byte = 0;
  ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'k');
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  const HostReceipt key = receiveHostMessage(pair_[1], HostWait::kUntilOne);
  ASSERT_EQ(key.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(key.message.key, (Key{Key::Kind::kCharacter, 'x'}));
  EXPECT_FALSE(key.passed_fd);
}

TEST_F(HostSockets, OversizedAndForeignPacketsAreMalformed) {
  const std::uint8_t longer[kHostMessageMaxSize + 8] = {11};
  ASSERT_EQ(::send(pair_[0], longer, sizeof longer, 0), static_cast<ssize_t>(sizeof longer));
  EXPECT_EQ(receiveHostMessage(pair_[1], HostWait::kUntilOne).kind, HostReceipt::Kind::kMalformed);
  const std::uint8_t unknown[] = {42};
  ASSERT_EQ(::send(pair_[0], unknown, sizeof unknown, 0), 1);
  EXPECT_EQ(receiveHostMessage(pair_[1], HostWait::kUntilOne).kind, HostReceipt::Kind::kMalformed);
}

TEST_F(HostSockets, TheOtherEndClosing) {
  ::close(pair_[0]);
  pair_[0] = -1;
  EXPECT_EQ(receiveHostMessage(pair_[1], HostWait::kUntilOne).kind, HostReceipt::Kind::kClosed);
  EXPECT_FALSE(sendHostMessage(pair_[1], {.type = Type::kBell}));
}

// A descriptor named as the display host's is taken only when it is a Unix
// packet socket whose other end is this process's parent; otherwise the
// program opens its own display, and the setting is dropped so that the
// next program does not try it again.
TEST(HandedOverDisplay, OnlyTheParentsPacketSocketIsTaken) {
  EXPECT_EQ(::unsetenv(kHostVariable), 0);
  EXPECT_EQ(handedOverDisplay(), nullptr);
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  int stream[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream), 0);
  // A packet socket pair of this process's own: its peer is not the parent.
  int packet[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, packet), 0);
  const std::string settings[] = {"",
                                  "x",
                                  "-1",
                                  "1",
                                  "12345678901",
                                  std::to_string(pipe_fds[0]),
                                  std::to_string(stream[0]),
                                  std::to_string(packet[0]) + " ",
                                  std::to_string(packet[0])};
  for (const std::string& setting : settings) {
    SCOPED_TRACE("\"" + setting + "\"");
    ASSERT_EQ(::setenv(kHostVariable, setting.c_str(), 1), 0);
    EXPECT_EQ(handedOverDisplay(), nullptr);
    EXPECT_EQ(std::getenv(kHostVariable), nullptr);
  }
  // Nothing was sent to a socket that was not the host's.
  EXPECT_EQ(receiveHostMessage(packet[1], HostWait::kNo).kind, HostReceipt::Kind::kNothing);
  for (int fd : {pipe_fds[0], pipe_fds[1], stream[0], stream[1], packet[0], packet[1]}) ::close(fd);
}

// A program of the chain, run in a child of the test: it takes the display
// handed over on the channel's chain end, does `script`, writes what it got
// to `report` and ends with 0, or with the status of a PlatformExit.
using ProgramScript = std::string (*)(Display& display);

pid_t startProgram(const HostChannel& channel, ProgramScript script, int report) {
  const pid_t program = ::fork();
  if (program != 0) return program;
  // The host's end is the host's alone, as the exec of a real chain leaves it.
  ::close(channel.host_end.get());
  ::setenv(kHostVariable, std::to_string(channel.chain_end.get()).c_str(), 1);
  int status = 0;
  try {
    const std::unique_ptr<Display> display = handedOverDisplay();
    if (!display) ::_exit(10);
    const std::string got = script(*display);
    if (!got.empty() &&
        ::write(report, got.data(), got.size()) != static_cast<ssize_t>(got.size())) {
      status = 12;
    }
  } catch (const PlatformExit& exit) {
    status = exit.status;
  }
  ::_exit(status);
}

// A key as a program reports it: the character, "?" for another key, "-"
// for none.
std::string keyText(const std::optional<Key>& key) {
  if (!key) return "-";
  return key->kind == Key::Kind::kCharacter ? std::string(1, static_cast<char>(key->code)) : "?";
}

// The next message on the host's end, waiting for it up to 10 seconds.
HostReceipt nextMessage(int socket) {
  pollfd wait{socket, POLLIN, 0};
  EXPECT_EQ(::poll(&wait, 1, 10000), 1);
  return receiveHostMessage(socket, HostWait::kNo);
}

// The program's side as a host sees it: two pictures presented one after
// the other travel as one present, naming the rows of both and the mark of
// the second, with the key wait that follows; the shared raster holds the
// second picture.
TEST(HandedOverDisplay, PicturesGoWithTheKeyRequestAfterThem) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const pid_t program = startProgram(
      *channel,
      [](Display& display) -> std::string {
        // A screen changed in row 3, presented, then in row 5.
        Screen screen;
        screen.setGraphicsScreen();
        screen.paintCell(3, 1, 'A', 15);
        display.present(screen);
        screen.paintCell(5, 1, 'B', 15);
        screen.toggleMark({5, 2, 219, 15});
        display.present(screen);
        if (display.waitKey(std::nullopt) != characterKey('k')) ::_exit(11);
        return "";
      },
      -1);
  ASSERT_GE(program, 0);
  channel->chain_end.reset();
  const int host = channel->host_end.get();
  const HostReceipt hello = nextMessage(host);
  ASSERT_EQ(hello.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(hello.message.type, Type::kHello);
  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kWelcome}, channel->raster_fd.get()));
  const HostReceipt present = nextMessage(host);
  ASSERT_EQ(present.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(present.message.type, Type::kPresent);
  EXPECT_EQ(present.message.rows, 1u << 2 | 1u << 4);
  EXPECT_EQ(present.message.then, Type::kWaitKey);
  EXPECT_EQ(present.message.timeout_ms, -1);
  EXPECT_EQ(present.message.mark, (CellMark{5, 2, 219, 15}));
  Screen expected;
  expected.setGraphicsScreen();
  expected.paintCell(3, 1, 'A', 15);
  expected.paintCell(5, 1, 'B', 15);
  expected.xorCell(5, 2, 219, 15);
  EXPECT_EQ(channel->picture(), expected.raster());
  // Nothing else came before the answer.
  EXPECT_EQ(receiveHostMessage(host, HostWait::kNo).kind, HostReceipt::Kind::kNothing);
  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kKey, .key = characterKey('k')}));
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A wait longer than the protocol's longest asks for the longest, rather
// than for a message the host could not read.
TEST(HandedOverDisplay, AWaitLongerThanTheLongestAsksForTheLongest) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const pid_t program = startProgram(
      *channel, [](Display& display) { return keyText(display.waitKey(milliseconds::max())); }, -1);
  ASSERT_GE(program, 0);
  channel->chain_end.reset();
  const int host = channel->host_end.get();
  ASSERT_EQ(nextMessage(host).message.type, Type::kHello);
  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kWelcome}, channel->raster_fd.get()));
  const HostReceipt wait = nextMessage(host);
  ASSERT_EQ(wait.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(wait.message.type, Type::kWaitKey);
  EXPECT_EQ(wait.message.timeout_ms, kHostTimeoutLimitMs);
  ASSERT_TRUE(sendHostMessage(host, {.type = Type::kNoKey}));
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
}

// The raster the host shares cannot be made shorter or longer by a program,
// so that the host never reads past its end.
TEST(HostChannelRaster, IsSealedInSize) {
  const std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const int fd = channel->raster_fd.get();
  EXPECT_NE(::ftruncate(fd, 0), 0);
  EXPECT_NE(::ftruncate(fd, 2 * sizeof(Raster)), 0);
  struct stat status;
  ASSERT_EQ(::fstat(fd, &status), 0);
  EXPECT_EQ(status.st_size, static_cast<off_t>(sizeof(Raster)));
}

// A host that answers the hello in another version, or with a raster that a
// program could cut short, is refused: the program ends with status 2 rather
// than take a display that is not as it expects.
TEST(HandedOverDisplay, AWelcomeOfAnotherVersionOrAnUnsealedRasterIsRefused) {
  const struct {
    const char* what;
    std::uint16_t version;
    bool sealed;
    int status;
  } cases[] = {
      {"ours", kHostProtocolVersion, true, 0},
      {"another version", kHostProtocolVersion + 1, true, 2},
      {"an older version", kHostProtocolVersion - 1, true, 2},
      {"an unsealed raster", kHostProtocolVersion, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<HostChannel> channel = openHostChannel();
    ASSERT_TRUE(channel);
    UniqueFd unsealed(::memfd_create("raster", MFD_CLOEXEC));
    ASSERT_EQ(::ftruncate(unsealed.get(), sizeof(Raster)), 0);
    const pid_t program = startProgram(
        *channel, [](Display&) -> std::string { return ""; }, -1);
    ASSERT_GE(program, 0);
    channel->chain_end.reset();
    ASSERT_EQ(nextMessage(channel->host_end.get()).message.type, Type::kHello);
    ASSERT_TRUE(sendHostMessage(channel->host_end.get(),
                                {.type = Type::kWelcome, .version = c.version},
                                c.sealed ? channel->raster_fd.get() : unsealed.get()));
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

// A display for the host's tests: it gives its keys one per look, from a
// list (to every look, or only to looks that do not wait: keys that arrived
// while no one waited), takes note of every call, and fails in the call
// named.
class FakeDisplay final : public Display {
 public:
  enum class Failure { kPlatformExit, kException };
  enum class Gives { kToEveryLook, kWithoutWaiting };
  static constexpr int kFailureStatus = 5;

  explicit FakeDisplay(std::vector<Key> keys, Gives gives = Gives::kToEveryLook)
      : keys_(keys.begin(), keys.end()), gives_(gives) {}
  FakeDisplay(std::string fails_in, Failure failure)
      : fails_in_(std::move(fails_in)), failure_(failure) {}

  void present(const Screen&) override { call("present"); }
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override {
    call("waitKey");
    const bool looks = gives_ == Gives::kToEveryLook || timeout == milliseconds(0);
    if (looks && !keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // As a display's wait: it ends on its time or on the descriptor.
    pollfd wake{wake_fd_, POLLIN, 0};
    ::poll(&wake, 1, timeout ? static_cast<int>(timeout->count()) : -1);
    return std::nullopt;
  }
  void discardPendingKeys() override {
    call("discardPendingKeys");
    keys_.clear();
  }
  void bell() override { call("bell"); }
  milliseconds monotonicNow() override { return milliseconds(0); }
  WallClock wallNow() override { return {}; }
  void sleepFor(milliseconds) override {}
  void restoreTextScreen() override { call("restoreTextScreen"); }
  HandOver prepareHandOver() override { return {}; }
  void wakeOnReadable(int fd) override {
    call("wakeOnReadable");
    wake_fd_ = fd;
  }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void call(const std::string& name) {
    calls_.push_back(name);
    if (name != fails_in_) return;
    const std::string message = "the display failed in " + name;
    if (failure_ == Failure::kException) throw std::runtime_error(message);
    throw PlatformExit{kFailureStatus, message};
  }

  std::deque<Key> keys_;
  Gives gives_ = Gives::kToEveryLook;
  std::string fails_in_;
  Failure failure_ = Failure::kPlatformExit;
  std::vector<std::string> calls_;
  int wake_fd_ = -1;
};

// A host serving a program of its own from a fake display, in this process.
struct ServedRun {
  HostOutcome outcome;
  std::string report;  // what the program wrote of what it got
  pid_t program = -1;
};

ServedRun serve(FakeDisplay& display, ProgramScript script) {
  ServedRun run;
  std::optional<HostChannel> channel = openHostChannel();
  EXPECT_TRUE(channel);
  if (!channel) return run;
  int report[2];
  EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
  run.program = startProgram(*channel, script, report[1]);
  ::close(report[1]);
  channel->chain_end.reset();
  KeyRecorder recorder(nullptr);
  ChainProcess chain(run.program);
  EXPECT_NO_THROW(run.outcome = serveChain(display, *channel, chain, recorder));
  char bytes[256];
  for (ssize_t n; (n = ::read(report[0], bytes, sizeof bytes)) > 0;) run.report.append(bytes, n);
  ::close(report[0]);
  return run;
}

// The keys the host holds keep their order, and a discard drops them all:
// the program gets what the display gave, in order, and nothing after a
// discard.
TEST(DisplayHost, KeysKeepTheirOrderAndADiscardDropsThemAll) {
  using Gives = FakeDisplay::Gives;
  const struct {
    const char* what;
    Gives gives;
    ProgramScript script;
    const char* report;
  } cases[] = {
      {"two looks for keys that arrived", Gives::kWithoutWaiting,
       [](Display& d) {
         std::string got = keyText(d.arrivedKey());
         return got + keyText(d.arrivedKey());
       },
       "12"},
      {"keys that came while the program was busy", Gives::kToEveryLook,
       [](Display& d) {
         d.sleepFor(milliseconds(200));
         std::string got = keyText(d.waitKey(std::nullopt));
         got += keyText(d.waitKey(std::nullopt));
         return got + keyText(d.waitKey(milliseconds(0)));
       },
       "12-"},
      {"a discard of the keys held", Gives::kWithoutWaiting,
       [](Display& d) {
         const std::string got = keyText(d.arrivedKey());
         d.discardPendingKeys();
         return got + keyText(d.waitKey(milliseconds(0)));
       },
       "1-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisplay display({characterKey('1'), characterKey('2')}, c.gives);
    const ServedRun run = serve(display, c.script);
    EXPECT_EQ(run.report, c.report);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(run.outcome.message, "");
  }
}

// The call of the program of ADisplayThatFailsInAnyCallEndsTheRunAlike's
// row, set before the program's process is started.
void (*g_call)(Display&) = nullptr;

// A display that fails in any of its calls ends the run the same way: the
// program is told to end with the failure's status, the host calls the
// display no more, says the failure's message, and leaves no child behind.
TEST(DisplayHost, ADisplayThatFailsInAnyCallEndsTheRunAlike) {
  using Failure = FakeDisplay::Failure;
  const auto present = [](Display& d) {
    Screen screen;
    d.present(screen);
  };
  const struct {
    const char* fails_in;
    Failure failure;
    void (*call)(Display&);  // before a wait for a key
    int status;
  } cases[] = {
      {"wakeOnReadable", Failure::kPlatformExit, [](Display&) {}, 5},
      {"present", Failure::kPlatformExit, present, 5},
      {"waitKey", Failure::kPlatformExit, [](Display&) {}, 5},
      {"waitKey", Failure::kPlatformExit, [](Display& d) { d.arrivedKey(); }, 5},
      {"discardPendingKeys", Failure::kPlatformExit, [](Display& d) { d.discardPendingKeys(); }, 5},
      {"bell", Failure::kPlatformExit, [](Display& d) { d.bell(); }, 5},
      // A hand-over that fails gives the display back for its message.
      {"restoreTextScreen", Failure::kPlatformExit,
       [](Display& d) { handOverTo(d, diskProgramStarter(), "/nonexistent/angulon.agn"); }, 5},
      {"present", Failure::kException, present, 1},
  };
  for (const auto& c : cases) {
    const bool throws = c.failure == Failure::kException;
    SCOPED_TRACE(std::string(c.fails_in) + (throws ? " (throws)" : ""));
    g_call = c.call;
    FakeDisplay display(c.fails_in, c.failure);
    const ServedRun run = serve(display, [](Display& d) {
      g_call(d);
      return keyText(d.waitKey(std::nullopt));
    });
    EXPECT_EQ(run.outcome.status, c.status);
    EXPECT_EQ(run.outcome.message, std::string(throws ? "angulon: the display failed: " : "") +
                                       "the display failed in " + c.fails_in);
    EXPECT_EQ(run.report, "") << "the program went on";
    ASSERT_FALSE(display.calls().empty());
    EXPECT_EQ(display.calls().back(), c.fails_in) << "the display was called after it failed";
    // The program was waited for: no child of this process is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

// A program of another build greeting the host in another version is told
// the host's version, with no raster, and the run ends with status 2 and a
// message that says why.
TEST(DisplayHost, AHelloOfAnotherVersionEndsTheRun) {
  std::optional<HostChannel> channel = openHostChannel();
  ASSERT_TRUE(channel);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program of another build: it says its version, then ends as the
    // host tells it, if it is told a version of the host's and no raster.
    const int socket = channel->chain_end.get();
    HostMessage hello{.type = Type::kHello, .version = kHostProtocolVersion + 7};
    if (!sendHostMessage(socket, hello)) ::_exit(20);
    const HostReceipt welcome = receiveHostMessage(socket, HostWait::kUntilOne);
    if (welcome.message.type != Type::kWelcome || welcome.message.version != kHostProtocolVersion ||
        welcome.passed_fd) {
      ::_exit(21);
    }
    const HostReceipt end = receiveHostMessage(socket, HostWait::kUntilOne);
    ::_exit(end.message.type == Type::kEnd ? end.message.status : 22);
  }
  channel->chain_end.reset();
  FakeDisplay display({});
  KeyRecorder recorder(nullptr);
  ChainProcess chain(program);
  const HostOutcome outcome = serveChain(display, *channel, chain, recorder);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.message.find("speaks version " + std::to_string(kHostProtocolVersion + 7)),
            std::string::npos)
      << outcome.message;
}

#endif

// A deadline of any length: the longest has no end rather than one in the
// past.
TEST(Deadline, SaturatesAtTheClocksEnd) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  EXPECT_EQ(deadlineAfter(now, milliseconds(1500)), now + milliseconds(1500));
  EXPECT_EQ(deadlineAfter(now, milliseconds(0)), now);
  EXPECT_EQ(deadlineAfter(now, milliseconds::max()), Clock::time_point::max());
  EXPECT_EQ(deadlineAfter(now, std::chrono::duration_cast<milliseconds>(Clock::duration::max())),
            Clock::time_point::max());
}

}  // namespace
}  // namespace angulon
