#include "console/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "console/error.h"
#include "tests/support/errors.h"

namespace angulon {
namespace {

// The message of the ArithmeticError that valueOf raises, or "" when it
// returns.
std::string valueOfError(const std::string& text) {
  return test::errorOf<ArithmeticError>([&text] { valueOf(text); });
}

struct ValueCase {
  std::string text;
  double expected;
};

TEST(ValueOfTest, ReadsTheNumberAtTheStart) {
  const ValueCase cases[] = {
      {"3.5cm", 3.5},
      {"abc", 0.0},
      {"", 0.0},
      {".5", 0.5},
      {"1e3", 1000.0},
      {"  -2.5D2", -250.0},
      {"2d-1", 0.2},
      {"+4", 4.0},
      {"0.1", 0.1},
      {"12abc", 12.0},
      {"1,2", 1.0},
      {"1.2.3", 1.2},
      {"-", 0.0},
      {"E5", 0.0},
      {".E5", 0.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1.5e3.2", 1500.0},
      {"$5", 0.0},
      {"\x9c"
       "5",
       0.0},  // a code page 437 sign before the digits
      // Blanks and Carriage returns inside a number are ignored.
      {"1 2", 12.0},
      {"1 E 3", 1000.0},
      {"- 5", -5.0},
      {"1\t2\n3\r4", 1234.0},
      {" \t\n 7", 7.0},
      {"1 . 5 e - 1", 0.15},
  };
  for (const auto& c : cases) EXPECT_EQ(valueOf(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ValueOfTest, ReadsHexadecimalAndOctalWholeNumbers) {
  const ValueCase cases[] = {
      {"&H1F", 31.0},
      {"&h1f", 31.0},
      {"&HfF", 255.0},
      {"&o17", 15.0},
      {"&O17", 15.0},
      {"&17", 15.0},
      {"  &H10", 16.0},
      {"&179", 15.0},  // 9 is no octal digit
      {"&H1F 2", 498.0},
      {"&HFFFFFFFF", 4294967295.0},
      // Without a digit right after the prefix there is no number.
      {"&", 0.0},
      {"&H", 0.0},
      {"&HG1", 0.0},
      {"&O8", 0.0},
      {"&8", 0.0},
      {"& 17", 0.0},
      {"&H 1F", 0.0},
      {"-&H10", 0.0},
      // Beyond 53 bits the value is rounded to nearest, a half to even.
      {"&HFFFFFFFFFFFFFF", 0x1p56},
      {"&H20000000000001", 0x1p53},
      {"&H20000000000003", 0x1p53 + 4},
      {"&1777777777777777777777", 0x1p64},
      {"&H0000000000000000000000000001", 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(valueOf(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ValueOfTest, LowBitsBeyondTheFirst64StillBreakATie) {
  // 2^124 + 2^71 is halfway between two doubles; a 1 in the last bit, far
  // after the first 64 bits, makes it round up.
  std::string tie(31, '0');
  tie[31 - 18] = '8';  // 8 * 16^17 = 2^71
  EXPECT_EQ(valueOf("&H1" + tie), 0x1p124);
  std::string above = tie;
  above.back() = '1';
  EXPECT_EQ(valueOf("&H1" + above), 0x1p124 + 0x1p72);
}

TEST(ValueOfTest, AtMostEighteenSignificantDigitsTakePart) {
  // 9007199254740993 is halfway between the doubles 2^53 and 2^53 + 2. The
  // 18th significant digit still tips the tie, the 19th no longer does.
  EXPECT_EQ(valueOf("9007199254740993.01"), 9007199254740994.0);
  EXPECT_EQ(valueOf("9007199254740993.001"), 9007199254740992.0);
  EXPECT_EQ(valueOf("9007199254740993.00999999999"), 9007199254740992.0);
  // Digits that do not take part still place the point.
  EXPECT_EQ(valueOf("1234567890123456789012"), 1.23456789012345678e21);
  EXPECT_EQ(valueOf("1234567890123456789012.345"), 1.23456789012345678e21);
  // Leading zeros are not significant.
  EXPECT_EQ(valueOf("0.0000000000000000000001234567890123456789"), 1.23456789012345678e-22);
  EXPECT_EQ(valueOf("000000000000000000000000012"), 12.0);

  const std::string zeros(400, '0');
  EXPECT_EQ(valueOf("1" + zeros + "e-400"), 1.0);
  EXPECT_EQ(valueOf("0." + zeros + "1e401"), 1.0);
}

TEST(ValueOfTest, ExtremeExponents) {
  EXPECT_EQ(valueOf("1.7976931348623157e308"), DBL_MAX);
  EXPECT_EQ(valueOf("1.7976931348623158e308"), DBL_MAX);  // below the halfway point
  EXPECT_EQ(valueOf("1e-320"), 1e-320);                   // a denormal double
  EXPECT_EQ(valueOf("1e-400"), 0.0);
  EXPECT_EQ(valueOf("1e-999999999999999999999"), 0.0);
  EXPECT_EQ(valueOf("0e999999999999"), 0.0);
  EXPECT_TRUE(std::signbit(valueOf("-0")));
  EXPECT_TRUE(std::signbit(valueOf("-0.0e7")));
  EXPECT_FALSE(std::signbit(valueOf("-")));
}

TEST(ValueOfTest, BeyondTheDoubleRangeIsOverflow) {
  for (const std::string text : {"1e400", "-1e400", "1.7976931348623159e308", "1e999999999",
                                 "1e99999999999999999999", "1 e 309"}) {
    EXPECT_EQ(valueOfError(text), "Overflow") << text;
  }
  EXPECT_EQ(valueOfError("1" + std::string(309, '0')), "Overflow");
  EXPECT_EQ(valueOfError("&H" + std::string(256, 'F')), "Overflow");  // rounds to 2^1024
  EXPECT_EQ(valueOf("&H" + std::string(255, 'F')), std::ldexp(1.0, 1020));
  EXPECT_EQ(valueOfError("&1" + std::string(342, '0')), "Overflow");  // 2^1026
}

TEST(ValueOfTest, OverflowCarriesTheCallersPlace) {
  const auto here = angulon::SourcePlace::current();
  try {
    valueOf("9e999");
    FAIL() << "no error";
  } catch (const ArithmeticError& e) {
    EXPECT_EQ(e.where().line(), here.line() + 2);
    EXPECT_STREQ(e.where().file_name(), here.file_name());
  }
}

struct EntryCase {
  std::string entry;
  NumberEntry::Status status;
  float value;
};

TEST(ParseNumberEntryTest, Entries) {
  using S = NumberEntry::Status;
  const float kMax = std::numeric_limits<float>::max();
  const EntryCase cases[] = {
      {"", S::kFits, 0.0f},
      {"   ", S::kFits, 0.0f},
      {"-", S::kFits, 0.0f},
      {"42", S::kFits, 42.0f},
      {"  42 \t\n", S::kFits, 42.0f},
      {"1 2", S::kFits, 12.0f},
      {"0.1", S::kFits, 0.1f},
      {"-2.5D2", S::kFits, -250.0f},
      {"&H1F", S::kFits, 31.0f},
      {"16777217", S::kFits, 16777216.0f},
      {"12\r", S::kFits, 12.0f},
      // Type marks.
      {"3.5!", S::kFits, 3.5f},
      {"3.5#", S::kFits, 3.5f},
      {"3.5 !", S::kFits, 3.5f},
      {"7%", S::kFits, 7.0f},
      {"32767%", S::kFits, 32767.0f},
      {"-32768%", S::kFits, -32768.0f},
      {"&H7FFF%", S::kFits, 32767.0f},
      {"2147483647&", S::kFits, 2147483648.0f},
      {"-2147483648&", S::kFits, -2147483648.0f},
      {"%", S::kFits, 0.0f},
      {"40000%", S::kTypeMismatch, 0.0f},
      {"32768%", S::kTypeMismatch, 0.0f},
      {"-32769%", S::kTypeMismatch, 0.0f},
      {"&HFFFF%", S::kTypeMismatch, 0.0f},
      {"1.5%", S::kTypeMismatch, 0.0f},
      {"1.%", S::kTypeMismatch, 0.0f},
      {"1e2%", S::kTypeMismatch, 0.0f},
      {"2147483648&", S::kTypeMismatch, 0.0f},
      {"1.0&", S::kTypeMismatch, 0.0f},
      // Anything else after the number.
      {"12abc", S::kRedo, 0.0f},
      {"1,2", S::kRedo, 0.0f},
      {"-abc", S::kRedo, 0.0f},
      {"abc", S::kRedo, 0.0f},
      {"3.5!!", S::kRedo, 0.0f},
      {"3.5%x", S::kRedo, 0.0f},
      {"1.2.3", S::kRedo, 0.0f},
      {"&H", S::kRedo, 0.0f},
      {"&HG", S::kRedo, 0.0f},
      {"1e400abc", S::kRedo, 0.0f},
      // Too large for a double, or for single precision.
      {"1E39", S::kOverflow, 0.0f},
      {"-1E39", S::kOverflow, 0.0f},
      {"1e400", S::kOverflow, 0.0f},
      {"1e400!", S::kOverflow, 0.0f},
      {"3.4028236e38", S::kOverflow, 0.0f},
      {"340282356779733661637539395458142568448", S::kOverflow, 0.0f},  // 2^128 - 2^103
      {"3.4028235e38", S::kFits, kMax},
      {"3.40282356779733e38", S::kFits, kMax},  // just below 2^128 - 2^103
      // Too small: 0 or a denormal, silently.
      {"1e-50", S::kFits, 0.0f},
      {"1e-45", S::kFits, std::numeric_limits<float>::denorm_min()},
      {"1.1754942e-38", S::kFits, 0x1.fffffcp-127f},
  };
  for (const auto& c : cases) {
    const NumberEntry result = parseNumberEntry(c.entry);
    EXPECT_EQ(result.status, c.status) << '"' << c.entry << '"';
    if (c.status == S::kFits) {
      EXPECT_EQ(result.value, c.value) << '"' << c.entry << '"';
    }
  }
}

TEST(ParseNumberEntryTest, NegativeZeroKeepsItsSign) {
  const NumberEntry result = parseNumberEntry("-0");
  ASSERT_EQ(result.status, NumberEntry::Status::kFits);
  EXPECT_TRUE(std::signbit(result.value));
}

TEST(ParseTextEntryTest, Entries) {
  const struct {
    std::string entry;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Yes  ", "Yes"},
      {"Yes", "Yes"},
      {"", ""},
      {" \t\n ", ""},
      {"a b\t  ", "a b\t"},  // only spaces are removed at the end
      {"x\"y", "x\"y"},      // a quote not at the start is an ordinary character
      {"\x82t\xe9", "\x82t\xe9"},
      {"\"a,b\"", "a,b"},
      {"  \"  a  \"", "  a  "},
      {"\t\"q\" \t\n", "q"},
      {"\"open, to the end ", "open, to the end "},
      {"\"\"", ""},
      {"a,b", std::nullopt},
      {",", std::nullopt},
      {"a,", std::nullopt},
      {"\"ab\" x", std::nullopt},
      {"\"ab\",", std::nullopt},
      {"\"ab\"\"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseTextEntry(c.entry), c.expected) << '"' << c.entry << '"';
}

}  // namespace
}  // namespace angulon
