/*
 * Runs key scripts through the headless platform and checks the keys, clock times, screen shots,
 * exit statuses and error messages that come out. A script goes in as text or through a byte
 * source, a Console on top of the platform polls for keys, and the script's waits and shots take
 * effect as the polling reaches them. The first tests work inside the test process, with bodies
 * run by runOnConsole where the ending matters. The later ones start built programs with the
 * script as standard input, so that the rest of the script and the clock have to pass from one
 * program to the next.
 */
#include "console/backends/headless/headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/program.h"
#include "console/system/program_files.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The .49 matters to the expected times: a wait of 1510 ms lands exactly on 09:05:09.00, and whole
// seconds added to it still show as the second they fall in.
constexpr const char* kClock = "1994-02-03 09:05:07.49";

// A script source that counts the bytes taken from it.
struct CountingScript {
  explicit CountingScript(std::string script) : text(std::move(script)) {}
  // The function returned holds a pointer to this object, so the object must stay in place and
  // outlive the platform that reads from it. Calls share the one position in the text.
  HeadlessPlatform::ByteSource source() {
    return [this] {
      if (read >= text.size()) return -1;
      // The step through unsigned char keeps byte 0xFF as 255. Where char is signed it would
      // otherwise come out as -1, the same as the end of the script.
      return static_cast<int>(static_cast<unsigned char>(text[read++]));
    };
  }
  std::string text;
  std::size_t read = 0;
};

// The key texts pollKey gives for the script, until it is used up.
std::vector<std::string> keysOf(const std::string& script) {
  auto platform = HeadlessPlatform::fromText(script, kClock);
  Console console(*platform, diskProgramStarter(), "/nonexistent");
  std::vector<std::string> keys;
  try {
    // The loop has no exit of its own: InputExhausted ends it once the script is used up. Empty
    // results are dropped, so a test sees keys only and not how many polls they took.
    for (;;) {
      if (std::string key = console.pollKey(); !key.empty()) keys.push_back(key);
    }
  } catch (const InputExhausted&) {
  }
  return keys;
}

// How a run ended, whether it was a body inside the test process or a separate program.
struct Ended {
  int status;
  std::string error_output;
};

// Runs the body on a headless platform that writes its shots as files.
Ended runBody(const std::string& script, const ProgramBody& body) {
  auto platform = HeadlessPlatform::fromText(script, kClock);
  Console console(*platform, diskProgramStarter(), "/nonexistent");
  // The capture spans only the run itself. It has to be closed again by GetCapturedStderr before
  // another one starts, since GoogleTest allows one capture of a stream at a time.
  testing::internal::CaptureStderr();
  const ProgramOutcome outcome = runOnConsole(console, "TESTPROG", body);
  return Ended{outcome.status, testing::internal::GetCapturedStderr()};
}

// Never returns. It serves as a body whose run can only end by an exception, such as the one for a
// bad item or a used-up script.
void pollForever(Console& c) {
  for (;;) c.pollKey();
}

using test::fileText;
using test::TempDir;

// How the script reaches standard input.
enum class Stdin { kPipe, kFile };

// Runs a program file of the build with the script piped into it (or its
// file as standard input); the exit status, and what it wrote to standard
// error.
Ended runPiped(const TempDir& dir, const std::string& program, const std::string& script,
               const std::string& clock = kClock, Stdin input = Stdin::kPipe) {
  // Both file names are fixed, so a second call with the same folder overwrites the files of the
  // first. The error text is therefore read into the result before returning.
  const fs::path script_file = dir.path() / "script";
  const fs::path errors = dir.path() / "stderr";
  // The stream is a temporary that closes at the end of this statement, so the script is
  // completely on disk before the program starts.
  std::ofstream(script_file, std::ios::binary) << script;
  test::ProgramFileRun run;
  run.program = fs::path(ANGULON_BIN_DIR) / program;
  run.script = script_file;
  run.piped = input == Stdin::kPipe;
  run.clock = clock;
  run.errors = errors;
  const int status = test::runProgramFile(run);
  return Ended{status, fileText(errors)};
}

