// Placeholder until the line editor lands.
#include "console/console.h"

namespace angulon {
std::string Console::inputLine(std::string_view) {
  return {};
}
float Console::inputNumber(std::string_view) {
  return 0;
}
std::string Console::editLine() {
  return {};
}
}  // namespace angulon
