#pragma once

// Starts a program file as a child process of the test, with standard input
// of a chosen kind, standard output and error into files, settings added to
// the environment, and waits for its end with a time limit: fork and exec on
// POSIX systems, CreateProcess on Windows.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace angulon::test {

// What standard input of a started program is.
enum class Input {
  kPipe,    // a pipe the test writes the key script into
  kClosed,  // none at all
  kNull,    // the null device
  kFolder,  // a folder: every read fails
  kFile,    // a file (ProcessStart::input_file)
};

#if !defined(_WIN32)
// What a started child does just before its exec, with system calls only;
// false ends it with status 125.
using Preparation = bool (*)(const char* argument);
#endif

struct ProcessStart {
  std::filesystem::path program;  // a path, or a bare name looked up on PATH
  std::vector<std::string> arguments;
  // NAME=VALUE in place of the environment's NAME; NAME alone takes NAME
  // away (on Windows an empty VALUE does too).
  std::vector<std::string> settings;
  Input input = Input::kPipe;
  std::filesystem::path input_file;  // for Input::kFile
  // The files standard output and error are written into; the null device
  // when empty.
  std::filesystem::path output;
  std::filesystem::path errors;
  std::filesystem::path folder;  // the current folder; this process's when empty
#if !defined(_WIN32)
  std::optional<uid_t> user;  // as another user (switched to before the exec)
  Preparation prepare = nullptr;
  const char* argument = nullptr;  // the preparation's
#endif
};

struct Child {
#if defined(_WIN32)
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // the process and all it starts
  HANDLE keys = nullptr;
#else
  pid_t pid = -1;
  int keys = -1;
#endif
  // Writes keys into the pipe (a test failure where they cannot all go).
  void write(const std::string& script) const;
  // The same, false where they cannot all go (the program ended).
  bool feed(const std::string& script) const;
  void closeKeys();
};

Child start(const ProcessStart& how);

// The same with standard output and error into OUTPUT.out and OUTPUT.err.
#if defined(_WIN32)
Child start(const std::filesystem::path& program, const std::vector<std::string>& settings,
            Input input, const std::filesystem::path& output);
#else
Child start(const std::filesystem::path& program, const std::vector<std::string>& settings,
            Input input, const std::filesystem::path& output,
            std::optional<uid_t> user = std::nullopt, Preparation prepare = nullptr,
            const char* argument = nullptr);
#endif

// Waits for the child's end: its wait status on POSIX systems, its exit code
// on Windows; nothing (and the child and whatever it started killed) when it
// did not end in time.
std::optional<int> finish(Child& child,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whether the child has ended, without collecting its status.
bool ended(const Child& child);

// The exit status of a child that ended by itself.
std::optional<int> exitStatus(std::optional<int> ending);

// How the child ended, for a test's message.
std::string describe(std::optional<int> ending);

bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace angulon::test
