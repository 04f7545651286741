#include "console/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/error.h"

namespace angulon {
namespace {

std::string keyText(Key key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kExtended:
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

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The report's message for a file or folder that could not be opened.
const char* openFailure(int error) {
  if (error == EACCES || error == EPERM) return message::kPathFileAccessError;
  if (error == EMFILE || error == ENFILE) return message::kTooManyFiles;
  return message::kFileNotFound;
}

// The entry of `folder` whose name matches `name` apart from letter case;
// an exact match is preferred. A folder that cannot be read raises the error
// of its cause (no file handle left, access denied).
std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& folder,
                                                      std::string_view name,
                                                      const SourcePlace& where) {
  std::error_code ec;
  if (std::filesystem::exists(folder / name, ec)) return folder / name;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) throw BasicError(openFailure(ec.value()), where);
  for (const auto& entry : entries) {
    if (equalsIgnoringCase(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::string charText(int code, SourcePlace where) {
  if (code < 0 || code > 255) throw BasicError(message::kIllegalFunctionCall, where);
  return std::string(1, static_cast<char>(code));
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

Console::Console(Platform& platform, std::filesystem::path program_folder)
    : Screen([&platform] { platform.bell(); }),
      platform_(platform),
      program_folder_(std::move(program_folder)) {}

std::optional<Key> Console::waitForKey(std::optional<std::chrono::milliseconds> timeout) {
  platform_.present(*this);
  return platform_.waitKey(timeout);
}

std::string Console::pollKey() {
  if (buffer_.empty()) {
    const bool idle = idle_since_ && *idle_since_ == generation();
    std::optional<std::chrono::milliseconds> timeout;
    if (!idle) timeout = std::chrono::milliseconds(0);
    if (auto key = waitForKey(timeout); key && key->kind != Key::Kind::kModifier) {
      buffer_.push_back(*key);
    }
  }
  if (buffer_.empty()) {
    idle_since_ = generation();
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
  platform_.discardPendingKeys();
}

std::string Console::readKeys(int count, SourcePlace where) {
  if (count < 0) throw BasicError(message::kIllegalFunctionCall, where);
  std::string keys;
  while (static_cast<int>(keys.size()) < count) {
    const Key key = nextKey();
    keys += key.kind == Key::Kind::kCharacter ? static_cast<char>(key.code) : '\0';
  }
  return keys;
}

void Console::pause(int seconds) {
  using std::chrono::milliseconds;
  const milliseconds deadline = platform_.monotonicNow() + milliseconds(1000LL * seconds);
  try {
    // Keys typed before the pause wait in the buffer and do not end it.
    while (const auto early = platform_.arrivedKey()) {
      if (early->kind != Key::Kind::kModifier) buffer_.push_back(*early);
    }
    for (;;) {
      std::optional<milliseconds> timeout;
      if (seconds > 0) {
        const milliseconds left = deadline - platform_.monotonicNow();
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
  const WallClock now = platform_.wallNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string Console::timeText() {
  const WallClock now = platform_.wallNow();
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
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

void Console::runProgram(std::string_view name, SourcePlace where) {
  std::string full = upperCase(name);
  // The extension is looked for in the name's last part only.
  const std::size_t separator = full.find_last_of("/\\");
  const std::size_t last_part = separator == std::string::npos ? 0 : separator + 1;
  if (full.find('.', last_part) == std::string::npos) full += ".EXE";
  for (char c : full) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || std::string_view("*?\"+,:;<=>[]|").find(c) != std::string_view::npos) {
      throw BasicError(message::kBadFileName, where);
    }
  }
  // The package's programs stand together in one folder; a name is looked up
  // there, part by part and apart from letter case, never in the current
  // directory.
  std::filesystem::path file =
      (full.front() == '/' || full.front() == '\\') ? std::filesystem::path("/") : program_folder_;
  std::size_t begin = 0;
  while (begin <= full.size()) {
    std::size_t end = full.find_first_of("/\\", begin);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(begin, end - begin);
    if (!part.empty()) {
      auto found = findIgnoringCase(file, part, where);
      if (!found) throw BasicError(message::kFileNotFound, where);
      file = *found;
    }
    begin = end + 1;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw BasicError(openFailure(errno), where);
  ::close(fd);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw BasicError(message::kFileNotFound, where);
  if (::access(file.c_str(), X_OK) != 0) throw BasicError(message::kPathFileAccessError, where);
  throw ProgramEnd{file};
}

void Console::endProgram() {
  throw ProgramEnd{};
}

}  // namespace angulon
