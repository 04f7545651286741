/*
 * Turns messages into packets and back. Both directions switch on the type and must put and get
 * the same fields in the same order and widths, since nothing in a packet names its fields. The
 * encoder checks no values; the decoder first matches the packet's length against hostPacketSize,
 * which is what lets Reader go without bounds checks, and then refuses fields out of range. A
 * changed field therefore touches both switches and hostPacketSize together.
 */
#include "console/backends/host/host_protocol.h"

namespace angulon {
namespace {

// Appends each value low byte first, in as many bytes as its type has, so that the argument's type
// sets the layout: the u16 4 becomes 04 00, the i64 -1 eight bytes of FF.
class Writer {
 public:
  explicit Writer(HostMessageType type) { bytes_.push_back(static_cast<std::uint8_t>(type)); }
  template <typename T>
  void put(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  template <typename T>
  T get() {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += sizeof(T);
    // Narrowing restores the sign: four bytes of FF read as an i32 give -1.
    return static_cast<T>(value);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  // Starts past the type byte, which decodeHostMessage reads itself.
  std::size_t at_ = 1;
};

bool timeoutAllowed(std::int64_t timeout_ms) {
  return timeout_ms >= -1 && timeout_ms <= kHostTimeoutLimitMs;
}

}  // namespace

std::vector<std::uint8_t> encodeHostMessage(const HostMessage& message) {
  Writer out(message.type);
  switch (message.type) {
    case HostMessageType::kHello:
    case HostMessageType::kWelcome:
      out.put(kHostProtocolMagic);
      out.put(message.version);
      break;
    case HostMessageType::kPresent:
      out.put(message.generation);
      for (const Rgb c : message.palette) {
        out.put(c.r);
        out.put(c.g);
        out.put(c.b);
      }
      out.put(message.rows);
      {
        // An absent mark still takes its four bytes, as a default CellMark, so that the packet
        // keeps its fixed size.
        const CellMark mark = message.mark.value_or(CellMark{});
        for (const int field : {mark.row, mark.column, int{mark.code}, mark.colour}) {
          out.put(static_cast<std::uint8_t>(field));
        }
      }
      out.put(static_cast<std::uint8_t>(message.then));
      out.put(message.timeout_ms);
      break;
    case HostMessageType::kWaitKey:
      out.put(message.timeout_ms);
      break;
    case HostMessageType::kKey:
      out.put(static_cast<std::uint8_t>(message.key.kind));
      out.put(message.key.code);
      break;
    case HostMessageType::kEnd:
      out.put(message.status);
      break;
    default:
      break;
  }
  return out.take();
}

std::optional<HostMessage> decodeHostMessage(std::span<const std::uint8_t> packet) {
  if (packet.empty()) return std::nullopt;
  HostMessage message;
  message.type = static_cast<HostMessageType>(packet[0]);
  const std::size_t size = hostPacketSize(message.type);
  // A first byte of 13 names no type and so has size 0; a kWaitKey of 8 bytes instead of 9 is
  // refused here too.
  if (size == 0 || packet.size() != size) return std::nullopt;
  Reader in(packet);
  switch (message.type) {
    case HostMessageType::kHello:
    case HostMessageType::kWelcome:
      if (in.get<std::uint32_t>() != kHostProtocolMagic) return std::nullopt;
      message.version = in.get<std::uint16_t>();
      break;
    case HostMessageType::kPresent:
      message.generation = in.get<std::uint64_t>();
      for (Rgb& c : message.palette) {
        c.r = in.get<std::uint8_t>();
        c.g = in.get<std::uint8_t>();
        c.b = in.get<std::uint8_t>();
      }
      message.rows = in.get<std::uint32_t>();
      // Only bits 0 to kTextRows - 1 name a row; a higher one refuses the packet.
      if (message.rows >> kTextRows != 0) return std::nullopt;
      {
        CellMark mark;
        mark.row = in.get<std::uint8_t>();
        mark.column = in.get<std::uint8_t>();
        mark.code = in.get<std::uint8_t>();
        mark.colour = in.get<std::uint8_t>();
        if (mark.row != 0) {
          if (mark.row > kTextRows || mark.column < 1 || mark.column > kTextColumns ||
              mark.colour > 15) {
            return std::nullopt;
          }
          message.mark = mark;
        } else if (mark != CellMark{}) {
          // Row 0 stands for no mark only with the other fields at their defaults, so that absence
          // has a single encoding.
          return std::nullopt;
        }
      }
      message.then = static_cast<HostMessageType>(in.get<std::uint8_t>());
      if (message.then != HostMessageType::kWaitKey &&
          message.then != HostMessageType::kArrivedKey && message.then != HostMessageType::kDone) {
        return std::nullopt;
      }
      message.timeout_ms = in.get<std::int64_t>();
      if (!timeoutAllowed(message.timeout_ms)) return std::nullopt;
      break;
    case HostMessageType::kWaitKey:
      message.timeout_ms = in.get<std::int64_t>();
      if (!timeoutAllowed(message.timeout_ms)) return std::nullopt;
      break;
    case HostMessageType::kKey: {
      const auto kind = in.get<std::uint8_t>();
      // Checked as a number before the cast, so that no Key gets a kind past the last one.
      if (kind > static_cast<std::uint8_t>(Key::Kind::kBreak)) return std::nullopt;
      message.key = Key{static_cast<Key::Kind>(kind), in.get<std::uint8_t>()};
      break;
    }
    case HostMessageType::kEnd:
      message.status = in.get<std::int32_t>();
      break;
    default:
      break;
  }
  return message;
}

}  // namespace angulon
