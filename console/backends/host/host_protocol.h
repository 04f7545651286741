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
// kWelcome of the same version. The raster of a kPresent (640x350 colour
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

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace angulon {

// Raised with every change of the messages or of what they mean.
inline constexpr std::uint16_t kHostProtocolVersion = 3;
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

// The largest packet of the protocol.
inline constexpr std::size_t kHostMessageMaxSize = 1 + 8 + 16 * 3 + 4 + 4 + 1 + 8;

std::vector<std::uint8_t> encodeHostMessage(const HostMessage& message);

// The message of a packet; nullopt for anything but a whole, well-formed
// message (unknown type, wrong size, wrong magic, a key kind or timeout
// out of range). A version other than ours is decoded, for the receiver to
// refuse.
std::optional<HostMessage> decodeHostMessage(std::span<const std::uint8_t> packet);

}  // namespace angulon
