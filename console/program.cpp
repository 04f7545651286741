#include "console/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/error.h"

namespace angulon {
namespace {

// The reports are plain text in light grey: they keep to no viewport and no
// text colour, and a line that runs off the bottom of the screen moves the
// whole screen up.
class ReportWriter {
 public:
  explicit ReportWriter(Screen& screen) : screen_(screen) {}

  // Continues on the cursor's row after what stands there.
  void write(std::string_view text) {
    for (char c : text) {
      if (column_ > kTextColumns) nextRow();
      screen_.paintCell(row_, column_, static_cast<std::uint8_t>(c), kReportColour);
      ++column_;
    }
  }
  void nextRow() {
    column_ = 1;
    if (row_ == kTextRows) {
      screen_.scrollWholeScreen();
    } else {
      ++row_;
    }
  }
  void startAtCursor() {
    row_ = screen_.row();
    column_ = std::min(screen_.column(), kTextColumns + 1);
  }

 private:
  static constexpr int kReportColour = 7;
  Screen& screen_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace

std::string reportAddress(const SourcePlace& where) {
  // FNV-1a of the file's name gives the segment, the line and column the
  // offset.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  const unsigned offset = (where.line() * 16 + where.column() % 16) & 0xFFFF;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

ProgramOutcome runOnPlatform(Display& display, const ProgramStarter& starter,
                             std::string_view module_name,
                             const std::filesystem::path& program_folder, const ProgramBody& body) {
  Console console(display, starter, program_folder);
  return runOnConsole(console, module_name, body);
}

void handOverTo(Display& display, const ProgramStarter& starter,
                const std::filesystem::path& file) {
  starter.startProgram(file, display.prepareHandOver());
  const int error = errno;
  display.handOverFailed();
  errno = error;
}

ProgramOutcome runOnConsole(Console& console, std::string_view module_name,
                            const ProgramBody& body) {
  Display& display = console.display_;
  Screen& screen = console.screen_;
  // After a short delay only a key pressed from then on answers a report.
  auto wait_for_report_key = [&] {
    display.sleepFor(std::chrono::milliseconds(250));
    console.discardKeys();
    try {
      console.nextKey();
    } catch (const InputExhausted&) {
      // A script that has run out answers the report.
    }
  };
  ProgramOutcome outcome;
  std::string message;
  // Set once a report is on screen: its status stands however the report
  // is left, by a key or by the platform's own end (the window closed).
  bool reported = false;
  try {
    try {
      body(console);
    } catch (const ProgramEnd& end) {
      outcome.next = end.next;
    } catch (const ReportedError& error) {
      ReportWriter report(screen);
      report.startAtCursor();
      report.nextRow();
      report.write(std::string(error.what()) + " in module " + std::string(module_name) +
                   " at address " + reportAddress(error.where()));
      report.nextRow();
      report.nextRow();
      report.write("Hit any key to return to system");
      outcome.status = kStatusError;
      reported = true;
      wait_for_report_key();
    } catch (const BreakRequest&) {
      // Line input has put the cursor right after the entry.
      console.discardKeys();
      ReportWriter report(screen);
      report.startAtCursor();
      report.write("*Break*");
      report.nextRow();
      report.write("Hit any key to return to system");
      outcome.status = kStatusBreak;
      reported = true;
      wait_for_report_key();
    }
  } catch (const InputExhausted&) {
    outcome = {kStatusInputExhausted, {}};
  } catch (const PlatformExit& exit) {
    outcome = {reported ? outcome.status : exit.status, {}};
    message = exit.message;
  }
  display.restoreTextScreen();
  // Written once the display is back to normal, so that it stays in view.
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return outcome;
}

}  // namespace angulon
