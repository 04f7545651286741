#include "console/backends/window/window_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/backends/window/window_place.h"

namespace angulon {
namespace {

struct ViewCase {
  int width, height;
  Aspect aspect;
  View view;
};

TEST(WindowView, PlacesAndScalesThePicture) {
  const ViewCase cases[] = {
      // The display's shape: the largest 4:3 rectangle, from the smallest
      // whole-number picture that covers it.
      {1280, 960, Aspect::kDisplay, {2, 3, {0, 0, 1280, 960}}},
      {1397, 1003, Aspect::kDisplay, {3, 3, {30, 0, 1337, 1003}}},
      {1920, 1080, Aspect::kDisplay, {3, 4, {240, 0, 1440, 1080}}},
      {2560, 1600, Aspect::kDisplay, {4, 5, {213, 0, 2133, 1600}}},
      {2240, 1050, Aspect::kDisplay, {3, 3, {420, 0, 1400, 1050}}},
      {640, 480, Aspect::kDisplay, {1, 2, {0, 0, 640, 480}}},
      {800, 1200, Aspect::kDisplay, {2, 2, {0, 300, 800, 600}}},
      {400, 300, Aspect::kDisplay, {1, 1, {0, 0, 400, 300}}},
      // Square pixels: whole multiples only.
      {1280, 960, Aspect::kSquare, {2, 2, {0, 130, 1280, 700}}},
      {1397, 1003, Aspect::kSquare, {2, 2, {58, 151, 1280, 700}}},
      {1920, 1080, Aspect::kSquare, {3, 3, {0, 15, 1920, 1050}}},
      {640, 350, Aspect::kSquare, {1, 1, {0, 0, 640, 350}}},
      {2000, 360, Aspect::kSquare, {1, 1, {680, 5, 640, 350}}},
      // Smaller than the screen: shrunk to fit.
      {320, 350, Aspect::kSquare, {1, 1, {0, 87, 320, 175}}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height
                                    << (c.aspect == Aspect::kSquare ? " square" : " 4:3"));
    const View view = viewFor(c.width, c.height, c.aspect);
    EXPECT_EQ(view.kx, c.view.kx);
    EXPECT_EQ(view.ky, c.view.ky);
    EXPECT_EQ(view.picture, c.view.picture) << view.picture.x << "," << view.picture.y << " "
                                            << view.picture.width << "x" << view.picture.height;
  }
  EXPECT_FALSE(viewFor(1920, 1080, Aspect::kSquare).stretched());
  EXPECT_TRUE(viewFor(1280, 960, Aspect::kDisplay).stretched());
  EXPECT_TRUE(viewFor(320, 350, Aspect::kSquare).stretched());
}

// Over a range of window sizes: the picture is the fitting 4:3 rectangle,
// centred, and the whole-number picture covers it by the least factors, so
// that the smooth step shrinks each way by less than half.
TEST(WindowView, DisplayShapeHoldsForEveryDrawable) {
  for (int width = 320; width <= 4000; width += 37) {
    for (int height = 240; height <= 3000; height += 29) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      const View v = viewFor(width, height, Aspect::kDisplay);
      const ViewRect& p = v.picture;
      ASSERT_TRUE(p.width == width || p.height == height);
      ASSERT_LE(p.x + p.width, width);
      ASSERT_LE(p.y + p.height, height);
      ASSERT_LE(std::abs((width - p.width) - 2 * p.x), 1);
      ASSERT_LE(std::abs((height - p.height) - 2 * p.y), 1);
      ASSERT_LE(std::abs(p.width * 3 - p.height * 4), 4);
      ASSERT_GE(v.scaledWidth(), p.width);
      ASSERT_GE(v.scaledHeight(), p.height);
      ASSERT_TRUE(v.kx == 1 || (v.kx - 1) * kScreenWidth < p.width);
      ASSERT_TRUE(v.ky == 1 || (v.ky - 1) * kScreenHeight < p.height);
    }
  }
}

TEST(WindowView, WholeNumberPictureStaysWithinTheLargestTexture) {
  const View v = viewFor(7680, 4320, Aspect::kDisplay, 4096);
  EXPECT_EQ(v.picture, (ViewRect{960, 0, 5760, 4320}));
  EXPECT_EQ(v.kx, 6);
  EXPECT_EQ(v.ky, 11);
  EXPECT_EQ(viewFor(7680, 4320, Aspect::kSquare, 4096).kx, 6);
}

// The black borders and the picture cover the drawable, each pixel once.
TEST(WindowView, BordersAndPictureCoverTheDrawableOnce) {
  struct BorderCase {
    int width, height;
    Aspect aspect;
    int count;
  };
  const BorderCase cases[] = {
      {1280, 960, Aspect::kDisplay, 0},   // the picture fills the window
      {1280, 960, Aspect::kSquare, 2},    // above and below
      {1397, 1003, Aspect::kDisplay, 2},  // left and right
      {1397, 1003, Aspect::kSquare, 4},   // all round
      {800, 1200, Aspect::kDisplay, 2},   // above and below
      {320, 351, Aspect::kSquare, 2},     // shrunk, above and below
      {1000, 640, Aspect::kSquare, 4},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height
                                    << (c.aspect == Aspect::kSquare ? " square" : " 4:3"));
    const ViewRect picture = viewFor(c.width, c.height, c.aspect).picture;
    const Borders borders = bordersAround(picture, c.width, c.height);
    EXPECT_EQ(borders.count, c.count);
    std::vector<int> covered(std::size_t(c.width) * c.height, 0);
    const auto cover = [&](const ViewRect& r) {
      ASSERT_GT(r.width, 0);
      ASSERT_GT(r.height, 0);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.width, c.width);
      ASSERT_LE(r.y + r.height, c.height);
      for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) ++covered[std::size_t(y) * c.width + x];
      }
    };
    cover(picture);
    for (int i = 0; i < borders.count; ++i) cover(borders.rects[std::size_t(i)]);
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ssize(covered));
  }
}

