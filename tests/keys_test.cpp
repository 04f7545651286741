#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/backends/headless.h"
#include "console/console.h"
#include "console/error.h"
#include "tests/support/errors.h"

namespace angulon {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

constexpr const char* kClock = "1994-02-03 09:05:07.49";

// A console whose keys come from a key script, with its virtual clock.
struct Keys {
  explicit Keys(const std::string& script, const std::string& clock = kClock)
      : platform(HeadlessPlatform::fromText(script, clock)),
        console(std::make_unique<Console>(*platform, "/nonexistent")),
        start(platform->monotonicNow()) {}

  long long elapsedMs() const { return (platform->monotonicNow() - start).count(); }
  // The programs' loop: poll until a key comes.
  std::string waitForKey() {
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
    EXPECT_EQ(k.elapsedMs(), 0);
  }
}

TEST(PollKey, PollingLoopWaitsForTheKey) {
  Keys k("{Wait 5000}x");
  EXPECT_EQ(k.waitForKey(), "x");
  EXPECT_EQ(k.elapsedMs(), 5000);
}

TEST(ReadKeys, ReadsExactlyTheCountWithExtendedKeysAsCodeZero) {
  const struct {
    const char* script;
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
  EXPECT_EQ(k.waitForKey(), "z");
  EXPECT_EQ(k.elapsedMs(), 5000);
}

TEST(Pause, AnArrivingKeyEndsItAndStaysForTheNextRead) {
  for (const char* script : {"k", "{Wait 700}k"}) {
    SCOPED_TRACE(script);
    Keys k(script);
    k.console->pause(2);
    EXPECT_EQ(k.elapsedMs(), script[0] == 'k' ? 0 : 700);
    EXPECT_EQ(k.console->pollKey(), "k");
  }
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
  EXPECT_EQ(k.elapsedMs(), 3000);
}

TEST(Pause, AModifierAloneEndsItButIsNoKey) {
  for (const char* modifier : {"{Shift}", "{Ctrl}", "{Alt}"}) {
    SCOPED_TRACE(modifier);
    Keys k("{Wait 300}"s + modifier + "{Wait 5000}z");
    k.console->pause(2);
    EXPECT_EQ(k.elapsedMs(), 300);
    EXPECT_EQ(k.console->pollKey(), "");
    EXPECT_EQ(k.waitForKey(), "z");
  }
}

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
  for (int code = 1; code <= 255; ++code) {
    all += static_cast<char>(code);
    want += static_cast<char>(code >= 'a' && code <= 'z' ? code - 32 : code);
  }
  EXPECT_EQ(upperCase(all), want);
  EXPECT_EQ(upperCase("q"), "Q");
  EXPECT_EQ(upperCase("\0q"s), "\0Q"s);
  EXPECT_EQ(upperCase(""), "");
}

}  // namespace
}  // namespace angulon
