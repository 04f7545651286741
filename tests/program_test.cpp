/*
 * Runs small program bodies on a console without a real screen and checks how one program hands
 * over to another: which file the search picks, which failures end in a report, where that report
 * stands and what status comes back. The usual path is to plant a file in a fresh folder, pass
 * that folder to runScript with a body made by starting(), then read the outcome's status and next
 * file, and the final screen through rowText and reportAt. Other tests drive the console on
 * platforms of their own, or call the folder search and the address function directly. Several
 * tests change state of the whole process (current directory, effective user, handle limit), so
 * changing it, running and putting it back must stay in that order.
 */
#include "console/program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <elf.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "console/backends/headless/headless.h"
#include "console/console.h"
#include "console/error.h"
#include "console/system/posix.h"
#include "console/system/program_files.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;

using test::kAddressSanitizer;
using test::runScript;
using test::textAt;

using test::TempDir;

// What a program is given, its console, reaches neither the cells and the
// cursor beneath line input and the reports nor the platform, and the screen
// it may read is read only. The checks of the cells hold for the screen
// itself.
template <typename T>
constexpr bool kPaintsCells = requires(T& t) {
  t.paintCell(1, 1, 'A', 15);
};
template <typename T>
constexpr bool kTogglesCells = requires(T& t) {
  t.xorCell(1, 1, 'A', 15);
};
template <typename T>
constexpr bool kPutsTheCursor = requires(T& t) {
  t.setCursor(1, 1);
};
template <typename T>
constexpr bool kScrollsTheWholeScreen = requires(T& t) {
  t.scrollWholeScreen();
};
template <typename T>
constexpr bool kReachesBeneath =
    kPaintsCells<T> || kTogglesCells<T> || kPutsTheCursor<T> || kScrollsTheWholeScreen<T>;
// A requires-expression is also false when a member was renamed or its parameters changed, and
// then the refusals below would hold for no good reason. Demanding all four calls of a plain
// Screen proves that they still compile where they are allowed.
static_assert(kPaintsCells<Screen> && kTogglesCells<Screen> && kPutsTheCursor<Screen> &&
              kScrollsTheWholeScreen<Screen>);
static_assert(!kReachesBeneath<Console>);
// decltype keeps the const and the reference of what screen() returns, so the calls are tried on
// exactly what a program gets. Naming Screen here instead would drop the const and fail.
static_assert(!kReachesBeneath<decltype(std::declval<Console&>().screen())>);
template <typename T>
constexpr bool kReachesThePlatform = requires(T& t) {
  t.platform();
};
static_assert(!kReachesThePlatform<Console>);

// A program file that would run if it were started: a script on POSIX
// systems, a copy of one of the build's programs on Windows (which starts
// nothing but its own program files).
void plantProgram(const fs::path& file, fs::perms mode = fs::perms(0755)) {
#if defined(_WIN32)
  (void)mode;
  // Without copy options copy_file throws when the target exists, so a name can be planted only
  // once in a folder here.
  fs::copy_file(fs::path(ANGULON_BIN_DIR) / test::programFile("angulon"), file);
#else
  // The temporary stream closes at the semicolon, so the text is written before the mode is set.
  // The mode is set in full afterwards, whatever the umask left, because the cases depend on its
  // exact bits.
  std::ofstream(file) << "#!/bin/sh\nexit 42\n";
  fs::permissions(file, mode);
#endif
}

// Whether the search found the file planted. On Windows a name that differs
// in letter case finds the file itself, and the name stays as written.
bool foundThePlanted(const fs::path& found, const fs::path& planted) {
#if defined(_WIN32)
  // The overload with an error code gives false instead of throwing when a path does not exist, as
  // with the empty path of a failed search. Comparing the parent folders as well rules out the
  // same file reached by another path.
  std::error_code ec;
  return fs::equivalent(found, planted, ec) && found.parent_path() == planted.parent_path();
#else
  return found == planted;
#endif
}

