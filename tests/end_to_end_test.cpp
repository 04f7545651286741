// The real program files of the build, started as child processes on the
// headless back end and driven by key scripts on standard input.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::checkText;
using test::ColourRaster;
using test::readShot;

// Each child gets this as ANGULON_CLOCK, so the menu shows the same moment in each run.
// expectMainMenu looks for it as 02-03-1994 and 09:05:07, without the fraction; change them
// together.
constexpr const char* kClock = "1994-02-03 09:05:07.49";
const fs::path kBin = ANGULON_BIN_DIR;

using test::fileText;
using test::shellQuoted;

// The status is the exit code taken out of the wait status, so a program ending with exit 7 gives
// 7 here.
struct Ended {
  int status;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Each test has its own fixture object and so its own folder. Within a test, each run overwrites
// script, stdout and stderr, which is why run returns their contents rather than their paths.
class PackageTest : public testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_ / name; }
  // A {Shot} item writing into the test's folder.
  std::string shot(const std::string& name) const {
    return "{Shot " + file(name + ".png").string() + "}";
  }

  // A folder of its own holding only the two programs built so far.
  fs::path packageCopy() {
    // The solver hypsolve.agn is left out on purpose: tests either plant their own or expect the
    // report of a missing one. Call this once per test, as copy_file throws when the target
    // exists.
    const fs::path folder = file("package");
    fs::create_directory(folder);
    for (const char* program : {"angulon", "angulon.agn"}) {
      fs::copy_file(kBin / program, folder / program);
      fs::permissions(folder / program, fs::perms(0755));
    }
    return folder;
  }
  void plantScript(const fs::path& where, const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when something executes it.
    std::ofstream(where) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(where, fs::perms(0755));
  }

  // Starts `command` (a path, or a name looked up on PATH) from `cwd` with
  // the script piped into it.
  // With `from_file` the script's file is standard input, not a pipe.
  Ended run(const std::string& command, const std::string& script, const fs::path& cwd = {},
            const fs::path& path_first = {}, bool from_file = false) {
    std::ofstream(file("script")) << script;
    // The variables are exported because in "cat script | program" a plain prefix assignment would
    // reach only cat. An empty cwd means the test's own folder.
    std::string line = "cd " + shellQuoted(cwd.empty() ? dir_.path().string() : cwd.string()) +
                       " && export ANGULON_DISPLAY=headless ANGULON_CLOCK=" + shellQuoted(kClock);
    // "$PATH" stays outside shellQuoted so that the shell expands it; the given folder is searched
    // before the rest.
    if (!path_first.empty())
      line += " && export PATH=" + shellQuoted(path_first.string()) + ":\"$PATH\"";
    // The command goes in as it stands, so callers quote paths themselves. In the piped form the
    // shell's status is that of the last command, the program, not that of cat.
    line += from_file ? " && " + command + " <" + shellQuoted(file("script"))
                      : " && cat " + shellQuoted(file("script")) + " | " + command;
    line += " >" + shellQuoted(file("stdout")) + " 2>" + shellQuoted(file("stderr"));
    const int status = std::system(line.c_str());
    // A program killed by a signal may show up here as a failed check, or as the shell's own exit
    // code of 128 plus the signal number, such as 139 for signal 11.
    EXPECT_TRUE(WIFEXITED(status)) << line;
    return Ended{WEXITSTATUS(status), fileText(file("stdout")), fileText(file("stderr"))};
  }
  Ended runLauncher(const std::string& script) {
    return run(shellQuoted((kBin / "angulon").string()), script);
  }

  void expectMainMenu(const ColourRaster& shown) {
    EXPECT_EQ(checkText(shown, 2, 9, " ANGULON v2.5 Trigonometry Program ", 13), "");
    EXPECT_EQ(checkText(shown, 3, 35, "MAIN  MENU", 15), "");
    EXPECT_EQ(checkText(shown, 5, 10, "02-03-1994", 14), "");
    EXPECT_EQ(checkText(shown, 5, 65, "09:05:07", 14), "");
    EXPECT_EQ(
        checkText(shown, 19, 11, "SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):", 15),
        "");
    EXPECT_EQ(shown.at(220, 39), 7);  // the right triangle's tip
    // This pixel is 13 on the welcome screen, 12 here and on the selection error, and 9 on the
    // farewell.
    EXPECT_EQ(shown.at(1, 1), 12);    // the outer frame
  }
  void expectFarewell(const ColourRaster& shown) {
    EXPECT_EQ(checkText(shown, 12, 28, "THANKS for using ANGULON!", 13), "");
    EXPECT_EQ(shown.at(1, 1), 9);
    EXPECT_EQ(shown.at(200, 125), 9);
    EXPECT_EQ(shown.at(205, 130), 15);
    EXPECT_EQ(shown.at(210, 135), 12);
  }
  void expectNoSolverReport(const ColourRaster& shown) {
    // The address may vary, so only its form is checked. regex_match must cover the whole text: 45
    // characters up to the address and 9 for the address make the 54 read.
    EXPECT_TRUE(std::regex_match(
        test::textAt(shown, 20, 1, 54),
        std::regex("File not found in module ANGULONM at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << test::screenText(shown);
    EXPECT_EQ(test::textAt(shown, 22, 1, 31), "Hit any key to return to system");
    EXPECT_EQ(checkText(shown, 3, 35, "MAIN  MENU", 15), "");  // the menu stays
  }

 private:
  test::TempDir dir_{"angulon-e2e"};
};

TEST_F(PackageTest, WelcomeScreenThenAnyKeyGivesTheMainMenu) {
  const Ended ended =
      runLauncher(shot("welcome") + "x" + shot("menu") + "{Esc}" + shot("farewell"));
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.output, "");
  EXPECT_EQ(ended.errors, "");
  const ColourRaster welcome = readShot(file("welcome.png"));
  EXPECT_EQ(checkText(welcome, 11, 36, "Welcome To", 14), "");
  EXPECT_EQ(checkText(welcome, 13, 31, "ANGULON Version 2.5!", 13), "");
  EXPECT_EQ(checkText(welcome, 22, 28, "Press ANY Key to Continue!", 15), "");
  EXPECT_EQ(welcome.at(320, 60), 10);
  EXPECT_EQ(welcome.at(1, 1), 13);
  expectMainMenu(readShot(file("menu.png")));
  expectFarewell(readShot(file("farewell.png")));
}

TEST_F(PackageTest, WrongKeyGivesTheSelectionErrorAndThePrompt) {
  // {F1} leaves the welcome screen, z is the wrong choice at the menu, and n declines another try.
  const Ended ended = runLauncher("{F1}z" + shot("error") + "n" + shot("farewell"));
  EXPECT_EQ(ended.status, 0);
  const ColourRaster error = readShot(file("error.png"));
  EXPECT_EQ(
      checkText(error, 12, 11, "Your Selection MUST be the NUMBER 1 or 2 or [Q] to QUIT!!!", 12),
      "");
  EXPECT_EQ(checkText(error, 6, 21, "Would you like to TRY Again (Y/N):", 15), "");
  EXPECT_EQ(checkText(error, 7, 20, "[Y]es to CONTINUE, [N]o EXITS Program", 11), "");
  EXPECT_EQ(error.at(1, 1), 12);
  EXPECT_EQ(error.at(0, 0), 0);
  expectFarewell(readShot(file("farewell.png")));
}

TEST_F(PackageTest, WaysToTheEnd) {
  // The first x leaves the welcome screen. In "xzyq", z brings up the error, y returns to the menu
  // and q quits there.
  for (const char* keys : {"xq", "xQ", "x{Esc}", "xzn", "xzN", "xz{F1}{Esc}", "xzyq"}) {
    SCOPED_TRACE(keys);
    const Ended ended = runLauncher(keys + shot("farewell"));
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.errors, "");
    expectFarewell(readShot(file("farewell.png")));
    // Without this, a round that wrote no picture could pass on the one left by the round before.
    fs::remove(file("farewell.png"));
  }
  // A script that runs out at a key read.
  EXPECT_EQ(runLauncher("x").status, 3);
}

