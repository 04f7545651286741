/*
 * Checks how the console hands out keys, times its pauses, words the clock and converts
 * characters. The key tests play a script on a headless platform whose clock is virtual, so waits
 * of seconds cost no real time and can be compared exactly. Each of these tests works through a
 * Keys object, on which the order of calls matters: a key read or a pause changes what the next
 * call meets. The character tests need no console and call free functions directly.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/backends/headless/headless.h"
#include "console/console.h"
#include "console/error.h"
#include "console/system/program_files.h"
#include "tests/support/errors.h"

namespace angulon {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

constexpr const char* kClock = "1994-02-03 09:05:07.49";

// A console whose keys come from a key script, with its virtual clock.
struct Keys {
  // Members are initialised in the order of their declaration. The console is built on the
  // platform and the start time is read from it, so the platform must stay declared first;
  // destruction runs the other way and drops the console before it.
  explicit Keys(const std::string& script, const std::string& clock = kClock)
      : platform(HeadlessPlatform::fromText(script, clock)),
        console(std::make_unique<Console>(*platform, diskProgramStarter(), "/nonexistent")),
        start(platform->monotonicNow()) {}

  long long elapsedMs() const { return (platform->monotonicNow() - start).count(); }
  // The programs' loop: poll until a key comes.
  std::string waitForKey() {
    // An empty text means no key. An extended key begins with a NUL byte but is not empty, so it
    // ends the loop too. The script must still hold a key when this is called.
    std::string key;
    while (key.empty()) key = console->pollKey();
    return key;
  }

  std::unique_ptr<HeadlessPlatform> platform;
  std::unique_ptr<Console> console;
  milliseconds start;
};

using test::errorOf;

TEST(PollKey, ReturnsAtOnceWithTheKeyText) {
  const struct {
    const char* script;
    // What successive polls of one console return, in order. The s suffix keeps the leading NUL of
    // an extended key, where a plain literal would end.
    std::vector<std::string> polls;
  } cases[] = {
      {"", {""}},
      {"{Up}", {"\0H"s}},
      {"a", {"a"}},
      {"ab", {"a", "b"}},
      {"{Esc}", {"\x1b"}},
      {"{F10}", {"\0D"s}},
      {"{Ctrl+Break}", {"\0"s}},
      {"{Shift}a", {"", "a"}},  // a modifier alone is no key
      {"{Wait 5000}a", {""}},   // the key is not there yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Keys k(c.script);
    for (const std::string& want : c.polls) EXPECT_EQ(k.console->pollKey(), want);
    // A poll never waits: with 5000 ms still to go before the key it returns empty at time 0.
    EXPECT_EQ(k.elapsedMs(), 0);
  }
}

// One poll leaves the clock alone, but repeated empty polls must carry it to the key's time, or a
// program's polling loop would never end.
TEST(PollKey, PollingLoopWaitsForTheKey) {
  Keys k("{Wait 5000}x");
  EXPECT_EQ(k.waitForKey(), "x");
  EXPECT_EQ(k.elapsedMs(), 5000);
}

TEST(ReadKeys, ReadsExactlyTheCountWithExtendedKeysAsCodeZero) {
  const struct {
    const char* script;
    // Each key gives one character here, so Up is a lone NUL, not the two bytes pollKey returns.
    // For {Up}7 the literal is split in two because \07 would be read as a single octal escape.
    std::string keys;
  } cases[] = {
      {"15", "15"},
      {"{Esc}{Enter}", "\x1b\r"},
      {"{Up}7",
       "\0"
       "7"s},
      {"{Ctrl+Break}{F1}", "\0\0"s},
      {"{Shift}{Alt}ab", "ab"},
      {"123", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Keys k(c.script);
    EXPECT_EQ(k.console->readKeys(2), c.keys);
  }
  // After the 3 is read, a count of 0 must leave z in place for the poll; a negative count is an
  // error.
  Keys k("3z");
  k.console->readKeys(1);
  EXPECT_EQ(k.console->readKeys(0), "");
  EXPECT_EQ(k.console->pollKey(), "z");
  EXPECT_EQ(errorOf([&] { k.console->readKeys(-1); }), "Illegal function call");
}

TEST(Pause, LastsItsSecondsWithoutAKey) {
  Keys empty("");
  empty.console->pause(2);
  EXPECT_EQ(empty.elapsedMs(), 2000);

  // A wait longer than the pause: the pause ends on time and the rest of the
  // wait comes before the key.
  Keys k("{Wait 5000}z");
  k.console->pause(2);
  EXPECT_EQ(k.elapsedMs(), 2000);
  // The pause used 2000 ms of the wait, so the key comes 3000 ms later.
  EXPECT_EQ(k.waitForKey(), "z");
  EXPECT_EQ(k.elapsedMs(), 5000);
}

TEST(Pause, AnArrivingKeyEndsItAndStaysForTheNextRead) {
  for (const char* script : {"k", "{Wait 700}k"}) {
    SCOPED_TRACE(script);
    Keys k(script);
    k.console->pause(2);
    // The first character tells the scripts apart: the plain k is there at 0, while the other
    // begins with a brace and delivers its key at 700.
    EXPECT_EQ(k.elapsedMs(), script[0] == 'k' ? 0 : 700);
    EXPECT_EQ(k.console->pollKey(), "k");
  }
  // A pause of 0 seconds has no time limit and lasts until a key comes.
  Keys zero("{Wait 4000}q");
  zero.console->pause(0);
  EXPECT_EQ(zero.elapsedMs(), 4000);
  EXPECT_EQ(zero.console->pollKey(), "q");
}

TEST(Pause, AKeyAlreadyWaitingDoesNotEndIt) {
  Keys k("x{Wait 3000}y");
  k.console->pause(2);  // x arrives and ends this pause
  EXPECT_EQ(k.elapsedMs(), 0);
  k.console->pause(2);  // x waits in the buffer: this one runs its time
  EXPECT_EQ(k.elapsedMs(), 2000);
  EXPECT_EQ(k.console->pollKey(), "x");
  EXPECT_EQ(k.waitForKey(), "y");
  // Polling x took no time, so y still arrives at its scripted 3000 ms, 1000 after the second
  // pause ended.
  EXPECT_EQ(k.elapsedMs(), 3000);
}

TEST(Pause, AModifierAloneEndsItButIsNoKey) {
  for (const char* modifier : {"{Shift}", "{Ctrl}", "{Alt}"}) {
    SCOPED_TRACE(modifier);
    // The s suffix makes the first operand a std::string; two plain character pointers could not
    // be added.
    Keys k("{Wait 300}"s + modifier + "{Wait 5000}z");
    k.console->pause(2);
    EXPECT_EQ(k.elapsedMs(), 300);
    EXPECT_EQ(k.console->pollKey(), "");
    EXPECT_EQ(k.waitForKey(), "z");
  }
}

// The rounding touches only the time: at 23:59:59.60 it gives 00:00:00 while the date stays on the
// old day. A year below 1000 keeps its leading zero.
TEST(ClockTexts, TimeRoundsToTheNearestSecondAndDateIsMonthDayYear) {
  const struct {
    const char* clock;
    const char* date;
    const char* time;
  } cases[] = {
      {"1994-02-03 23:59:59.60", "02-03-1994", "00:00:00"},
      {"1994-02-03 09:05:07.49", "02-03-1994", "09:05:07"},
      {"1994-02-03 09:05:07.50", "02-03-1994", "09:05:08"},
      {"1994-02-03 09:59:59.50", "02-03-1994", "10:00:00"},
      {"2024-12-31 00:00:00.00", "12-31-2024", "00:00:00"},
      {"0999-10-09 13:14:15.99", "10-09-0999", "13:14:16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    Keys k("", c.clock);
    EXPECT_EQ(k.console->dateText(), c.date);
    EXPECT_EQ(k.console->timeText(), c.time);
  }
}

TEST(CharText, OneCharacterOfTheCode) {
  EXPECT_EQ(charText(0), "\0"s);
  EXPECT_EQ(charText(27), "\x1b");
  EXPECT_EQ(charText(224), "\xE0");
  EXPECT_EQ(charText(255), "\xFF");
  EXPECT_EQ(errorOf([] { charText(256); }), "Illegal function call");
  EXPECT_EQ(errorOf([] { charText(-1); }), "Illegal function call");
}

TEST(UpperCase, ChangesOnlyTheLetters) {
  std::string all;
  std::string want;
  // Covers the codes above 127 too, which must come through unchanged even where char is signed.
  // NUL is left to the separate check below.
  for (int code = 1; code <= 255; ++code) {
    all += static_cast<char>(code);
    want += static_cast<char>(code >= 'a' && code <= 'z' ? code - 32 : code);
  }
  EXPECT_EQ(upperCase(all), want);
  EXPECT_EQ(upperCase("q"), "Q");
  EXPECT_EQ(upperCase("\0q"s), "\0Q"s);
  EXPECT_EQ(upperCase(""), "");
}

TEST(Utf8, StrictDecodingOfTheFirstCharacter) {
  using Status = Utf8Step::Status;
  const struct {
    const char* what;
    std::string bytes;
    // For an invalid start the length is the number of bytes to drop: E2 82 before an A drops 2,
    // so decoding resumes at the A, while E0 81 81 drops only the E0, which 81 cannot follow. An
    // incomplete start has length 0, so nothing is consumed until more bytes come.
    Utf8Step expected;
  } cases[] = {
      // The first and last character of each length, and a character with
      // more bytes after it.
      {"NUL", "\0"s, {Status::kCharacter, 0x00, 1}},
      {"DEL", "\x7F", {Status::kCharacter, 0x7F, 1}},
      {"U+0080", "\xC2\x80", {Status::kCharacter, 0x80, 2}},
      {"U+07FF", "\xDF\xBF", {Status::kCharacter, 0x7FF, 2}},
      {"U+0800", "\xE0\xA0\x80", {Status::kCharacter, 0x800, 3}},
      {"U+D7FF", "\xED\x9F\xBF", {Status::kCharacter, 0xD7FF, 3}},
      {"U+E000", "\xEE\x80\x80", {Status::kCharacter, 0xE000, 3}},
      {"U+FFFF", "\xEF\xBF\xBF", {Status::kCharacter, 0xFFFF, 3}},
      {"U+10000", "\xF0\x90\x80\x80", {Status::kCharacter, 0x10000, 4}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {Status::kCharacter, 0x10FFFF, 4}},
      {"U+25B6 and more", "\xE2\x96\xB6xy", {Status::kCharacter, 0x25B6, 3}},
      // Overlong forms.
      {"overlong NUL", "\xC0\x80", {Status::kInvalid, 0, 1}},
      {"overlong A in two bytes", "\xC1\x81", {Status::kInvalid, 0, 1}},
      {"overlong A in three bytes", "\xE0\x81\x81", {Status::kInvalid, 0, 1}},
      {"overlong U+07FF", "\xE0\x9F\xBF", {Status::kInvalid, 0, 1}},
      {"overlong U+FFFF", "\xF0\x8F\xBF\xBF", {Status::kInvalid, 0, 1}},
      // Surrogates, and beyond U+10FFFF.
      {"U+D800", "\xED\xA0\x80", {Status::kInvalid, 0, 1}},
      {"U+DFFF", "\xED\xBF\xBF", {Status::kInvalid, 0, 1}},
      {"U+110000", "\xF4\x90\x80\x80", {Status::kInvalid, 0, 1}},
      {"lead F5", "\xF5\x80\x80\x80", {Status::kInvalid, 0, 1}},
      {"FF", "\xFF", {Status::kInvalid, 0, 1}},
      // A continuation byte alone, and beginnings broken off by another
      // byte: the beginning is dropped, the byte starts afresh.
      {"continuation alone", "\x80", {Status::kInvalid, 0, 1}},
      {"two of three bytes, then A", "\xE2\x82"s + "A", {Status::kInvalid, 0, 2}},
      {"three of four bytes, then A", "\xF0\x9F\x98"s + "A", {Status::kInvalid, 0, 3}},
      {"a lead byte, then a lead byte", "\xC3\xC3\xA9", {Status::kInvalid, 0, 1}},
      // Valid beginnings wait for more.
      {"nothing", "", {Status::kIncomplete, 0, 0}},
      {"one of two bytes", "\xC3", {Status::kIncomplete, 0, 0}},
      {"E0 alone", "\xE0", {Status::kIncomplete, 0, 0}},
      {"two of three bytes", "\xE0\xA0", {Status::kIncomplete, 0, 0}},
      {"three of four bytes", "\xF4\x8F\xBF", {Status::kIncomplete, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Step got = decodeUtf8(c.bytes);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(static_cast<unsigned>(got.ch), static_cast<unsigned>(c.expected.ch));
    EXPECT_EQ(got.length, c.expected.length);
  }
}

TEST(Utf8, EveryCharacterDecodesAsItIsEncoded) {
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::string bytes;
    appendUtf8(bytes, ch);
    const Utf8Step got = decodeUtf8(bytes);
    // The length must equal all the bytes written, so no byte is left over. ASSERT stops at the
    // first failure instead of reporting up to a million, and the parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    ASSERT_EQ(got, (Utf8Step{Utf8Step::Status::kCharacter, ch, bytes.size()}))
        << "U+" << std::hex << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace angulon