TEST(WindowView, DefaultWindowIsAWholeMultipleThatFits) {
  EXPECT_EQ(defaultWindowSize(1400, 1050, Aspect::kDisplay), (WindowSize{1280, 960}));
  EXPECT_EQ(defaultWindowSize(1920, 1040, Aspect::kDisplay), (WindowSize{1280, 960}));
  EXPECT_EQ(defaultWindowSize(1366, 740, Aspect::kDisplay), (WindowSize{640, 480}));
  EXPECT_EQ(defaultWindowSize(3840, 2100, Aspect::kDisplay), (WindowSize{2560, 1920}));
  EXPECT_EQ(defaultWindowSize(0, 0, Aspect::kDisplay), (WindowSize{640, 480}));
  EXPECT_EQ(defaultWindowSize(1400, 1050, Aspect::kSquare), (WindowSize{1280, 700}));
  EXPECT_EQ(defaultWindowSize(1920, 1200, Aspect::kSquare), (WindowSize{1920, 1050}));
}

TEST(WindowView, AspectSetting) {
  EXPECT_EQ(aspectFromSetting(nullptr), Aspect::kDisplay);
  EXPECT_EQ(aspectFromSetting(""), Aspect::kDisplay);
  EXPECT_EQ(aspectFromSetting("4:3"), Aspect::kDisplay);
  EXPECT_EQ(aspectFromSetting("square"), Aspect::kSquare);
}