TEST(KeyScript, NamedKeysInAnyLetterCase) {
  const struct {
    const char* names;  // the same key spelt three ways
    // A std::string and not a char pointer, because extended keys start with a zero byte. The s
    // suffix on those literals keeps it: "\0S"s has two bytes, whereas a plain "\0S" would convert
    // to an empty string.
    std::string key;
  } cases[] = {
      {"{Enter}{ENTER}{enter}", "\r"},
      {"{Esc}{ESC}{esc}", "\x1b"},
      {"{Tab}{TAB}{tab}", "\t"},
      {"{Backspace}{BACKSPACE}{backSpace}", "\b"},
      {"{Delete}{DELETE}{delete}", "\0S"s},
      {"{Insert}{INSERT}{insert}", "\0R"s},
      {"{Home}{HOME}{home}", "\0G"s},
      {"{End}{END}{end}", "\0O"s},
      {"{PgUp}{PGUP}{pgup}", "\0I"s},
      {"{PgDn}{PGDN}{pgdn}", "\0Q"s},
      {"{Up}{UP}{up}", "\0H"s},
      {"{Down}{DOWN}{down}", "\0P"s},
      {"{Left}{LEFT}{left}", "\0K"s},
      {"{Right}{RIGHT}{right}", "\0M"s},
      {"{F1}{f1}{F1}", "\0;"s},
      {"{F10}{f10}{F10}", "\0D"s},
      {"{F11}{f11}{F11}", "\0\x85"s},
      {"{F12}{f12}{F12}", "\0\x86"s},
      {"{Ctrl+A}{CTRL+A}{ctrl+a}", "\x01"},
      {"{Ctrl+Z}{CTRL+Z}{ctrl+z}", "\x1a"},
      {"{Ctrl+Left}{CTRL+LEFT}{ctrl+left}", "\0s"s},
      {"{Ctrl+Right}{CTRL+RIGHT}{ctrl+right}", "\0t"s},
      {"{Ctrl+Home}{CTRL+HOME}{ctrl+home}", "\0w"s},
      {"{Ctrl+End}{CTRL+END}{ctrl+end}", "\0u"s},
      {"{Ctrl+PgDn}{CTRL+PGDN}{ctrl+pgdn}", "\0v"s},
      {"{Ctrl+Enter}{CTRL+ENTER}{ctrl+enter}", "\n"},
      {"{Ctrl+Break}{CTRL+BREAK}{ctrl+break}", "\0"s},
      {"{Shift+Tab}{SHIFT+TAB}{shift+tab}", "\0\x0f"s},
      {"{Alt+A}{ALT+A}{alt+a}", "\0\x1e"s},
      {"{Alt+Q}{ALT+Q}{alt+q}", "\0\x10"s},
      {"{Alt+M}{ALT+M}{alt+m}", "\0\x32"s},
      {"{Alt+X}{ALT+X}{alt+x}", "\0\x2d"s},
      {"{Code 65}{CODE 65}{code 065}", "A"},
      {"{Code 224}{code 224}{Code 224}", "\xE0"},
      {"{Code 1}{code 1}{Code 1}", "\x01"},
      {"{Scan 72}{SCAN 72}{scan 72}", "\0H"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    // Three equal keys show that the spellings agree and that nothing is lost or added between
    // neighbouring items.
    EXPECT_EQ(keysOf(c.names), (std::vector<std::string>{c.key, c.key, c.key}));
  }
}

TEST(KeyScript, CharactersInCodePage437) {
  // A closing brace outside an item is an ordinary character and needs no doubling.
  EXPECT_EQ(keysOf("aZ 9}~"), (std::vector<std::string>{"a", "Z", " ", "9", "}", "~"}));
  // Two opening braces stand for one typed brace, so "{{x{{" gives three keys.
  EXPECT_EQ(keysOf("{{x{{"), (std::vector<std::string>{"{", "x", "{"}));
  // The mapping is not one to one: U+25B6 and U+25BA both arrive as byte 0x10.
  EXPECT_EQ(keysOf("\u00e9\u03b1\u00df\u03c4\u25b6\u25ba\u2592"),
            (std::vector<std::string>{"\x82", "\xE0", "\xE1", "\xE7", "\x10", "\x10", "\xB1"}));
  // Line breaks in a script are layout and give no key, with or without a carriage return. Enter
  // has to be written as an item.
  EXPECT_EQ(keysOf("a\nb\r\nc\n"), (std::vector<std::string>{"a", "b", "c"}));
  // Modifiers alone and waits give no key.
  EXPECT_EQ(keysOf("{Shift}{Ctrl}{Alt}{Wait 10}q"), (std::vector<std::string>{"q"}));
}

TEST(KeyScript, WaitMovesTheVirtualClock) {
  auto platform = HeadlessPlatform::fromText("{Wait 1510}x{Wait 86400000}y", kClock);
  Console c(*platform, diskProgramStarter(), "/nonexistent");
  const auto start = platform->monotonicNow();
  while (c.pollKey().empty()) {
  }
  // Exactly the wait and nothing more: neither the polls nor the real time spent in the loop may
  // add to the clock.
  EXPECT_EQ((platform->monotonicNow() - start).count(), 1510);
  // 07.49 s plus 1.51 s is 09.00 s.
  EXPECT_EQ(c.timeText(), "09:05:09");
  while (c.pollKey().empty()) {
  }
  // 86400000 ms is one whole day, so the date moves on by one and the time of day stays as it was.
  EXPECT_EQ(c.dateText(), "02-04-1994");
  EXPECT_EQ(platform->clockSetting(), "1994-02-04 09:05:09.00");

  // One second before midnight on 28 February of a year that is not a leap year, so the wait has
  // to carry through the day and the month at once.
  auto midnight = HeadlessPlatform::fromText("{Wait 1000}x", "1994-02-28 23:59:59.00");
  Console m(*midnight, diskProgramStarter(), "/nonexistent");
  while (m.pollKey().empty()) {
  }
  EXPECT_EQ(m.dateText(), "03-01-1994");
  EXPECT_EQ(m.timeText(), "00:00:00");
}

TEST(KeyScript, MalformedClockSetting) {
  // The cases cover missing and extra characters, fields out of range, days their month does not
  // have (1900 is no leap year, being divisible by 100 but not by 400), and signs or blanks in
  // place of digits, which a lenient number parser would let through.
  for (const char* clock :
       {"1994-02-03", "1994-13-03 09:05:07.49", "1994-02-03 24:00:00.00", "1994-02-03 09:05:07.4",
        "1994-02-03 09:05:07.49x", "2026-02-31 09:05:07.49", "2025-02-29 09:05:07.49",
        "1900-02-29 09:05:07.49", "1994-04-31 09:05:07.49", "1994-00-03 09:05:07.49",
        "1994-02-00 09:05:07.49", "+994-02-03 09:05:07.49", " 994-02-03 09:05:07.49",
        "-994-02-03 09:05:07.49", "1994-02-03 09:05:07.+9", "1994-02-03 09:05: 7.49",
        "10000-01-01 00:00:00.09", "1994/02/03 09:05:07.49"}) {
    SCOPED_TRACE(clock);
    try {
      // The constructor itself must throw, before a key is asked for, so the source can be one
      // that is empty from the start.
      HeadlessPlatform platform([] { return -1; }, clock);
      ADD_FAILURE() << "accepted";
    } catch (const PlatformExit& exit) {
      EXPECT_EQ(exit.status, 2);
      EXPECT_EQ(exit.message,
                "angulon: ANGULON_CLOCK must be a real date and time of the form "
                "\"YYYY-MM-DD HH:MM:SS.hh\" (year 0000 to 9999, every field with all its "
                "digits), such as \"1994-02-03 09:05:07.49\", not \"" +
                    std::string(clock) + "\"");
    }
  }
}

TEST(KeyScript, ClockSettingsAtTheEdges) {
  const struct {
    const char* clock;
    const char* date;
    const char* time;
  } cases[] = {
      {"2000-02-29 23:59:59.49", "02-29-2000", "23:59:59"},
      {"2024-02-29 00:00:00.00", "02-29-2024", "00:00:00"},
      {"0000-01-01 00:00:00.00", "01-01-0000", "00:00:00"},
      {"9999-12-31 23:59:59.99", "12-31-9999", "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    HeadlessPlatform platform([] { return -1; }, c.clock);
    Console console(platform, diskProgramStarter(), "/nonexistent");
    EXPECT_EQ(console.dateText(), c.date);
    // The time shown is not simply cut off: .49 stays in its second but .99 shows as the next one.
    // So 23:59:59.99 reads 00:00:00 while the date is still the old day.
    EXPECT_EQ(console.timeText(), c.time);
    // The setting keeps the hundredths that the displayed time loses, which is what makes it fit
    // for handing over.
    EXPECT_EQ(platform.clockSetting(), c.clock);
  }
}

TEST(KeyScript, TheClockRunsOnPastItsLastDayAndCarriesOver) {
  auto platform =
      HeadlessPlatform::fromText("{Wait 100}x{Wait 86400000}y", "9999-12-31 23:59:59.99");
  Console c(*platform, diskProgramStarter(), "/nonexistent");
  const auto start = platform->monotonicNow();
  EXPECT_EQ(c.readKeys(1), "x");
  // 100 ms after 23:59:59.99 is 00:00:00.09 on the next day, and the day after the last of year
  // 9999 is the first of year 0000.
  EXPECT_EQ(platform->clockSetting(), "0000-01-01 00:00:00.09");
  EXPECT_EQ(c.dateText(), "01-01-0000");
  EXPECT_EQ(c.readKeys(1), "y");
  EXPECT_EQ(c.dateText(), "01-02-0000");
  // The time between keys still only grows.
  EXPECT_EQ((platform->monotonicNow() - start).count(), 86400100);
  // What is handed over is taken by the next program.
  HeadlessPlatform next([] { return -1; }, platform->clockSetting());
  // The first wait left 0000-01-01 00:00:00.09 and the second added one day. A new platform must
  // accept that text and give it back unchanged.
  EXPECT_EQ(next.clockSetting(), "0000-01-02 00:00:00.09");
}

TEST(KeyScript, ShotWritesTheScreenAsItStandsWhenTheProgramLooksForAKey) {
  TempDir dir;
  const fs::path first = dir.path() / "first.png";
  const fs::path second = dir.path() / "second.png";
  auto platform = HeadlessPlatform::fromText(
      "{Shot " + first.string() + "}x{SHOT " + second.string() + "}y", kClock);
  Console c(*platform, diskProgramStarter(), "/nonexistent");
  c.setGraphicsScreen();
  c.fillBox(100, 100, 200, 150, 13);
  c.locate(2, 3);
  c.printLine("shot one");
  while (c.pollKey().empty()) {
  }
  // Taken by value, so that the drawing below does not alter it. Nothing is drawn between the shot
  // and this line, so the two must agree pixel by pixel.
  const Raster shown_first = c.screen().raster();
  // Colour number 0 shown as blue: the shot goes through the palette.
  c.setColour(14, 1);
  c.locate(3, 3);
  c.printLine("shot two");
  while (c.pollKey().empty()) {
  }

  const Raster shown_second = c.screen().raster();

  const test::ColourRaster one = test::readShot(first);
  // At this point the palette is still untouched, so the colours read from the file equal the
  // colour numbers in the raster.
  EXPECT_TRUE(std::equal(shown_first.begin(), shown_first.end(), one.pixels.begin()));
  EXPECT_EQ(test::checkText(one, 2, 3, "shot one", 15), "");
  EXPECT_EQ(one.at(100, 100), 13);
  const test::ColourRaster two = test::readShot(second);
  int differences = 0;
  for (std::size_t i = 0; i < shown_second.size(); ++i) {
    // Only number 0 is expected to differ, read back as 1; the other numbers keep their own
    // colour. Counting the differences gives one failure for the whole picture instead of one for
    // each pixel.
    differences += two.pixels[i] != (shown_second[i] == 0 ? 1 : shown_second[i]);
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(two.at(0, 0), 1);
}

TEST(KeyScript, BadScriptsEndWithStatus2AndAMessage) {
  const struct {
    const char* script;
    // Only the part after the common prefix, which the check below adds together with the line
    // end.
    const char* message;
  } cases[] = {
      {"{Foo}", "unknown item {Foo}"},
      {"{Code 0}", "unknown item {Code 0}"},
      {"{Code 256}", "unknown item {Code 256}"},
      {"{Code x}", "unknown item {Code x}"},
      {"{Scan 256}", "unknown item {Scan 256}"},
      {"{Wait}", "unknown item {Wait}"},
      {"{Wait -5}", "unknown item {Wait -5}"},
      {"{Wait 1.5}", "unknown item {Wait 1.5}"},
      {"{Enter", "an item is not closed with \"}\""},
      {"{Shot }", "unknown item {Shot }"},
      {"{ Enter}", "unknown item { Enter}"},
      {"\u20ac", "U+20AC is not a character of code page 437"},
      {"\u2713", "U+2713 is not a character of code page 437"},
      {"\xff", "the script is not valid UTF-8 at byte 1 (0xFF)"},
      {"\xc3", "the script is not valid UTF-8: it ends inside a character after byte 1"},
      {"a{Ctrl+1}", "unknown item {Ctrl+1}"},
      {"{Alt+1}", "unknown item {Alt+1}"},
      {"{F13}", "unknown item {F13}"},
      {"{Shot /nonexistent-folder/x.png}", "cannot write the screen to /nonexistent-folder/x.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // The body keeps polling, so a fault is reached even when a good key stands before it, as in
    // "a{Ctrl+1}".
    const Ended ended = runBody(c.script, pollForever);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.error_output, std::string("angulon: key script: ") + c.message + "\n");
  }
}

TEST(KeyScript, InvalidUtf8AndOddItemsAreNamedExactly) {
  const struct {
    // A std::string, since one script has a zero byte inside an item and a char pointer would end
    // there.
    std::string script;
    std::string message;
  } cases[] = {
      // The byte named is the first that no character can have there,
      // counted from 1.
      {"ab\xC1\x81", "the script is not valid UTF-8 at byte 3 (0xC1)"},
      {"\xE0\x81\x81", "the script is not valid UTF-8 at byte 2 (0x81)"},
      {"x\xED\xA0\x80", "the script is not valid UTF-8 at byte 3 (0xA0)"},
      {"\xF4\x90\x80\x80", "the script is not valid UTF-8 at byte 2 (0x90)"},
      {"{Wait 5}\x80", "the script is not valid UTF-8 at byte 9 (0x80)"},
      {"\xFF", "the script is not valid UTF-8 at byte 1 (0xFF)"},
      {"ab\xE2\x96", "the script is not valid UTF-8: it ends inside a character after byte 4"},
      // Inside a brace item as well.
      {"{Shot \xC1\x81.png}", "the script is not valid UTF-8 at byte 7 (0xC1)"},
      // Control characters in an item are shown, not sent.
      {"{Code\0 1}"s, "unknown item {Code\\x00 1}"},
      {"{a\x1B[31m}", "unknown item {a\\x1B[31m}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Ended ended = runBody(c.script, pollForever);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.error_output, "angulon: key script: " + c.message + "\n");
  }
}

TEST(KeyScript, UsedUpAtAKeyReadEndsWithStatus3) {
  const struct {
    const char* what;
    const char* script;
    ProgramBody body;
    // 3 stands for a script used up while a key is wanted, 1 for a reported error, 130 for a break
    // and 0 for a normal end.
    int status;
  } cases[] = {
      {"pollKey", "ab", pollForever, 3},
      {"readKeys", "a", [](Console& c) { c.readKeys(2); }, 3},
      {"pause runs out", "",
       [](Console& c) {
         // A pause needs no key: with an empty script it runs out by itself, and the body goes on
         // to end normally.
         c.pause(3);
         c.endProgram();
       },
       0},
      {"error report", "", [](Console&) { throw ReportedError("Overflow"); }, 1},
      {"break report", "", [](Console&) { throw BreakRequest{}; }, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended ended = runBody(c.script, c.body);
    EXPECT_EQ(ended.status, c.status);
    // Status 2 comes with a message on standard error, but these endings leave it empty, the
    // reported error included.
    EXPECT_EQ(ended.error_output, "");
  }
}

TEST(KeyScript, ReadNoFurtherThanTheKeysUsed) {
  const struct {
    const char* what;
    const char* script;
    ProgramBody body;
    // Bytes taken from the script, up to and including the last key used. "{Up}7" is 4 + 1 = 5,
    // "{Shot s}x" is 8 + 1 = 9, and "{Wait 100}a" is 10 + 1 = 11, as the key that cuts the pause
    // short is taken too. Reading ahead would take keys away from the next program.
    std::size_t read;
  } cases[] = {
      {"poll loop", "xy",
       [](Console& c) {
         while (c.pollKey().empty()) {
         }
       },
       1},
      {"readKeys", "{Up}7{Esc}", [](Console& c) { c.readKeys(2); }, 5},
      {"shot before the key", "{Shot s}xy",
       [](Console& c) {
         while (c.pollKey().empty()) {
         }
       },
       9},
      {"pause", "{Wait 100}ab", [](Console& c) { c.pause(1); }, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingScript script(c.script);
    HeadlessPlatform platform(script.source(), kClock);
    // Stands in for writing the picture, so the shot named "s" leaves no file behind.
    platform.setShotHandler([](const std::string&, const Screen&) {});
    Console console(platform, diskProgramStarter(), "/nonexistent");
    c.body(console);
    EXPECT_EQ(script.read, c.read);
  }
}

TEST(KeyScript, TheRestOfStandardInputReachesTheNextProgram) {
  TempDir dir;
  const fs::path menu = dir.path() / "menu.png";
  // The launcher takes the wait and the x; the main menu program, started in
  // its place, takes the shot and Esc; the clock carries over.
  const Ended ended = runPiped(dir, "angulon", "{Wait 3000}x{Shot " + menu.string() + "}{Esc}");
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.error_output, "");
  const test::ColourRaster shown = test::readShot(menu);
  EXPECT_EQ(test::checkText(shown, 3, 35, "MAIN  MENU", 15), "");
  // 09:05:07.49 plus the 3 s waited in the launcher. The menu can only show this if it was given
  // the launcher's clock and did not start from the original setting.
  EXPECT_EQ(test::checkText(shown, 5, 65, "09:05:10", 14), "");
}

// A script file as standard input is read in blocks and what a program did
// not use is given back at each hand-over; the programs must see exactly
// the keys they see from a pipe, read byte by byte. Line breaks (skipped)
// push the second round past the first block of the file.
TEST(KeyScript, AFileGivesTheSameScreensAsAPipeAcrossHandOvers) {
  if (!fs::exists(fs::path(ANGULON_BIN_DIR) / "gensolve.agn")) GTEST_SKIP() << "no solvers";
  // One trip through two solvers with five shots on the way. It ends on the "back" shot with the
  // menu on the screen again, so that another round or a tail can follow directly. The number n
  // keeps the shots of the two rounds apart.
  const auto round = [](const fs::path& folder, const std::string& n) {
    const auto shot = [&](const char* name) {
      return "{Shot " + (folder / (name + n + ".png")).string() + "}";
    };
    return shot("menu") + "1" + shot("right") + "13{Enter}4{Enter}" + shot("solved") + "N{Enter}" +
           "2" + "019{Enter}12{Enter}10{Enter}" + shot("oblique") + "N{Enter}" + shot("back");
  };
  const struct {
    const char* what;
    // What follows the two complete rounds. All ten shots are taken before it, so they can be
    // compared even in the cases that end with status 2 or 3.
    const char* tail;
    int status;
  } cases[] = {
      {"to the farewell", "q", 0},
      {"used up in a solver", "2013{Enter}", 3},
      {"malformed in a solver", "1{Nonsense}", 2},
  };
  const std::vector<std::string> names = {"menu", "right", "solved", "oblique", "back"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir piped, filed;
    const auto script = [&](const fs::path& folder) {
      // The x gets past the launcher. The script names its own folder in the shots, which is why
      // it is built separately for each of the two runs.
      return "x" + round(folder, "1") + std::string(20000, '\n') + round(folder, "2") + c.tail;
    };
    const Ended from_pipe = runPiped(piped, "angulon", script(piped.path()));
    const Ended from_file = runPiped(filed, "angulon", script(filed.path()), kClock, Stdin::kFile);
    EXPECT_EQ(from_pipe.status, c.status) << from_pipe.error_output;
    EXPECT_EQ(from_file.status, c.status) << from_file.error_output;
    // The messages name no folder, so they can be compared as they are.
    EXPECT_EQ(from_file.error_output, from_pipe.error_output);
    for (const char* n : {"1", "2"}) {
      for (const std::string& name : names) {
        const std::string shot = name + n + ".png";
        SCOPED_TRACE(shot);
        ASSERT_TRUE(fs::exists(piped.path() / shot));
        // The files are compared byte for byte, which rests on equal screens being written as
        // equal files.
        EXPECT_EQ(fileText(filed.path() / shot), fileText(piped.path() / shot));
      }
    }
    // Equal files alone would also result if both runs went wrong in the same way, so the last
    // shot is checked for its text as well.
    EXPECT_EQ(test::checkText(test::readShot(filed.path() / "back2.png"), 3, 35, "MAIN  MENU", 15),
              "");
  }
}

TEST(KeyScript, TheHandOverCarriesTheClockPastItsLastDay) {
  TempDir dir;
  // The launcher's wait takes the clock over the end of year 9999, so the menu program starts with
  // a setting in year 0000. Were that setting refused, the run would end with status 2 and a
  // message.
  const Ended ended = runPiped(dir, "angulon", "{Wait 100}x{Esc}", "9999-12-31 23:59:59.99");
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.error_output, "");
}

TEST(KeyScript, ExitStatusesOfARealProgram) {
  TempDir dir;
  const struct {
    const char* script;
    const char* clock;
    int status;
    // The complete text on standard error, prefix and line end included. It is empty for a script
    // that is merely used up.
    const char* message;
  } cases[] = {
      {"", kClock, 3, ""},
      {"{Nonsense}", kClock, 2, "angulon: key script: unknown item {Nonsense}\n"},
      {"\u20ac", kClock, 2, "angulon: key script: U+20AC is not a character of code page 437\n"},
      {"{Esc}", "03/02/1994", 2,
       "angulon: ANGULON_CLOCK must be a real date and time of the form "
       "\"YYYY-MM-DD HH:MM:SS.hh\" (year 0000 to 9999, every field with all its digits), such "
       "as \"1994-02-03 09:05:07.49\", not \"03/02/1994\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // The program file is started directly here, not through the launcher, so the status and the
    // message are its own.
    const Ended ended = runPiped(dir, "angulon.agn", c.script, c.clock);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.error_output, c.message);
  }
}

}  // namespace
}  // namespace angulon
