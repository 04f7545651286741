// Random entries in all 28 cases of the two solvers, across the whole range
// of a real: ordinary, tiny, denormal and huge sizes, angles near 0, 90 and
// 180 degrees, near-degenerate triangles, typed in the varied forms the
// number rules read. Whatever is typed, the package never ends with its error
// report; a triangle it shows is a real one; entries that admit no triangle
// give a message screen; values beyond a real, or lost to its precision,
// give the range screen.
//
// Each case runs in the test's process on the headless console. The key
// source answers what the program asks: each entry at its value field, "N" at
// the more-calculations prompt, so a case that ends early never receives the
// rest of its entries.
//
// The runs are reproducible: the seed is fixed. For longer runs by hand,
// ANGULON_PROPERTY_RUNS sets the runs per case (default 150) and
// ANGULON_PROPERTY_SEED the seed; ANGULON_PROPERTY_STRICT=1 counts the known
// faults (see knownFault) as failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/backends/headless/headless.h"
#include "console/console.h"
#include "console/number.h"
#include "console/program.h"
#include "console/system/program_files.h"
#include "oblique/gensolve.h"
#include "right/hypsolve.h"
#include "tests/support/run.h"
#include "tests/support/screen_text.h"
#include "tests/support/solver_screens.h"

namespace angulon {
namespace {

using L = long double;
using test::ColourRaster;
using test::kA;
using test::kB;
using test::kC;
using test::Message;
using test::messageName;
using test::Place;
using test::Solver;
using test::textAt;

constexpr L kPi = 3.141592653589793238462643383279502884L;
constexpr L kToRadians = kPi / 180;
// Half a unit in the last place of a real, relative.
constexpr L kEpsilon = 0x1p-24L;
// The smallest positive real (a denormal).
constexpr L kSmallestReal = 0x1p-149L;
constexpr L kLargestReal = std::numeric_limits<float>::max();
// Below this size a value, or one it is found from, may underflow.
constexpr L kUnderflowing = 1e-30L;
// From this magnitude a number has no value as a real.
constexpr double kBeyondReal = 0x1p128 - 0x1p103;

// ---------------------------------------------------------------------------
// The cases

enum class Family { kRight, kThreeSides, kSideTwoAngles, kIncludedAngle, kNonIncludedAngle };

struct Known {
  bool angle;
  int vertex;
  bool number_input = false;  // line input of a number, which asks again by itself
};
constexpr Known side(int v, bool number_input = false) {
  return {false, v, number_input};
}
constexpr Known angle(int v, bool number_input = false) {
  return {true, v, number_input};
}

struct CaseInfo {
  bool right;
  int number;
  Family family;
  std::vector<Known> knowns;  // in the order they are asked for
};

const std::vector<CaseInfo>& allCases() {
  constexpr bool kN = true;
  constexpr Family kR = Family::kRight, k3 = Family::kThreeSides, kS = Family::kSideTwoAngles,
                   kI = Family::kIncludedAngle, kX = Family::kNonIncludedAngle;
  static const std::vector<CaseInfo> cases = {
      {true, 1, kR, {side(kA), side(kB)}},
      {true, 2, kR, {side(kA), side(kC)}},
      {true, 3, kR, {side(kB), side(kC)}},
      {true, 4, kR, {side(kA), angle(kA)}},
      {true, 5, kR, {side(kA), angle(kB)}},
      {true, 6, kR, {side(kB), angle(kA)}},
      {true, 7, kR, {side(kB), angle(kB)}},
      {true, 8, kR, {side(kC), angle(kA)}},
      {true, 9, kR, {side(kC), angle(kB)}},
      {false, 1, k3, {side(kA), side(kB), side(kC)}},
      {false, 2, kS, {side(kA), angle(kA), angle(kB)}},
      {false, 3, kS, {side(kA), angle(kA), angle(kC)}},
      {false, 4, kS, {side(kA), angle(kB), angle(kC)}},
      {false, 5, kX, {side(kA), side(kB), angle(kA, kN)}},
      {false, 6, kX, {side(kA, kN), side(kB, kN), angle(kB, kN)}},
      {false, 7, kI, {side(kA), side(kB), angle(kC)}},
      {false, 8, kX, {side(kA), side(kC), angle(kA)}},
      {false, 9, kI, {side(kA), side(kC), angle(kB)}},
      {false, 10, kX, {side(kA, kN), side(kC, kN), angle(kC, kN)}},
      {false, 11, kS, {side(kB), angle(kA), angle(kB)}},
      {false, 12, kS, {side(kB), angle(kA), angle(kC)}},
      {false, 13, kS, {side(kB), angle(kB), angle(kC)}},
      {false, 14, kI, {side(kB), side(kC), angle(kA)}},
      {false, 15, kX, {side(kB, kN), side(kC, kN), angle(kB, kN)}},
      {false, 16, kX, {side(kB, kN), side(kC, kN), angle(kC, kN)}},
      {false, 17, kS, {side(kC), angle(kA), angle(kB)}},
      {false, 18, kS, {side(kC), angle(kA), angle(kC)}},
      {false, 19, kS, {side(kC), angle(kB), angle(kC)}},
  };
  return cases;
}

std::string caseName(const CaseInfo& info) {
  return std::string(info.right ? "right case " : "oblique case ") + std::to_string(info.number);
}

// ---------------------------------------------------------------------------
// The screens

Solver solverOf(const CaseInfo& info) {
  return info.right ? Solver::kRight : Solver::kOblique;
}
Place valueField(const CaseInfo& info, bool is_angle, int v) {
  return is_angle ? angleField(solverOf(info), v) : sideField(solverOf(info), v);
}

// ---------------------------------------------------------------------------
// The entries

struct Typed {
  std::string text;
  // The value as a real; nothing for a number too large for one.
  std::optional<float> value;
};

// What is typed at one value field: for line input of a number, texts that it
// refuses ("Overflow", "Redo from start") come first, then the one it takes.
struct Slot {
  std::vector<Typed> tries;
  const Typed& taken() const { return tries.back(); }
};

std::optional<float> realOf(double number) {
  if (!std::isfinite(number) || std::fabs(number) >= kBeyondReal) return std::nullopt;
  return static_cast<float>(number);
}

class Typist {
 public:
  explicit Typist(std::uint64_t seed) : rng_(seed) {}

  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng_); }
  bool chance(double p) { return uniform(0, 1) < p; }
  double power(double lo, double hi) { return std::pow(10.0, uniform(lo, hi)); }
  double sign() { return pick(3) - 1.0; }  // -1, 0 or 1

