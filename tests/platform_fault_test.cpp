// Faults of the platform, met by the real program files of the build: a
// program file that cannot be started at the moment of a hand-over, standard
// input that ends or was never open, the terminal back end ended by a signal
// or a closed terminal, and the window closed during line input.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/screen_text.h"

#if !defined(_WIN32) && __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#define ANGULON_HAVE_XLIB 1
#endif

#if !defined(_WIN32)
extern char** environ;
#endif

namespace angulon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ColourRaster;
using test::readShot;
using test::screenText;

const fs::path kBin = ANGULON_BIN_DIR;
#if !defined(_WIN32)
constexpr uid_t kNobody = 65534;
#endif
using test::kWindowModuleFile;

using test::fileText;

// A folder of the test's own, open to every user (the runs as an ordinary
// user write their shots into it).
class Folder : public test::TempDir {
 public:
  Folder() : TempDir("angulon-fault") { fs::permissions(path(), fs::perms::all); }
};

using test::Child;
using test::describe;
using test::ended;
using test::exitStatus;
using test::finish;
using test::Input;
using test::start;
using test::waitFor;

std::vector<std::string> headless() {
  return {"ANGULON_DISPLAY=headless", "ANGULON_CLOCK=1994-02-03 09:05:07.49"};
}

// ---------------------------------------------------------------------------
// A program file that cannot be started at the moment of the hand-over

struct HandOverFault {
  const char* what;
  const char* from;    // the program started
  const char* keys;    // the keys that hand over
  const char* target;  // the program file handed to
  std::function<void(const fs::path&)> provoke;
  bool as_user;         // permission bits stop only an ordinary user
  const char* message;  // of the error report
  const char* module;
};

void PrintTo(const HandOverFault& fault, std::ostream* out) {
  *out << fault.what;
}
void install(const fs::path& folder, const char* program) {
  fs::copy_file(kBin / program, folder / program, fs::copy_options::overwrite_existing);
  fs::permissions(folder / program, fs::perms(0755));
}

class HandOverFaults : public testing::TestWithParam<HandOverFault> {};

TEST_P(HandOverFaults, GiveTheErrorReportAndStatus1) {
  const HandOverFault& fault = GetParam();
#if !defined(_WIN32)
  std::optional<uid_t> user;
  if (fault.as_user && ::geteuid() == 0) user = kNobody;
#endif
  Folder folder;
  const fs::path package = folder / "package";
  fs::create_directory(package);
  fs::permissions(package, fs::perms(0755));
  install(package, fault.from);
  install(package, fault.target);

#if defined(_WIN32)
  Child child = start(package / fault.from, headless(), Input::kPipe, folder / "run");
#else
  Child child = start(package / fault.from, headless(), Input::kPipe, folder / "run", user);
#endif
  // The program's first screen is up before the file goes wrong. (A child
  // that cannot switch users ends before it reads the keys: no picture.)
  const fs::path menu = folder / "menu.png", report = folder / "report.png";
  child.feed("{Shot " + menu.string() + "}");
  ASSERT_TRUE(waitFor([&] { return fs::exists(menu) || ended(child); }));
  if (!fs::exists(menu)) {
    const std::optional<int> status = finish(child);
#if !defined(_WIN32)
    if (user && exitStatus(status) == 126) {
      GTEST_SKIP() << "cannot switch to user " << *user << " here";
    }
#endif
    FAIL() << "the program " << describe(status) << ": " << fileText(folder / "run.err");
  }
  fault.provoke(package / fault.target);
  child.write(fault.keys + std::string("{Shot ") + report.string() + "}");
  const std::optional<int> status = finish(child);

  ASSERT_TRUE(exitStatus(status)) << describe(status);
  EXPECT_EQ(exitStatus(status), 1);
  const std::string shown = screenText(readShot(report));
  // The report starts in column 1 of a row, over the screen it ends.
  const std::regex line("^" + std::string(fault.message) + " in module " + fault.module +
                        " at address [0-9A-F]{4}:[0-9A-F]{4}");
  bool found = false;
  std::istringstream rows(shown);
  for (std::string row; std::getline(rows, row);) found = found || std::regex_search(row, line);
  EXPECT_TRUE(found) << shown;
  EXPECT_NE(shown.find("Hit any key to return to system"), std::string::npos) << shown;
}

void removeFile(const fs::path& file) {
  fs::remove(file);
}
void folderInItsPlace(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}
void textInItsPlace(const fs::path& file) {
  std::ofstream(file) << "not a program\n";
}
// Its headers whole, its first loaded part (segment, section) not.
void cutShort(const fs::path& file) {
  fs::resize_file(file, 4096);
}
#if !defined(_WIN32)
void withoutExecuteBits(const fs::path& file) {
  fs::permissions(file, fs::perms(0644));
}
void unreadable(const fs::path& file) {
  fs::permissions(file, fs::perms(0311));
}
void danglingLink(const fs::path& file) {
  fs::remove(file);
  fs::create_symlink(file.parent_path() / "gone", file);
}
void fifoInItsPlace(const fs::path& file) {
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0755), 0);
}
#endif