TEST_F(PackageTest, MissingSolverGivesTheErrorReport) {
  const fs::path package = packageCopy();
  for (const char* key : {"1", "2"}) {
    SCOPED_TRACE(key);
    const Ended ended =
        run(shellQuoted((package / "angulon").string()), "x"s + key + shot("report"));
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.output, "");
    expectNoSolverReport(readShot(file("report.png")));
    fs::remove(file("report.png"));
  }
  // A key answers the report as well as the end of the script.
  EXPECT_EQ(run(shellQuoted((package / "angulon").string()), "x1{Enter}").status, 1);
}

TEST_F(PackageTest, SolverStartsWithTheRestOfTheScript) {
  const fs::path package = packageCopy();
  plantScript(package / "hypsolve.agn", "cat > " + shellQuoted(file("rest").string()) + "; exit 7");
  // From a pipe the programs take byte by byte; from a file they read ahead
  // and give the rest back.
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "pipe");
    const Ended ended =
        run(shellQuoted((package / "angulon").string()), "x1the rest{Esc}", {}, {}, from_file);
    EXPECT_EQ(ended.status, 7);
    // Only x and 1 are used up before the solver starts. {Esc} arrives as five plain characters
    // because cat does not interpret key items.
    EXPECT_EQ(fileText(file("rest")), "the rest{Esc}");
  }
}

TEST_F(PackageTest, StartedThroughASymlinkOrFromPathRunsItsOwnFiles) {
  const fs::path package = packageCopy();
  const fs::path links = file("links");
  const fs::path elsewhere = file("elsewhere");
  fs::create_directory(links);
  fs::create_directory(elsewhere);
  // The links folder holds nothing but this link, so angulon.agn can be found only by following it
  // back to the package.
  fs::create_symlink(package / "angulon", links / "angulon");
  // Programs of the same names in the current folder must never run.
  for (const char* name : {"angulon.agn", "ANGULON.AGN", "hypsolve.agn"}) {
    // Status 42 would give away a planted program, since the runs below expect 0 or 1.
    plantScript(elsewhere / name, "exit 42");
  }
  const struct {
    const char* what;
    std::string command;
    fs::path path_first;
  } cases[] = {
      {"symlink", shellQuoted((links / "angulon").string()), {}},
      {"PATH", "angulon", links},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended menu = run(c.command, "x" + shot("menu") + "{Esc}", elsewhere, c.path_first);
    EXPECT_EQ(menu.status, 0);
    EXPECT_EQ(menu.errors, "");
    expectMainMenu(readShot(file("menu.png")));
    fs::remove(file("menu.png"));
    // The package has no solver but the current folder does, so the report must appear instead of
    // the planted hypsolve.agn being run.
    const Ended report = run(c.command, "x1" + shot("report"), elsewhere, c.path_first);
    EXPECT_EQ(report.status, 1);
    expectNoSolverReport(readShot(file("report.png")));
    fs::remove(file("report.png"));
  }
}

}  // namespace
}  // namespace angulon
