#pragma once

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

#include "console/error.h"

namespace angulon::test {

// The message of the error that f raises when it is exactly of type E; ""
// when f returns. An error of another type (a ReportedError where an
// ArithmeticError was due, or the other way round) gives its type's name
// and message instead, so that a comparison with the expected message fails.
template <class E = ReportedError>
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    if (typeid(e) == typeid(E)) return e.what();
    return std::string("an error of type ") + typeid(e).name() + ": " + e.what();
  }
  return "";
}

}  // namespace angulon::test