// (Modes, links and FIFOs as POSIX systems have them: not on Windows.)
std::vector<HandOverFault> handOverFaults() {
  return {
    HandOverFault{"Missing", "angulon.agn",    "1",       "hypsolve.agn", removeFile,
                  false,     "File not found", "ANGULONM"},
#if !defined(_WIN32)
        HandOverFault{"NotExecutable",          "angulon.agn",      "2",
                      "gensolve.agn",           withoutExecuteBits, false,
                      "Path/File access error", "ANGULONM"},
        HandOverFault{"Unreadable",
                      "angulon.agn",
                      "1",
                      "hypsolve.agn",
                      unreadable,
                      true,
                      "Path/File access error",
                      "ANGULONM"},
#endif
        HandOverFault{"AFolder", "angulon.agn",    "2",       "gensolve.agn", folderInItsPlace,
                      false,     "File not found", "ANGULONM"},
#if !defined(_WIN32)
        HandOverFault{"ADanglingLink", "angulon.agn",    "1",       "hypsolve.agn", danglingLink,
                      false,           "File not found", "ANGULONM"},
        // Opening a FIFO to read would wait for a writer.
        HandOverFault{"AFifo", "angulon.agn",    "1",       "hypsolve.agn", fifoInItsPlace,
                      false,   "File not found", "ANGULONM"},
        HandOverFault{"TextWithExecuteBits",    "angulon.agn",  "2",
                      "gensolve.agn",           textInItsPlace, false,
                      "Path/File access error", "ANGULONM"},
#else
        HandOverFault{"Text",
                      "angulon.agn",
                      "2",
                      "gensolve.agn",
                      textInItsPlace,
                      false,
                      "Path/File access error",
                      "ANGULONM"},
#endif
        HandOverFault{"CutShort",
                      "angulon.agn",
                      "1",
                      "hypsolve.agn",
                      cutShort,
                      false,
                      "Path/File access error",
                      "ANGULONM"},
        HandOverFault{"MainMenuMissing", "hypsolve.agn", "q", "angulon.agn", removeFile, false,
                      "File not found",  "HYPSOLVE"},
#if !defined(_WIN32)
        HandOverFault{"MainMenuNotExecutable",
                      "gensolve.agn",
                      "99N{Enter}",
                      "angulon.agn",
                      withoutExecuteBits,
                      false,
                      "Path/File access error",
                      "GENSOLVE"},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(AtTheHandOver, HandOverFaults, testing::ValuesIn(handOverFaults()),
                         [](const testing::TestParamInfo<HandOverFault>& p) {
                           return std::string(p.param.what);
                         });

// A file that passes every check and whose start fails only once this
// program has ended: on POSIX systems a script whose interpreter is no
// program, on Windows a program file whose optional header is of the 32-bit
// kind, which an x86-64 program cannot have.
void plantAFileThatCannotStart(const fs::path& folder) {
#if defined(_WIN32)
  install(folder, "hypsolve.agn");
  std::fstream file(folder / "hypsolve.agn", std::ios::in | std::ios::out | std::ios::binary);
  unsigned char place[4];
  file.seekg(0x3C);
  file.read(reinterpret_cast<char*>(place), 4);
  const std::streamoff pe = place[0] | place[1] << 8 | place[2] << 16 | place[3] << 24;
  file.seekp(pe + 4 + 20);
  file.write("\x0b\x01", 2);  // PE32's magic number, not PE32+'s
#else
  std::ofstream(folder / "interpreter") << "not a program\n";
  fs::permissions(folder / "interpreter", fs::perms(0755));
  std::ofstream(folder / "hypsolve.agn") << "#!" << (folder / "interpreter").string() << "\n";
  fs::permissions(folder / "hypsolve.agn", fs::perms(0755));
#endif
}

TEST(HandOver, AFileThatFailsOnlyAtItsStartEndsWithAMessageAndStatus1) {
  Folder folder;
  install(folder.path(), "angulon.agn");
  plantAFileThatCannotStart(folder.path());
  Child child = start(folder / "angulon.agn", headless(), Input::kPipe, folder / "run");
  child.write("1");
  const std::optional<int> status = finish(child);
  ASSERT_TRUE(exitStatus(status)) << describe(status);
  EXPECT_EQ(exitStatus(status), 1);
  EXPECT_NE(fileText(folder / "run.err").find("cannot start"), std::string::npos)
      << fileText(folder / "run.err");
}

#if !defined(_WIN32)
using test::Preparation;

// Makes a system call fail with EPERM from then on, as a security module may,
// through a seccomp filter that the started program inherits: the calls
// numbered `number` whose fourth argument, masked with `mask`, is `value`.
bool notPermitted(std::uint32_t number, std::uint32_t mask, std::uint32_t value) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  // The low half of the fourth argument (both systems are little-endian).
  constexpr std::uint32_t kFourth = offsetof(seccomp_data, args) + 3 * sizeof(std::uint64_t);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFourth),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
// Every reading of a folder's entries.
bool listingNotPermitted(const char*) {
  return notPermitted(SYS_getdents64, 0, 0);
}
// Every lstat, which is fstatat with AT_SYMLINK_NOFOLLOW; the other forms of
// stat serve the program's start.
bool lstatNotPermitted(const char*) {
  return notPermitted(SYS_newfstatat, AT_SYMLINK_NOFOLLOW, AT_SYMLINK_NOFOLLOW);
}

// EPERM met while the program file is looked for is an access error.
TEST(HandOver, ASearchThatIsNotPermittedGivesTheAccessError) {
  const struct {
    const char* what;
    const char* planted;  // the file that the main menu's 1 hands over to
    Preparation prepare;
  } cases[] = {
      // Only the folder's entries show a name of another letter case.
      {"the folder's listing", "HYPSOLVE.AGN", listingNotPermitted},
      {"the file's status", "hypsolve.agn", lstatNotPermitted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    install(folder.path(), "angulon.agn");
    fs::copy_file(kBin / "hypsolve.agn", folder / c.planted);
    const fs::path report = folder / "report.png";
    std::vector<std::string> settings = headless();
    settings.push_back("ASAN_OPTIONS=detect_leaks=0");  // its check lists /proc/self/task
    Child child = start(folder / "angulon.agn", settings, Input::kPipe, folder / "run",
                        std::nullopt, c.prepare);
    // (A child that cannot install the filter ends at once, before it
    // reads any key.)
    const bool fed = child.feed("1{Shot " + report.string() + "}");
    const std::optional<int> status = finish(child);
    ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
    if (WEXITSTATUS(*status) == 125) GTEST_SKIP() << "cannot install a seccomp filter here";
    EXPECT_TRUE(fed) << "the keys could not all be written";
    EXPECT_EQ(WEXITSTATUS(*status), 1) << fileText(folder / "run.err");
    const std::string shown = screenText(readShot(report));
    EXPECT_TRUE(
        std::regex_search(shown, std::regex("\\nPath/File access error in module ANGULONM")))
        << shown;
  }
}

#endif

// ---------------------------------------------------------------------------
// A window that cannot be had. The fault arises inside the window module,
// which carries its own copy of the C++ runtime, and must come back as the
// program's message and status 2, not as an exception the program cannot
// catch (which would abort it).

struct WindowFault {
  const char* what;
  bool with_module;     // the module stands beside the program
  const char* display;  // DISPLAY
  const char* message;  // part of the message on standard error
};

void PrintTo(const WindowFault& fault, std::ostream* out) {
  *out << fault.what;
}

class WindowFaults : public testing::TestWithParam<WindowFault> {};

TEST_P(WindowFaults, EndWithTheMessageAndStatus2) {
  const WindowFault& fault = GetParam();
  if (!fs::exists(kBin / kWindowModuleFile)) GTEST_SKIP() << "built without the window back end";
  Folder folder;
  install(folder.path(), "angulon.agn");
  if (fault.with_module) install(folder.path(), kWindowModuleFile);
  Child child = start(folder / "angulon.agn",
                      {"ANGULON_DISPLAY=window", std::string("DISPLAY=") + fault.display,
                       "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"},
                      Input::kNull, folder / "run");
  const std::optional<int> status = finish(child);
  ASSERT_TRUE(exitStatus(status)) << describe(status) << fileText(folder / "run.err");
  EXPECT_EQ(exitStatus(status), 2) << fileText(folder / "run.err");
  EXPECT_NE(fileText(folder / "run.err").find(fault.message), std::string::npos)
      << fileText(folder / "run.err");
}

// (A Windows program asks no X server for its window.)
std::vector<WindowFault> windowFaults() {
  return {
#if !defined(_WIN32)
    // SDL cannot connect: the module raises the fault while it starts.
    WindowFault{"NoXServerAtTheDisplay", true, ":65123", "cannot open a window"},
        WindowFault{"AMalformedDisplay", true, "no display here", "cannot open a window"},
#endif
        // Raised on the program's side: there is no module to load.
        WindowFault{"NoModule", false, ":65123", "cannot load the window back end"},
  };
}

INSTANTIATE_TEST_SUITE_P(NoWindow, WindowFaults, testing::ValuesIn(windowFaults()),
                         [](const testing::TestParamInfo<WindowFault>& p) {
                           return std::string(p.param.what);
                         });

#if !defined(_WIN32)
// A program started where /proc is not mounted, so that the kernel's link to
// the running file cannot be read

// Gives the child a mount namespace of its own with an empty /proc.
bool hideProc(const char*) {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}
bool hideProcInFolder(const char* folder) {
  return hideProc(nullptr) && ::chdir(folder) == 0;
}
// Started through a descriptor, the start name is /dev/fd/N, which needs /proc.
// (The folder is looked for before anything else, so the test's own
// environment serves.)
bool hideProcAndStartThroughADescriptor(const char* program) {
  const int fd = ::open(program, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !hideProc(nullptr)) return false;
  char* const argv[] = {const_cast<char*>(program), nullptr};
  ::fexecve(fd, argv, environ);
  return false;
}

using test::kAddressSanitizer;

TEST(WithoutProc, NothingIsTakenFromTheCurrentFolder) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the programs of this build carry the address sanitizer, whose runtime "
                    "needs /proc";
  }
  Folder folder;
  const fs::path package = folder / "package", current = folder / "current";
  const fs::path marker = folder / "planted-file-ran";
  fs::create_directory(package);
  fs::create_directory(current);
  install(package, "angulon");
  install(package, "angulon.agn");
  // (Not in a build without the window back end.)
  const bool with_window = fs::exists(kBin / "angulon-window.so");
  if (with_window) fs::copy_file(kBin / "angulon-window.so", package / "angulon-window.so");
  for (const char* planted : {"ANGULON.AGN", "angulon.agn"}) {
    std::ofstream(current / planted) << "#!/bin/sh\ntouch " << marker.string() << "\n";
    fs::permissions(current / planted, fs::perms(0755));
  }
  std::ofstream(current / "angulon-window.so") << "not the window module\n";
  const std::string menu = (folder / "menu.png").string();
  const std::string keys = "x{Shot " + menu + "}{Esc}";
  std::vector<std::string> window = {"ANGULON_DISPLAY=window", "SDL_VIDEODRIVER=no-such-driver",
                                     "LD_LIBRARY_PATH=::"};
  const struct {
    const char* what;
    fs::path program;
    std::vector<std::string> settings;
    Preparation prepare;
    int status;
    const char* error;  // in standard error; "" for none
  } cases[] = {
      {"started by its absolute name", package / "angulon", headless(), hideProcInFolder, 0, ""},
      {"started by a name relative to the current folder", "../package/angulon", headless(),
       hideProcInFolder, 0, ""},
      {"the window module", package / "angulon", window, hideProcInFolder, 2,
       "cannot open a window"},
      {"started by a name it cannot resolve", package / "angulon", headless(),
       hideProcAndStartThroughADescriptor, 2, "cannot find the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.settings == window && !with_window) continue;
    fs::remove(menu);
    const std::string argument =
        c.prepare == hideProcInFolder ? current.string() : c.program.string();
    Child child = start(c.program, c.settings, Input::kPipe, folder / "run", std::nullopt,
                        c.prepare, argument.c_str());
    // (A child that ends before it reads a key, where it cannot unmount
    // /proc or cannot find its folder, takes none of them.)
    child.feed(keys);
    const std::optional<int> status = finish(child);
    ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
    if (WEXITSTATUS(*status) == 125) GTEST_SKIP() << "cannot unmount /proc for a child here";
    const std::string errors = fileText(folder / "run.err");
    EXPECT_EQ(WEXITSTATUS(*status), c.status) << errors;
    EXPECT_FALSE(fs::exists(marker));
    if (*c.error == '\0') {
      EXPECT_EQ(errors, "");
      EXPECT_NE(screenText(readShot(menu)).find("MAIN  MENU"), std::string::npos);
    } else {
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
  }
}

#endif

// ---------------------------------------------------------------------------
// Standard input that ends, or was never there

struct InputEnd {
  const char* what;
  const char* program;
  Input input;
  const char* script;  // written before standard input is closed
};

void PrintTo(const InputEnd& end, std::ostream* out) {
  *out << end.what;
}

class InputEnds : public testing::TestWithParam<InputEnd> {};

TEST_P(InputEnds, EndWithStatus3) {
  const InputEnd& end = GetParam();
  Folder folder;
  Child child = start(kBin / test::programFile(end.program), headless(), end.input, folder / "run");
  if (end.input == Input::kPipe) child.write(end.script);
  const std::optional<int> status = finish(child);
  ASSERT_TRUE(exitStatus(status)) << describe(status) << fileText(folder / "run.err");
  EXPECT_EQ(exitStatus(status), 3) << fileText(folder / "run.err");
}

INSTANTIATE_TEST_SUITE_P(
    KeyScript, InputEnds,
    testing::Values(InputEnd{"AtTheWelcomeScreen", "angulon", Input::kPipe, ""},
                    InputEnd{"AtTheMainMenu", "angulon", Input::kPipe, "x"},
                    InputEnd{"RightAfterAHandOver", "angulon", Input::kPipe, "x1"},
                    InputEnd{"DuringLineInput", "hypsolve.agn", Input::kPipe, "13"},
                    InputEnd{"DuringLineInputOfANumber", "gensolve.agn", Input::kPipe, "065"},
                    InputEnd{"BetweenTheTwoSelectionKeys", "gensolve.agn", Input::kPipe, "1"},
                    // The leg-too-long message pauses two seconds; the end of
                    // the keys ends the pause, then the prompt finds none.
                    InputEnd{"DuringAPause", "hypsolve.agn", Input::kPipe, "25{Enter}3{Enter}"},
                    InputEnd{"AtThePrompt", "gensolve.agn", Input::kPipe,
                             "013{Enter}4{Enter}5{Enter}"},
                    InputEnd{"NeverOpen", "angulon.agn", Input::kClosed, ""},
                    InputEnd{"DevNull", "hypsolve.agn", Input::kNull, ""},
                    InputEnd{"AFolder", "gensolve.agn", Input::kFolder, ""}),
    [](const testing::TestParamInfo<InputEnd>& p) { return std::string(p.param.what); });

// The record of a run, the terminal and the X window's faults: POSIX
// systems' (Windows has no display host, and so no record of a run).
#if !defined(_WIN32)

// Headless runs have no host to record them: the setting is answered with a
// note, once for the whole chain, and no file is made.
TEST(HeadlessRecord, SaysItRecordsNothing) {
  Folder folder;
  const fs::path record = folder / "run.keys";
  std::vector<std::string> settings = headless();
  settings.push_back("ANGULON_RECORD=" + record.string());
  Child child = start(kBin / test::programFile("angulon"), settings, Input::kPipe, folder / "run");
  child.write("xq");
  const std::optional<int> status = finish(child);
  ASSERT_TRUE(exitStatus(status)) << describe(status);
  EXPECT_EQ(exitStatus(status), 0) << fileText(folder / "run.err");
  const std::string errors = fileText(folder / "run.err");
  const std::string note = "the run is not recorded in " + record.string();
  ASSERT_NE(errors.find(note), std::string::npos) << errors;
  EXPECT_EQ(errors.find(note), errors.rfind(note)) << errors;
  EXPECT_FALSE(fs::exists(record));
}

// ---------------------------------------------------------------------------
// The terminal back end ended from outside

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The text of terminal output without its escape sequences.
std::string withoutEscapes(const std::string& bytes) {
  static const std::regex sequence("\x1b\\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]");
  return std::regex_replace(bytes, sequence, "");
}

class TerminalSession {
 public:
  // Starts the main menu program on a pseudo-terminal of 100x30, in the
  // terminal display with TERM=xterm-256color, but for the settings given
  // ("NAME=VALUE" sets, "NAME" removes), prepared by `prepare` (system calls
  // only) if given. No core file is written.
  explicit TerminalSession(std::vector<std::string> settings = {}, void (*prepare)() = nullptr) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    ::tcgetattr(slave_, &before_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      ::close(master_);
      ::close(slave_);
      ::setenv("ANGULON_DISPLAY", "terminal", 1);
      ::setenv("TERM", "xterm-256color", 1);
      for (std::string& setting : settings) {
        if (setting.find('=') == std::string::npos) {
          ::unsetenv(setting.c_str());
        } else {
          ::putenv(setting.data());
        }
      }
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      // (The test ignores SIGPIPE where it feeds keys; exec keeps that.)
      ::signal(SIGPIPE, SIG_DFL);
      if (prepare) prepare();
      const std::string program = (kBin / "angulon.agn").string();
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~TerminalSession() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads what the program wrote until `done` holds for it.
  bool readUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds timeout = 10s) {
    return waitFor(
        [&] {
          drain();
          return done(output_);
        },
        timeout);
  }
  void drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, n);
  }
  std::optional<int> wait(std::chrono::milliseconds timeout = 5s) {
    int status = 0;
    const bool ended = waitFor(
        [&] {
          drain();
          return ::waitpid(pid_, &status, WNOHANG) == pid_;
        },
        timeout);
    if (!ended) return std::nullopt;
    pid_ = -1;
    drain();
    return status;
  }
  void closeTerminal() {
    ::close(master_);
    master_ = -1;
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The display host's child, the program chain, once there is one.
  std::optional<pid_t> chain() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child = 0;
    if (children >> child) return child;
    return std::nullopt;
  }

  pid_t pid() const { return pid_; }
  int slave() const { return slave_; }
  const termios& before() const { return before_; }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string output_;
};

