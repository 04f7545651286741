#include "console/backends/window_view.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace angulon
