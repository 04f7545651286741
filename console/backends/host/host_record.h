#pragma once

// Records a run (ANGULON_RECORD=FILE): the display host writes every key it
// gives to the programs, in order, as a key script of the headless back end,
// so that `ANGULON_DISPLAY=headless ... < FILE` replays the run to the same
// screens. Time is written where it mattered: a wait for a key that ran its
// time (a pause's own end) becomes {Wait MS}, MS the length the program
// asked for. The headless back end presses
// a key only when a program looks for one, so a key that had arrived before
// a pause began (and so did not end it) is written after the pause's end.

#include <chrono>
#include <cstdio>
#include <string>

#include "console/key_script.h"
#include "console/keys.h"

namespace angulon {

// The setting naming the file a run is recorded in.
inline constexpr const char* kRecordVariable = "ANGULON_RECORD";

// Where no display host runs, nothing records the run (the headless back
// end's key script is its record already): when ANGULON_RECORD asks for a
// record, says so on standard error with `why`, once, and removes the
// setting so that the next program does not say it again.
void declineRecord(const char* why);

class KeyRecorder {
 public:
  // Writes to `file` (not owned; flushed after every item), or nowhere when
  // it is null.
  explicit KeyRecorder(std::FILE* file) : file_(file) {}

  // The system's error of the first write that failed (nothing is written
  // after it), or 0 while every write has gone well.
  int error() const { return error_; }

  // A key given as one that had arrived already (before a pause).
  void arrived(Key key) { held_ += keyScriptItem(key); }
  // A key given to a wait for one.
  void waited(Key key);
  // A wait for a key that ran its time.
  void timedOut(std::chrono::milliseconds waited);
  // What was given as arrived but is followed by no wait, at the end.
  void finish();

 private:
  void write(const std::string& text);

  std::FILE* file_;
  std::string held_;
  int error_ = 0;
};

}  // namespace angulon