bool showsMainMenu(const std::string& output) {
  return output.find("\x1b[?1049h") != std::string::npos &&
         withoutEscapes(output).find("MAIN  MENU") != std::string::npos;
}

class TerminalSignals : public testing::TestWithParam<int> {};

TEST_P(TerminalSignals, PutTheTerminalBackAndEndTheProgram) {
  const int signal_number = GetParam();
  TerminalSession session;
  ASSERT_GT(session.pid(), 0);
  ASSERT_TRUE(session.readUntil(showsMainMenu)) << session.output();
  termios during{};
  ASSERT_EQ(::tcgetattr(session.slave(), &during), 0);
  EXPECT_FALSE(sameSettings(during, session.before()));
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);  // raw while the program runs

  const std::size_t before_signal = session.output().size();
  ASSERT_EQ(::kill(session.pid(), signal_number), 0);
  const std::optional<int> status = session.wait();
  // The address sanitizer's runtime reports a fault signal itself and ends
  // the program with a status.
  const bool reported_by_sanitizer =
      kAddressSanitizer && status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0 &&
      (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
       signal_number == SIGILL || signal_number == SIGABRT);
  if (!reported_by_sanitizer) {
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << describe(status);
    EXPECT_EQ(WTERMSIG(*status), signal_number);
  }

  termios after{};
  ASSERT_EQ(::tcgetattr(session.slave(), &after), 0);
  EXPECT_TRUE(sameSettings(after, session.before()));
  // The last bytes show the cursor and leave the alternate screen.
  const std::string tail = session.output().substr(before_signal);
  const std::size_t shown = tail.rfind("\x1b[?25h");
  const std::size_t left = tail.rfind("\x1b[?1049l");
  ASSERT_NE(shown, std::string::npos) << testing::PrintToString(tail);
  ASSERT_NE(left, std::string::npos) << testing::PrintToString(tail);
  EXPECT_LT(shown, left);
  // (The sanitizer's report follows, written on the terminal given back;
  // so does user-mode QEMU's note of a fault signal that ended its guest.)
  std::string after_left = tail.substr(left + std::strlen("\x1b[?1049l"));
  if (after_left.starts_with("qemu: uncaught target signal ")) after_left.clear();
  if (!reported_by_sanitizer) {
    EXPECT_EQ(after_left, "") << testing::PrintToString(tail);
  }
}

