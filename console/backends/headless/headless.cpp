#include "console/backends/headless/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/png.h"
#include "console/screen.h"
#include "console/system/clock.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names of the brace items that press a key.
const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> keys = [] {
    std::map<std::string, Key> k = {
        {"enter", characterKey(code::kEnter)},
        {"esc", characterKey(code::kEsc)},
        {"tab", characterKey(code::kTab)},
        {"backspace", characterKey(code::kBackspace)},
        {"ctrl+enter", characterKey(code::kCtrlEnter)},
        {"shift+tab", extendedKey(scan::kShiftTab)},
        {"ctrl+break", breakKey()},
        {"shift", modifierKey(Modifier::kShift)},
        {"ctrl", modifierKey(Modifier::kCtrl)},
        {"alt", modifierKey(Modifier::kAlt)},
    };
    const struct {
      const char* name;
      CursorKey key;
      bool with_ctrl;  // whether {Ctrl+NAME} is an item too
    } cursor_keys[] = {
        {"delete", CursorKey::kDelete, false}, {"insert", CursorKey::kInsert, false},
        {"home", CursorKey::kHome, true},      {"end", CursorKey::kEnd, true},
        {"pgup", CursorKey::kPageUp, false},   {"pgdn", CursorKey::kPageDown, true},
        {"up", CursorKey::kUp, false},         {"down", CursorKey::kDown, false},
        {"left", CursorKey::kLeft, true},      {"right", CursorKey::kRight, true},
    };
    for (const auto& c : cursor_keys) {
      k[c.name] = extendedKey(cursorScans(c.key).plain);
      if (c.with_ctrl) k[std::string("ctrl+") + c.name] = extendedKey(cursorScans(c.key).ctrl);
    }
    for (int f = 1; f <= 12; ++f) {
      k[std::string("f").append(std::to_string(f))] = extendedKey(functionScans(f).plain);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      k[std::string("ctrl+") + c] = characterKey(*ctrlCode(c));
      k[std::string("alt+") + c] = extendedKey(*altScan(c));
    }
    return k;
  }();
  return keys;
}

// A brace item's text for a message: control characters as \xNN, so that
// none of them (a NUL least of all) cuts the message short or acts on the
// terminal it is written to.
std::string shownItem(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<long long> parseNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(ByteSource script, const std::string& clock, GiveBack give_back)
    : script_(std::move(script)),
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
    blocks_ = ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  }

  int next() {
    if (!blocks_) return readByte();
    if (position_ == length_) {
      position_ = length_ = 0;
      for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, block_.data(), block_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        length_ = static_cast<std::size_t>(n);
        break;
      }
    }
    return block_[position_++];
  }

  void giveBack() {
    if (position_ == length_) return;
    const auto unused = static_cast<off_t>(length_ - position_);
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
  std::array<unsigned char, 16384> block_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
};

}  // namespace

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromStandardInput() {
  const char* clock = std::getenv("ANGULON_CLOCK");
  auto script = std::make_shared<StandardInputScript>();
  return std::make_unique<HeadlessPlatform>([script] { return script->next(); }, clock ? clock : "",
                                            [script] { script->giveBack(); });
}

std::unique_ptr<HeadlessPlatform> HeadlessPlatform::fromText(std::string script,
                                                             const std::string& clock) {
  auto text = std::make_shared<std::string>(std::move(script));
  auto pos = std::make_shared<std::size_t>(0);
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

int HeadlessPlatform::nextByte() {
  const int b = script_();
  if (b >= 0) ++bytes_read_;
  return b;
}

// The bytes are read one at a time and judged as they come, so that the
// byte named in the message is the first one that no character can have
// there.
char32_t HeadlessPlatform::readCharacter(int first) {
  std::string bytes(1, static_cast<char>(first));
  for (;;) {
    const Utf8Step step = decodeUtf8(bytes);
    if (step.status == Utf8Step::Status::kCharacter) return step.ch;
    if (step.status == Utf8Step::Status::kInvalid) {
      char text[80];
      std::snprintf(text, sizeof text, "the script is not valid UTF-8 at byte %zu (0x%02X)",
                    bytes_read_, static_cast<unsigned>(static_cast<unsigned char>(bytes.back())));
      fail(text);
    }
    const int b = nextByte();
    if (b < 0) {
      fail("the script is not valid UTF-8: it ends inside a character after byte " +
           std::to_string(bytes_read_));
    }
    bytes += static_cast<char>(b);
  }
}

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
    if (number && verb == "code" && *number >= 1 && *number <= 255) {
      return Item{Item::Kind::kKey, characterKey(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "scan" && *number <= 255) {
      return Item{Item::Kind::kKey, extendedKey(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "wait") return Item{Item::Kind::kWait, {}, milliseconds(*number), {}};
  }
  fail("unknown item {" + shownItem(name) + "}");
}

std::optional<HeadlessPlatform::Item> HeadlessPlatform::nextItem() {
  for (;;) {
    const int b = nextByte();
    if (b < 0) return std::nullopt;
    if (b == '\n' || b == '\r') continue;
    if (b == '{') {
      int c = nextByte();
      if (c == '{') return Item{Item::Kind::kKey, characterKey('{'), {}, {}};
      std::string name;
      while (c != '}') {
        if (c < 0) fail("an item is not closed with \"}\"");
        if (name.size() > 4096) fail("an item is too long");
        appendUtf8(name, readCharacter(c));
        c = nextByte();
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
    return Item{Item::Kind::kKey, characterKey(*code), {}, {}};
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
  if (give_back_) give_back_();
}

HandOver HeadlessPlatform::prepareHandOver() {
  giveBack();
  setEnvironment("ANGULON_CLOCK", clockSetting().c_str());
  return {.all_descriptors = true};
}

}  // namespace angulon
