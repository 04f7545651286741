#pragma once

// Program files: the folder the running program stands in, where the
// package's other program files are found, and whether a file begins like a
// program the system can start.

#include <filesystem>
#include <optional>

namespace angulon {

// The folder of the running program file, symlinks resolved. It comes from
// the kernel's link to the running file (/proc/self/exe), or, where that
// cannot be read (no /proc), from the file name the program was started by,
// which is made absolute against the current folder: at start-up that is
// still the folder the name was given in. Empty when neither gives an
// absolute folder; nothing is then ever looked up relative to the current
// folder. Called once at start-up.
std::filesystem::path findProgramFolder();

// The same from the given link and start name (for tests); `start_name` may
// be null.
std::filesystem::path programFolderFrom(const std::filesystem::path& self_link,
                                        const char* start_name);

// Whether the open regular file `fd` begins like a program this system
// starts: an ELF executable for this machine whose header, program headers
// and loaded segments are all within the file, or a "#!" line that names an
// absolute interpreter which is an executable regular file. A file that
// passes can still fail at its start (a broken interpreter, an environment
// too large); what it catches is the text file, the empty file and the
// truncated or foreign executable that carry an execute bit.
bool beginsLikeAProgram(int fd);

}  // namespace angulon
