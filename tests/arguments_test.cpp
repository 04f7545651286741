// The program files' command line: --help (-h) and --version answered on
// standard output without a display, anything else refused with one line.
// The programs run with no display in the environment, so that one that
// tried to open a display would say so on standard error instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;
const fs::path kBin = ANGULON_BIN_DIR;
// The version macro must expand to a quoted literal, since it is joined to its neighbours by
// literal concatenation.
const std::string kVersion = "ANGULON 2.5 (Modern C++ Edition " ANGULON_PROJECT_VERSION ")";

struct Answer {
  int status;
  std::string output;
  std::string errors;
};

// The answer of the program named `program` (as it names itself).
Answer runWith(const std::string& program, const std::vector<std::string>& arguments) {
  const test::TempDir dir("angulon-arguments");
  test::ProcessStart how;
  how.program = kBin / test::programFile(program);
  how.arguments = arguments;
  how.settings = {"DISPLAY", "WAYLAND_DISPLAY", "ANGULON_DISPLAY"};
  how.input = test::Input::kNull;
  how.output = dir / "out";
  how.errors = dir / "err";
  test::Child child = test::start(how);
  const std::optional<int> ending = test::finish(child, std::chrono::seconds(60));
  const std::optional<int> status = test::exitStatus(ending);
  EXPECT_TRUE(status) << program << " " << test::describe(ending);
  return {status.value_or(-1), test::fileText(dir / "out"), test::fileText(dir / "err")};
}

// Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

class ArgumentsTest : public testing::TestWithParam<const char*> {};

TEST_P(ArgumentsTest, VersionOnStandardOutput) {
  const Answer answer = runWith(GetParam(), {"--version"});
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.output, kVersion + "\n");
  EXPECT_EQ(answer.errors, "");
}

TEST_P(ArgumentsTest, HelpOnStandardOutput) {
  const std::string program = GetParam();
  const Answer answer = runWith(program, {"--help"});
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(firstLine(answer.output), "Usage: " + program + " [-h | --help | --version]");
  EXPECT_EQ(answer.errors, "");
  for (const char* named : {"ANGULON_DISPLAY", "ANGULON_ASPECT", "ANGULON_CLOCK", "ANGULON_RECORD",
                            "window", "terminal", "headless", "Esc", kVersion.c_str(), "README"}) {
    EXPECT_NE(answer.output.find(named), std::string::npos) << named;
  }
  // -h is the short form of --help: the same text and status.
  const Answer short_form = runWith(program, {"-h"});
  EXPECT_EQ(short_form.status, 0);
  EXPECT_EQ(short_form.output, answer.output);
  EXPECT_EQ(short_form.errors, "");
}

TEST_P(ArgumentsTest, AnythingElseIsRefusedWithOneLine) {
  const std::string program = GetParam();
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } kCases[] = {
      {{"-H"}, "unknown argument '-H'"},
      {{"-help"}, "unknown argument '-help'"},
      {{"--Help"}, "unknown argument '--Help'"},
      {{"--version=1"}, "unknown argument '--version=1'"},
      {{""}, "unknown argument ''"},
      {{"hypsolve.agn"}, "unknown argument 'hypsolve.agn'"},
      // (Blanks, quotes and backslashes reach the program as they are.)
      {{"a b"}, "unknown argument 'a b'"},
      {{"say \"hi\"\\"}, "unknown argument 'say \"hi\"\\'"},
      {{"--help", "--version"}, "too many arguments"},
      {{"-h", "-h"}, "too many arguments"},
      {{"--version", "x"}, "too many arguments"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front());
    const Answer answer = runWith(program, c.arguments);
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.output, "");
    EXPECT_EQ(answer.errors,
              program + ": " + c.message + " (the only arguments are -h, --help and --version)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramFiles, ArgumentsTest,
                         testing::Values("angulon", "angulon.agn", "hypsolve.agn", "gensolve.agn"),
                         [](const auto& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "angulon.agn" becomes "angulon_agn", still distinct from
                           // "angulon".
                           std::string name = param_info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
}  // namespace angulon
