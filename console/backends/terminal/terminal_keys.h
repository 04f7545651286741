#pragma once

// Turns the bytes a terminal sends for key presses into keys. Pure: the
// terminal back end feeds it what it reads from the terminal and tells it
// when no further byte came within kEscapeTimeout, which is how a lone Esc is
// told from the start of an escape sequence.
//
// What it understands: UTF-8 characters (as their code page 437 codes; a
// character code page 437 lacks is dropped), Enter (CR or LF), Backspace
// (DEL or BS), Tab, Ctrl with a letter (the control codes), Esc, Alt with a
// letter, digit or sign (ESC and the character), and the xterm, VT220, rxvt
// and Linux console sequences of the cursor keys, Home, End, Page Up, Page
// Down, Insert, Delete and F1-F12 with their Shift, Ctrl and Alt forms.
// Sequences it does not know are dropped whole.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace angulon {

// How long the rest of an escape sequence may take after its first bytes.
inline constexpr std::chrono::milliseconds kEscapeTimeout{50};

class TerminalKeyDecoder {
 public:
  // Takes the next bytes from the terminal.
  void feed(std::string_view bytes);
  void feed(std::uint8_t byte);

  // No further byte came within kEscapeTimeout of the last one: a lone ESC
  // is the Esc key, ESC [ and ESC O are Alt+[ and Alt+O, and an unfinished
  // sequence or character is dropped.
  void expire();

  // Whether bytes are held waiting for the rest of a sequence or character;
  // only then does expire() matter.
  bool holding() const { return !held_.empty(); }

  // The next decoded key, oldest first.
  std::optional<Key> next();

  // Forgets the held bytes and the decoded keys nobody took.
  void clear();

 private:
  // Decodes from the start of held_; false when the bytes there are the
  // beginning of something longer.
  bool decodeOne();

  std::string held_;
  std::deque<Key> keys_;
};

}  // namespace angulon