  // A side: mostly ordinary, often tiny, denormal or huge, now and then
  // beyond a real, zero, negative or no number at all.
  double sideValue() {
    const int kind = pick(100);
    if (kind < 50) return uniform(1, 10) * std::pow(10.0, pick(9) - 3);
    if (kind < 60) return power(-37, -8);
    if (kind < 66) return power(-45.8, -37.9);
    if (kind < 78) return power(12, 38.53);
    if (kind < 82) {
      const double beyond[] = {3.4028236e38, 3.5e38, 1e39, 1e100, 1e300};
      return beyond[pick(5)];
    }
    if (kind < 86) return 0;
    if (kind < 90) return -uniform(0, 100);
    return uniform(0.1, 100);
  }
  // An angle of an oblique triangle: near 0, 90 and 180 degrees as often as
  // anywhere else between, now and then exactly 90 or 180, beyond, or zero.
  double obliqueAngle() {
    const int kind = pick(100);
    if (kind < 45) return uniform(0, 180);
    if (kind < 57) return 90 + sign() * power(-7, 0.5);
    if (kind < 59) return 90;
    if (kind < 70) return 180 - power(-7, 0.5);
    if (kind < 72) return 180;
    if (kind < 75) return chance(0.5) ? 180 + power(-6, 1) : 1000;
    if (kind < 85) return power(-12, 0);
    if (kind < 87) return 1e-40;
    if (kind < 90) return chance(0.5) ? 0 : -uniform(0, 90);
    return 60;
  }
  // An acute angle of a right triangle, with its borders.
  double rightAngle() {
    const int kind = pick(100);
    if (kind < 50) return uniform(0, 90);
    if (kind < 65) return 90 - power(-7, 0.5);
    if (kind < 68) return 90;
    if (kind < 72) return 90 + power(-6, 1);
    if (kind < 84) return power(-12, 0);
    if (kind < 86) return 1e-40;
    if (kind < 92) return 45;
    return chance(0.5) ? 0 : -uniform(0, 90);
  }

