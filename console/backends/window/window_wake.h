#pragma once

// Wakes the window's event wait when a descriptor becomes readable (the
// display host's socket; on Windows, when a handle is signalled): a thread of its own waits for the
// descriptor and posts an SDL event, once for each time it is armed, so that neither side ever
// polls.

#include <thread>

namespace angulon {

class WindowWake {
 public:
  WindowWake() = default;
  ~WindowWake();
  WindowWake(const WindowWake&) = delete;
  WindowWake& operator=(const WindowWake&) = delete;

  // Starts watching `fd`; false when it cannot (then nothing wakes).
  bool watch(int fd);
  // Before an event wait: has one event posted when the descriptor is or
  // becomes readable, unless one is on its way already.
  void arm();
  // Whether the event is the wake-up; it arms nothing by itself.
  bool taken(unsigned event_type);
  // Ends the watching (before SDL is shut down).
  void stop();

 private:
  void watchLoop(int fd);

  unsigned event_type_ = 0;
#if defined(_WIN32)
  void* arm_ = nullptr;   // an event: armed once
  void* stop_ = nullptr;  // an event: the end
#else
  int control_[2] = {-1, -1};
#endif
  bool armed_ = false;
  std::thread thread_;
};

}  // namespace angulon
