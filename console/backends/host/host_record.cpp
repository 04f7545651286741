/*
 * Writes keys and timed-out waits to the record as key script text, flushed at each write, with
 * the held text put out in its place among them. The first error is kept and stops all later
 * writing.
 */
#include "console/backends/host/host_record.h"

#include <cerrno>
#include <cstdlib>

#include "console/system/posix.h"

namespace angulon {

void declineRecord(const char* why) {
  const char* path = std::getenv(kRecordVariable);
  if (!path) return;
  if (*path) std::fprintf(stderr, "angulon: the run is not recorded in %s: %s\n", path, why);
  unsetEnvironment(kRecordVariable);
}

void KeyRecorder::waited(Key key) {
  write(held_ + keyScriptItem(key));
  held_.clear();
}

// A timeout after 250 ms writes {Wait 250} ahead of the held text; one of 0 writes no wait.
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