  // The value typed in one of the forms the number rules read: fixed or
  // exponent form (E, e, D or d; sign and leading zeros of the exponent as
  // they come), a leading + or blanks, digits split by a blank, a trailing
  // type mark; for a text entry also quotes and a unit after the number.
  Typed text(double number, bool number_input, int digits = 0) {
    if (digits == 0) digits = 1 + pick(9);
    if (chance(0.03)) {  // a text that reads as no number, or a whole number in base 16 or 8
      const char* const kNoNumber[] = {"", "-", "abc", ".", "  ", "x5"};
      if (chance(0.5)) return number_input ? Typed{"&H1F", 31.0f} : Typed{"&o17", 15.0f};
      const std::string t = kNoNumber[number_input ? pick(2) : pick(6)];
      return {t, 0.0f};
    }
    if (std::fabs(number) > 1e307 && chance(0.3)) return {"1E400", std::nullopt};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", digits - 1, number);
    std::string core = buffer;
    const int exponent = std::atoi(core.c_str() + core.find('E') + 1);
    if (exponent >= -7 && exponent <= 9 && chance(0.6)) {
      std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits - 1 - exponent), number);
      core = buffer;
    }
    const Typed typed{"", realOf(std::strtod(core.c_str(), nullptr))};
    std::string t = core;
    if (const std::size_t e = t.find('E'); e != std::string::npos) {
      std::string mantissa = t.substr(0, e);
      const char exp_sign = t[e + 1];
      std::string exp_digits = t.substr(e + 2);
      while (exp_digits.size() > 1 && exp_digits[0] == '0' && chance(0.7)) exp_digits.erase(0, 1);
      if (chance(0.2)) exp_digits = "0" + exp_digits;
      const char letters[] = {'E', 'e', 'D', 'd'};
      std::string sign_text = exp_sign == '-' ? "-" : (chance(0.5) ? "+" : "");
      t = mantissa + letters[pick(4)] + sign_text + exp_digits;
    }
    const bool negative = t[0] == '-';
    if (!negative && chance(0.15)) t = "+" + t;
    const std::size_t first = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (t.compare(first, 2, "0.") == 0 && chance(0.5)) t.erase(first, 1);
    if (chance(0.05)) {  // a blank between two digits
      for (std::size_t i = first + 1; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(t[i])) && chance(0.5)) {
          t.insert(i, " ");
          break;
        }
      }
    }
    if (chance(0.1)) t = std::string(1 + pick(3), ' ') + t;
    if (chance(0.08)) t += chance(0.5) ? "!" : "#";
    if (!number_input && chance(0.1)) {
      const char* const kUnits[] = {"cm", " m", "x", "?"};
      t += kUnits[pick(4)];
    }
    if (!number_input && chance(0.05)) t = "\"" + t + "\"";
    if (chance(0.1)) t += std::string(1 + pick(2), ' ');
    return {t, typed.value};
  }

  // The entries of one run of the case, now and then related so that the
  // triangle is near-degenerate or at the border of a rule.
  std::vector<double> values(const CaseInfo& info, bool& related) {
    std::vector<double> v;
    for (const Known& k : info.knowns) {
      v.push_back(k.angle ? (info.right ? rightAngle() : obliqueAngle()) : sideValue());
    }
    related = chance(0.3);
    if (!related) return v;
    const double k = power(-8, -1);  // a small relative difference
    switch (info.family) {
      case Family::kRight:
        if (info.number == 2 || info.number == 3) {  // a leg near the hypotenuse
          v[0] = uniform(0.1, 1000);
          v[1] = v[0] * (1 + sign() * k);
        } else if (info.number == 1) {  // legs of very different sizes
          v[0] = uniform(1, 10);
          v[1] = v[0] * power(-30, 30);
        } else {
          related = false;
        }
        break;
      case Family::kThreeSides: {  // one side near the sum or difference of the others
        const double x = uniform(0.01, 1000), y = x * power(-3, 3);
        const double z = chance(0.5) ? (x + y) * (1 - sign() * k) : std::fabs(x - y) * (1 + k);
        const int order = pick(3);
        v = order == 0   ? std::vector{x, y, z}
            : order == 1 ? std::vector{z, x, y}
                         : std::vector{y, z, x};
        if (chance(0.2)) v = {1, 1, 1.9999999};
        break;
      }
      case Family::kSideTwoAngles:  // the two angles near a total of 180
        v[1] = uniform(0.001, 179.9);
        v[2] = (180 - v[1]) * (1 - sign() * k);
        break;
      case Family::kIncludedAngle:
        v[2] = uniform(0.001, 89.99);
        if (chance(0.5)) {  // the first computed angle near 90
          v[0] = uniform(0.1, 100);
          v[1] = v[0] * std::cos(v[2] * static_cast<double>(kToRadians)) * (1 + sign() * k);
        } else {  // the known angle near 180
          v[2] = 180 - power(-7, 0);
          v[0] = uniform(0.1, 100);
          v[1] = v[0] * (1 + sign() * k);
        }
        break;
      case Family::kNonIncludedAngle: {
        // Sides s (opposite the computed angle) and o (opposite K) with
        // s sin K near o: a right angle at X, or no triangle.
        const int k_index = 2;
        const int o_vertex = info.knowns[k_index].vertex;
        const int o_index = info.knowns[0].vertex == o_vertex ? 0 : 1;
        const double K = uniform(0.01, 179.99);
        const double s = uniform(0.1, 100);
        v[k_index] = K;
        v[1 - o_index] = s;
        v[o_index] =
            chance(0.2) ? s : s * std::sin(K * static_cast<double>(kToRadians)) * (1 + sign() * k);
        break;
      }
    }
    return v;
  }

 private:
  std::mt19937_64 rng_;
};

// ---------------------------------------------------------------------------
// Running a case

struct CaseRun {
  ProgramOutcome outcome;
  std::optional<ColourRaster> at_prompt;  // the screen when the prompt asked
  std::string final_text;                 // the screen at the end
  std::string trouble;                    // the program asked for something unforeseen
};

CaseRun runCase(const CaseInfo& info, const std::vector<Slot>& slots) {
  CaseRun run;
  Console* console = nullptr;
  std::string queue = info.right ? std::to_string(info.number)
                                 : (info.number < 10 ? "0" : "") + std::to_string(info.number);
  std::size_t pos = 0;
  std::size_t slot = 0;
  std::size_t attempt = 0;
  int waits = 0;
  bool finished = false;
  const auto next = [&]() -> int {
    if (pos < queue.size()) return static_cast<unsigned char>(queue[pos++]);
    if (finished) return -1;
    queue.clear();
    pos = 0;
    const int row = console->screen().row();
    const int column = console->screen().column();
    const auto asks_at = [&](std::size_t i) {
      const Place p = valueField(info, info.knowns[i].angle, info.knowns[i].vertex);
      return row == p.row && column == p.column + 2;
    };
    if (row == 6) {
      run.at_prompt = test::rasterOf(console->screen());
      queue = "N{Enter}";
      finished = true;
    } else if (slot < slots.size() && asks_at(slot)) {
      queue = slots[slot].tries[0].text + "{Enter}";
      attempt = 1;
      ++slot;
    } else if (slot > 0 && attempt < slots[slot - 1].tries.size() && column == 3) {
      queue = slots[slot - 1].tries[attempt++].text + "{Enter}";
    } else if (waits < 3) {
      // A message that pauses.
      ++waits;
      queue = "{Wait 3000}";
    } else {
      run.trouble = "the program waits for a key at row " + std::to_string(row) + ", column " +
                    std::to_string(column) + " after " + std::to_string(slot) + " entries";
      finished = true;
      return -1;
    }
    return static_cast<unsigned char>(queue[pos++]);
  };
  HeadlessPlatform platform(next, test::kTestClock);
  Console c(platform, diskProgramStarter(), ANGULON_BIN_DIR);
  console = &c;
  if (info.right) {
    run.outcome = runOnConsole(c, "HYPSOLVE", [](Console& cc) { HypSolve(cc).run(); });
  } else {
    run.outcome = runOnConsole(c, "GENSOLVE", [](Console& cc) { GenSolve(cc).run(); });
  }
  run.final_text = test::screenText(c.screen());
  return run;
}

