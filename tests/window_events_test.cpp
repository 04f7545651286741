#include "console/backends/window/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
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

// What the wait for a key also ends on (the display host's): a pipe to be
// made readable, on Windows an event to be signalled.
class Watched {
 public:
#if defined(_WIN32)
  Watched() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Watched() {
    ::CloseHandle(event_);
  }
  int value() const {
    return static_cast<int>(::HandleToLong(event_));
  }
  void makeReady() {
    ::SetEvent(event_);
  }

 private:
  HANDLE event_;
#else
  Watched() {
    EXPECT_EQ(::pipe(ends_), 0);
  }
  ~Watched() {
    for (const int end : ends_) ::close(end);
  }
  int value() const {
    return ends_[0];
  }
  void makeReady() {
    EXPECT_EQ(::write(ends_[1], "r", 1), 1);
  }

 private:
  int ends_[2] = {-1, -1};
#endif
};

// A wait for a key ends without one once what is watched is ready, also
// when it becomes ready during the wait, from another thread; a key that
// has come is given first. (Should the wake never come, a key pushed after
// a few seconds ends the wait, and the test fails rather than hangs.)
TEST_F(WindowEventsTest, TheWaitEndsOnceWhatIsWatchedIsReady) {
  CountingWindow window;
  WindowEvents events(window);
  Watched watched;
  events.wakeOnReadable(watched.value());
  EXPECT_EQ(events.waitKey(milliseconds(30)), std::nullopt) << "the time ran out";

  std::mutex lock;
  std::condition_variable over;
  bool woke = false;
  std::thread later([&] {
    std::this_thread::sleep_for(milliseconds(100));
    watched.makeReady();
    std::unique_lock hold(lock);
    if (!over.wait_for(hold, std::chrono::seconds(5), [&] { return woke; })) pushText("w");
  });
  const std::optional<Key> key = events.waitKey(std::nullopt);
  {
    const std::lock_guard hold(lock);
    woke = true;
  }
  over.notify_one();
  later.join();
  EXPECT_EQ(key, std::nullopt) << "the wait was not woken";

  pushText("5");
  EXPECT_EQ(events.waitKey(std::nullopt), (Key{Key::Kind::kCharacter, '5'}));
}

}  // namespace
}  // namespace angulon
