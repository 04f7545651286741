/*
 * Runs a program without a display by feeding it a key script on a virtual clock. waitKey draws
 * items from the script one at a time: a key is returned, a wait moves the clock, a shot saves the
 * screen last given to present. Once started, the clock moves only through scripted waits,
 * timeouts and sleepFor, so real time has no effect on a run. execProgram passes the clock on in
 * the environment, in the same form that the constructor parses. A bad script or clock setting is
 * thrown as PlatformExit with status 2.
 */
#include "console/backends/headless.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "console/cp437.h"
#include "console/png.h"
#include "console/screen.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// The inner cast matters for bytes above 0x7F: where char is signed they are negative, which
// tolower must not be given.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Callers pass 1 to 255; the cast would drop any higher bits.
Key character(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
Key extended(int scan) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(scan)};
}

// Built on the first call and kept for the run. The names are in lower case, so a name has to be
// lowered before it is looked up.
const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> keys = [] {
    std::map<std::string, Key> k = {
        {"enter", character(13)},
        {"esc", character(27)},
        {"tab", character(9)},
        {"backspace", character(8)},
        {"delete", extended(83)},
        {"insert", extended(82)},
        {"home", extended(71)},
        {"end", extended(79)},
        {"pgup", extended(73)},
        {"pgdn", extended(81)},
        {"up", extended(72)},
        {"down", extended(80)},
        {"left", extended(75)},
        {"right", extended(77)},
        {"f11", extended(133)},
        {"f12", extended(134)},
        {"ctrl+left", extended(115)},
        {"ctrl+right", extended(116)},
        {"ctrl+home", extended(119)},
        {"ctrl+end", extended(117)},
        {"ctrl+pgdn", extended(118)},
        {"ctrl+enter", character(10)},
        {"shift+tab", extended(15)},
        {"ctrl+break", Key{Key::Kind::kBreak, 0}},
        {"shift", Key{Key::Kind::kModifier, 0}},
        {"ctrl", Key{Key::Kind::kModifier, 1}},
        {"alt", Key{Key::Kind::kModifier, 2}},
    };
    // F1 gives 59 and F10 gives 68. F11 and F12 do not continue this run and are listed above.
    for (int f = 1; f <= 10; ++f) k[std::string("f").append(std::to_string(f))] = extended(58 + f);
    // Ctrl+A is 1 and Ctrl+Z is 26, so {Ctrl+M} gives the same key as {Enter}, code 13.
    for (char c = 'a'; c <= 'z'; ++c) k[std::string("ctrl+") + c] = character(c - 'a' + 1);
    // Alt with a letter gives the letter key's scan code.
    const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes run on within a row but not from one row to the next: Alt+P is 16 + 9 = 25, while
    // Alt+A starts again at 30.
    const int first_scan[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
      for (std::size_t i = 0; i < rows[r].size(); ++i) {
        k[std::string("alt+") + rows[r][i]] = extended(first_scan[r] + static_cast<int>(i));
      }
    }
    return k;
  }();
  return keys;
}

