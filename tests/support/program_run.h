#pragma once

// Runs a program file of the build as a process of its own on the headless
// back end, its key script from a file, given as a pipe or as the file
// itself (tests/support/process.h starts it).

#include <filesystem>
#include <string>

namespace angulon::test {

struct ProgramFileRun {
  std::filesystem::path program;  // the program file
  std::filesystem::path script;   // the key script, standard input
  bool piped = true;              // through a pipe, else the file itself
  std::string clock;              // ANGULON_CLOCK; none when empty
  std::filesystem::path errors;   // standard error's file; discarded when empty
  std::filesystem::path folder;   // the current folder; this process's when empty
};

// The exit status; -1 (a test failure added) when the program did not end
// by itself.
int runProgramFile(const ProgramFileRun& run);

}  // namespace angulon::test
