#pragma once

// The package's own notices, shown on the title rows, the welcome screen and
// the farewell screens.
namespace angulon {

inline constexpr const char* kTitleNotice = "(C) The ANGULON Authors";
inline constexpr const char* kFarewellNotice = "The ANGULON Authors";

}  // namespace angulon
