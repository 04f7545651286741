#pragma once

// What the tests of the two solvers know of their screens: where each value
// stands, the texts of the message screens and of the more-calculations
// prompt, and the number a field shows, read back.

#include <array>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/screen_text.h"

namespace angulon::test {

enum class Solver { kRight, kOblique };

// The vertices, and the sides facing them.
constexpr int kA = 0, kB = 1, kC = 2;

struct Place {
  int row;
  int column;
};

// Where a side or an angle is entered and shown. The right solver's angle
// fields lie one column right of its side fields (and it has no angle at C).
constexpr Place sideField(Solver s, int v) {
  return s == Solver::kRight ? Place{13 + v, 43} : Place{14 + v, 23};
}
constexpr Place angleField(Solver s, int v) {
  return s == Solver::kRight ? Place{16 + v, 44} : Place{14 + v, 63};
}
constexpr Place areaField(Solver s) {
  return s == Solver::kRight ? Place{21, 37} : Place{18, 38};
}
// Where a computed angle is shown: the oblique cases 04 and 17 show theirs
// one column right of its field.
constexpr Place shownAngleField(Solver s, int case_number, int v) {
  Place p = angleField(s, v);
  if (s == Solver::kOblique && ((case_number == 4 && v == kA) || (case_number == 17 && v == kC))) {
    ++p.column;
  }
  return p;
}

// ---------------------------------------------------------------------------
// The message screens and the prompt

enum class Message {
  kNone,  // no message: the result screen
  kEntryError,
  kAngleRange,
  kTriangleInequality,
  kNoSolution,
  kRange,
  kSelection,
  kLegTooLong,
  kLegEqualsHypotenuse,
};

inline const char* messageName(Message m) {
  switch (m) {
    case Message::kNone:
      return "no message";
    case Message::kEntryError:
      return "entry error";
    case Message::kAngleRange:
      return "angle range error";
    case Message::kTriangleInequality:
      return "triangle inequality error";
    case Message::kNoSolution:
      return "no solution";
    case Message::kRange:
      return "range error";
    case Message::kSelection:
      return "selection error";
    case Message::kLegTooLong:
      return "leg too long";
    case Message::kLegEqualsHypotenuse:
      return "leg equals hypotenuse";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, Message m) {
  return out << messageName(m);
}

struct ScreenLine {
  int row;
  int column;
  int colour;
  const char* text;
};

// The texts of a message screen of the solver; none for a message it does
// not have.
inline const std::vector<ScreenLine>& messageLines(Solver s, Message m) {
  static const std::vector<ScreenLine> kNoLines;
  static const std::vector<ScreenLine> kRangeLines = {
      {12, 10, 12, "Your Entry or a RESULT is TOO LARGE or TOO SMALL to Compute!!!"},
      {13, 10, 12, "Please use NUMBERS of a more REASONABLE Size and TRY AGAIN!!!"}};
  static const std::vector<ScreenLine> kRightEntry = {
      {12, 17, 12, "Your Entry MUST be a NUMBER  GREATER than Zero and,"},
      {13, 17, 12, "in the case of ANGLES, LESS than 90 Degrees!!!"}};
  static const std::vector<ScreenLine> kTooLong = {
      {10, 7, 12, "Sides a or b CANNOT be LONGER than the Hypotenuse in a Right Triangle!"},
      {11, 34, 12, "Try AGAIN!!!"}};
  static const std::vector<ScreenLine> kEqual = {
      {9, 12, 12, "In a RIGHT Triangle, the HYPOTENUSE is NEVER EQUAL to the"},
      {10, 18, 12, "the LENGTH of one of the REMAINING Sides!!!"},
      {11, 34, 12, "TRY AGAIN!!!"}};
  static const std::vector<ScreenLine> kObliqueEntry = {
      {12, 17, 12, "Your Entry MUST be a NUMBER  GREATER than Zero and,"},
      {13, 17, 12, "in the case of ANGLES, LESS than 180 Degrees!!!"}};
  static const std::vector<ScreenLine> kAngle = {
      {12, 8, 12, "If you entered 90 Degrees, use RIGHT Triangle (Other PROGRAM)!!!"},
      {13, 8, 12, "OR...you entered an angle GREATER than or EQUAL to 180 Degrees"},
      {14, 8, 12, "which is NOT ALLOWED (the TOTAL VALUE of all 3 angles is 180 Deg)!!!"}};
  static const std::vector<ScreenLine> kInequality = {
      {12, 10, 12, "The SUM of any two (2) sides MUST be GREATER than the REMAINING"},
      {13, 36, 12, "SIDE!"},
      {15, 34, 10, "TRY AGAIN!!!"}};
  static const std::vector<ScreenLine> kNoSolutionLines = {
      {12, 10, 7, "This is an AMBIGUOUS CASE!  The SINE or COSINE computed as a"},
      {13, 10, 7, "result of your input is GREATER than the value 1.  Therefore"},
      {14, 10, 7, "there is NO SOLUTION as an OBLIQUE Triangle.  Use the RIGHT"},
      {15, 10, 7, "Triangle Formulas!"},
      {19, 27, 10, "Please TRY AGAIN!!!"}};
  static const std::vector<ScreenLine> kObliqueSelection = {
      {12, 8, 12, "Your Selection MUST be a NUMBER  1 thru 19 or [Q] or [Esc] to QUIT!"}};
  if (m == Message::kRange) return kRangeLines;
  if (s == Solver::kRight) {
    switch (m) {
      case Message::kEntryError:
        return kRightEntry;
      case Message::kLegTooLong:
        return kTooLong;
      case Message::kLegEqualsHypotenuse:
        return kEqual;
      default:
        return kNoLines;
    }
  }
  switch (m) {
    case Message::kEntryError:
      return kObliqueEntry;
    case Message::kAngleRange:
      return kAngle;
    case Message::kTriangleInequality:
      return kInequality;
    case Message::kNoSolution:
      return kNoSolutionLines;
    case Message::kSelection:
      return kObliqueSelection;
    default:
      return kNoLines;
  }
}

inline bool shows(const ColourRaster& r, const ScreenLine& line) {
  const std::string text = line.text;
  return textAt(r, line.row, line.column, static_cast<int>(text.size())) == text;
}

// The message the screen shows, recognised by all of its texts.
inline Message shownMessage(Solver s, const ColourRaster& r) {
  for (Message m : {Message::kEntryError, Message::kAngleRange, Message::kTriangleInequality,
                    Message::kNoSolution, Message::kRange, Message::kSelection,
                    Message::kLegTooLong, Message::kLegEqualsHypotenuse}) {
    const std::vector<ScreenLine>& lines = messageLines(s, m);
    bool all = !lines.empty();
    for (const ScreenLine& line : lines) all = all && shows(r, line);
    if (all) return m;
  }
  return Message::kNone;
}

// The more-calculations prompt on rows 6 and 7, with the blank after its
// question mark.
inline std::vector<ScreenLine> promptLines(Solver s) {
  if (s == Solver::kRight) {
    return {{6, 18, 15, "Perform More RIGHT Triangle Calculations (Y/N)? "},
            {7, 15, 11, "[Y]es Runs RIGHT Menu Again, [N]o Returns to MAIN Menu"}};
  }
  return {{6, 16, 15, "Perform More OBLIQUE Triangle Calculations (Y/N):? "},
          {7, 6, 11, "[Y]es Runs OBLIQUE Menu Again, [N]o Returns to MAIN Trigonometry Menu"}};
}

// Empty when the prompt stands on rows 6 and 7 in its colours.
inline std::string promptProblems(Solver s, const ColourRaster& r) {
  std::string problems;
  for (const ScreenLine& line : promptLines(s)) {
    problems += checkText(r, line.row, line.column, line.text, line.colour);
  }
  return problems;
}

// ---------------------------------------------------------------------------
// Reading values back

// The number whose display form starts at the place (sign position, digits,
// one blank), or nothing when no display form stands there.
inline std::optional<long double> shownNumber(const ColourRaster& r, Place p) {
  const std::string text = textAt(r, p.row, p.column, 16);
  if (text.size() < 3 || (text[0] != ' ' && text[0] != '-')) return std::nullopt;
  const std::size_t end = text.find(' ', 1);
  if (end == std::string::npos || end == 1) return std::nullopt;
  const std::string body = text.substr(1, end - 1);
  if (body.find_first_not_of("0123456789.E+-") != std::string::npos) return std::nullopt;
  char* stop = nullptr;
  const long double value = std::strtold(body.c_str(), &stop);
  if (stop != body.c_str() + body.size()) return std::nullopt;
  return text[0] == '-' ? -value : value;
}

// The sides and angles that were entered; nothing for the computed ones.
struct Entered {
  std::array<std::optional<long double>, 3> side, angle;
};

// A triangle as its result screen shows it. The oblique solver does not
// print its entries again: they are taken as entered; the right solver's
// angle at C is 90 degrees. `problems` names each field that shows no number.
struct ShownTriangle {
  std::array<long double, 3> side{}, angle{};
  long double area = 0;
  std::string problems;
};

inline ShownTriangle readTriangle(Solver s, int case_number, const ColourRaster& r,
                                  const Entered& entered) {
  ShownTriangle t;
  const auto read = [&](Place p, const std::string& what) -> long double {
    if (const std::optional<long double> v = shownNumber(r, p)) return *v;
    t.problems += " the " + what + " field shows \"" + textAt(r, p.row, p.column, 16) + "\";";
    return 0;
  };
  const bool oblique = s == Solver::kOblique;
  for (int v : {kA, kB, kC}) {
    if (oblique && entered.side[v]) {
      t.side[v] = *entered.side[v];
    } else {
      t.side[v] = read(sideField(s, v), std::string("side ") + "abc"[v]);
    }
    if (!oblique && v == kC) {
      t.angle[v] = 90;
    } else if (oblique && entered.angle[v]) {
      t.angle[v] = *entered.angle[v];
    } else {
      t.angle[v] = read(shownAngleField(s, case_number, v), std::string("angle ") + "ABC"[v]);
    }
  }
  t.area = read(areaField(s), "area");
  return t;
}

}  // namespace angulon::test