// Accepts digits alone, so a result is never negative. The limit of 12 digits keeps the value far
// inside a long long, and the loop needs no overflow check.
std::optional<long long> parseNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Milliseconds since 1970-01-01 of a civil date and time (no time zone).
long long civilMilliseconds(int y, int mo, int d, int h, int mi, int s, int ms) {
  using namespace std::chrono;
  const sys_days days = year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)};
  // The LL factors keep the sum in 64 bits. One day and one hour after the epoch gives (1 * 24 +
  // 1) * 60 * 60000 = 90000000.
  return ((days.time_since_epoch().count() * 24LL + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

// The clock shows four-digit years: it runs from 0000-01-01 00:00:00.00 to
// 9999-12-31 23:59:59.99 and then on from the start again, as a counter of
// four digits would. Ten thousand years of the Gregorian calendar are exactly
// 25 of its 400-year cycles, so the dates keep their weekdays and leap days
// across the turn.
constexpr long long kDayMs = 86400000LL;
// 146097 is the number of days in 400 Gregorian years.
constexpr long long kClockSpanMs = 25 * 146097 * kDayMs;
const long long kClockStartMs = civilMilliseconds(0, 1, 1, 0, 0, 0, 0);

// The remainder takes the sign of the dividend, so a time before the start gives a negative offset
// that one more span brings into range. A time exactly one span after the start has offset 0 and
// is the start again.
milliseconds withinClockSpan(milliseconds since_epoch) {
  long long offset = (since_epoch.count() - kClockStartMs) % kClockSpanMs;
  if (offset < 0) offset += kClockSpanMs;
  return milliseconds(kClockStartMs + offset);
}

}  // namespace

std::optional<milliseconds> parseClockSetting(std::string_view text) {
  // Exactly "YYYY-MM-DD HH:MM:SS.hh": no sign, no blank, no missing digit.
  constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd.dd";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' of the form stands for any digit; every other character must match exactly.
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  // Does no checking of its own: the loop above has proved that these positions hold digits.
  const auto field = [text](std::size_t at, std::size_t digits) {
    int v = 0;
    for (std::size_t i = at; i < at + digits; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int y = field(0, 4), mo = field(5, 2), d = field(8, 2);
  const int h = field(11, 2), mi = field(14, 2), s = field(17, 2), hh = field(20, 2);
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  // Two digits cannot be negative, so upper limits are enough, and hundredths need no test because
  // 00 to 99 are all valid.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return milliseconds(civilMilliseconds(y, mo, d, h, mi, s, hh * 10));
}

// now_ holds local civil time counted as if there were no time zone, so later conversions to date
// and time need no zone either.
HeadlessPlatform::HeadlessPlatform(ByteSource script, const std::string& clock)
    : script_(std::move(script)) {
  if (clock.empty()) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // std::tm stops at whole seconds; the milliseconds come from the system clock's own count.
    const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    now_ = milliseconds(civilMilliseconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                          local.tm_hour, local.tm_min, local.tm_sec,
                                          static_cast<int>(ms)));
    return;
  }
  const auto setting = parseClockSetting(clock);
  if (!setting) {
    throw PlatformExit{2,
                       "angulon: ANGULON_CLOCK must be a real date and time of the form "
                       "\"YYYY-MM-DD HH:MM:SS.hh\" (year 0000 to 9999, every field with all its "
                       "digits), such as \"1994-02-03 09:05:07.49\", not \"" +
                           clock + "\""};
  }
  now_ = *setting;
}

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromStandardInput() {
  const char* clock = std::getenv("ANGULON_CLOCK");
  return std::make_unique<HeadlessPlatform>(
      [] {
        unsigned char byte;
        for (;;) {
          // One byte per read, because bytes taken into a buffer here would be lost to the next
          // program on the same input. A read broken off by a signal is repeated; the end and any
          // other error both become -1.
          const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
          if (n == 1) return static_cast<int>(byte);
          if (n < 0 && errno == EINTR) continue;
          return -1;
        }
      },
      clock ? clock : "");
}

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromText(std::string script,
                                                             const std::string& clock) {
  auto text = std::make_shared<std::string>(std::move(script));
  // The position is shared because a std::function may be copied: each copy then goes on from the
  // same place.
  auto pos = std::make_shared<std::size_t>(0);
  return std::make_unique<HeadlessPlatform>(
      [text, pos] {
        if (*pos >= text->size()) return -1;
        // Without the step through unsigned char, a byte such as 0xE9 could come out negative and
        // pass for the end of the script.
        return static_cast<int>(static_cast<unsigned char>((*text)[(*pos)++]));
      },
      clock);
}

void HeadlessPlatform::fail(const std::string& what) {
  throw PlatformExit{2, "angulon: key script: " + what};
}

// Decodes one UTF-8 character whose first byte is already read. The high bits of that byte tell
// how many bytes follow, and each of those adds six bits: 0xC3 0xA9 gives 3, then (3 << 6) | 0x29
// = 0xE9.
char32_t HeadlessPlatform::readCharacter(int first) {
  int extra = 0;
  char32_t ch = 0;
  if (first < 0x80) {
    return static_cast<char32_t>(first);
  } else if ((first & 0xE0) == 0xC0) {
    extra = 1;
    ch = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2;
    ch = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3;
    ch = first & 0x07;
  } else {
    fail("the script is not valid UTF-8");
  }
  for (int i = 0; i < extra; ++i) {
    const int b = script_();
    // A script that ends inside a character fails here too, since the source then returns -1.
    if (b < 0 || (b & 0xC0) != 0x80) fail("the script is not valid UTF-8");
    ch = (ch << 6) | (b & 0x3F);
  }
  return ch;
}

// Tries the whole name as a key first, then splits it at the first blank into a verb and an
// argument. Case does not matter for names and verbs, but the argument is cut from the unlowered
// text, so a path keeps its case and any further blanks.
HeadlessPlatform::Item HeadlessPlatform::parseBraceItem(const std::string& name) {
  const std::string lowered = lower(name);
  if (auto it = namedKeys().find(lowered); it != namedKeys().end()) {
    return Item{Item::Kind::kKey, it->second, {}, {}};
  }
  const std::size_t blank = name.find(' ');
  if (blank != std::string::npos) {
    const std::string verb = lower(name.substr(0, blank));
    const std::string argument = name.substr(blank + 1);
    if (verb == "shot" && !argument.empty()) return Item{Item::Kind::kShot, {}, {}, argument};
    const auto number = parseNumber(argument);
    // Code 0 is refused, while a scan code of 0 is accepted below.
    if (number && verb == "code" && *number >= 1 && *number <= 255) {
      return Item{Item::Kind::kKey, character(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "scan" && *number <= 255) {
      return Item{Item::Kind::kKey, extended(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "wait") return Item{Item::Kind::kWait, {}, milliseconds(*number), {}};
  }
  fail("unknown item {" + name + "}");
}

// Gives nullopt only when the script ends between items; an end inside a brace item or a character
// is an error.
std::optional<HeadlessPlatform::Item> HeadlessPlatform::nextItem() {
  for (;;) {
    const int b = script_();
    if (b < 0) return std::nullopt;
    if (b == '\n' || b == '\r') continue;
    if (b == '{') {
      int c = script_();
      // "{{" is complete as it stands and takes no closing brace.
      if (c == '{') return Item{Item::Kind::kKey, character('{'), {}, {}};
      std::string name;
      while (c != '}') {
        if (c < 0) fail("an item is not closed with \"}\"");
        // Stops an unclosed brace from swallowing a long script. The test comes before the append,
        // so a name can reach 4097 bytes.
        if (name.size() > 4096) fail("an item is too long");
        name += static_cast<char>(c);
        c = script_();
      }
      return parseBraceItem(name);
    }
    const char32_t ch = readCharacter(b);
    const auto code = unicodeToCp437(ch);
    if (!code || *code == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "U+%04X is not a character of code page 437",
                    static_cast<unsigned>(ch));
      fail(text);
    }
    return Item{Item::Kind::kKey, character(*code), {}, {}};
  }
}

void HeadlessPlatform::present(const Screen& screen) {
  // Only the address is kept: a later shot shows what the screen holds at that time, and the
  // screen must still exist then.
  shown_ = &screen;
}

// Plays the script until a key comes or the timeout is reached. Returning a key takes no virtual
// time.
std::optional<Key> HeadlessPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<milliseconds> deadline;
  if (timeout) deadline = now_ + *timeout;
  for (;;) {
    if (pending_wait_ > milliseconds(0)) {
      // A wait longer than the timeout is split over calls: with a timeout of 100 ms and {Wait
      // 250}, this call ends at 100 and leaves 150 for the next. On a tie the timeout wins and
      // nothing is left over.
      if (deadline && now_ + pending_wait_ >= *deadline) {
        pending_wait_ -= *deadline - now_;
        now_ = *deadline;
        return std::nullopt;
      }
      now_ += pending_wait_;
      pending_wait_ = milliseconds(0);
    }
    auto item = nextItem();
    if (!item) {
      // With the script used up, an untimed wait could never end, so it throws; a timed one jumps
      // to its deadline.
      if (!deadline) throw InputExhausted{};
      now_ = *deadline;
      return std::nullopt;
    }
    switch (item->kind) {
      case Item::Kind::kKey:
        return item->key;
      case Item::Kind::kWait:
        // Only noted here; the top of the loop applies it, so that it is measured against the
        // deadline.
        pending_wait_ = item->wait;
        break;
      case Item::Kind::kShot: {
        // Stands in when a shot comes before anything was presented.
        Screen blank;
        if (shot_handler_) {
          shot_handler_(item->path, shown_ ? *shown_ : blank);
          break;
        }
        if (!writeScreenPng(shown_ ? *shown_ : blank, item->path)) {
          fail("cannot write the screen to " + item->path);
        }
        break;
      }
    }
  }
}

WallClock HeadlessPlatform::civilTime(milliseconds since_epoch) {
  using namespace std::chrono;
  // floor, not truncation, keeps times before 1970 on the right day: -1 ms is 1969-12-31 with
  // 86399999 ms of that day gone.
  const sys_days days = floor<std::chrono::days>(sys_time<milliseconds>(since_epoch));
  const year_month_day date(days);
  const long long in_day =
      (since_epoch - duration_cast<milliseconds>(days.time_since_epoch())).count();
  return WallClock{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(in_day / 3600000),
                   static_cast<int>(in_day / 60000 % 60),
                   static_cast<int>(in_day / 1000 % 60),
                   static_cast<int>(in_day / 10 % 100)};
}

WallClock HeadlessPlatform::wallNow() {
  // The wrap is applied to the reading alone. now_ runs on past it, so monotonicNow does not jump
  // back at the turn of the clock.
  return civilTime(withinClockSpan(now_));
}

// The wrap keeps the year within four digits, which parseClockSetting requires. Parts below a
// hundredth are cut off: 499 ms becomes .49.
std::string HeadlessPlatform::clockSetting() const {
  const WallClock c = civilTime(withinClockSpan(now_));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", c.year, c.month, c.day,
                c.hour, c.minute, c.second, c.hundredths);
  return text;
}

void HeadlessPlatform::execProgram(const std::filesystem::path& file) {
  // The virtual clock carries over to the next program.
  ::setenv("ANGULON_CLOCK", clockSetting().c_str(), 1);
  // execv replaces the process without writing out stdio buffers, so unflushed output would be
  // lost.
  std::fflush(nullptr);
  char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
  ::execv(file.c_str(), argv);
}

}  // namespace angulon
