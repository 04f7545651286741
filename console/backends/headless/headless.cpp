/*
 * Runs a program without a display from a key script and a virtual clock, leaving the parsing of
 * items to KeyScriptReader and the clock arithmetic to helper functions. waitKey is the centre: it
 * takes items until a key comes or the timeout is reached, applying waits and shots on the way.
 * Standard input may be read ahead in blocks, so the unused rest has to be given back before
 * another program reads on. That happens in restoreTextScreen, prepareHandOver and the destructor.
 */
#include "console/backends/headless/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "console/keys.h"
#include "console/png.h"
#include "console/screen.h"
#include "console/system/clock.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

}  // namespace

// If startingClock throws, the destructor does not run, so give_back_ is not called for a platform
// that was never completed.
HeadlessPlatform::HeadlessPlatform(ByteSource script, const std::string& clock, GiveBack give_back)
    : reader_(std::move(script)),
      give_back_(std::move(give_back)),
      now_(startingClock(clock, "ANGULON_CLOCK", localTimeNow())) {}

namespace {

// Standard input as the key script. A regular file is read in blocks, and
// what this program has not used is given back before it exits or hands
// over: the file offset, which the next program inherits, moves back to the
// first byte not used. Anything else (a pipe, a terminal) cannot be given
// back and is read one byte at a time, so that no byte is taken that is not
// used.
class StandardInputScript {
 public:
  StandardInputScript() {
    struct stat status;
    // If fstat fails, the input counts as no regular file and is read bytewise.
    blocks_ = ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  }

  // The bytes from position_ up to length_ have been read but not used; when the two are equal,
  // the block is empty and the next one is read.
  int next() {
    if (!blocks_) return readByte();
    if (position_ == length_) {
      // Reset before reading, so that after the end or an error the block still counts as empty
      // and giveBack has nothing to return.
      position_ = length_ = 0;
      for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, block_.data(), block_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        length_ = static_cast<std::size_t>(n);
        break;
      }
    }
    // The elements are unsigned, so a byte comes out as 0 to 255 and cannot be taken for the -1 of
    // the end.
    return block_[position_++];
  }

  // After a block of 100 bytes with 40 used, the offset moves back by 60. The block is then empty,
  // so a repeated call does nothing, and a later next() reads the same bytes again.
  void giveBack() {
    if (position_ == length_) return;
    const auto unused = static_cast<off_t>(length_ - position_);
    // If the seek fails, the block is kept and this program can still use its bytes.
    if (::lseek(STDIN_FILENO, -unused, SEEK_CUR) >= 0) position_ = length_ = 0;
  }

 private:
  static int readByte() {
    unsigned char byte;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return static_cast<int>(byte);
      if (n < 0 && errno == EINTR) continue;
      return -1;
    }
  }

  bool blocks_ = false;
  // Not initialised; only the bytes below length_ have meaning.
  std::array<unsigned char, 16384> block_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
};

}  // namespace

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromStandardInput() {
  const char* clock = std::getenv("ANGULON_CLOCK");
  // Both functions below share this one object, so giving back sees exactly what reading has left.
  auto script = std::make_shared<StandardInputScript>();
  return std::make_unique<HeadlessPlatform>([script] { return script->next(); }, clock ? clock : "",
                                            [script] { script->giveBack(); });
}

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromText(std::string script,
                                                             const std::string& clock) {
  auto text = std::make_shared<std::string>(std::move(script));
  auto pos = std::make_shared<std::size_t>(0);
  // No give-back function is passed: the text belongs to this platform alone.
  return std::make_unique<HeadlessPlatform>(
      [text, pos] {
        if (*pos >= text->size()) return -1;
        return static_cast<int>(static_cast<unsigned char>((*text)[(*pos)++]));
      },
      clock);
}

void HeadlessPlatform::fail(const std::string& what) {
  throw PlatformExit{kStatusCannotStart, "angulon: key script: " + what};
}

// Turns a reader's error into the PlatformExit that ends the program. fail does not return, so the
// handler needs no value.
std::optional<HeadlessPlatform::Item> HeadlessPlatform::nextItem() {
  try {
    return reader_.next();
  } catch (const KeyScriptError& error) {
    fail(error.what);
  }
}

void HeadlessPlatform::present(const Screen& screen) {
  shown_ = &screen;
}

std::optional<Key> HeadlessPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<milliseconds> deadline;
  if (timeout) deadline = now_ + *timeout;
  for (;;) {
    if (pending_wait_ > milliseconds(0)) {
      // The part of a wait beyond the deadline stays in pending_wait_ for the next call.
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
      // Without a deadline nothing could end the wait once the script is used up.
      if (!deadline) throw InputExhausted{};
      now_ = *deadline;
      return std::nullopt;
    }
    switch (item->kind) {
      case Item::Kind::kKey:
        return item->key;
      case Item::Kind::kWait:
        pending_wait_ = item->wait;
        break;
      case Item::Kind::kShot: {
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

WallClock HeadlessPlatform::wallNow() {
  return wallClockAt(now_);
}

std::string HeadlessPlatform::clockSetting() const {
  return clockSettingText(now_);
}

HeadlessPlatform::~HeadlessPlatform() {
  giveBack();
}

void HeadlessPlatform::giveBack() {
  // Calling an empty std::function would throw, and fromText leaves this one empty.
  if (give_back_) give_back_();
}

HandOver HeadlessPlatform::prepareHandOver() {
  // The block lives in this process's memory and would be lost to the next program, which inherits
  // only the file offset.
  giveBack();
  setEnvironment("ANGULON_CLOCK", clockSetting().c_str());
  return {.all_descriptors = true};
}

}  // namespace angulon