INSTANTIATE_TEST_SUITE_P(FromOutside, TerminalSignals,
                         testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                         SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGABRT),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string("SIG") + ::sigabbrev_np(p.param);
                         });

// A terminal that cannot place the cursor will not do: a clear message and
// status 2.
TEST(TerminalOfNoUse, DumbEndsWithAMessage) {
  for (const char* term : {"TERM=dumb", "TERM"}) {
    TerminalSession session({term});
    ASSERT_GT(session.pid(), 0);
    const std::optional<int> status = session.wait();
    ASSERT_TRUE(status && WIFEXITED(*status)) << term << ": " << describe(status);
    EXPECT_EQ(WEXITSTATUS(*status), 2) << term;
    EXPECT_NE(session.output().find("can place the cursor"), std::string::npos)
        << term << ": " << session.output();
  }
}

// A display named that has no X server behind it, with a terminal at hand:
// the terminal is used.
TEST(TerminalOfNoUse, AStaleDisplayFallsBackToTheTerminal) {
  TerminalSession session({"ANGULON_DISPLAY", "DISPLAY=:65123", "WAYLAND_DISPLAY"});
  ASSERT_GT(session.pid(), 0);
  EXPECT_TRUE(session.readUntil(showsMainMenu)) << session.output();
}

// A terminal that goes away (its window closed) hangs up the program's
// session: the program ends at once instead of waiting for keys that never
// come.
TEST(TerminalHangUp, EndsTheProgram) {
  TerminalSession session;
  ASSERT_GT(session.pid(), 0);
  ASSERT_TRUE(session.readUntil(showsMainMenu)) << session.output();
  session.closeTerminal();
  const std::optional<int> status = session.wait();
  ASSERT_TRUE(status) << "the program still runs after its terminal closed";
  EXPECT_TRUE(WIFSIGNALED(*status) ? WTERMSIG(*status) == SIGHUP : WEXITSTATUS(*status) != 0)
      << describe(status);
}

