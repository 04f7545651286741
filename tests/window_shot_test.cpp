/*
 * Checks how a window's picture becomes a PNG file: the folder is chosen, a name free in it is
 * claimed, the pixels are written and the window's title reports the outcome. Claiming, writing,
 * choosing the folder and wording the title are first tested apart, then saveShot is run over
 * lists of folders to join them. The tests that touch the disk work in temporary folders of their
 * own. They pass in a fixed time instead of reading a clock, so the expected names can be spelled
 * out.
 */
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

// The names use the fields down to the second, giving 1994-02-03-120507. The last field, 49, shows
// in none of them, so pictures taken within one second compete for the same name and need the
// numbered suffix.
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
    // The stream is a temporary, so the file is closed and its text written out before the claim
    // looks at the folder.
    for (const std::string& name : c.present) std::ofstream(folder / name) << "taken";
    const std::optional<fs::path> file = claimShotFile(folder.path(), kNoon);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder / c.claimed);
    // Claimed by creating it, and nothing written over.
    EXPECT_TRUE(fs::exists(*file));
    for (const std::string& name : c.present) EXPECT_EQ(test::fileText(folder / name), "taken");
  }
}

// Small values show the padding: year 7 becomes 0007, month 1 becomes 01, and 0:00:03 becomes
// 000003.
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
  // The plain name counts as the first, so suffixes start at 2 and run up to kShotNames itself.
  // Stopping one short would leave a free name, and the claim below would succeed.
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
    // The row number is added because the width is a multiple of 16. Without it every row would be
    // the same and a picture with its rows mixed up would pass. Pixel (0, 1) has i = 640, so it
    // takes colour (640 + 1) % 16 = 1.
    const Rgb c = screen.palette()[(i + i / kScreenWidth) % 16];
    // Opaque alpha goes in the top byte, then red, green and blue. Red and green are widened to 32
    // unsigned bits before they are shifted.
    argb[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  const test::TempDir folder;
  writeShot(folder / "shot.png", argb);
  const test::ColourRaster shot = test::readShot(folder / "shot.png");
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The raster read back holds colour numbers, not RGB values. An ASSERT stops at the first
      // wrong pixel, where an EXPECT could report each one of the screen.
      ASSERT_EQ(shot.at(x, y), (x + y * kScreenWidth + y) % 16) << "at " << x << "," << y;
    }
  }
}

