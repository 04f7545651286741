#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace angulon {

// An unrecoverable error of a running program: the console's error report
// shows its message and an address derived from the place that raised it.
class BasicError : public std::runtime_error {
 public:
  explicit BasicError(const std::string& message,
                      std::source_location where = std::source_location::current())
      : std::runtime_error(message), where_(where) {}

  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

// An arithmetic fault of a formula or of a typed number that is too large:
// "Division by zero", "Overflow", "Illegal function call" from a value.
class ArithmeticError : public BasicError {
 public:
  using BasicError::BasicError;
};

// The message texts of the error report.
namespace message {
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathFileAccessError = "Path/File access error";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kTypeMismatch = "Type mismatch";
}  // namespace message

// Ctrl-C or Ctrl-Break during line input: ends the program with the break
// report.
struct BreakRequest {};

}  // namespace angulon
