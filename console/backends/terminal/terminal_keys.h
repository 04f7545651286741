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
// Sequences it does not know are dropped whole, and so is what a terminal
// sends that is no key: the strings OSC, DCS, SOS, PM and APC (ESC ], ESC P,
// ESC X, ESC ^ and ESC _, up to ST or BEL), mouse reports (ESC [ M and three
// bytes; ESC [ < ... M or m) and sequences too long to be a key, however
// long they are: the decoder holds a few bytes at most and skips the rest.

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
  // is the Esc key, ESC with the second byte of a sequence or string (ESC [,
  // ESC O, ESC ], ESC P, ...) is Alt with that key, and an unfinished
  // sequence, string or character is dropped.
  void expire();

  // Whether bytes are held waiting for the rest of a sequence or character,
  // or a string or sequence is being skipped; only then does expire() matter.
  bool holding() const { return !held_.empty() || skip_ != Skip::kNothing; }

  // The next decoded key, oldest first.
  std::optional<Key> next();

  // Forgets the held bytes and the decoded keys nobody took.
  void clear();

  // What the decoder is passing over without holding it.
  enum class Skip : std::uint8_t {
    kNothing,
    kControlSequence,  // the rest of an ESC [ sequence too long to be a key
    kSingleShift,      // the same for ESC O
    kString,           // a string's text, up to BEL or ESC
    kStringEsc,        // an ESC in a string: ESC \ ends it
  };

 private:
  // Takes `byte` when it belongs to what is being skipped; false when the
  // skipping is over and the byte is to be decoded.
  bool skipped(std::uint8_t byte);

  std::string held_;
  Skip skip_ = Skip::kNothing;
  std::deque<Key> keys_;
};

}  // namespace angulon
