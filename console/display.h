#pragma once

#include <string>

namespace angulon {

// The display form of a real: the sign position (blank or "-"), the body in fixed or exponent
// form, and one trailing blank. Computed from the exact binary value.
//
//   displayForm(0.5f) == " .5 "        displayForm(-2.25f) == "-2.25 "
//   displayForm(12345678.0f) == " 1.234568E+07 "
//
// The value is first rounded to 16 significant digits (a remainder of one half or more rounds
// up), and that digit string is then rounded to 7 digits by its 8th digit alone. Infinities and
// NaNs are never displayed (storing them is a fault); they give " INF ", "-INF " and " NAN ".
std::string displayForm(float value);

}  // namespace angulon
