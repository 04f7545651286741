#pragma once

#include <functional>
#include <string>

#include "console/error.h"

namespace angulon::test {

// The message of the BasicError that f raises, or "" when it returns.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const BasicError& e) {
    return e.what();
  }
  return "";
}

}  // namespace angulon::test
