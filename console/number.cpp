#include "console/number.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/error.h"

namespace angulon {
namespace {

// Characters skipped between the parts of a typed entry.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Characters ignored wherever they stand inside a number.
bool isIgnored(char c) {
  return isBlank(c) || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of c as a digit of the base (8, 10 or 16), or -1.
int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  }
  return v < base ? v : -1;
}

// At most this many significant decimal digits take part in a value.
constexpr int kSignificantDigits = 18;

// From this magnitude, rounding to single precision gives no finite value.
constexpr double kSingleOverflow = 0x1p128 - 0x1p103;

// The number found at the start of a text.
struct Scan {
  double value = 0.0;
  std::size_t end = 0;  // where reading stopped
  bool whole = true;    // written without decimal point and exponent
  bool overflow = false;
};

// A whole number given bit by bit, most significant first, rounded to the
// nearest double (an exact half to even).
class BinaryValue {
 public:
  void push(int bit) {
    if (count_ == 0 && bit == 0) return;  // leading zero
    if (count_ < 64) {
      top_ = (top_ << 1) | static_cast<std::uint64_t>(bit);
    } else if (bit != 0) {
      sticky_ = true;
    }
    ++count_;
  }

  // The rounded value; infinite when beyond the double range.
  double value() const {
    if (count_ == 0) return 0.0;
    if (count_ > 1024) return HUGE_VAL;
    const int kept = count_ < 64 ? static_cast<int>(count_) : 64;
    if (kept <= 53) return static_cast<double>(top_);  // exact, and count_ == kept
    const int drop = kept - 53;
    std::uint64_t mantissa = top_ >> drop;
    const std::uint64_t rest = top_ & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (sticky_ || (mantissa & 1) != 0))) ++mantissa;
    // mantissa × 2^(count_ − 53), put together from its bits (the maths
    // library is not linked for this one scaling).
    int exponent = static_cast<int>(count_) - 1;  // of the leading bit
    if (mantissa >> 53) {
      mantissa >>= 1;  // the rounding carried into a new leading bit
      ++exponent;
    }
    if (exponent > 1023) return HUGE_VAL;
    const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                               (mantissa & ((std::uint64_t{1} << 52) - 1));
    double out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
  }

 private:
  std::uint64_t top_ = 0;  // the first (up to) 64 significant bits
  std::size_t count_ = 0;  // significant bits in all
  bool sticky_ = false;    // a 1 among the bits after the first 64
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  Scan scan() {
    Scan result;
    skipIgnored();
    if (peek() == '&' && scanRadix(result)) return result;
    scanDecimal(result);
    return result;
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  char peekAt(std::size_t offset) const {
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
  }
  void skipIgnored() {
    while (pos_ < text_.size() && isIgnored(text_[pos_])) ++pos_;
  }

  // &H with hexadecimal digits, &O with octal digits, or & directly followed
  // by octal digits. The first digit must follow the prefix directly;
  // without one the text holds no number here.
  bool scanRadix(Scan& result) {
    std::size_t digits_at = pos_ + 1;
    int base = 8;
    int bits_per_digit = 3;
    const char letter = peekAt(1);
    if (letter == 'H' || letter == 'h') {
      base = 16;
      bits_per_digit = 4;
      digits_at = pos_ + 2;
    } else if (letter == 'O' || letter == 'o') {
      digits_at = pos_ + 2;
    }
    if (digits_at >= text_.size() || digitValue(text_[digits_at], base) < 0) return false;

    pos_ = digits_at;
    BinaryValue bits;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isIgnored(c)) {
        ++pos_;
        continue;
      }
      const int d = digitValue(c, base);
      if (d < 0) break;
      for (int i = bits_per_digit - 1; i >= 0; --i) bits.push((d >> i) & 1);
      ++pos_;
    }
    result.value = bits.value();
    result.overflow = !std::isfinite(result.value);
    if (result.overflow) result.value = 0.0;
    result.whole = true;
    result.end = pos_;
    return true;
  }

  void scanDecimal(Scan& result) {
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++pos_;
    }

    std::string digits;         // the significant digits that take part
    long long point_shift = 0;  // power of ten that places the point after them
    bool saw_digit = false;
    bool saw_point = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isIgnored(c)) {
        ++pos_;
      } else if (isDigit(c)) {
        saw_digit = true;
        if (digits.empty() && c == '0') {
          if (saw_point) --point_shift;  // a leading zero after the point
        } else if (digits.size() < kSignificantDigits) {
          digits.push_back(c);
          if (saw_point) --point_shift;
        } else if (!saw_point) {
          ++point_shift;  // a digit beyond those that take part, before the point
        }
        ++pos_;
      } else if (c == '.' && !saw_point) {
        saw_point = true;
        result.whole = false;
        ++pos_;
      } else {
        break;
      }
    }

    long long exponent = 0;
    const char mark = peek();
    if (saw_digit && (mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd')) {
      result.whole = false;
      ++pos_;
      skipIgnored();
      bool exponent_negative = false;
      if (peek() == '+' || peek() == '-') {
        exponent_negative = peek() == '-';
        ++pos_;
      }
      while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (isIgnored(c)) {
          ++pos_;
        } else if (isDigit(c)) {
          // Far beyond any exponent that gives a finite non-zero value.
          if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
          ++pos_;
        } else {
          break;
        }
      }
      if (exponent_negative) exponent = -exponent;
    }
    result.end = pos_;

    if (digits.empty()) {
      // No digit gives 0; written zeros keep their sign.
      result.value = negative && saw_digit ? -0.0 : 0.0;
      return;
    }

    // digits * 10^power, converted with correct rounding. Up to 18 digits
    // and a power within +-100000 cover every finite and non-zero result.
    long long power = point_shift + exponent;
    if (power > 100000) power = 100000;
    if (power < -100000) power = -100000;