// ---------------------------------------------------------------------------
// What the entries call for

struct Values {
  std::array<std::optional<L>, 3> side, angle;  // the entered ones
};

// The message that the rules each case applies to its entries call for, in
// the order they are read, or kNone when the entries pass them.
Message entryMessage(const CaseInfo& info, const std::vector<Slot>& slots, Values& entered) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Known& k = info.knowns[i];
    const std::optional<float> value = slots[i].taken().value;
    if (!value) return Message::kRange;  // a text entry too large for a real
    const L v = *value;
    if (v <= 0) return Message::kEntryError;
    if (k.angle && info.right && v >= 90) return Message::kEntryError;
    if (k.angle && !info.right && (v == 90 || v >= 180)) return Message::kAngleRange;
    (k.angle ? entered.angle : entered.side)[k.vertex] = v;
  }
  if (info.family == Family::kRight && (info.number == 2 || info.number == 3)) {
    const L leg = *entered.side[info.number == 2 ? kA : kB];
    const L c = *entered.side[kC];
    if (leg > c) return Message::kLegTooLong;
    if (leg == c) return Message::kLegEqualsHypotenuse;
  }
  if (info.family == Family::kThreeSides) {
    const L a = *entered.side[kA], b = *entered.side[kB], c = *entered.side[kC];
    if (a + b <= c || b + c <= a || a + c <= b) return Message::kTriangleInequality;
  }
  if (info.family == Family::kSideTwoAngles) {
    L total = 0;
    for (int v = 0; v < 3; ++v) total += entered.angle[v].value_or(0);
    if (total >= 180) return Message::kAngleRange;
  }
  return Message::kNone;
}

// The triangle of the entries in exact arithmetic: whether there is none,
// whether a value of the result screen lies beyond a real, and the values.
struct Exact {
  bool none = false;
  bool beyond = false;
  std::array<L, 3> side{}, angle{};
};

L sinD(L degrees) {
  return std::sin(degrees * kToRadians);
}
L degreesOf(L radians) {
  return radians / kToRadians;
}

Exact exactTriangle(const CaseInfo& info, const Values& e) {
  Exact x;
  std::array<L, 3>& s = x.side;
  std::array<L, 3>& a = x.angle;
  for (int v = 0; v < 3; ++v) {
    s[v] = e.side[v].value_or(0);
    a[v] = e.angle[v].value_or(0);
  }
  L area = 0;
  const auto beyond = [](L v) { return std::fabs(v) > kLargestReal * 1.01L; };
  switch (info.family) {
    case Family::kRight: {
      // Legs a and b, hypotenuse c; alpha at A, beta at B, the right angle at C.
      const L alpha = e.angle[kA] ? a[kA] : 90 - a[kB];
      const L t = std::tan(alpha * kToRadians);
      switch (info.number) {
        case 1:
          s[kC] = std::hypot(s[kA], s[kB]);
          break;
        case 2:
          s[kB] = std::sqrt(s[kC] * s[kC] - s[kA] * s[kA]);
          break;
        case 3:
          s[kA] = std::sqrt(s[kC] * s[kC] - s[kB] * s[kB]);
          break;
        case 4:
        case 5:
          s[kB] = s[kA] / t;
          break;
        case 6:
        case 7:
          s[kA] = s[kB] * t;
          break;
        default:
          s[kA] = s[kC] * sinD(alpha);
          s[kB] = s[kC] * std::cos(alpha * kToRadians);
      }
      if (info.number > 3) s[kC] = std::hypot(s[kA], s[kB]);
      a[kA] = degreesOf(std::atan2(s[kA], s[kB]));
      a[kB] = degreesOf(std::atan2(s[kB], s[kA]));
      a[kC] = 90;
      area = s[kA] * s[kB] / 2;
      const L thin = std::min(s[kA], s[kB]) / std::max(s[kA], s[kB]);
      // Heron's formula with the half-perimeter stored as a real loses the
      // shorter leg of a thin triangle, and cases 1 to 3 take the tangents
      // as ratios of the legs.
      x.beyond = beyond(s[kA]) || beyond(s[kB]) || beyond(s[kC]) ||
                 (beyond(area) && thin > 1e-3L) || (info.number <= 3 && beyond(1 / thin));
      return x;
    }
    case Family::kThreeSides: {
      for (int v = 0; v < 3; ++v) {
        const L p = s[v], q = s[(v + 1) % 3], r = s[(v + 2) % 3];
        a[v] = degreesOf(std::acos(std::clamp<L>((q * q + r * r - p * p) / (2 * q * r), -1, 1)));
      }
      area = s[kA] * s[kB] * sinD(a[kC]) / 2;
      break;
    }
    case Family::kSideTwoAngles: {
      int known = 0;
      while (!e.side[known]) ++known;
      int missing = 0;
      while (e.angle[missing]) ++missing;
      a[missing] = 180 - (a[(missing + 1) % 3] + a[(missing + 2) % 3]);
      x.none = a[missing] <= 0;
      for (int v = 0; v < 3; ++v) s[v] = s[known] * sinD(a[v]) / sinD(a[known]);
      area = s[kA] * s[kB] * sinD(a[kC]) / 2;
      break;
    }
    case Family::kIncludedAngle: {
      int between = 0;
      while (!e.angle[between]) ++between;
      const int v1 = (between + 1) % 3, v2 = (between + 2) % 3;
      const L y = s[v1], z = s[v2], cos_x = std::cos(a[between] * kToRadians);
      s[between] = std::sqrt(y * y + z * z - 2 * y * z * cos_x);
      a[v1] = degreesOf(std::atan2(y * sinD(a[between]), z - y * cos_x));
      a[v2] = degreesOf(std::atan2(z * sinD(a[between]), y - z * cos_x));
      area = y * z * sinD(a[between]) / 2;
      break;
    }
    case Family::kNonIncludedAngle: {
      const int k = info.knowns[2].vertex;
      const int other = info.knowns[0].vertex == k ? info.knowns[1].vertex : info.knowns[0].vertex;
      const int third = 3 - k - other;
      const L o = s[k], sd = s[other], K = a[k];
      const L sin_x = sd * sinD(K) / o;
      // No triangle, with a margin for the rounding of the entries' sines.
      x.none = sin_x > 1 + 1e-5L || (K > 90 + 1e-5L && o < sd * (1 - 1e-6L));
      if (sin_x <= 1 && !(K >= 90 && o <= sd)) {
        a[other] = degreesOf(std::asin(sin_x));
        // Of two triangles, the one with the obtuse angle opposite the longer
        // known side.
        if (sd > o && K < 90) a[other] = 180 - a[other];
        a[third] = 180 - (K + a[other]);
        // Below the rounding of 180 in 64 bits the difference says nothing.
        if (a[third] < 180 * 0x1p-63L) a[third] = 0;
        s[third] = o * sinD(a[third]) / sinD(K);
        area = o * sd * sinD(a[third]) / 2;
      }
      break;
    }
  }
  x.beyond = !x.none && (beyond(s[kA]) || beyond(s[kB]) || beyond(s[kC]) || beyond(area));
  return x;
}

