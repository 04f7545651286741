#pragma once

// The number rules: how a text becomes a number, for `valueOf` and for the
// entries of line input.
//
// A number is either a whole number in base 16 or 8 (&H1F, &O17, &17) or a
// decimal number: an optional sign, digits with at most one point, and an
// optional exponent introduced by E or D. Spaces, Tabs, Line feeds and
// Carriage returns inside a number are ignored ("1 2" is 12). Reading stops at
// the first character that does not continue the number. At most 18
// significant digits take part; later ones only place the decimal point.
//
// Texts are byte strings of code page 437 codes, one byte per character.

#include <optional>
#include <string>
#include <string_view>

#include "console/error.h"

namespace angulon {

// The number at the start of a text by the number rules, in double
// precision; 0 when there is none. A number beyond the double range raises
// ArithmeticError "Overflow" with the caller's place.
double valueOf(std::string_view text, SourcePlace where = SourcePlace::current());

// How line input reads a typed entry as a real value.
struct NumberEntry {
  enum class Status {
    kFits,          // the entry is a number; `value` holds it
    kRedo,          // not a number entry: "Redo from start"
    kOverflow,      // beyond the double range or too large for single precision
    kTypeMismatch,  // a % or & mark the number does not satisfy
  } status;
  float value;  // rounded to single precision when status is kFits, else 0
};
NumberEntry parseNumberEntry(std::string_view entry);

// How line input reads a typed entry as a text; std::nullopt means "Redo from
// start" (a comma, or more after a closing quote).
std::optional<std::string> parseTextEntry(std::string_view entry);

}  // namespace angulon
