#include "console/console.h"

#include <cstdio>
#include <vector>

#include "console/error.h"

namespace angulon {
namespace {

std::string keyText(Key key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kExtended:
      // The list form keeps the leading zero code as a character, so the text has length 2.
      return std::string{'\0', static_cast<char>(key.code)};
    case Key::Kind::kBreak:
    case Key::Kind::kModifier:
      break;
  }
  return std::string(1, '\0');
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The report's message for a program file that cannot be started.
const char* faultMessage(ProgramFileFault fault) {
  switch (fault) {
    case ProgramFileFault::kAccessDenied:
      return message::kPathFileAccessError;
    case ProgramFileFault::kTooManyFiles:
      return message::kTooManyFiles;
    case ProgramFileFault::kNotFound:
    case ProgramFileFault::kNone:
      break;
  }
  return message::kFileNotFound;
}

// Whether v is written in exactly `width` digits by "%0<width>d": the
// common case, written without the formatting machinery.
bool fitsDigits(int v, int width) {
  return v >= 0 && v < (width == 2 ? 100 : 10000);
}

// v (0-99) in two digits at `out`, a leading zero below 10.
void putTwoDigits(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string charText(int code, SourcePlace where) {
  if (code < 0 || code > 255) throw ReportedError(message::kIllegalFunctionCall, where);
  return std::string(1, static_cast<char>(code));
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

Console::Console(Display& display, const ProgramStarter& starter,
                 std::filesystem::path program_folder)
    : display_(display),
      starter_(starter),
      screen_([&display] { display.bell(); }),
      program_folder_(std::move(program_folder)) {}

std::optional<Key> Console::waitForKey(std::optional<std::chrono::milliseconds> timeout) {
  display_.present(screen_);
  return display_.waitKey(timeout);
}

std::string Console::pollKey() {
  if (buffer_.empty()) {
    // The first empty poll looks with timeout 0 and notes the generation, say 7. If the next poll
    // still finds 7, it waits with no timeout instead of spinning; if the screen has moved on to
    // 8, it looks with timeout 0 again.
    const bool idle = idle_since_ && *idle_since_ == screen_.generation();
    std::optional<std::chrono::milliseconds> timeout;
    if (!idle) timeout = std::chrono::milliseconds(0);
    if (auto key = waitForKey(timeout); key && key->kind != Key::Kind::kModifier) {
      buffer_.push_back(*key);
    }
  }
  if (buffer_.empty()) {
    idle_since_ = screen_.generation();
    return "";
  }
  idle_since_.reset();
  const Key key = buffer_.front();
  buffer_.pop_front();
  return keyText(key);
}

Key Console::nextKey() {
  while (buffer_.empty()) {
    if (auto key = waitForKey(std::nullopt); key && key->kind != Key::Kind::kModifier) {
      buffer_.push_back(*key);
    }
  }
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

void Console::discardKeys() {
  buffer_.clear();
  display_.discardPendingKeys();
}

std::string Console::readKeys(int count, SourcePlace where) {
  if (count < 0) throw ReportedError(message::kIllegalFunctionCall, where);
  std::string keys;
  while (static_cast<int>(keys.size()) < count) {
    const Key key = nextKey();
    // One character a key, also for an extended one, so the text's length counts the keys read.
    keys += key.kind == Key::Kind::kCharacter ? static_cast<char>(key.code) : '\0';
  }
  return keys;
}

void Console::pause(int seconds) {
  using std::chrono::milliseconds;
  const milliseconds length(1000LL * seconds);
  const milliseconds deadline = display_.monotonicNow() + length;
  try {
    // Keys typed before the pause wait in the buffer and do not end it.
    while (const auto early = display_.arrivedKey()) {
      if (early->kind != Key::Kind::kModifier) buffer_.push_back(*early);
    }
    // The first wait asks for the pause's own length, however long the look
    // for early keys took, so that a pause that runs its time is the same
    // wait in every run; a wait woken early asks for the time left.
    for (bool first = true;; first = false) {
      std::optional<milliseconds> timeout;
      if (seconds > 0) {
        const milliseconds left = first ? length : deadline - display_.monotonicNow();
        if (left <= milliseconds(0)) return;
        timeout = left;
      }
      const auto key = waitForKey(timeout);
      if (!key) {
        if (seconds > 0) continue;  // woken early; the deadline decides
        return;
      }
      if (key->kind != Key::Kind::kModifier) buffer_.push_back(*key);
      return;
    }
  } catch (const InputExhausted&) {
    // No key will ever come: the pause simply runs out.
  }
}

std::string Console::dateText() {
  const WallClock now = display_.wallNow();
  if (fitsDigits(now.month, 2) && fitsDigits(now.day, 2) && fitsDigits(now.year, 4)) {
    char text[10];
    putTwoDigits(text, now.month);
    text[2] = '-';
    putTwoDigits(text + 3, now.day);
    text[5] = '-';
    putTwoDigits(text + 6, now.year / 100);
    putTwoDigits(text + 8, now.year % 100);
    return std::string(text, sizeof text);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string Console::timeText() {
  const WallClock now = display_.wallNow();
  int second = now.second + (now.hundredths >= 50 ? 1 : 0);
  int minute = now.minute;
  int hour = now.hour;
  if (second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      if (++hour == 24) hour = 0;
    }
  }
  if (fitsDigits(hour, 2) && fitsDigits(minute, 2) && fitsDigits(second, 2)) {
    char text[8];
    putTwoDigits(text, hour);
    text[2] = ':';
    putTwoDigits(text + 3, minute);
    text[5] = ':';
    putTwoDigits(text + 6, second);
    return std::string(text, sizeof text);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

void Console::runProgram(std::string_view name, SourcePlace where) {
  std::string full(name);
  // The extension is looked for in the name's last part only.
  const std::size_t separator = full.find_last_of("/\\");
  const std::size_t last_part = separator == std::string::npos ? 0 : separator + 1;
  if (full.find('.', last_part) == std::string::npos) full += ".EXE";
  for (char c : full) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || std::string_view("*?\"+,:;<=>[]|").find(c) != std::string_view::npos) {
      throw ReportedError(message::kBadFileName, where);
    }
  }
  // The package's programs stand together in one folder; a name is looked up
  // there, part by part, never in the current directory. Without a known
  // folder nothing is found.
  const bool from_root = full.front() == '/' || full.front() == '\\';
  if (!from_root && !program_folder_.is_absolute()) {
    throw ReportedError(message::kFileNotFound, where);
  }
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= full.size()) {
    std::size_t end = full.find_first_of("/\\", begin);
    if (end == std::string::npos) end = full.size();
    if (end > begin) parts.push_back(full.substr(begin, end - begin));
    begin = end + 1;
  }
  // A file that cannot be started is refused here, while this program's
  // screen still stands, rather than after it has ended.
  const ProgramFileSearch found =
      starter_.findProgramFile(from_root ? std::filesystem::path("/") : program_folder_, parts);
  if (found.fault != ProgramFileFault::kNone) throw ReportedError(faultMessage(found.fault), where);
  throw ProgramEnd{found.file};
}

void Console::endProgram() {
  throw ProgramEnd{};
}

}  // namespace angulon
