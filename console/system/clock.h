#pragma once

// The clock of the back ends that keep one of their own (the headless back
// end, the page started with a clock setting): a time in milliseconds since
// 1970-01-01 00:00 of local time, with no time zone, shown with four-digit
// years.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/system/posix.h"

namespace angulon {

// The time of a clock setting "YYYY-MM-DD HH:MM:SS.hh": exactly 22
// characters, every field with all its digits, a year 0000-9999 without
// sign or blank, a date of the Gregorian calendar (2026-02-31 and 2025-02-29
// are none) and a time 00:00:00.00 to 23:59:59.99. nullopt for anything
// else.
std::optional<std::chrono::milliseconds> parseClockSetting(std::string_view text);

// The time of a local date and time.
std::chrono::milliseconds clockTimeOf(const LocalTime& local);

// The clock's start: the setting's time, or `now` for an empty setting. A
// malformed setting throws PlatformExit (status 2) with a message that names
// it as `setting_name`.
std::chrono::milliseconds startingClock(const std::string& setting, std::string_view setting_name,
                                        const LocalTime& now);

// The date and time the clock shows at a time. It runs from 0000-01-01
// 00:00:00.00 to 9999-12-31 23:59:59.99 and then on from the start again.
WallClock wallClockAt(std::chrono::milliseconds since_epoch);

// The time as "YYYY-MM-DD HH:MM:SS.hh", the form it is set in.
std::string clockSettingText(std::chrono::milliseconds since_epoch);

}  // namespace angulon