TEST(WindowPlaceSetting, ReadsOnlyPlacesTheWindowLibraryCanOpen) {
  struct Case {
    const char* setting;
    std::optional<WindowPlace> place;
  };
  const Case cases[] = {
      {"100,200,1280,960,0", WindowPlace{100, 200, 1280, 960, false}},
      {"-20,-5,640,350,1", WindowPlace{-20, -5, 640, 350, true}},
      {"-32767,32767,16384,16384,0", WindowPlace{-32767, 32767, 16384, 16384, false}},
      // Larger than the window library opens, smaller than the screen.
      {"0,0,32768,32768,0", std::nullopt},
      {"0,0,16385,960,0", std::nullopt},
      {"0,0,639,480,0", std::nullopt},
      {"0,0,640,349,0", std::nullopt},
      // Farther than a desktop reaches, or than an int holds.
      {"-99999,-99999,640,350,0", std::nullopt},
      {"0,32768,640,350,0", std::nullopt},
      {"99999999999,0,640,480,0", std::nullopt},
      {"0,0,640,480,-0000000000000000000001", std::nullopt},
      // Missing, extra and empty fields.
      {"", std::nullopt},
      {"1,2,3", std::nullopt},
      {"0,0,1280,960", std::nullopt},
      {"0,0,1280,960,", std::nullopt},
      {"0,,1280,960,0", std::nullopt},
      {"0,0,1280,960,0,7", std::nullopt},
      // Not whole decimal numbers.
      {"junk", std::nullopt},
      {"0,0,1280,960,2", std::nullopt},
      {"0,0,1280,960,0x", std::nullopt},
      {" 0,0,1280,960,0", std::nullopt},
      {"+1,0,1280,960,0", std::nullopt},
      {"-,0,1280,960,0", std::nullopt},
      {"1.5,0,1280,960,0", std::nullopt},
      {"0,0,1280,960,0\n", std::nullopt},
      {"0;0;1280;960;0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(parseWindowSetting(c.setting), c.place);
  }
  EXPECT_EQ(parseWindowSetting(std::string_view("0,0,640,480,0\0", 14)), std::nullopt);
}

TEST(WindowPlaceSetting, WrittenSettingReadsBack) {
  for (const WindowPlace& place :
       {WindowPlace{-17, 4000, 1333, 811, false}, WindowPlace{0, 0, 16384, 350, true}}) {
    EXPECT_EQ(parseWindowSetting(windowSetting(place)), place) << windowSetting(place);
  }
}

TEST(WindowPlaceSetting, WindowOpensWhereItsTitleBarCanBeReached) {
  const std::vector<DisplayArea> one = {{0, 0, 1400, 1050}};
  // Side by side, the second one lower and narrower.
  const std::vector<DisplayArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const std::vector<DisplayArea>* displays;
    WindowPlace place;
    int x, y;  // where it opens
  };
  const Case cases[] = {
      {&one, {100, 100, 1280, 960}, 100, 100},
      // Enough of the top edge on the display stays where it is...
      {&one, {1352, 100, 1280, 960}, 1352, 100},
      {&one, {-1232, 1002, 1280, 960}, -1232, 1002},
      // ...too little is moved in as far as it must.
      {&one, {1353, 100, 1280, 960}, 120, 90},
      {&one, {100, 1003, 1280, 960}, 100, 90},
      {&one, {100, -1, 1280, 960}, 100, 0},
      {&one, {-30000, -30000, 640, 350}, 0, 0},
      {&one, {30000, 30000, 640, 350}, 760, 700},
      // Larger than the display: its top left corner on it.
      {&one, {-500, -500, 16384, 16384}, 0, 0},
      // On the second display, or across both.
      {&two, {3000, 100, 640, 480}, 3000, 100},
      {&two, {1800, 100, 640, 480}, 1800, 100},
      {&two, {5000, 100, 640, 480}, 2560, 100},
      {&two, {2500, 1000, 640, 480}, 2500, 544},
      // Overlapping neither: the nearest; the first listed on a tie.
      {&two, {1800, -2000, 640, 480}, 1280, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(windowSetting(c.place));
    const WindowPlace placed = placedOnDisplays(c.place, *c.displays);
    EXPECT_EQ(placed, (WindowPlace{c.x, c.y, c.place.width, c.place.height, false}));
    EXPECT_TRUE(reachable(placed, *c.displays));
  }
  EXPECT_EQ(placedOnDisplays({-30000, 5, 640, 350, true}, {}),
            (WindowPlace{-30000, 5, 640, 350, true}));
}

}  // namespace
}  // namespace angulon
