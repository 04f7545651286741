#pragma once

#include <string_view>

// A triangle's quantities as both solvers name them on screen: vertices A, B
// and C, the side opposite each (a, b, c) and the angle at each, shown by its
// code page 437 glyph.
namespace angulon {

inline constexpr std::string_view kAlpha = "\xE0";  // the angle at A
inline constexpr std::string_view kBeta = "\xE1";   // at B
inline constexpr std::string_view kTau = "\xE7";    // at C

// A quantity's name and the colour of its label, caption, entry and value.
struct Quantity {
  std::string_view text;
  int colour;
};
inline constexpr Quantity kSideA = {"a", 9};
inline constexpr Quantity kSideB = {"b", 12};
inline constexpr Quantity kSideC = {"c", 10};
inline constexpr Quantity kAngleA = {kAlpha, 13};
inline constexpr Quantity kAngleB = {kBeta, 14};
inline constexpr Quantity kAngleC = {kTau, 11};

}  // namespace angulon
