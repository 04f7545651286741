#pragma once

#include <stdexcept>
#include <string>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
namespace angulon {
// The place in the source that raised an error.
using SourcePlace = std::source_location;
}  // namespace angulon
#else
namespace angulon {
// The place in the source that raised an error. clang 14 (used for the fuzz
// targets) lacks std::source_location with this standard library; the same
// builtins give the same place.
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       const char* function = __builtin_FUNCTION(),
                                       unsigned line = __builtin_LINE(),
                                       unsigned column = __builtin_COLUMN()) noexcept {
    SourcePlace place;
    place.file_ = file;
    place.function_ = function;
    place.line_ = line;
    place.column_ = column;
    return place;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
#if defined(__EMSCRIPTEN__)
  // The place as the native build's compiler gives it (see ReportPlace).
  unsigned line() const noexcept;
  unsigned column() const noexcept;
#else
  constexpr unsigned line() const noexcept {
    return line_;
  }
  constexpr unsigned column() const noexcept {
    return column_;
  }
#endif

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

#if defined(__EMSCRIPTEN__)
// The page's build is compiled by clang, which places a call where its
// expression begins (`c_` in `c_.runProgram("x")`); the native build's
// compiler places it at the call's opening parenthesis. The reports' addresses
// are the native ones: web/report_places.py writes, from the sources, the
// native place of each call that passes its place on.
struct ReportPlace {
  const char* file;  // the file's name without its folder
  unsigned clang_line, clang_column;
  unsigned line, column;
};
#endif
}  // namespace angulon
#endif

namespace angulon {

// The fault that ends a running program with the error report: the report
// shows its message and an address derived from the place that raised it.
class ReportedError : public std::runtime_error {
 public:
  explicit ReportedError(const std::string& message, SourcePlace where = SourcePlace::current())
      : std::runtime_error(message), where_(where) {}

  const SourcePlace& where() const { return where_; }

 private:
  SourcePlace where_;
};

// A reported fault of arithmetic, in a formula or a typed number that is too
// large: "Division by zero", "Overflow", "Illegal function call" from a
// value.
class ArithmeticError : public ReportedError {
 public:
  using ReportedError::ReportedError;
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
