/*
 * Turns dates and times into one count of milliseconds since 1970-01-01 and back, without a time
 * zone. The starting count comes from a setting text, or from the given local time when that text
 * is empty. On the way back the count is first folded into the years 0000 to 9999, so the fields
 * and the text made from them fit four-digit years.
 */
#include "console/system/clock.h"

#include <cstdio>

namespace angulon {
namespace {

using std::chrono::milliseconds;

// Milliseconds since 1970-01-01 of a civil date and time (no time zone).
long long civilMilliseconds(int y, int mo, int d, int h, int mi, int s, int ms) {
  using namespace std::chrono;
  const sys_days days = year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)};
  // The LL factors keep the products in 64 bits. 1970-01-02 01:02:03.040 gives (1 * 24 + 1) * 60 +
  // 2 = 1502 minutes, and 1502 * 60000 + 3040 = 90123040.
  return ((days.time_since_epoch().count() * 24LL + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

// The clock shows four-digit years: it runs from 0000-01-01 00:00:00.00 to
// 9999-12-31 23:59:59.99 and then on from the start again, as a counter of
// four digits would. Ten thousand years of the Gregorian calendar are exactly
// 25 of its 400-year cycles, so the dates keep their weekdays and leap days
// across the turn.
constexpr long long kDayMs = 86400000LL;
constexpr long long kClockSpanMs = 25 * 146097 * kDayMs;
const long long kClockStartMs = civilMilliseconds(0, 1, 1, 0, 0, 0, 0);

milliseconds withinClockSpan(milliseconds since_epoch) {
  long long offset = (since_epoch.count() - kClockStartMs) % kClockSpanMs;
  // The remainder takes the sign of the dividend: one millisecond before the start gives -1, which
  // becomes the last millisecond of the span.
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
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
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
  // ok() refuses days the calendar lacks, such as 1994-02-30, and a month or day of 00. Hundredths
  // need no test, as two digits end at 99.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return milliseconds(civilMilliseconds(y, mo, d, h, mi, s, hh * 10));
}

milliseconds clockTimeOf(const LocalTime& t) {
  return milliseconds(
      civilMilliseconds(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond));
}

milliseconds startingClock(const std::string& setting, std::string_view setting_name,
                           const LocalTime& now) {
  if (setting.empty()) return clockTimeOf(now);
  const auto start = parseClockSetting(setting);
  if (!start) {
    throw PlatformExit{kStatusCannotStart,
                       "angulon: " + std::string(setting_name) +
                           " must be a real date and time of the form "
                           "\"YYYY-MM-DD HH:MM:SS.hh\" (year 0000 to 9999, every field with "
                           "all its digits), such as \"1994-02-03 09:05:07.49\", not \"" +
                           setting + "\""};
  }
  return *start;
}

WallClock wallClockAt(milliseconds since_epoch) {
  using namespace std::chrono;
  since_epoch = withinClockSpan(since_epoch);
  // floor keeps the time of day from going negative before 1970: a count of -1 falls on 1969-12-31
  // with in_day 86399999, where a truncating cast would give 1970-01-01 and -1.
  const sys_days days = floor<std::chrono::days>(sys_time<milliseconds>(since_epoch));
  const year_month_day date(days);
  const long long in_day =
      (since_epoch - duration_cast<milliseconds>(days.time_since_epoch())).count();
  // Divisions cut and do not round, so 499 ms shows as 49 hundredths and a field never reaches its
  // limit.
  return WallClock{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(in_day / 3600000),
                   static_cast<int>(in_day / 60000 % 60),
                   static_cast<int>(in_day / 1000 % 60),
                   static_cast<int>(in_day / 10 % 100)};
}

// parseClockSetting reads this text back to the same time, less the milliseconds below a
// hundredth.
std::string clockSettingText(milliseconds since_epoch) {
  const WallClock c = wallClockAt(since_epoch);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", c.year, c.month, c.day,
                c.hour, c.minute, c.second, c.hundredths);
  return text;
}

}  // namespace angulon
