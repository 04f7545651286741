#include "console/backends/terminal/terminal.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/backends/terminal/terminal_device.h"
#include "console/backends/terminal/terminal_keys.h"
#include "console/backends/terminal/terminal_render.h"
#include "console/system/deadline.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;
using Clock = SteadyClock;

class TerminalPlatform final : public Display {
 public:
  explicit TerminalPlatform(std::unique_ptr<TerminalDevice> device);
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override;
  void discardPendingKeys() override;
  void bell() override { write("\a"); }
  milliseconds monotonicNow() override { return steadyNow(); }
  WallClock wallNow() override { return wallClockNow(); }
  void sleepFor(milliseconds duration) override { std::this_thread::sleep_for(duration); }
  void restoreTextScreen() override;
  HandOver prepareHandOver() override;
  void wakeOnReadable(int handle) override {
    hosted_ = true;
    device_->wakeOnReadable(handle);
  }

 private:
  static constexpr int kNeededRows = kTextRows;
  static constexpr int kNeededColumns = kTextColumns;

  void write(std::string_view bytes) { device_->write(bytes); }
  // Takes a size change or a redraw signalled since the last look, if any.
  void takeSignalled();
  // Waits until input comes or `until` (none: without limit), whichever is
  // first; an unfinished escape sequence's time ends the wait too.
  TerminalWoken waitForInput(std::optional<Clock::time_point> until);
  // Feeds the decoder what the terminal has; false when nothing came.
  // Throws PlatformExit when the terminal has gone.
  bool readTerminal();
  void readSize();
  bool tooSmall() const { return rows_ < kNeededRows || columns_ < kNeededColumns; }
  // Brings the terminal to frame_, or to the message when it is too small.
  void show();
  // The next key the terminal gave, if any.
  std::optional<Key> nextKey();

  std::unique_ptr<TerminalDevice> device_;
  ColourSupport colours_;
  BlockSet blocks_;
  TerminalKeyDecoder decoder_;
  // Keys that came other than as bytes (Ctrl-Break), and the bytes read.
  std::deque<Key> direct_keys_;
  std::string read_bytes_;
  std::vector<Key> read_keys_;
  Clock::time_point last_byte_{};
  // The picture the console presented last, and what the terminal shows of
  // it (nothing known when empty).
  std::optional<TerminalFrame> frame_;
  std::optional<TerminalFrame> shown_;
  // The rows in which frame_ may differ from shown_.
  std::uint32_t unshown_rows_ = kAllTextRows;
  // The raster and palette frame_ was made from, so that a present works
  // out anew only the cells that changed.
  Raster frame_raster_{};
  Palette frame_palette_{};
  // The too-small message the terminal shows, if any.
  std::string message_shown_;
  const Screen* presented_screen_ = nullptr;
  std::uint64_t presented_generation_ = 0;
  // Whether a display host's handle also ends the key wait.
  bool hosted_ = false;
  int rows_ = kNeededRows;
  int columns_ = kNeededColumns;
};

TerminalPlatform::TerminalPlatform(std::unique_ptr<TerminalDevice> device)
    : device_(std::move(device)), colours_(device_->colours()), blocks_(device_->blocks()) {
  readSize();
}

void TerminalPlatform::readSize() {
  if (const auto size = device_->size(); size && size->rows > 0 && size->columns > 0) {
    rows_ = size->rows;
    columns_ = size->columns;
  } else {
    rows_ = kNeededRows;  // a terminal that does not tell is taken to fit
    columns_ = kNeededColumns;
  }
}

void TerminalPlatform::takeSignalled() {
  const TerminalChanges changes = device_->takeChanges();
  if (!changes.resized && !changes.redraw) return;
  const int old_rows = rows_;
  const int old_columns = columns_;
  readSize();  // also after a stop: the terminal may have changed size meanwhile
  if (!changes.redraw && rows_ == old_rows && columns_ == old_columns) return;
  // The picture moves to the new middle, gives way to the message, or is
  // drawn whole on the cleared screen after a continue.
  shown_.reset();
  message_shown_.clear();
  show();
}

