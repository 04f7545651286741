#pragma once

// The window's bell: a square wave of 800 Hz for 150 ms through the sound
// device, opened at the first bell. A machine without sound rings no bell,
// and says nothing of it.

#include <cstdint>
#include <vector>

namespace angulon {

// The samples of one bell: 16-bit, mono, kBellRate a second.
inline constexpr int kBellRate = 44100;
std::vector<std::int16_t> bellTone();

class WindowBell {
 public:
  WindowBell() = default;
  // Closes the sound device; before the window library is shut down.
  ~WindowBell();
  WindowBell(const WindowBell&) = delete;
  WindowBell& operator=(const WindowBell&) = delete;

  // Bells in quick succession queue up to a second of sound.
  void ring();

 private:
  void open();

  std::uint32_t device_ = 0;  // the window library's SDL_AudioDeviceID; 0 for none
  bool tried_ = false;
};

}  // namespace angulon