// A program of the chain stopped on its own (a stop signal sent to it, not
// to its process group) stops the run as a stopped job: the host gives the
// terminal back, stops itself (here, in a process group no shell looks
// after, the system discards its stop at once), takes the terminal again
// and continues the chain, which answers keys again.
TEST(TerminalChainStopped, GivesTheTerminalBackAndGoesOnWhenContinued) {
  TerminalSession session;
  ASSERT_GT(session.pid(), 0);
  ASSERT_TRUE(session.readUntil(showsMainMenu)) << session.output();
  const std::optional<pid_t> chain = session.chain();
  ASSERT_TRUE(chain);
  const std::size_t before_stop = session.output().size();
  ASSERT_EQ(::kill(*chain, SIGSTOP), 0);
  const auto stopped_and_taken_again = [before_stop](const std::string& output) {
    const std::size_t left = output.find("\x1b[?1049l", before_stop);
    return left != std::string::npos && output.find("\x1b[?1049h", left) != std::string::npos;
  };
  EXPECT_TRUE(session.readUntil(stopped_and_taken_again, 5s))
      << testing::PrintToString(session.output().substr(before_stop));
  // The chain runs again: the main menu's Q ends the run with status 0.
  session.type("q");
  const std::optional<int> status = session.wait();
  ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The record of a run goes only to a regular file: a FIFO (which would wait
// for a reader), a device or a folder is refused before the terminal is
// taken, with a message and status 2.
TEST(TerminalRecord, AFileThatIsNoRegularFileIsRefusedAtOnce) {
  Folder folder;
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& record : {fifo, fs::path("/dev/null"), folder.path()}) {
    SCOPED_TRACE(record.string());
    TerminalSession session({"ANGULON_RECORD=" + record.string()});
    ASSERT_GT(session.pid(), 0);
    const std::optional<int> status = session.wait();
    ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_NE(session.output().find("cannot write the record of the run to " + record.string()),
              std::string::npos)
        << session.output();
    EXPECT_EQ(session.output().find("\x1b[?1049h"), std::string::npos) << "the terminal was taken";
  }
}

// A record that cannot be written (here: no file of the host may grow any
// more once it runs) is no silent loss: the run says so once the terminal is
// given back, and ends with status 4 where it would have ended with 0.
TEST(TerminalRecord, ARecordThatCannotBeWrittenEndsWithAMessageAndStatus4) {
  Folder folder;
  const fs::path record = folder / "run.keys";
  TerminalSession session({"ANGULON_RECORD=" + record.string()},
                          [] { ::signal(SIGXFSZ, SIG_IGN); });
  ASSERT_GT(session.pid(), 0);
  ASSERT_TRUE(session.readUntil(showsMainMenu)) << session.output();
  const rlimit no_growth{0, 0};
  ASSERT_EQ(::prlimit(session.pid(), RLIMIT_FSIZE, &no_growth, nullptr), 0);
  session.type("q");
  const std::optional<int> status = session.wait();
  ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
  EXPECT_EQ(WEXITSTATUS(*status), 4);
  const std::string output = session.output();
  const std::size_t message = output.find("the record of the run in " + record.string());
  ASSERT_NE(message, std::string::npos) << output;
  EXPECT_LT(output.rfind("\x1b[?1049l"), message) << "said before the terminal was given back";
}

// ---------------------------------------------------------------------------
// The window closed during line input

#ifdef ANGULON_HAVE_XLIB

std::optional<fs::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream parts(path ? path : "");
  for (std::string dir; std::getline(parts, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0)
      return fs::path(dir) / name;
  }
  return std::nullopt;
}