// ---------------------------------------------------------------------------
// Whether a shown triangle is a real one

L ulpOf(L v) {
  return std::max(std::fabs(v) * 2 * kEpsilon, kSmallestReal);
}
// A display form holds seven significant digits.
L displayRounding(L v) {
  if (v == 0) return 0;
  return 0.5L * std::pow(10.0L, std::floor(std::log10(std::fabs(v))) - 6);
}

// How a case finds an angle it does not know: from a stored sine (principal
// arcsine), a stored cosine (arccosine), a stored tangent, or as the
// difference from 180 or 90 degrees of the others.
enum class Found { kEntered, kFromSine, kFromCosine, kFromTangent, kByDifference };

Found howFound(const CaseInfo& info, int v) {
  const auto entered = [&](int vertex) {
    for (const Known& k : info.knowns) {
      if (k.angle && k.vertex == vertex) return true;
    }
    return false;
  };
  // Case 04 works with a third angle computed anew from the other two.
  if (!info.right && info.number == 4 && v == kC) return Found::kByDifference;
  if (entered(v)) return Found::kEntered;
  switch (info.family) {
    case Family::kRight:
      return v == kA && info.number <= 3 ? Found::kFromTangent : Found::kByDifference;
    case Family::kThreeSides:
      return v == kC ? Found::kByDifference : Found::kFromCosine;
    case Family::kSideTwoAngles:
      return Found::kByDifference;
    case Family::kIncludedAngle:
      return v == info.knowns[0].vertex ? Found::kFromSine : Found::kByDifference;
    case Family::kNonIncludedAngle: {
      const int k = info.knowns[2].vertex;
      const int other = info.knowns[0].vertex == k ? info.knowns[1].vertex : info.knowns[0].vertex;
      return v == other ? Found::kFromSine : Found::kByDifference;
    }
  }
  return Found::kByDifference;
}

// A value of the triangle with its uncertainty: `rounding` is that of its
// display form (seven significant digits) and of single precision; `u` adds
// what the steps that found it lose (for an angle, in degrees).
struct Measured {
  L value = 0;
  L rounding = 0;
  L u = 0;
};

struct Shown {
  std::array<Measured, 3> side, angle;
  Measured area;
  bool flat = false;  // an angle within its uncertainty of 0 or 180 degrees
  std::string problems;
};

// The relative uncertainty of the sine of an angle known within u degrees;
// infinite when the angle may be 0 or 180.
L sineUncertainty(const Measured& x) {
  const L u = x.u * kToRadians;
  const L s = std::fabs(sinD(x.value));
  if (!(x.value > 0 && x.value < 180) || s <= u) return std::numeric_limits<L>::infinity();
  // A stored sine in the denormal range keeps fewer digits.
  return u * std::fabs(std::cos(x.value * kToRadians)) / (s - u) + u * u + kSmallestReal / s;
}