// Rows and columns count from 1. Only blanks at the end are cut, so those at the start still show
// the column: text printed at column 3 comes back with two blanks before it, and a blank row comes
// back empty.
std::string rowText(const Screen& s, int row) {
  std::string text = textAt(s, row, 1, kTextColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A program that shows a title and asks for another program file with the
// cursor at the given place, in a colour of its own.
ProgramBody starting(std::string name, int row = 10, int column = 5) {
  // The values are captured by copy because the body runs after this function has returned. With
  // the default place the cursor is on row 10 at the hand-over, which is why so many tests look
  // for the report on row 11.
  return [name, row, column](Console& c) {
    c.setGraphicsScreen();
    c.locate(2, 3);
    c.printLine("still here");
    // Set after the title and different from the 7 that reportAt demands, so a report drawn in the
    // program's own colour would be noticed.
    c.setColour(14);
    c.locate(row, column);
    c.runProgram(name);
  };
}

// Group 1 is the message. The module name is fixed, so a body whose report is checked with this
// must run as ANGULONM; of the address only the form is fixed, always nine characters long.
const std::regex kReportLine("(.+) in module ANGULONM at address [0-9A-F]{4}:[0-9A-F]{4}");

// The message of an error report whose first line stands on `row`, after
// checking the report's other two rows and its colour, light grey whatever
// colour the program had set; "" when there is none.
std::string reportAt(const Screen& s, int row) {
  std::smatch m;
  // The match holds iterators into this string, and m[1] is read at the very end, so the string
  // needs a name and must live as long as m.
  const std::string line = rowText(s, row);
  // Leaving here also skips the checks of the other rows, so a caller that expects no report can
  // compare with the empty result without causing failures.
  if (!std::regex_match(line, m, kReportLine)) return "";
  EXPECT_EQ(rowText(s, row + 1), "");
  EXPECT_EQ(rowText(s, row + 2), "Hit any key to return to system");
  // Comparing characters says nothing of their colour, so the two lines of text are checked again
  // on the raster, from column 1 and in colour 7.
  const test::ColourRaster raster = test::rasterOf(s);
  EXPECT_EQ(test::checkText(raster, row, 1, line, 7), "");
  EXPECT_EQ(test::checkText(raster, row + 2, 1, "Hit any key to return to system", 7), "");
  return m[1];
}

TEST(RunProgram, FailuresGiveTheErrorReportBelowTheCursor) {
  const struct {
    const char* what;
    // Called with the case's new folder before the run. The case with the bad name plants a file
    // of just that name, so its refusal can only come from the name and not from a missing file.
    std::function<void(const fs::path&)> plant;
    const char* name;
    const char* message;
  } cases[] = {
    {"missing file", [](const fs::path&) {}, "hypsolve.agn", "File not found"},
    {"a folder of that name", [](const fs::path& d) { fs::create_directory(d / "hypsolve.agn"); },
     "hypsolve.agn", "File not found"},
#if !defined(_WIN32)
    // (Windows has no execute permission, and its file permissions are
    // no mode bits.)
    {"no execute permission",
     [](const fs::path& d) { plantProgram(d / "hypsolve.agn", fs::perms(0644)); }, "hypsolve.agn",
     "Path/File access error"},
    {"no permission at all",
     [](const fs::path& d) { plantProgram(d / "hypsolve.agn", fs::perms(0)); }, "hypsolve.agn",
     "Path/File access error"},
#endif
    {"bad name, even when the file exists", [](const fs::path& d) { plantProgram(d / "a+b.agn"); },
     "a+b.agn", "Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.plant(folder.path());
    const auto run = runScript("ANGULONM", starting(c.name), "", test::kTestClock, folder.path());
    EXPECT_EQ(run.outcome.status, 1);
    // An empty next path means that no program is to be started after this one.
    EXPECT_TRUE(run.outcome.next.empty());
    EXPECT_EQ(reportAt(run.screen(), 11), c.message) << run.text();
    EXPECT_EQ(rowText(run.screen(), 2), "  still here");  // the screen stays
  }
}

#if defined(_WIN32)
// A program file that another program holds open without sharing it cannot
// be read.
TEST(RunProgram, AFileHeldWithoutSharingGivesTheAccessError) {
  TempDir folder;
  plantProgram(folder.path() / "hypsolve.agn");
  // The third argument, a share mode of 0, refuses further opens for reading even within this
  // process, but only while the handle lives. It must therefore stay open until runScript has
  // returned.
  HANDLE held = ::CreateFileW((folder.path() / "hypsolve.agn").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto run =
      runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
  ::CloseHandle(held);
  EXPECT_EQ(run.outcome.status, 1);
  EXPECT_EQ(reportAt(run.screen(), 11), "Path/File access error") << run.text();
}
#endif

// (Read permission, handles and listing rights as POSIX systems have them.)
#if !defined(_WIN32)
TEST(RunProgram, FileWithoutReadPermission) {
  TempDir folder;
  // The run may happen as a user who does not own this folder. Others need to pass through it, or
  // the folder and not the file would be what refuses.
  fs::permissions(folder.path(), fs::perms(0755));
  // 0311 gives owner, group and others the execute bit but none of them the read bit, so this is a
  // different failure from the missing execute permission tested above.
  plantProgram(folder.path() / "hypsolve.agn", fs::perms(0311));
  // Root reads every file whatever its mode: look as an ordinary user.
  const uid_t user = ::geteuid();
  // The switch comes after the planting, which the other user would have no right to do. Only the
  // effective user changes; the saved one stays root, so root can be taken back after the run.
  if (user == 0 && ::seteuid(65534) != 0) {
    GTEST_SKIP() << "running as root and cannot act as another user";
  }
  const auto run =
      runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
  if (user == 0) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  EXPECT_EQ(run.outcome.status, 1);
  EXPECT_EQ(reportAt(run.screen(), 11), "Path/File access error") << run.text();
}
#endif

TEST(RunProgram, BadFileNames) {
  // Each name holds one forbidden character, among them control characters, at the start, in the
  // middle or at the end. No file is planted, so "Bad file name" rather than "File not found"
  // shows that a bad name takes precedence over a missing file.
  const char* names[] = {"a*.agn",  "a?.agn",    "a\"b.agn", "a+b.agn",  "a,b.agn", "a:b.agn",
                         "a;b.agn", "a<b.agn",   "a=b.agn",  "a>b.agn",  "a[b.agn", "a]b.agn",
                         "a|b.agn", "a\x01.agn", "a\tb.agn", "\x1f.agn", "name*"};
  TempDir folder;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto run = runScript("ANGULONM", starting(name), "", test::kTestClock, folder.path());
    EXPECT_EQ(run.outcome.status, 1);
    EXPECT_EQ(reportAt(run.screen(), 11), "Bad file name") << run.text();
  }
}

#if !defined(_WIN32)
TEST(RunProgram, NoFileHandleLeftGivesTooManyFiles) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own to check memory";
  }
  TempDir folder;
  plantProgram(folder.path() / "hypsolve.agn");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays as it was read, so a process without
  // special rights may raise the soft one again afterwards. The low value also keeps the loop
  // below short.
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> handles;
  // Opens until the system refuses, which uses up every handle below the limit whatever number the
  // process already held. The run then has none left with which to open the program file.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) handles.push_back(fd);
  const auto run =
      runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
  // The handles and the old limit come back before the result is checked, since reporting a
  // failure or clearing up may itself need to open a file.
  for (int fd : handles) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(reportAt(run.screen(), 11), "Too many files") << run.text();
}
#endif

TEST(RunProgram, ReportStartsInColumn1OfTheRowBelowTheCursor) {
  const struct {
    int row, column;
    // A report fills three rows. Below row 21 it takes 22 to 24. Below row 24 it would need 25 to
    // 27, and below row 25 even 26 to 28, so in both cases it is expected higher up, on 23 to 25.
    // The column of the cursor makes no difference.
    int report_row;
  } cases[] = {{1, 1, 2}, {10, 5, 11}, {19, 69, 20}, {21, 80, 22}, {24, 1, 23}, {25, 40, 23}};
  TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const auto run = runScript("ANGULONM", starting("missing.agn", c.row, c.column), "",
                               test::kTestClock, folder.path());
    EXPECT_EQ(reportAt(run.screen(), c.report_row), "File not found") << run.text();
  }
}

