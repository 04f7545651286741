#include "console/backends/host/host_record.h"

#include <cerrno>
#include <cstdlib>

namespace angulon {

void declineRecord(const char* why) {
  const char* path = std::getenv(kRecordVariable);
  if (!path) return;
  if (*path) std::fprintf(stderr, "angulon: the run is not recorded in %s: %s\n", path, why);
  ::unsetenv(kRecordVariable);
}

std::string keyScriptItem(Key key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      switch (key.code) {
        case code::kEnter:
          // A line break after it keeps a recorded script readable; the
          // headless back end skips line breaks.
          return "{Enter}\n";
        case code::kEsc:
          return "{Esc}";
        case code::kBackspace:
          return "{Backspace}";
        case code::kTab:
          return "{Tab}";
        case '{':
          return "{{";
        default:
          if (key.code >= 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
          return "{Code " + std::to_string(key.code) + "}";
      }
    case Key::Kind::kExtended:
      return "{Scan " + std::to_string(key.code) + "}";
    case Key::Kind::kModifier:
      switch (static_cast<Modifier>(key.code)) {
        case Modifier::kShift:
          return "{Shift}";
        case Modifier::kCtrl:
          return "{Ctrl}";
        case Modifier::kAlt:
          return "{Alt}";
      }
      return "{Shift}";
    case Key::Kind::kBreak:
      return "{Ctrl+Break}";
  }
  return "";
}

void KeyRecorder::waited(Key key) {
  write(held_ + keyScriptItem(key));
  held_.clear();
}

void KeyRecorder::timedOut(std::chrono::milliseconds waited) {
  if (waited.count() > 0) write("{Wait " + std::to_string(waited.count()) + "}");
  write(held_);
  held_.clear();
}

void KeyRecorder::finish() {
  write(held_);
  held_.clear();
}

void KeyRecorder::write(const std::string& text) {
  if (!file_ || text.empty() || error_ != 0) return;
  errno = 0;
  if (std::fputs(text.c_str(), file_) == EOF || std::fflush(file_) != 0) {
    error_ = errno != 0 ? errno : EIO;
  }
}

}  // namespace angulon
