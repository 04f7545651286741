#pragma once

// The headless back end, for tests and automation: keys come from a key
// script, the clock is virtual, nothing is displayed. A {Shot PATH} item of
// the script writes the screen as a PNG.
//
// The script is a key script (console/key_script.h). Its items happen when
// the program next looks for a key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_script.h"
#include "console/platform.h"
#include "console/system/clock.h"

namespace angulon {

class HeadlessPlatform : public Display {
 public:
  // A byte of the script, or -1 at its end.
  using ByteSource = std::function<int()>;

  // Gives the bytes read ahead but not used back to where the script comes
  // from; called when the program ends or hands over.
  using GiveBack = std::function<void()>;

  // `clock` is "YYYY-MM-DD HH:MM:SS.hh" in local time (parseClockSetting in
  // clock.h),
  // or empty for now. Throws PlatformExit (status 2) for a malformed clock
  // setting.
  HeadlessPlatform(ByteSource script, const std::string& clock, GiveBack give_back = {});
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // Reads the script from standard input so that what this program does not
  // use is left for the next one: a regular file in blocks, giving back the
  // rest at the end, anything else one byte at a time.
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
  void restoreTextScreen() override { giveBack(); }
  // The script's rest and the virtual clock carry over to the next program,
  // and every descriptor that may be inherited passes.
  HandOver prepareHandOver() override;

  int bells() const { return bells_; }
  // Takes the {Shot NAME} items in place of writing files (for tests).
  using ShotHandler = std::function<void(const std::string& name, const Screen& screen)>;
  void setShotHandler(ShotHandler handler) { shot_handler_ = std::move(handler); }
  // The clock as "YYYY-MM-DD HH:MM:SS.hh", the form it is set in.
  std::string clockSetting() const;

 private:
  using Item = KeyScriptItem;
  std::optional<Item> nextItem();
  [[noreturn]] void fail(const std::string& what);
  void giveBack();

  KeyScriptReader reader_;
  GiveBack give_back_;
  std::chrono::milliseconds now_{0};  // since 1970-01-01 00:00 local time
  std::chrono::milliseconds pending_wait_{0};
  const Screen* shown_ = nullptr;
  int bells_ = 0;
  ShotHandler shot_handler_;
};

}  // namespace angulon