// The few Xlib functions the test needs, taken from the library at run time
// so that the test links nothing of X.
struct Xlib {
  void* library = nullptr;
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XCloseDisplay) closeDisplay;
  decltype(&XQueryTree) queryTree;
  decltype(&XFetchName) fetchName;
  decltype(&XFree) free;
  decltype(&XInternAtom) internAtom;
  decltype(&XSendEvent) sendEvent;
  decltype(&XFlush) flush;
  decltype(&XGetWindowAttributes) getWindowAttributes;
  decltype(&XGetImage) getImage;
  decltype(&XKeysymToKeycode) keysymToKeycode;
  decltype(&XSetInputFocus) setInputFocus;
  decltype(&XSync) sync;
  decltype(&XSetErrorHandler) setErrorHandler;

  bool load() {
    library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    const auto get = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      return function != nullptr;
    };
    return get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
           get(queryTree, "XQueryTree") && get(fetchName, "XFetchName") && get(free, "XFree") &&
           get(internAtom, "XInternAtom") && get(sendEvent, "XSendEvent") && get(flush, "XFlush") &&
           get(getWindowAttributes, "XGetWindowAttributes") && get(getImage, "XGetImage") &&
           get(keysymToKeycode, "XKeysymToKeycode") && get(setInputFocus, "XSetInputFocus") &&
           get(sync, "XSync") && get(setErrorHandler, "XSetErrorHandler");
  }
  ~Xlib() {
    if (library) ::dlclose(library);
  }
};

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      // A display number of its own, written to descriptor 3; a desktop of
      // 640x480, in which the window shows the screen at 640x350 with square
      // pixels.
      ::execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", "3", "-screen", "0", "640x480x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The top-level window named ANGULON, or 0.
