// The display host's message decoder on arbitrary packets: it takes exactly
// the packets a reading of the protocol written here another way takes
// (type, size and field ranges from the table in host_protocol.h), and a
// packet it takes is given back byte for byte by the encoder, so nothing
// is lost or made up on the way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/backends/host/host_protocol.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

// Whether the protocol's table allows the packet.
FUZZ_ORACLE bool allowed(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const auto le64 = [&](std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[at + i];
    return static_cast<std::int64_t>(v);
  };
  // A timeout: -1 for none, else up to 2^31 - 1 ms.
  const auto timeout = [](std::int64_t ms) { return ms >= -1 && ms <= 0x7FFFFFFF; };
  switch (data[0]) {
    case 1:  // hello
    case 2:  // welcome
      return size == 7 && data[1] == 'A' && data[2] == 'N' && data[3] == 'G' && data[4] == 'H';
    case 3:  // present: generation, 16 colours, a mask of the 25 text rows (its
             // top byte, little-endian, at 60), a mark (row, column, code,
             // colour at 61: all 0 for none, else in a cell of the grid in
             // one of 16 colours), then: a key wait, a look for an arrived
             // key, or nothing (done); a timeout, -1 for none
      if (size != 1 + 8 + 48 + 4 + 4 + 1 + 8) return false;
      if (data[61] == 0 ? (data[62] | data[63] | data[64]) != 0
                        : data[61] > 25 || data[62] < 1 || data[62] > 80 || data[64] > 15) {
        return false;
      }
      return data[60] < 2 && (data[65] == 4 || data[65] == 5 || data[65] == 11) &&
             timeout(le64(66));
    case 4:  // wait for a key: timeout, -1 for none
      return size == 9 && timeout(le64(1));
    case 9:  // a key: kind (character, extended, modifier, break), code
      return size == 3 && data[1] <= 3;
    case 12:  // end: status
      return size == 5;
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
      return size == 1;
    default:
      return false;
  }
}

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace angulon;
  const auto message = decodeHostMessage(std::span(data, size));
  FUZZ_CHECK(message.has_value() == allowed(data, size),
             std::string(message ? "taken" : "refused") + " against the table, type " +
                 (size ? std::to_string(data[0]) : "none") + ", size " + std::to_string(size));
  if (message) {
    const std::vector<std::uint8_t> again = encodeHostMessage(*message);
    FUZZ_CHECK(again == std::vector<std::uint8_t>(data, data + size),
               "encoding the decoded message gives other bytes");
  }
  return 0;
}
