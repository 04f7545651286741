#include "console/backends/host/host_record.h"

namespace angulon {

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
  if (!file_ || text.empty()) return;
  std::fputs(text.c_str(), file_);
  std::fflush(file_);
}

}  // namespace angulon