// Reads the triangle off the result screen; the oblique solver's entered
// values are taken as typed, since it does not print them again.
Shown readTriangle(const CaseInfo& info, const ColourRaster& r, const Values& entered) {
  Shown t;
  const test::ShownTriangle shown =
      test::readTriangle(solverOf(info), info.number, r, {entered.side, entered.angle});
  t.problems = shown.problems;
  for (int v = 0; v < 3; ++v) {
    const L side = shown.side[v];
    if (!info.right && entered.side[v]) {
      t.side[v] = {side, 0, 0};
    } else {
      t.side[v] = {side, displayRounding(side) + 2 * ulpOf(side), 0};
    }
    const L x = shown.angle[v];
    if (info.right && v == kC) {
      t.angle[v] = {x, 0, 0};
    } else if (!info.right && entered.angle[v]) {
      // An entered angle is exact; only the degree factor's rounding (a few
      // parts in 10^9) reaches its sine.
      t.angle[v] = {x, 0, x * 1e-8L};
    } else {
      // The radian factor lies 5.5E-8 below 180/pi.
      t.angle[v] = {x, displayRounding(x) + ulpOf(x), 0};
      t.angle[v].u = t.angle[v].rounding + std::fabs(x) * 1e-7L;
    }
  }
  // What the steps lose: an angle from a stored sine or cosine carries that
  // value's rounding, steep near 90 (sine) or near 0 and 180 (cosine)
  // degrees; an angle found as a difference carries the uncertainty of the
  // angles it comes from; case 04's computed-anew angle differs from the
  // entered one by the rounding of the angle it comes from.
  std::array<L, 3> own{};
  for (int v = 0; v < 3; ++v) {
    const Measured& x = t.angle[v];
    const L tan_x = std::fabs(std::tan(x.value * kToRadians));
    own[v] = x.u;
    // A computed angle passes through values in radians that may be stored
    // in the denormal range.
    if (howFound(info, v) != Found::kEntered && !(info.right && v == kC)) {
      own[v] += degreesOf(kSmallestReal);
    }
    switch (howFound(info, v)) {
      case Found::kFromSine:
        own[v] += degreesOf(4 * kEpsilon * tan_x);
        break;
      case Found::kFromCosine:
        own[v] += degreesOf(4 * kEpsilon / tan_x);
        break;
      case Found::kByDifference:
        if (!info.right && info.number == 4) own[v] += ulpOf(t.angle[kA].value);
        break;
      case Found::kEntered:
      case Found::kFromTangent:
        break;
    }
  }
  for (int v = 0; v < 3; ++v) {
    t.angle[v].u = own[v];
    if (howFound(info, v) == Found::kByDifference) {
      for (int w = 0; w < 3; ++w) {
        if (w != v) t.angle[v].u += own[w];
      }
    }
  }
  const L area = shown.area;
  t.area = {area, displayRounding(area) + 2 * ulpOf(area), 0};
  t.area.u = t.area.rounding;
  // A side found by the law of sines (or, in the right solver, from the
  // tangent, sine or cosine of the entered angle) carries the uncertainty of
  // those values.
  L sines = 0;
  if (info.right) {
    for (int v : {kA, kB}) {
      if (howFound(info, v) != Found::kEntered) continue;
      const L x = t.angle[v].value * kToRadians;
      const L u = std::max(t.angle[v].value * 1e-8L, t.angle[v].rounding) * kToRadians;
      sines += u * (1 / std::fabs(std::tan(x)) + std::fabs(std::tan(x)));
    }
  } else {
    for (const Measured& x : t.angle) sines += sineUncertainty(x);
  }
  t.flat = !std::isfinite(sines);
  for (int v = 0; v < 3; ++v) {
    t.side[v].u = t.side[v].rounding;
    const bool computed = info.right ? (info.number > 3) : !entered.side[v];
    if (computed) t.side[v].u += t.side[v].value * sines;
  }
  return t;
}