void TerminalPlatform::show() {
  const TerminalHold held(*device_);
  if (!device_->taken()) return;
  if (tooSmall()) {
    // Two short lines, so that a narrow terminal does not break the numbers;
    // written anew whenever the size it tells changes.
    std::string message = "ANGULON needs a terminal of at least 80x25;\r\nthis one is " +
                          std::to_string(columns_) + "x" + std::to_string(rows_);
    if (message == message_shown_) return;
    write("\x1b[0m\x1b[2J\x1b[H" + message);
    message_shown_ = std::move(message);
    shown_.reset();
    return;
  }
  if (!frame_) return;
  std::string out;
  if (!shown_ || !message_shown_.empty()) {
    out = "\x1b[0m\x1b[2J";
    shown_.reset();
    message_shown_.clear();
  }
  const int top = (rows_ - kNeededRows) / 2 + 1;
  const int left = (columns_ - kNeededColumns) / 2 + 1;
  out += frameUpdate(*frame_, shown_ ? &*shown_ : nullptr, colours_, top, left, unshown_rows_);
  write(out);
  if (shown_) {
    for (int row = 0; row < kTextRows; ++row) {
      if ((unshown_rows_ >> row & 1) == 0) continue;
      const auto first = static_cast<std::ptrdiff_t>(row * kTextColumns);
      std::copy_n(frame_->begin() + first, kTextColumns, shown_->begin() + first);
    }
  } else {
    shown_ = frame_;
  }
  unshown_rows_ = 0;
}

void TerminalPlatform::present(const Screen& screen) {
  takeSignalled();
  if (&screen == presented_screen_ && screen.generation() == presented_generation_) return;
  // Of the screen presented last, only the rows it changed since are looked at.
  const std::uint32_t rows =
      &screen == presented_screen_ ? screen.rowsChangedSince(presented_generation_) : kAllTextRows;
  presented_screen_ = &screen;
  presented_generation_ = screen.generation();
  unshown_rows_ |= rows;
  if (frame_ && screen.palette() == frame_palette_) {
    renderChangedCells(*frame_, screen.raster(), frame_raster_, frame_palette_, blocks_, rows);
  } else {
    unshown_rows_ = kAllTextRows;
    frame_ = renderFrame(screen.raster(), screen.palette(), blocks_);
    frame_palette_ = screen.palette();
    frame_raster_ = screen.raster();
  }
  show();
}

std::optional<Key> TerminalPlatform::nextKey() {
  if (auto key = decoder_.next()) return key;
  if (direct_keys_.empty()) return std::nullopt;
  const Key key = direct_keys_.front();
  direct_keys_.pop_front();
  return key;
}

std::optional<Key> TerminalPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = deadlineAfter(Clock::now(), *timeout);
  for (;;) {
    if (auto key = nextKey()) return key;
    takeSignalled();
    const TerminalWoken woken = waitForInput(deadline);
    if (woken.input && readTerminal()) continue;
    const Clock::time_point after = Clock::now();
    if (decoder_.holding() && after >= last_byte_ + kEscapeTimeout) decoder_.expire();
    if (auto key = nextKey()) return key;
    if (deadline && after >= *deadline) return std::nullopt;
    if (woken.host) return std::nullopt;
  }
}

TerminalWoken TerminalPlatform::waitForInput(std::optional<Clock::time_point> until) {
  if (decoder_.holding()) {
    const Clock::time_point escape_end = last_byte_ + kEscapeTimeout;
    until = until ? std::min(*until, escape_end) : escape_end;
  }
  return device_->wait(until);
}

bool TerminalPlatform::readTerminal() {
  // One key's worth at a time, so that the keys this program does not take
  // stay in the terminal for the next one; a display host, which reads the
  // terminal for the whole run, takes all that has come.
  read_bytes_.clear();
  read_keys_.clear();
  if (!device_->read(read_bytes_, read_keys_, hosted_)) return false;
  if (!read_bytes_.empty()) {
    decoder_.feed(read_bytes_);
    last_byte_ = Clock::now();
  }
  direct_keys_.insert(direct_keys_.end(), read_keys_.begin(), read_keys_.end());
  return true;
}

void TerminalPlatform::discardPendingKeys() {
  decoder_.clear();
  direct_keys_.clear();
  device_->discardInput();
}

void TerminalPlatform::restoreTextScreen() {
  const TerminalHold held(*device_);
  device_->restore();
}

HandOver TerminalPlatform::prepareHandOver() {
  // Nothing but the environment and the terminal passes to the next program.
  restoreTextScreen();
  return {};
}

}  // namespace

std::unique_ptr<Display> createTerminalPlatform(std::unique_ptr<TerminalDevice> device) {
  return std::make_unique<TerminalPlatform>(std::move(device));
}

std::unique_ptr<Display> createTerminalPlatform() {
  return createTerminalPlatform(openSystemTerminal());
}

}  // namespace angulon
