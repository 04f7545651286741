#include "console/backends/window/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace angulon {
namespace {

using std::chrono::milliseconds;

// A window that counts what the events ask of it.
class CountingWindow : public WindowActions {
 public:
  void redraw() override { ++redraws; }
  void remakeTextures() override {}
  void toggleFullScreen() override {}
  void saveScreen() override {}
  int redraws = 0;
};

// SDL's event queue alone, without a display: the events are pushed onto it
// as the window library would put them there.
class WindowEventsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }

  static void pushWindowEvent(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(what);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  static void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
};

// The events that have come together ask for one redraw at most, and only
// those that mean that what the window showed is gone ask for one.
TEST_F(WindowEventsTest, RedrawsOnceForTheEventsThatLoseThePicture) {
  struct BurstCase {
    const char* what;
    std::vector<SDL_WindowEventID> events;
    int redraws;
  };
  const BurstCase cases[] = {
      {"an exposure", {SDL_WINDOWEVENT_EXPOSED}, 1},
      {"a new size", {SDL_WINDOWEVENT_SIZE_CHANGED}, 1},
      {"a window mapped under X: shown, then exposed",
       {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_EXPOSED},
       1},
      {"a resize: sizes and exposures",
       {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED,
        SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_EXPOSED},
       1},
      {"shown, restored, maximised: nothing lost by themselves",
       {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MAXIMIZED},
       0},
      {"moved, focus", {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_FOCUS_GAINED}, 0},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.what);
    CountingWindow window;
    WindowEvents events(window);
    for (const SDL_WindowEventID e : c.events) pushWindowEvent(e);
    EXPECT_EQ(events.waitKey(milliseconds(0)), std::nullopt);
    EXPECT_EQ(window.redraws, c.redraws);
    // Asked once, made once.
    EXPECT_EQ(events.waitKey(milliseconds(0)), std::nullopt);
    EXPECT_EQ(window.redraws, c.redraws);
    // A later burst asks again.
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    EXPECT_EQ(events.waitKey(milliseconds(0)), std::nullopt);
    EXPECT_EQ(window.redraws, c.redraws + 1);
  }
}

// A key that comes in the same burst as an exposure is given at once; the
// redraw follows at the next wait, unless the window was drawn whole
// meanwhile (a new picture presented).
TEST_F(WindowEventsTest, KeyFirstThenTheRedrawUnlessDrawnMeanwhile) {
  for (const bool drawn_meanwhile : {false, true}) {
    SCOPED_TRACE(drawn_meanwhile ? "drawn meanwhile" : "not drawn meanwhile");
    CountingWindow window;
    WindowEvents events(window);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    pushText("5");
    const std::optional<Key> key = events.waitKey(milliseconds(0));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, (Key{Key::Kind::kCharacter, '5'}));
    EXPECT_EQ(window.redraws, 0);
    if (drawn_meanwhile) events.drawn();
    EXPECT_EQ(events.waitKey(milliseconds(0)), std::nullopt);
    EXPECT_EQ(window.redraws, drawn_meanwhile ? 0 : 1);
  }
}

}  // namespace
}  // namespace angulon