TEST(RunProgram, TheReportWaitsForANewKey) {
  TempDir folder;
  std::string script = "a{Shot report}b";
  // Counts the characters handed out. It is shared with the reader below and compared at the end
  // to see how far the run got through the script.
  std::size_t read = 0;
  HeadlessPlatform platform(
      [&] {
        if (read >= script.size()) return -1;
        // Going through unsigned char keeps a byte of 0x80 or more from turning negative, where
        // 0xFF would look like the -1 that marks the end.
        return static_cast<int>(static_cast<unsigned char>(script[read++]));
      },
      test::kTestClock);
  bool shot_shows_report = false;
  // The handler sees the screen in the middle of the run, before the report is answered, so it
  // notes the finding in a variable that is checked once the run is over.
  platform.setShotHandler([&](const std::string&, const Screen& s) {
    shot_shows_report = rowText(s, 11).starts_with("File not found in module ANGULONM");
  });
  Console console(platform, diskProgramStarter(), folder.path());
  const ProgramOutcome outcome = runOnConsole(console, "ANGULONM", [](Console& c) {
    c.setGraphicsScreen();
    c.pause(5);  // a arrives and waits in the buffer
    c.locate(10, 1);
    c.runProgram("missing.agn");
  });
  EXPECT_EQ(outcome.status, 1);
  // a was dropped; b, pressed at the finished report (the shot shows it),
  // answered it.
  EXPECT_TRUE(shot_shows_report);
  // Had the a from the buffer answered the report, the run could have ended with part of the
  // script unread.
  EXPECT_EQ(read, script.size());
}

