#pragma once

// The package's own notices.
namespace angulon {

// After the title on the first row of the menus and the solvers' screens.
inline constexpr const char* kTitleNotice = "(C) The ANGULON Authors";
// On the farewell screens; the welcome screen's credit names the same.
inline constexpr const char* kFarewellNotice = "The ANGULON Authors";

}  // namespace angulon