TEST(WindowShot, FindsThePicturesFolderAsXdgUserDirDoes) {
  struct Case {
    const char* what;
    UserFolderSettings settings;
    // The text of the settings file, not a path to it.
    const char* user_dirs;
    const char* folder;
  };
  // With just HOME set, a line that is not accepted falls through to /home/ann/Pictures, which is
  // how the rejected settings below are recognised.
  const UserFolderSettings home{"/home/ann"};
  const Case cases[] = {
      {"the file's setting under HOME", home,
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/ann/Bilder"},
      {"an absolute setting", home, "XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
      {"the last setting counts", home,
       "XDG_PICTURES_DIR=\"$HOME/One\"\n  XDG_PICTURES_DIR=\"$HOME/Two\"\n", "/home/ann/Two"},
      {"escapes inside the quotes", home, "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\\\"\n",
       "/home/ann/My \"Shots\\"},
      {"HOME itself", home, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann/"},
      {"a commented setting", home, "#XDG_PICTURES_DIR=\"$HOME/Old\"\n", "/home/ann/Pictures"},
      {"another folder's setting", home, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/ann/Pictures"},
      {"a relative setting", home, "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ann/Pictures"},
      {"a setting without quotes", home, "XDG_PICTURES_DIR=$HOME/Shots\n", "/home/ann/Pictures"},
      {"an unclosed quote", home, "XDG_PICTURES_DIR=\"$HOME/Shots\n", "/home/ann/Pictures"},
      {"$HOMEWORK is not HOME", home, "XDG_PICTURES_DIR=\"$HOMEWORK\"\n", "/home/ann/Pictures"},
      {"the environment's setting where the file has none",
       {"/home/ann", nullptr, "/media/pictures"},
       "",
       "/media/pictures"},
      {"the file's setting before the environment's",
       {"/home/ann", nullptr, "/media/pictures"},
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"",
       "/home/ann/Bilder"},
      {"no HOME, an absolute setting", {}, "XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
      {"no HOME, a setting under it", {}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", ""},
      {"no HOME and nothing set", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Paths compare element by element, so "/home/ann/" and "/home/ann" differ, and the case for
    // HOME itself also pins the trailing slash.
    EXPECT_EQ(picturesFolder(c.settings, c.user_dirs), fs::path(c.folder));
  }
}

TEST(WindowShot, ReadsTheUserDirsFileOfTheConfigurationFolder) {
  // A configuration folder that is given holds the file directly; .config under HOME is used when
  // there is none.
  EXPECT_EQ(userDirsFile({"/home/ann", "/etc/ann"}), "/etc/ann/user-dirs.dirs");
  EXPECT_EQ(userDirsFile({"/home/ann", ""}), "/home/ann/.config/user-dirs.dirs");
  EXPECT_EQ(userDirsFile({"/home/ann"}), "/home/ann/.config/user-dirs.dirs");
  EXPECT_EQ(userDirsFile({}), "");
}

// The picture goes to the first folder that takes it, a folder that is not
// there yet made first; where none does, each folder's reason is kept, and
// the title says where the picture went or why it could not be saved.
TEST(WindowShot, SavesInTheFirstFolderThatTakesThePicture) {
  const test::TempDir home;
  std::ofstream(home / "a-file") << "not a folder";
  const std::vector<std::uint32_t> argb(kScreenWidth * kScreenHeight, 0xFF0000AAu);
  // A path below a regular file cannot be created by any user, whereas a folder closed by its
  // permissions would still let root in.
  const fs::path unwritable = home / "a-file" / "inside";
  const fs::path pictures = home / "Pictures" / "Shots";

  const fs::path first_two[] = {unwritable, pictures};
  const ShotOutcome saved = saveShot(first_two, kNoon, argb);
  // This also guards the next line: an empty optional equals no path, so the test ends here before
  // the file is dereferenced.
  ASSERT_EQ(saved.file, pictures / "angulon-1994-02-03-120507.png");
  EXPECT_EQ(test::readShot(*saved.file).at(3, 3), 1);
  EXPECT_EQ(shotTitle(saved),
            "ANGULON - saved angulon-1994-02-03-120507.png in " + pictures.string());
  // The time is the same as for the first save, whose file is still there, so the name gets the
  // suffix -2.
  const fs::path writable_first[] = {pictures, unwritable};
  EXPECT_EQ(saveShot(writable_first, kNoon, argb).file,
            pictures / "angulon-1994-02-03-120507-2.png");

  // The second entry is the file itself, used as a folder. Both are refused, and the title must
  // list them in the order tried.
  const fs::path neither[] = {unwritable, home / "a-file"};
  const ShotOutcome refused = saveShot(neither, kNoon, argb);
  EXPECT_EQ(refused.file, std::nullopt);
  EXPECT_EQ(shotTitle(refused), "ANGULON - the picture could not be saved: " + unwritable.string() +
                                    ": Not a directory; " + (home / "a-file").string() +
                                    ": Not a directory");
}

TEST(WindowShot, TitlesNameTheCurrentFolderAndEveryReason) {
  // A file name without a folder part stands for the current folder, as does the empty path among
  // the reasons below.
  EXPECT_EQ(shotTitle({fs::path("angulon-1994-02-03-120507.png"), {}}),
            "ANGULON - saved angulon-1994-02-03-120507.png in the current folder");
  EXPECT_EQ(shotTitle({std::nullopt,
                       {{fs::path(), "Permission denied"},
                        {fs::path("/home/ann/Pictures"), "No space left on device"}}}),
            "ANGULON - the picture could not be saved: the current folder: Permission denied; "
            "/home/ann/Pictures: No space left on device");
}

}  // namespace
}  // namespace angulon
