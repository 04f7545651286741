#pragma once

#include <functional>
#include <string>

#include "console/error.h"

namespace angulon::test {

// The message of the ReportedError that f raises, or "" when it returns.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ReportedError& e) {
    return e.what();
  }
  return "";
}

}  // namespace angulon::test