#if FLT_EVAL_METHOD == 0
    // Up to 15 digits are a whole number that a double holds exactly, as it
    // holds 10^0 to 10^22: one multiplication or division then rounds once,
    // to the same value as the conversion below.
    if (digits.size() <= 15 && power >= -22 && power <= 22) {
      static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      std::int64_t whole = 0;
      for (const char c : digits) whole = whole * 10 + (c - '0');
      const double magnitude = static_cast<double>(whole);
      const double scaled = power >= 0 ? magnitude * kTens[power] : magnitude / kTens[-power];
      result.value = negative ? -scaled : scaled;
      return;
    }
#endif
    const std::string canonical = (negative ? "-" : "") + digits + "e" + std::to_string(power);
    const double value = std::strtod(canonical.c_str(), nullptr);
    if (!std::isfinite(value)) {
      result.overflow = true;
      return;
    }
    result.value = value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

double valueOf(std::string_view text, SourcePlace where) {
  const Scan scan = Scanner(text).scan();
  if (scan.overflow) throw ArithmeticError(message::kOverflow, where);
  return scan.value;
}

NumberEntry parseNumberEntry(std::string_view entry) {
  using Status = NumberEntry::Status;
  const Scan scan = Scanner(entry).scan();
  std::size_t pos = scan.end;

  char type_mark = '\0';
  if (pos < entry.size() &&
      (entry[pos] == '!' || entry[pos] == '#' || entry[pos] == '%' || entry[pos] == '&')) {
    type_mark = entry[pos];
    ++pos;
  }
  while (pos < entry.size() && isBlank(entry[pos])) ++pos;
  if (pos != entry.size()) return {Status::kRedo, 0.0f};

  if (scan.overflow) return {Status::kOverflow, 0.0f};
  if (type_mark == '%' || type_mark == '&') {
    const double low = type_mark == '%' ? -32768.0 : -2147483648.0;
    const double high = type_mark == '%' ? 32767.0 : 2147483647.0;
    if (!scan.whole || scan.value < low || scan.value > high) {
      return {Status::kTypeMismatch, 0.0f};
    }
  }
  if (std::fabs(scan.value) >= kSingleOverflow) return {Status::kOverflow, 0.0f};
  return {Status::kFits, static_cast<float>(scan.value)};
}

std::optional<std::string> parseTextEntry(std::string_view entry) {
  std::size_t pos = 0;
  while (pos < entry.size() && isBlank(entry[pos])) ++pos;

  if (pos < entry.size() && entry[pos] == '"') {
    const std::size_t start = pos + 1;
    const std::size_t close = entry.find('"', start);
    if (close == std::string_view::npos) return std::string(entry.substr(start));
    pos = close + 1;
    while (pos < entry.size() && isBlank(entry[pos])) ++pos;
    if (pos != entry.size()) return std::nullopt;
    return std::string(entry.substr(start, close - start));
  }

  const std::size_t comma = entry.find(',', pos);
  if (comma != std::string_view::npos) return std::nullopt;
  std::size_t end = entry.size();
  while (end > pos && entry[end - 1] == ' ') --end;
  return std::string(entry.substr(pos, end - pos));
}

}  // namespace angulon