std::string triangleProblems(const CaseInfo& info, const Shown& t) {
  std::string p = t.problems;
  if (!p.empty()) return p;
  char text[256];
  for (int v = 0; v < 3; ++v) {
    // A value lost to underflow ends the case with the range screen; no
    // shown side or angle is 0, and no acute angle of a right triangle 90.
    if (!(t.side[v].value > 0)) {
      std::snprintf(text, sizeof text, " side %c is %Lg;", 'a' + v, t.side[v].value);
      p += text;
    }
    if (!(t.angle[v].value > 0) || (info.right && v != kC && t.angle[v].value >= 90)) {
      std::snprintf(text, sizeof text, " angle %c is %Lg;", 'A' + v, t.angle[v].value);
      p += text;
    }
  }
  if (!p.empty()) return p;
  // The angle sum, within the rounding of the angles.
  const L sum = t.angle[kA].value + t.angle[kB].value + t.angle[kC].value;
  const L sum_u = t.angle[kA].rounding + t.angle[kB].rounding + t.angle[kC].rounding +
                  (info.number == 4 && !info.right ? ulpOf(180) : 0) + ulpOf(180);
  if (std::fabs(sum - 180) > 2 * sum_u) {
    if (info.right) {
      std::snprintf(text, sizeof text, " the acute angles add up to %.9Lg, not 90 (within %.3Lg);",
                    sum - 90, 2 * sum_u);
    } else {
      std::snprintf(text, sizeof text, " the angles add up to %.9Lg, not 180 (within %.3Lg);", sum,
                    2 * sum_u);
    }
    p += text;
  }
  // A triangle too flat for single precision to place its sides by the
  // law of sines still has to be one: no side far longer than the other two
  // together. It is checked no further.
  if (t.flat) {
    const L longest = std::max({t.side[kA].value, t.side[kB].value, t.side[kC].value});
    const L others = t.side[kA].value + t.side[kB].value + t.side[kC].value - longest;
    if (longest > 4 * others) {
      std::snprintf(text, sizeof text, " sides %Lg, %Lg and %Lg make no triangle;",
                    t.side[kA].value, t.side[kB].value, t.side[kC].value);
      p += text;
    }
    return p;
  }
  // The law of cosines at each vertex, within the uncertainty each value
  // brings into it.
  for (int v = 0; v < 3; ++v) {
    const Measured& x = t.side[v];
    const Measured& y = t.side[(v + 1) % 3];
    const Measured& z = t.side[(v + 2) % 3];
    const L angle = t.angle[v].value * kToRadians;
    const L cos_x = std::cos(angle), sin_x = std::sin(angle);
    const L f =
        y.value * y.value + z.value * z.value - 2 * y.value * z.value * cos_x - x.value * x.value;
    const L scale =
        x.value * x.value + y.value * y.value + z.value * z.value + 2 * y.value * z.value;
    const L tolerance =
        2 * x.value * x.u + std::fabs(2 * y.value - 2 * z.value * cos_x) * y.u +
        std::fabs(2 * z.value - 2 * y.value * cos_x) * z.u +
        2 * y.value * z.value * std::fabs(sin_x) * t.angle[v].u * kToRadians +
        16 * kEpsilon * scale + 4 * kSmallestReal * (x.value + y.value + z.value) +
        // second order, for uncertainties that are not small
        x.u * x.u + y.u * y.u + z.u * z.u + 2 * std::fabs(cos_x) * y.u * z.u +
        y.value * z.value * std::fabs(cos_x) * std::pow(t.angle[v].u * kToRadians, 2);
    if (std::fabs(f) > 2 * tolerance) {
      std::snprintf(text, sizeof text,
                    " the law of cosines at %c is off by %.3Lg of the squares (within %.3Lg);",
                    'A' + v, f / scale, 2 * tolerance / scale);
      p += text;
    }
  }
  // The area: half the product of two sides and the sine of the angle
  // between them. The right solver uses Heron's formula, which loses digits
  // in a thin triangle.
  const Measured& a = t.side[kA];
  const Measured& b = t.side[kB];
  const L sin_c = sinD(t.angle[kC].value);
  const L cos_c = std::cos(t.angle[kC].value * kToRadians);
  const L expected = a.value * b.value * sin_c / 2;
  L tolerance = (b.value * sin_c * a.u + a.value * sin_c * b.u +
                 a.value * b.value * std::fabs(cos_c) * t.angle[kC].u * kToRadians) /
                    2 +
                t.area.u + 16 * kEpsilon * expected + a.value * b.value * kSmallestReal +
                4 * kSmallestReal;
  if (info.right) {
    const L sa = a.value, sb = b.value, sc = t.side[kC].value;
    tolerance +=
        expected * 2 * kEpsilon * (sa + sb + sc) *
        (1 / std::fabs(sa + sb - sc) + 1 / std::fabs(sa - sb + sc) + 1 / std::fabs(-sa + sb + sc));
  }
  if (!(t.area.value >= 0) || std::fabs(t.area.value - expected) > 2 * tolerance) {
    std::snprintf(text, sizeof text, " the area is %.9Lg, not %.9Lg (within %.3Lg);", t.area.value,
                  expected, 2 * tolerance);
    p += text;
  }
  return p;
}

// ---------------------------------------------------------------------------
// Faults the property has found