Window findWindow(Xlib& x, Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!x.queryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (x.fetchName(display, children[i], &name) && name) {
      if (std::string(name) == "ANGULON") found = children[i];
      x.free(name);
    }
  }
  if (children) x.free(children);
  return found;
}

// The window's picture read back as the screen's colour numbers (it shows
// the 640x350 raster pixel for pixel).
std::optional<ColourRaster> windowPicture(Xlib& x, Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!x.getWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width < kScreenWidth || attributes.height < kScreenHeight) {
    return std::nullopt;
  }
  const int left = (attributes.width - kScreenWidth) / 2;
  const int top = (attributes.height - kScreenHeight) / 2;
  XImage* image =
      x.getImage(display, window, left, top, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  ColourRaster raster;
  const Palette& palette = standardPalette();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int xx = 0; xx < kScreenWidth; ++xx) {
      const unsigned long pixel = image->f.get_pixel(image, xx, y);
      const Rgb rgb{static_cast<std::uint8_t>((pixel >> 16) & 0xFF),
                    static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                    static_cast<std::uint8_t>(pixel & 0xFF)};
      std::uint8_t colour = 0;
      for (int c = 0; c < 16; ++c) {
        if (palette[c] == rgb) colour = static_cast<std::uint8_t>(c);
      }
      raster.pixels[y * kScreenWidth + xx] = colour;
    }
  }
  image->f.destroy_image(image);
  return raster;
}

