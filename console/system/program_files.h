#pragma once

// Program files on a POSIX system, for every back end: the folder the
// running program stands in, where the package's other program files are
// found, and the search for one of them by name.

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "console/platform.h"

namespace angulon {

// The folder of the running program file, symlinks resolved. It comes from
// the kernel's link to the running file (runningFileLink: /proc/self/exe),
// or, where that cannot be read (no /proc), from the file name the program
// was started by (startName), which is made absolute against the current
// folder: at start-up that is still the folder the name was given in. Empty
// when neither gives an absolute folder; nothing is then ever looked up
// relative to the current folder. Called once at start-up, with the
// program's argv[0].
std::filesystem::path findProgramFolder(const char* argument_zero);

// The same from the given link and start name (for tests); `start_name` may
// be null.
std::filesystem::path programFolderFrom(const std::filesystem::path& self_link,
                                        const char* start_name);

// ProgramStarter::findProgramFile on disk. Each part is looked up in the folder reached so
// far: the exact name as written first, without listing the folder, so that
// a folder that can be searched but not read serves; only without an exact
// entry does a name that differs in the letter case of a-z count, and of
// several such names the first in the byte order of names (upper-case
// letters before lower-case ones), so that the choice never depends on the
// order of the listing. A folder that cannot be searched or read gives the
// fault of its cause. The file found must then be a regular file (its type
// is checked before it is opened: opening a FIFO or a device could wait or
// act), executable, and begin like a program this system starts: an ELF
// executable for this machine whose header, program headers and loaded
// segments are all within the file, or a "#!" line that names an absolute
// interpreter which is an executable regular file. A file that passes can
// still fail at its start (a broken interpreter, an environment too large);
// what the check catches is the text file, the empty file and the truncated
// or foreign executable that carry an execute bit.
ProgramFileSearch searchProgramFile(const std::filesystem::path& folder,
                                    std::span<const std::string> parts);

// The starter of program files on disk: searchProgramFile, then the exec of
// the file in this process's place. Every native display uses it.
const ProgramStarter& diskProgramStarter();

#if defined(_WIN32)
// Standard input, output and error as bytes, as on POSIX systems: no CR
// added before LF, none taken away, no end at Ctrl-Z.
void useBinaryStandardStreams();

// The programs of a run as its first process sees them on Windows, which
// has no exec: the first process is the parent of the run and starts the
// first program; each program that hands over starts the next one and gives
// its process to the parent (ANGULON_RUN) before it ends.
class ProgramRun {
 public:
  // Makes this process the parent of the run and starts `file` as its first
  // program, with every inheritable handle; null (errno set) when it cannot.
  static std::unique_ptr<ProgramRun> start(const std::filesystem::path& file);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Waits for the program that runs and for every one handed over to after
  // it: the last one's exit status. Once only.
  int wait();
  // Ends the program that runs and each one it has handed over to (wait()
  // then gives their status); callable from another thread than wait()'s.
  void terminate();

  // What the run's parent holds of the run (made by the program starter).
  struct State;
  explicit ProgramRun(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

// The process id of the run's parent named in ANGULON_RUN, when this
// program is one of a run's and not its first; 0 otherwise.
unsigned long runParentProcessId();
#endif

}  // namespace angulon
