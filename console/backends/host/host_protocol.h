#pragma once

// The display host's protocol: how a program speaks to the process that
// keeps the window or the terminal for the whole run of the package.
//
// The host and the program chain share a Unix socket pair of type
// SOCK_SEQPACKET: every message is one packet, its first byte the message
// type, then the type's fields, fixed in size, little-endian:
//
//   program -> host                         host -> program
//   kHello      magic u32, version u16       kWelcome  magic u32, version u16
//                                                      (+ the raster's memfd,
//                                                      SCM_RIGHTS)
//   kPresent    generation u64,              kDone, or the answer to then
//               palette 16 x (r, g, b),
//               changed text rows u32,
//               mark row u8 (0: none),
//               column u8, code u8, colour u8,
//               then u8, timeout ms i64
//   kWaitKey    timeout ms i64 (-1: none)    kKey kind u8, code u8 / kNoKey
//   kArrivedKey                              kKey / kNoKey
//   kDiscardKeys                             kDone
//   kBell                                    (no answer)
//   kRelease                                 kDone
//                                            kEnd status i32 (at any time)
//
// Each program of the chain starts with kHello and goes on only after a
// kWelcome of the same version; a host greeted in another version answers
// with its own and ends the run. The raster's memfd is sealed against
// shrinking and growing (a program refuses one that is not), so that no
// program can pull the host's picture from under it. A timeout is at most
// kHostTimeoutLimitMs. The raster of a kPresent (640x350 colour
// numbers) stands in the shared memory of the welcome; the program leaves it
// alone until the host has answered the present. A present's `then` is the
// request that follows the picture, so that a key wait costs one message
// each way: kWaitKey (with the present's timeout) or kArrivedKey, answered
// as that request is; kDone (timeout -1) for none. The shared raster is the
// host's picture
// throughout: a program writes only the bands of the text rows that changed
// (14 pixel lines each) and names them in the mask, bit r for row r + 1, so
// that neither side reads or copies the rest. The mark is the cell mark
// standing in the picture (the line input's cursor), which the host's text
// of the screen leaves out. kRelease asks the host to give the display
// back to its text state at once (a message for standard error follows).
// kEnd says that the display has ended (the window was closed, the terminal
// went away) with the status the program is to end with; every request
// after it is answered with kEnd again. The chain ending is seen by the
// host as the socket's end.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace angulon {

// Raised with every change of the messages or of what they mean.
inline constexpr std::uint16_t kHostProtocolVersion = 4;
inline constexpr std::uint32_t kHostProtocolMagic = 0x48474E41;  // "ANGH"

// The environment variable naming the socket's descriptor a program of the
// chain inherits.
inline constexpr const char* kHostVariable = "ANGULON_DISPLAY_HOST";

enum class HostMessageType : std::uint8_t {
  kHello = 1,
  kWelcome = 2,
  kPresent = 3,
  kWaitKey = 4,
  kArrivedKey = 5,
  kDiscardKeys = 6,
  kBell = 7,
  kRelease = 8,
  kKey = 9,
  kNoKey = 10,
  kDone = 11,
  kEnd = 12,
};

// One message; only the fields of its type count.
struct HostMessage {
  HostMessageType type = HostMessageType::kDone;
  std::uint16_t version = kHostProtocolVersion;  // kHello, kWelcome
  std::uint64_t generation = 0;                  // kPresent
  Palette palette{};                             // kPresent
  std::uint32_t rows = 0;                        // kPresent: below 1 << 25
  std::optional<CellMark> mark = std::nullopt;   // kPresent: on the grid
  // kPresent: kWaitKey, kArrivedKey or kDone (nothing follows).
  HostMessageType then = HostMessageType::kDone;
  std::int64_t timeout_ms = -1;       // kWaitKey, kPresent
  Key key{Key::Kind::kCharacter, 0};  // kKey
  std::int32_t status = 0;            // kEnd
};

// The longest wait for a key a message asks for (about 24.8 days, the
// longest poll waits at once); a longer one is no message.
inline constexpr std::int64_t kHostTimeoutLimitMs = 0x7FFFFFFF;

// The size of each type's packet, the type byte included; 0 for no type.
constexpr std::size_t hostPacketSize(HostMessageType type) {
  switch (type) {
    case HostMessageType::kHello:
    case HostMessageType::kWelcome:
      return 1 + 4 + 2;
    case HostMessageType::kPresent:
      return 1 + 8 + 16 * 3 + 4 + 4 + 1 + 8;
    case HostMessageType::kWaitKey:
      return 1 + 8;
    case HostMessageType::kKey:
      return 1 + 2;
    case HostMessageType::kEnd:
      return 1 + 4;
    case HostMessageType::kArrivedKey:
    case HostMessageType::kDiscardKeys:
    case HostMessageType::kBell:
    case HostMessageType::kRelease:
    case HostMessageType::kNoKey:
    case HostMessageType::kDone:
      return 1;
  }
  return 0;
}

// The largest packet of the protocol.
inline constexpr std::size_t kHostMessageMaxSize = hostPacketSize(HostMessageType::kPresent);

// What each version of the protocol is, as far as the compiler can tell: the
// packet's size of every type (by number, 1-12) and the timeout's limit. The
// layout as built must be the one written down for the current version, so
// that a message changed without raising kHostProtocolVersion does not
// build. A new version gets a line of its own; the lines before stay.
struct HostProtocolLayout {
  std::uint16_t version;
  std::size_t sizes[12];
  std::int64_t timeout_limit;
  friend constexpr bool operator==(const HostProtocolLayout&, const HostProtocolLayout&) = default;
};
inline constexpr HostProtocolLayout kHostProtocolLayouts[] = {
    {2, {7, 7, 70, 9, 1, 1, 1, 1, 3, 1, 1, 5}, 0x7FFFFFFFFFFFFFFF},
    {3, {7, 7, 70, 9, 1, 1, 1, 1, 3, 1, 1, 5}, 0x7FFFFFFF},
    {4, {7, 7, 74, 9, 1, 1, 1, 1, 3, 1, 1, 5}, 0x7FFFFFFF},
};
constexpr HostProtocolLayout builtHostProtocolLayout() {
  HostProtocolLayout layout{kHostProtocolVersion, {}, kHostTimeoutLimitMs};
  for (int type = 1; type <= 12; ++type) {
    layout.sizes[type - 1] = hostPacketSize(static_cast<HostMessageType>(type));
  }
  return layout;
}
static_assert(std::end(kHostProtocolLayouts)[-1] == builtHostProtocolLayout(),
              "the display host's messages changed: raise kHostProtocolVersion and write the "
              "new version's layout in kHostProtocolLayouts");

std::vector<std::uint8_t> encodeHostMessage(const HostMessage& message);

// The message of a packet; nullopt for anything but a whole, well-formed
// message (unknown type, wrong size, wrong magic, a key kind or timeout
// out of range: below -1 or above kHostTimeoutLimitMs). A version other than ours is decoded, for
// the receiver to refuse.
std::optional<HostMessage> decodeHostMessage(std::span<const std::uint8_t> packet);

}  // namespace angulon