TEST(RunProgram, BreakReport) {
  const auto run = runScript(
      "ANGULONM",
      [](Console& c) {
        c.setGraphicsScreen();
        c.setColour(14);
        c.locate(5, 10);
        c.writeText("12.5");
        // Stands for a break in the middle of a line: the cursor is just behind the text, at
        // column 14.
        throw BreakRequest{};
      },
      "");
  EXPECT_EQ(run.outcome.status, 130);
  // Nine blanks lead up to column 10, and the four characters of 12.5 fill columns 10 to 13. The
  // break mark follows at once on the same row, and the line about the key stands directly below,
  // without the blank row of an error report.
  EXPECT_EQ(rowText(run.screen(), 5), "         12.5*Break*");
  EXPECT_EQ(rowText(run.screen(), 6), "Hit any key to return to system");
  const test::ColourRaster raster = test::rasterOf(run.screen());
  // The text before the mark was written in colour 14, so the check begins at column 14 (10 + 4),
  // where the report's colour 7 must start.
  EXPECT_EQ(test::checkText(raster, 5, 14, "*Break*", 7), "");
  EXPECT_EQ(test::checkText(raster, 6, 1, "Hit any key to return to system", 7), "");
}

TEST(RunProgram, FindsTheFileInTheProgramFolderIgnoringCase) {
  const struct {
    const char* planted;
    // The name as the program asks for it. It may differ from the planted one in letter case, and
    // prog, which has no extension, must lead to prog.exe.
    const char* name;
  } cases[] = {
      {"hypsolve.agn", "hypsolve.agn"},
      {"HypSolve.AGN", "hypsolve.agn"},
      {"GENSOLVE.AGN", "gensolve.agn"},
      {"prog.exe", "prog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    TempDir folder;
    plantProgram(folder.path() / c.planted);
    const auto run = runScript("ANGULONM", starting(c.name), "", test::kTestClock, folder.path());
    EXPECT_EQ(run.outcome.status, 0);
    // Where letter case counts, the path handed over must carry the file's own spelling: a request
    // for hypsolve.agn gives HypSolve.AGN when that is what the folder holds.
    EXPECT_TRUE(foundThePlanted(run.outcome.next, folder.path() / c.planted))
        << run.outcome.next.string();
  }
}

TEST(RunProgram, NeverLooksInTheCurrentDirectory) {
  TempDir folder;
  TempDir current;
  // One file lies only in the current directory and must stay unfound. The other lies in both
  // folders, and the one in the program folder must be taken.
  plantProgram(current.path() / "hypsolve.agn");
  plantProgram(current.path() / "gensolve.agn");
  plantProgram(folder.path() / "gensolve.agn");
  const fs::path before = fs::current_path();
  fs::current_path(current.path());
  const auto missing =
      runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
  const auto found =
      runScript("ANGULONM", starting("gensolve.agn"), "", test::kTestClock, folder.path());
  // The current directory belongs to the whole process, so later tests would inherit a changed
  // one.
  fs::current_path(before);
  EXPECT_EQ(missing.outcome.status, 1);
  EXPECT_EQ(reportAt(missing.screen(), 11), "File not found") << missing.text();
  EXPECT_EQ(found.outcome.next, folder.path() / "gensolve.agn");
}

TEST(RunProgram, WithoutAnAbsoluteProgramFolderNothingIsFound) {
  TempDir current;
  // (Where the file system ignores letter case, the two are one file.)
  for (const char* name : {"HYPSOLVE.AGN", "hypsolve.agn"}) {
    // Where letter case is ignored, the second name already exists after the first is planted, and
    // on Windows planting it again would throw.
    if (!fs::exists(current.path() / name)) plantProgram(current.path() / name);
  }
  const fs::path before = fs::current_path();
  fs::current_path(current.path());
  // The file asked for lies in the current directory, so a search that resolved "." against it
  // would succeed. The expected failure shows that such a folder is not used at all.
  for (const char* folder : {"", ".", "relative"}) {
    SCOPED_TRACE(folder);
    const auto run = runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder);
    EXPECT_EQ(run.outcome.next, fs::path());
    EXPECT_EQ(reportAt(run.screen(), 11), "File not found") << run.text();
  }
  fs::current_path(before);
}

