#pragma once

// The headless back end, for tests and automation: keys come from a key
// script, the clock is virtual, nothing is displayed. A {Shot PATH} item of
// the script writes the screen as a PNG.
//
// The script is UTF-8; each character is the press of the key that types it
// (in code page 437), line breaks are skipped, and brace items name other
// keys: {Enter} {Esc} {F1} {Ctrl+A} {Alt+X} {Shift} {Code N} {Scan N}
// {Wait MS} {Shot PATH}, {{ for "{". Items happen when the program next looks
// for a key.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace angulon {

// The time of a clock setting "YYYY-MM-DD HH:MM:SS.hh" (milliseconds since
// 1970-01-01 00:00, no time zone): exactly 22 characters, every field with
// all its digits, a year 0000-9999 without sign or blank, a date of the
// Gregorian calendar (2026-02-31 and 2025-02-29 are none) and a time 00:00:00.00
// to 23:59:59.99. nullopt for anything else.
std::optional<std::chrono::milliseconds> parseClockSetting(std::string_view text);

class HeadlessPlatform : public Platform {
 public:
  // A byte of the script, or -1 at its end.
  using ByteSource = std::function<int()>;

  // `clock` is "YYYY-MM-DD HH:MM:SS.hh" in local time (parseClockSetting),
  // or empty for now. Throws PlatformExit (status 2) for a malformed clock
  // setting.
  HeadlessPlatform(ByteSource script, const std::string& clock);

  // Reads the script from standard input one byte at a time, so that what
  // this program does not use is left for the next one.
  static std::unique_ptr<HeadlessPlatform> fromStandardInput();
  static std::unique_ptr<HeadlessPlatform> fromText(std::string script,
                                                    const std::string& clock = "");

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<std::chrono::milliseconds> timeout) override;
  // A scripted key is pressed only when the program looks for one, so no key
  // has ever arrived early.
  std::optional<Key> arrivedKey() override { return std::nullopt; }
  void discardPendingKeys() override {}
  void bell() override { ++bells_; }
  std::chrono::milliseconds monotonicNow() override { return now_; }
  // Within 0000-01-01 and 9999-12-31; the clock starts again at 0000 after
  // 9999-12-31 23:59:59.99.
  WallClock wallNow() override;
  void sleepFor(std::chrono::milliseconds duration) override { now_ += duration; }
  void restoreTextScreen() override {}
  void execProgram(const std::filesystem::path& file) override;

  int bells() const { return bells_; }
  // Takes the {Shot NAME} items in place of writing files (for tests).
  using ShotHandler = std::function<void(const std::string& name, const Screen& screen)>;
  void setShotHandler(ShotHandler handler) { shot_handler_ = std::move(handler); }
  // The clock as "YYYY-MM-DD HH:MM:SS.hh", the form it is set in.
  std::string clockSetting() const;

 private:
  struct Item {
    enum class Kind { kKey, kWait, kShot } kind;
    Key key{Key::Kind::kCharacter, 0};
    std::chrono::milliseconds wait{0};
    std::string path;
  };
  std::optional<Item> nextItem();
  Item parseBraceItem(const std::string& name);
  char32_t readCharacter(int first);
  [[noreturn]] void fail(const std::string& what);
  static WallClock civilTime(std::chrono::milliseconds since_epoch);

  ByteSource script_;
  std::chrono::milliseconds now_{0};  // since 1970-01-01 00:00 local time
  std::chrono::milliseconds pending_wait_{0};
  const Screen* shown_ = nullptr;
  int bells_ = 0;
  ShotHandler shot_handler_;
};

}  // namespace angulon
