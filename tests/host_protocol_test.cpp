#include "console/backends/host/host_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backends/host/host.h"
#include "console/backends/host/host_channel.h"
#include "console/screen.h"

namespace angulon {
namespace {

using Bytes = std::vector<std::uint8_t>;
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
      {{.type = Type::kHello}, {1, 'A', 'N', 'G', 'H', 3, 0}},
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

class HostChannel : public ::testing::Test {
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

TEST_F(HostChannel, MessagesAndADescriptorPass) {
  EXPECT_EQ(receiveHostMessage(pair_[1], false).kind, HostReceipt::Kind::kNothing);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_TRUE(sendHostMessage(pair_[0], {.type = Type::kWelcome}, pipe_fds[1]));
  ASSERT_TRUE(sendHostMessage(pair_[0], {.type = Type::kKey, .key = {Key::Kind::kCharacter, 'x'}}));
  const HostReceipt welcome = receiveHostMessage(pair_[1], true);
  ASSERT_EQ(welcome.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(welcome.message.type, Type::kWelcome);
  ASSERT_GE(welcome.passed_fd, 0);
  // The descriptor that came is the pipe's writing end: what goes in comes out.
  ASSERT_EQ(::write(welcome.passed_fd, "k", 1), 1);
  char byte = 0;
  ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'k');
  ::close(welcome.passed_fd);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  const HostReceipt key = receiveHostMessage(pair_[1], true);
  ASSERT_EQ(key.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(key.message.key, (Key{Key::Kind::kCharacter, 'x'}));
  EXPECT_EQ(key.passed_fd, -1);
}

TEST_F(HostChannel, OversizedAndForeignPacketsAreMalformed) {
  const std::uint8_t longer[kHostMessageMaxSize + 8] = {11};
  ASSERT_EQ(::send(pair_[0], longer, sizeof longer, 0), static_cast<ssize_t>(sizeof longer));
  EXPECT_EQ(receiveHostMessage(pair_[1], true).kind, HostReceipt::Kind::kMalformed);
  const std::uint8_t unknown[] = {42};
  ASSERT_EQ(::send(pair_[0], unknown, sizeof unknown, 0), 1);
  EXPECT_EQ(receiveHostMessage(pair_[1], true).kind, HostReceipt::Kind::kMalformed);
}

TEST_F(HostChannel, TheOtherEndClosing) {
  ::close(pair_[0]);
  pair_[0] = -1;
  EXPECT_EQ(receiveHostMessage(pair_[1], true).kind, HostReceipt::Kind::kClosed);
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
  EXPECT_EQ(receiveHostMessage(packet[1], false).kind, HostReceipt::Kind::kNothing);
  for (int fd : {pipe_fds[0], pipe_fds[1], stream[0], stream[1], packet[0], packet[1]}) ::close(fd);
}

// The program's side as a host sees it: two pictures presented one after
// the other travel as one present, naming the rows of both and the mark of
// the second, with the key wait that follows; the shared raster holds the
// second picture.
TEST(HandedOverDisplay, PicturesGoWithTheKeyRequestAfterThem) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  const int shared_fd = ::memfd_create("raster", MFD_CLOEXEC);
  ASSERT_GE(shared_fd, 0);
  ASSERT_EQ(::ftruncate(shared_fd, sizeof(Raster)), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program: a screen changed in row 3, presented, then in row 5.
    ::setenv(kHostVariable, std::to_string(pair[1]).c_str(), 1);
    const std::unique_ptr<Display> display = handedOverDisplay();
    if (!display) ::_exit(10);
    Screen screen;
    screen.setGraphicsScreen();
    screen.paintCell(3, 1, 'A', 15);
    display->present(screen);
    screen.paintCell(5, 1, 'B', 15);
    screen.toggleMark({5, 2, 219, 15});
    display->present(screen);
    const std::optional<Key> key = display->waitKey(std::nullopt);
    ::_exit(key == characterKey('k') ? 0 : 11);
  }
  ::close(pair[1]);
  const auto next = [&] {
    pollfd wait{pair[0], POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 10000), 1);
    return receiveHostMessage(pair[0], false);
  };
  const HostReceipt hello = next();
  ASSERT_EQ(hello.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(hello.message.type, Type::kHello);
  ASSERT_TRUE(sendHostMessage(pair[0], {.type = Type::kWelcome}, shared_fd));
  const HostReceipt present = next();
  ASSERT_EQ(present.kind, HostReceipt::Kind::kMessage);
  EXPECT_EQ(present.message.type, Type::kPresent);
  EXPECT_EQ(present.message.rows, 1u << 2 | 1u << 4);
  EXPECT_EQ(present.message.then, Type::kWaitKey);
  EXPECT_EQ(present.message.timeout_ms, -1);
  EXPECT_EQ(present.message.mark, (CellMark{5, 2, 219, 15}));
  void* shared = ::mmap(nullptr, sizeof(Raster), PROT_READ, MAP_SHARED, shared_fd, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Screen expected;
  expected.setGraphicsScreen();
  expected.paintCell(3, 1, 'A', 15);
  expected.paintCell(5, 1, 'B', 15);
  expected.xorCell(5, 2, 219, 15);
  EXPECT_EQ(*static_cast<const Raster*>(shared), expected.raster());
  ::munmap(shared, sizeof(Raster));
  // Nothing else came before the answer.
  EXPECT_EQ(receiveHostMessage(pair[0], false).kind, HostReceipt::Kind::kNothing);
  ASSERT_TRUE(sendHostMessage(pair[0], {.type = Type::kKey, .key = characterKey('k')}));
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(pair[0]);
  ::close(shared_fd);
}

}  // namespace
}  // namespace angulon