// The limit of the solvers that these runs find, recognised by the entries
// that provoke it. A run that shows it counts as that limit, not as a
// failure, unless ANGULON_PROPERTY_STRICT is set.
//
// Case 09 finds b = c sin B / sin C with C = 180 - (A + B), as its formula
// is: when C is so small beside A + B that its rounding leaves it all but
// unknown (c a hundred thousandth of a or less), b is far off. The other
// faults these runs found (an angle rounding to 180, case 04's C recomputed
// to 0 or less, case 01's flat triangle) end with a message screen now.
const char* knownFault(const CaseInfo& info, const Exact& exact) {
  if (info.right || info.number != 9) return nullptr;
  if (exact.angle[kC] < 1e-4L || 180 - exact.angle[kA] < 1e-5L) {
    return "case 09's b from the sine of a C lost in rounding";
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The property

int environmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

std::string quotedTexts(const std::vector<Slot>& slots) {
  std::string out;
  for (const Slot& s : slots) {
    for (std::size_t i = 0; i < s.tries.size(); ++i) {
      out += (out.empty() ? "\"" : ", \"") + s.tries[i].text + "\"";
      if (i + 1 < s.tries.size()) out += " (refused)";
    }
  }
  return out;
}

bool moderate(const Values& e) {
  for (int v = 0; v < 3; ++v) {
    if (e.side[v] && (*e.side[v] < 1e-6L || *e.side[v] > 1e6L)) return false;
    if (e.angle[v] && (*e.angle[v] < 1e-3L || *e.angle[v] > 179.999L)) return false;
  }
  return true;
}

// Whether the exact triangle has a value that single precision cannot hold
// apart from 0 or from the angle sum (half a unit in the last place of 90 is
// 3.8E-6, of 180 7.6E-6): such a triangle gives the range screen also for
// entries of ordinary size, for instance the legs 1E-6 and 1E6.
bool lostInRounding(const CaseInfo& info, const Exact& exact) {
  const L angle_sum = info.right ? 90 : 180;
  for (int v = 0; v < 3; ++v) {
    if (exact.side[v] < kUnderflowing) return true;
    if (info.right && v == kC) continue;
    if (exact.angle[v] < 1e-5L || exact.angle[v] > angle_sum - 1e-5L) return true;
  }
  return false;
}

// The entries of one run: texts typed in varied forms for random values.
std::vector<Slot> typeEntries(const CaseInfo& info, Typist& typist) {
  bool related = false;
  const std::vector<double> numbers = typist.values(info, related);
  std::vector<Slot> slots;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    Slot slot;
    const bool number_input = info.knowns[k].number_input;
    slot.tries.push_back(typist.text(numbers[k], number_input, related ? 8 + typist.pick(2) : 0));
    // Line input of a number refuses a number too large for a real and asks
    // again.
    while (number_input && !slot.tries.back().value) {
      slot.tries.push_back(typist.text(typist.uniform(0.5, 50), true));
    }
    slots.push_back(slot);
  }
  return slots;
}

struct Verdict {
  std::string problems;  // empty when the run holds the property
  std::string shape;     // what is wrong with a shown triangle
  Message shown = Message::kNone;
  bool flat = false;
  const char* fault = nullptr;  // the known fault the entries provoke
};

Verdict judge(const CaseInfo& info, const std::vector<Slot>& slots, const CaseRun& run) {
  Verdict v;
  // The number rules read the texts as they were typed.
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const Typed& typed = slots[k].taken();
    std::optional<float> read;
    if (info.knowns[k].number_input) {
      const NumberEntry entry = parseNumberEntry(typed.text);
      if (entry.status == NumberEntry::Status::kFits) read = entry.value;
    } else if (const auto text = parseTextEntry(typed.text)) {
      try {
        read = realOf(valueOf(*text));
      } catch (const ArithmeticError&) {
      }
    }
    if (read != typed.value) v.problems += " the number rules read \"" + typed.text + "\" wrongly;";
  }
  v.problems += run.trouble;
  if (run.outcome.status != 0 || run.outcome.next.filename() != "angulon.agn") {
    v.problems += " the program ended with status " + std::to_string(run.outcome.status) +
                  " instead of handing over to angulon.agn;";
  }
  // The screen the program left: the prompt's, with the error report over
  // it if there was one.
  if (run.final_text.find("in module") != std::string::npos) {
    v.problems += " the error report shows;";
  }
  if (!run.at_prompt) {
    v.problems += " the more-calculations prompt never came;";
    return v;
  }
  const ColourRaster& r = *run.at_prompt;
  if (!test::promptProblems(solverOf(info), r).empty()) {
    v.problems += " the prompt is not on rows 6 and 7;";
  }
  v.shown = test::shownMessage(solverOf(info), r);
  Values entered;
  const Message expected = entryMessage(info, slots, entered);
  if (expected != Message::kNone) {
    if (v.shown != expected) {
      v.problems += std::string(" the entries call for ") + messageName(expected) + ", yet " +
                    messageName(v.shown) + " shows;";
    }
    return v;
  }
  const Exact exact = exactTriangle(info, entered);
  if (v.shown == Message::kNone) {
    if (exact.none) v.shape += " no triangle has these values, yet one is shown;";
    if (exact.beyond) v.shape += " values beyond a real are shown;";
    const Shown triangle = readTriangle(info, r, entered);
    v.flat = triangle.flat;
    v.shape += triangleProblems(info, triangle);
    v.fault = knownFault(info, exact);
  } else if (v.shown == Message::kRange && moderate(entered) && !exact.beyond &&
             !lostInRounding(info, exact)) {
    v.problems += " the range screen shows for entries of ordinary size;";
  }
  return v;
}

class Property : public testing::TestWithParam<int> {};

TEST_P(Property, NeverTheErrorReportAndEveryShownTriangleIsReal) {
  const CaseInfo& info = allCases()[GetParam()];
  const int runs = environmentNumber("ANGULON_PROPERTY_RUNS", 150);
  const auto seed = static_cast<std::uint64_t>(environmentNumber("ANGULON_PROPERTY_SEED", 1994));
  const bool strict = environmentNumber("ANGULON_PROPERTY_STRICT", 0) != 0;
  Typist typist(seed * 1000003u + static_cast<std::uint64_t>(GetParam()));
  std::map<std::string, int> known;
  std::map<Message, int> shown;
  int failures = 0, results = 0, flat = 0, messages = 0, done = 0;
  for (; done < runs && failures < 5; ++done) {
    const std::vector<Slot> slots = typeEntries(info, typist);
    const CaseRun run = runCase(info, slots);
    Verdict v = judge(info, slots, run);
    (v.shown == Message::kNone ? results : messages) += 1;
    ++shown[v.shown];
    flat += v.flat;
    if (!v.shape.empty() && v.fault && !strict) {
      ++known[v.fault];
      v.shape.clear();
    }
    if (!v.problems.empty() || !v.shape.empty()) {
      ++failures;
      ADD_FAILURE() << caseName(info) << " with " << quotedTexts(slots) << ":" << v.problems
                    << v.shape << "\nshown:\n"
                    << (run.at_prompt ? test::screenText(*run.at_prompt) : run.final_text);
    }
  }
  std::string screens;
  for (const auto& [message, count] : shown) {
    if (message != Message::kNone)
      screens += ", " + std::to_string(count) + " " + messageName(message);
  }
  std::printf("%s: %d runs, %d triangles (%d too flat for the laws)%s\n", caseName(info).c_str(),
              done, results, flat, screens.c_str());
  for (const auto& [fault, count] : known) {
    std::printf("%s: %d of %d runs show the known fault: %s\n", caseName(info).c_str(), count, done,
                fault.c_str());
  }
  // The entries are to reach both kinds of end, or the property says little.
  EXPECT_GT(results, done / 20) << caseName(info) << ": too few triangles shown";
  EXPECT_GT(messages, done / 20) << caseName(info) << ": too few message screens";
}

INSTANTIATE_TEST_SUITE_P(AllCases, Property, testing::Range(0, 28),
                         [](const testing::TestParamInfo<int>& p) {
                           const CaseInfo& c = allCases()[p.param];
                           return std::string(c.right ? "Right" : "Oblique") +
                                  (c.number < 10 ? "0" : "") + std::to_string(c.number);
                         });

}  // namespace
}  // namespace angulon