void pressKey(Xlib& x, Display* display, Window window, KeySym key) {
  x.setInputFocus(display, window, RevertToParent, CurrentTime);
  for (int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = x.keysymToKeycode(display, key);
    x.sendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  x.flush(display);
}

// What a window manager sends when the user closes the window.
void closeWindow(Xlib& x, Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.internAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x.internAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  x.sendEvent(display, window, False, NoEventMask, &event);
  x.flush(display);
}

TEST(WindowClosed, DuringLineInputEndsCleanly) {
  const std::optional<fs::path> xvfb = onPath("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  Xlib x;
  if (!x.load()) GTEST_SKIP() << "libX11.so.6 cannot be loaded";
  VirtualDisplay virtual_display(*xvfb);
  ASSERT_FALSE(virtual_display.name().empty()) << "Xvfb did not start";
  Display* display = nullptr;
  ASSERT_TRUE(waitFor([&] { return (display = x.openDisplay(virtual_display.name().c_str())); }));
  // A window that goes away between two looks is no reason to end the test.
  x.setErrorHandler([](Display*, XErrorEvent*) { return 0; });

  Folder folder;
  Child child =
      start(kBin / "hypsolve.agn",
            // The leak checker finds what libdbus and the GL driver keep to
            // the end; those are no leaks of the program's.
            {"ANGULON_DISPLAY=window", "ANGULON_ASPECT=square", "DISPLAY=" + virtual_display.name(),
             "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
            Input::kNull, folder / "run");
  Window window = 0;
  const bool started = waitFor([&] {
    window = findWindow(x, display);
    return window != 0 || ended(child);
  });
  if (started && window == 0) {
    const std::string errors = fileText(folder / "run.err");
    x.closeDisplay(display);
    if (errors.find("window") != std::string::npos)
      GTEST_SKIP() << "no window back end: " << errors;
    FAIL() << "the program ended at once: " << errors;
  }
  ASSERT_NE(window, 0u) << "no window came up";
  const auto shows = [&](int row, int column, const std::string& text) {
    return waitFor([&] {
      const std::optional<ColourRaster> picture = windowPicture(x, display, window);
      return picture && test::textAt(*picture, row, column, static_cast<int>(text.size())) == text;
    });
  };
  ASSERT_TRUE(shows(23, 8, "Enter a NUMBER (1 ... 9)")) << "the knowns menu did not come up";
  pressKey(x, display, window, XK_1);
  // The result screen asks for side a: the line input's mark at its field.
  ASSERT_TRUE(shows(13, 29, "Side a Equals ? ")) << "no line input";
  pressKey(x, display, window, XK_3);
  ASSERT_TRUE(shows(13, 43, "? 3"));

  closeWindow(x, display, window);
  const std::optional<int> status = finish(child);
  x.closeDisplay(display);
  ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << fileText(folder / "run.err");
  EXPECT_EQ(fileText(folder / "run.err"), "");
}

#else

TEST(WindowClosed, DuringLineInputEndsCleanly) {
  GTEST_SKIP() << "built without the X11 headers";
}

#endif
#endif

}  // namespace
}  // namespace angulon