// (Names that differ in letter case alone cannot stand side by side in a
// folder of Windows, and a folder's rights are no mode bits there.)
#if !defined(_WIN32)
TEST(RunProgram, TheExactNameWinsOverOnesThatDifferInLetterCase) {
  TempDir folder;
  for (const char* planted : {"angulon.agn", "ANGULON.AGN", "Angulon.agn"}) {
    plantProgram(folder.path() / planted);
  }
  const struct {
    const char* name;
    // angulon.AGN equals none of the planted names but matches all three once case is ignored.
    // Capitals come before small letters in byte order (N is 4E, n is 6E), which gives
    // ANGULON.AGN, Angulon.agn, angulon.agn, and the first is taken.
    const char* started;
  } cases[] = {
      {"angulon.agn", "angulon.agn"},
      {"ANGULON.AGN", "ANGULON.AGN"},
      {"Angulon.agn", "Angulon.agn"},
      // No exact match: the first of the names in byte order.
      {"angulon.AGN", "ANGULON.AGN"},
      {"aNGULON.agn", "ANGULON.AGN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = runScript("ANGULONM", starting(c.name), "", test::kTestClock, folder.path());
    EXPECT_EQ(run.outcome.next, folder.path() / c.started) << run.text();
  }
}

TEST(RunProgram, AFolderThatCanBeSearchedButNotListed) {
  const struct {
    const char* planted;
    fs::path started;  // empty: the report
    const char* message;
  } cases[] = {
      {"hypsolve.agn", "hypsolve.agn", ""},
      // A name that differs in letter case needs the listing.
      {"HypSolve.agn", "", "Path/File access error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    TempDir folder;
    plantProgram(folder.path() / c.planted);
    fs::permissions(folder.path(), fs::perms(0711));
    // Root lists every folder whatever its mode: look as an ordinary user.
    const uid_t user = ::geteuid();
    if (user == 0 && ::seteuid(65534) != 0) {
      GTEST_SKIP() << "running as root and cannot act as another user";
    }
    // A trial listing made as the same user as the run. With the error code it reports a refusal
    // instead of throwing, which would skip the return to root below.
    std::error_code listing;
    fs::directory_iterator(folder.path(), listing);
    const bool listable = !listing;
    const auto run =
        runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
    if (user == 0) {
      ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_FALSE(listable) << "the folder can be listed, so the case shows nothing";
    // Joining the folder with an empty name would give the folder's own path with a separator at
    // its end, not an empty path, so the refusal is treated apart.
    EXPECT_EQ(run.outcome.next, c.started.empty() ? fs::path() : folder.path() / c.started);
    EXPECT_EQ(reportAt(run.screen(), 11), c.message) << run.text();
  }
}

#endif

// A copy of one of the build's program files, changed by `edit`.
void plantBuiltProgram(const fs::path& file, const std::function<void(std::string&)>& edit) {
  std::ifstream in(fs::path(ANGULON_BIN_DIR) / test::programFile("angulon"), std::ios::binary);
  // The braces keep this from being parsed as the declaration of a function. The whole file is
  // held in memory, so an edit may change single bytes or cut the end off.
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  edit(bytes);
  std::ofstream(file, std::ios::binary) << bytes;
  // Every such file gets full read and execute rights, so a refusal comes from its content and not
  // from its mode.
  fs::permissions(file, fs::perms(0755));
}

// A file planted as hypsolve.agn, and whether a hand-over to it starts it.
struct PlantedFile {
  const char* what;
  // Receives the full path of the file to create, unlike the planting functions of the first
  // table, which receive the folder.
  std::function<void(const fs::path&)> plant;
  bool starts;
};

// Each file is planted in a folder of its own and handed over to: it is
// started, or refused with the report while the screen stands.
void expectStartedOrRefused(std::span<const PlantedFile> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.plant(folder.path() / "hypsolve.agn");
    const auto run =
        runScript("ANGULONM", starting("hypsolve.agn"), "", test::kTestClock, folder.path());
    if (c.starts) {
      EXPECT_EQ(run.outcome.status, 0);
      EXPECT_EQ(run.outcome.next, folder.path() / "hypsolve.agn") << run.text();
    } else {
      // Different defects share one outcome: status 1, no next program and the access error, with
      // the title still on row 2.
      EXPECT_EQ(run.outcome.status, 1);
      EXPECT_TRUE(run.outcome.next.empty());
      EXPECT_EQ(reportAt(run.screen(), 11), "Path/File access error") << run.text();
      EXPECT_EQ(rowText(run.screen(), 2), "  still here");
    }
  }
}

#if defined(_WIN32)
// Where the PE header of a Windows program file stands.
std::size_t peHeader(const std::string& bytes) {
  std::size_t at = 0;
  // The offset is four bytes at 0x3C, lowest first, so the loop begins with the highest: 80 00 00
  // 00 gives 0x80, which is 128. The cast stops a byte such as 0x80 from being extended with its
  // sign and filling the upper bits. At least 64 bytes must be present.
  for (int i = 3; i >= 0; --i) at = at << 8 | static_cast<unsigned char>(bytes[0x3C + i]);
  return at;
}

TEST(RunProgram, AFileThatIsNoWindowsProgramIsRefusedWhileTheScreenStands) {
  const auto text = [](std::string content) {
    return [content](const fs::path& f) { std::ofstream(f, std::ios::binary) << content; };
  };
  const auto built = [](std::function<void(std::string&)> edit) {
    return [edit](const fs::path& f) { plantBuiltProgram(f, edit); };
  };
  // The offsets count from the PE signature. Its four bytes are followed by the machine field,
  // where 4C 01 reads as 0x014C, lowest byte first. The characteristics lie 18 bytes after the
  // start of that field, and 0x20 in their upper byte is the flag 0x2000 that marks a DLL.
  const PlantedFile cases[] = {
      {"a text file", text("not a program\r\n"), false},
      {"an empty file", text(""), false},
      {"the two letters of the DOS header alone", text("MZ"), false},
      {"a DOS header alone", built([](std::string& b) { b.resize(64); }), false},
      // Its headers whole, its sections not.
      {"a program file cut short", built([](std::string& b) { b.resize(4096); }), false},
      {"a program file of another machine (x86)",
       built([](std::string& b) { b[peHeader(b) + 4] = 0x4c, b[peHeader(b) + 5] = 0x01; }), false},
      {"a DLL", built([](std::string& b) { b[peHeader(b) + 4 + 18 + 1] |= 0x20; }), false},
      {"a program of the build", built([](std::string&) {}), true},
  };
  expectStartedOrRefused(cases);
}
#else

TEST(RunProgram, AFileThatCannotBeStartedIsRefusedWhileTheScreenStands) {
  const auto text = [](std::string content) {
    return [content](const fs::path& f) {
      std::ofstream(f) << content;
      fs::permissions(f, fs::perms(0755));
    };
  };
  const auto built = [](std::function<void(std::string&)> edit) {
    return [edit](const fs::path& f) { plantBuiltProgram(f, edit); };
  };
  // The edits leave the first bytes of the ELF file alone, so looking at its signature is not
  // enough to refuse it. Flipping bits of e_machine makes it differ from the build's own machine
  // whatever that is, and ET_REL marks an object file. Among the scripts, a blank after #! and a
  // missing line end must both be accepted.
  const PlantedFile cases[] = {
      {"a text file", text("not a program\n"), false},
      {"an empty file", text(""), false},
      {"one byte", text("#"), false},
      {"a script with a relative interpreter", text("#!sh\nexit 0\n"), false},
      {"a script with a missing interpreter", text("#!/nonexistent/sh\n"), false},
      {"a script whose interpreter is a folder", text("#!/tmp\n"), false},
      {"an interpreter name longer than the line read", text("#!/" + std::string(300, 'x')), false},
      {"an ELF header alone", built([](std::string& b) { b.resize(sizeof(Elf64_Ehdr)); }), false},
      // Its headers whole, its first loaded segment not.
      {"an ELF file cut short", built([](std::string& b) { b.resize(4096); }), false},
      {"an ELF file of another machine",
       built([](std::string& b) { b[offsetof(Elf64_Ehdr, e_machine)] ^= 0x7f; }), false},
      {"an ELF file that is no executable",
       built([](std::string& b) { b[offsetof(Elf64_Ehdr, e_type)] = ET_REL; }), false},
      {"a script", text("#!/bin/sh\nexit 0\n"), true},
      {"a script with a blank and an argument", text("#! /bin/sh -e\nexit 0\n"), true},
      {"a script of one line without its end", text("#!/bin/sh"), true},
      {"a program of the build", built([](std::string&) {}), true},
  };
  // A relative interpreter would be looked up from the current folder, which
  // holds one.
  TempDir current;
  plantProgram(current.path() / "sh");
  const fs::path before = fs::current_path();
  fs::current_path(current.path());
  expectStartedOrRefused(cases);
  fs::current_path(before);
}
#endif

TEST(ProgramFolder, FromTheRunningFileOrItsStartNameNeverTheCurrentFolder) {
  TempDir top;
  fs::create_directories(top.path() / "package" / "sub");
  plantProgram(top.path() / "package" / "prog");
#if !defined(_WIN32)
  fs::create_symlink(top.path() / "package" / "prog", top.path() / "link");
#endif
  // Resolved because the temporary folder may itself be reached through a symlink, while the
  // expected results are paths with their links followed.
  const fs::path package = fs::canonical(top.path() / "package");
  // Nothing exists under this path, so the cases that use it have to fall back on the start name.
  const fs::path missing_link = top.path() / "no-such-link";
  const fs::path before = fs::current_path();
  fs::current_path(top.path());
  // Kept in a variable because the table stores only the pointer from c_str(), which must stay
  // valid until the loop is done.
  const std::string absolute = (top.path() / "package" / "prog").string();
  const struct {
    const char* what;
    // Tried before the start name. The case that gives both names a start file that does exist, in
    // another folder, so its result shows which of the two wins.
    fs::path link;
    const char* start_name;
    fs::path folder;
  } cases[] = {
    {"the running file", runningFileLink(), nullptr,
     fs::canonical(runningFileLink()).parent_path()},
    {"the running file before the start name", runningFileLink(), "package/prog",
     fs::canonical(runningFileLink()).parent_path()},
    {"an absolute start name", missing_link, absolute.c_str(), package},
    {"a start name relative to the current folder", missing_link, "package/prog", package},
#if !defined(_WIN32)
    {"a start name through a symlink", missing_link, "link", package},
#endif
    {"no start name", missing_link, nullptr, ""},
    {"an empty start name", missing_link, "", ""},
    {"a start name of no file", missing_link, "package/gone", ""},
    {"a start name of a folder", missing_link, "package/sub", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(programFolderFrom(c.link, c.start_name), c.folder);
  }
  fs::current_path(before);
}

TEST(RunOnConsole, AReportLeftByThePlatformsEndKeepsItsStatus) {
  // A platform that ends, as a closed window does, at its first wait.
  struct Closing : Display {
    // Chooses where the platform ends: true in the delay, false at the wait for a key, which is
    // then reached because sleepFor returns at once.
    bool in_sleep;
    explicit Closing(bool sleep) : in_sleep(sleep) {}
    void present(const Screen&) override {}
    std::optional<Key> waitKey(std::optional<std::chrono::milliseconds>) override {
      // The exit carries status 0. Once a report has begun, its own status, 1 or 130, must win
      // over this one; the case without a report shows that the 0 otherwise comes through.
      throw PlatformExit{0, ""};
    }
    std::optional<Key> arrivedKey() override { return std::nullopt; }
    void discardPendingKeys() override {}
    void bell() override {}
    std::chrono::milliseconds monotonicNow() override { return {}; }
    WallClock wallNow() override { return {1994, 2, 3, 9, 5, 7, 49}; }
    void sleepFor(std::chrono::milliseconds) override {
      if (in_sleep) throw PlatformExit{0, ""};
    }
    void restoreTextScreen() override {}
    HandOver prepareHandOver() override { return {}; }
  };
  const ProgramBody error = [](Console& c) { c.runProgram("missing.agn"); };
  const ProgramBody break_request = [](Console&) { throw BreakRequest{}; };
  // Waits for a key with no error or break behind it, so the platform's end is the only thing that
  // sets the status.
  const ProgramBody waiting = [](Console& c) { c.readKeys(1); };
  const struct {
    const char* what;
    ProgramBody body;
    bool in_sleep;
    int status;
  } cases[] = {
      {"error report, closed at the key wait", error, false, 1},
      {"error report, closed in the short delay", error, true, 1},
      {"break report, closed at the key wait", break_request, false, 130},
      {"break report, closed in the short delay", break_request, true, 130},
      {"no report", waiting, false, 0},
  };
  TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Closing platform(c.in_sleep);
    Console console(platform, diskProgramStarter(), folder.path());
    EXPECT_EQ(runOnConsole(console, "ANGULONM", c.body).status, c.status);
  }
}

// Two places of one program; the report names the program's place, not the
// console's.
ProgramBody failAt(int place) {
  return [place](Console& c) {
    c.setGraphicsScreen();
    c.locate(3, 1);
    // For place 1 this call is the one that reports; for another place it is skipped and the call
    // below reports. Apart from their position in the source the two are identical, so only the
    // position can make the addresses differ.
    if (place == 1) c.runProgram("missing.agn");
    c.runProgram("missing.agn");
  };
}

TEST(ReportAddress, StableAndDifferentForDifferentPlaces) {
  // The two places must stay on separate lines, as each records where it was taken.
  const angulon::SourcePlace here = angulon::SourcePlace::current();
  const angulon::SourcePlace there = angulon::SourcePlace::current();
  EXPECT_EQ(reportAddress(here), reportAddress(here));
  EXPECT_NE(reportAddress(here), reportAddress(there));
  EXPECT_TRUE(std::regex_match(reportAddress(here), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));

  TempDir folder;
  auto address_of = [&](int place) {
    const auto run = runScript("ANGULONM", failAt(place), "", test::kTestClock, folder.path());
    // The cursor was left on row 3, so the first line of the report is on row 4.
    const std::string line = rowText(run.screen(), 4);
    EXPECT_TRUE(std::regex_match(line, kReportLine)) << line;
    // The last nine characters are the address: four digits, a colon and four digits.
    return line.substr(line.size() - 9);
  };
  // Each call runs the program anew, so this compares two separate runs and not one stored result.
  EXPECT_EQ(address_of(1), address_of(1));
  EXPECT_NE(address_of(1), address_of(2));
}

}  // namespace
}  // namespace angulon
