/*
 * Holds one compile-time string and no logic. The table in common/programs.h puts the same view
 * into all four of its rows, so the wording has to hold for each program file alike; what differs
 * between them, such as file name and description, stays in those rows. The constant is inline, so
 * the source files that include this header share one object, and its characters last for the
 * whole run.
 */
#pragma once

// The package's help text: what a program file's --help prints after its
// first lines (the usage line, and which program file it is).

#include <string_view>

namespace angulon {

// In a raw string literal quotes, backslashes and line breaks count as typed, so the indentation
// here is the printed layout, and a closing parenthesis directly followed by a double quote would
// end the text early. The line break after the opening parenthesis belongs to the text, which
// therefore begins with an empty line; it ends with a newline after the last option.
inline constexpr std::string_view kPackageHelp = R"(
ANGULON solves plane triangles: right triangles from two known values and
oblique triangles from three, with every side, angle, sine, cosine, tangent
and the area beside a labelled drawing, on a 640x350, 16-colour screen.
The four program files angulon, angulon.agn, hypsolve.agn and gensolve.agn
start one another from their own folder; start the package with angulon.

Displays, chosen by ANGULON_DISPLAY:
  window     an SDL2 window (the default when DISPLAY or WAYLAND_DISPLAY is
             set); Alt+Enter full screen, PrintScreen (Ctrl+PrintScreen where
             the desktop takes PrintScreen) saves the screen as a PNG in the
             current folder (else in the pictures folder) and puts its text
             on the clipboard
  terminal   the 80x25 text grid in a terminal of at least 80x25 (the default
             without a display when standard input and output are terminals)
  headless   no display: the keys are read from standard input as a key
             script, e.g. printf 'x1{Shot menu.png}' | ANGULON_DISPLAY=headless
             angulon; see the manual page for its brace items

Settings:
  ANGULON_DISPLAY  window, terminal or headless
  ANGULON_ASPECT   square: the window shows square pixels (default: the 4:3
                   shape of the screen the picture was made for)
  ANGULON_CLOCK    headless: the start of the virtual clock,
                   "YYYY-MM-DD HH:MM:SS.hh" local time (default: now)
  ANGULON_RECORD   a file the display host writes every key of the run to,
                   as a key script that replays the run headless
  ANGULON_WINDOW   set by a program for the next one (the window's place);
                   not meant to be set by hand

Keys that quit:
  welcome screen   any key goes on to the main menu
  main menu        Q or Esc ends the package; a wrong key, then N, too
  right solver     Esc at the knowns menu ends the package; Q, or N at the
                   more-calculations prompt, returns to the main menu
  oblique solver   a selection of 00 at the knowns menu (Esc Esc, Enter
                   Enter, two letters, 0 0) ends the package; N at the
                   more-calculations prompt returns to the main menu
  typing a value   Ctrl+C or Ctrl+Break ends the package (status 130)
  window           closing it ends the package

Exit status: 0 at an ordinary end (closing the window too), 1 after an error
report, 2 when the program cannot run (a bad argument or setting, no display
that opens, a malformed key script), 3 when a key script is used up where a
key is awaited, 130 after a break.

Options:
  -h, --help  this text
  --version   the version
)";
;

}  // namespace angulon
