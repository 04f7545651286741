#include "console/backends/window/window_shot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "tests/support/files.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;

constexpr WallClock kNoon{1994, 2, 3, 12, 5, 7, 49};

struct ClaimCase {
  const char* what;
  std::vector<std::string> present;  // the files in the folder already
  const char* claimed;
};

TEST(WindowShot, ClaimsTheFirstFreeName) {
  const ClaimCase cases[] = {
      {"an empty folder", {}, "angulon-1994-02-03-120507.png"},
      {"the name taken", {"angulon-1994-02-03-120507.png"}, "angulon-1994-02-03-120507-2.png"},
      {"two names taken",
       {"angulon-1994-02-03-120507.png", "angulon-1994-02-03-120507-2.png"},
       "angulon-1994-02-03-120507-3.png"},
      {"a gap left", {"angulon-1994-02-03-120507-2.png"}, "angulon-1994-02-03-120507.png"},
      {"another second's picture",
       {"angulon-1994-02-03-120506.png"},
       "angulon-1994-02-03-120507.png"},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir folder;
    for (const std::string& name : c.present) std::ofstream(folder / name) << "taken";
    const std::optional<fs::path> file = claimShotFile(folder.path(), kNoon);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder / c.claimed);
    // Claimed by creating it, and nothing written over.
    EXPECT_TRUE(fs::exists(*file));
    for (const std::string& name : c.present) EXPECT_EQ(test::fileText(folder / name), "taken");
  }
}

TEST(WindowShot, ClaimsTheFieldsWithAllTheirDigits) {
  const test::TempDir folder;
  const std::optional<fs::path> file = claimShotFile(folder.path(), {7, 1, 9, 0, 0, 3, 0});
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "angulon-0007-01-09-000003.png");
}

TEST(WindowShot, ClaimsNothingWhereNoFileCanBeMade) {
  const test::TempDir folder;
  EXPECT_EQ(claimShotFile(folder / "no-such-folder", kNoon), std::nullopt);

  // Every name of that second taken.
  std::ofstream(folder / "angulon-1994-02-03-120507.png");
  for (int n = 2; n <= kShotNames; ++n) {
    std::ofstream(folder / ("angulon-1994-02-03-120507-" + std::to_string(n) + ".png"));
  }
  EXPECT_EQ(claimShotFile(folder.path(), kNoon), std::nullopt);
}

TEST(WindowShot, WritesThePictureInItsColours) {
  // Each pixel in another of the sixteen colours, as the window holds them.
  const Screen screen;
  std::vector<std::uint32_t> argb(kScreenWidth * kScreenHeight);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb c = screen.palette()[(i + i / kScreenWidth) % 16];
    argb[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  const test::TempDir folder;
  writeShot(folder / "shot.png", argb);
  const test::ColourRaster shot = test::readShot(folder / "shot.png");
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(shot.at(x, y), (x + y * kScreenWidth + y) % 16) << "at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace angulon
