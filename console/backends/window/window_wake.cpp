#include "console/backends/window/window_wake.h"

#include <SDL.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace angulon {

#if defined(_WIN32)
// Windows has no display host: there is never a descriptor to watch.
WindowWake::~WindowWake() = default;
void WindowWake::stop() {}
bool WindowWake::watch(int) {
  return false;
}
void WindowWake::arm() {}
bool WindowWake::taken(unsigned) {
  return false;
}
void WindowWake::watchLoop(int) {}
#else
namespace {

constexpr char kArm = 'a';

}  // namespace

WindowWake::~WindowWake() {
  stop();
}

void WindowWake::stop() {
  if (control_[1] >= 0) ::close(control_[1]);  // the thread sees the end and stops
  if (thread_.joinable()) thread_.join();
  if (control_[0] >= 0) ::close(control_[0]);
  control_[0] = control_[1] = -1;
  armed_ = false;
}

bool WindowWake::watch(int fd) {
  if (thread_.joinable()) return false;
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) return false;
  if (::pipe(control_) != 0) return false;
  for (const int end : control_) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  event_type_ = type;
  thread_ = std::thread([this, fd] { watchLoop(fd); });
  return true;
}

void WindowWake::arm() {
  if (armed_ || control_[1] < 0) return;
  const char arm = kArm;
  if (::write(control_[1], &arm, 1) == 1) armed_ = true;
}

bool WindowWake::taken(unsigned event_type) {
  if (event_type_ == 0 || event_type != event_type_) return false;
  armed_ = false;
  return true;
}

void WindowWake::watchLoop(int fd) {
  for (;;) {
    char command = 0;
    ssize_t n;
    while ((n = ::read(control_[0], &command, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) return;
    pollfd fds[2] = {{fd, POLLIN, 0}, {control_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    if (fds[1].revents != 0) return;  // no arming comes while armed: the end
    SDL_Event event{};
    event.type = event_type_;
    SDL_PushEvent(&event);
  }
}

#endif

}  // namespace angulon
