/*
 * Runs a thread that waits for a go-ahead, then for the descriptor, and then pushes one SDL event.
 * arm() gives the go-ahead, and taken() recognises the event and clears armed_, which lets the
 * next arm() through. The thread itself never touches armed_. stop() signals the end and joins the
 * thread before it closes what the thread waits on.
 */
#include "console/backends/window/window_wake.h"

#include <SDL.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace angulon {

WindowWake::~WindowWake() {
  stop();
}

bool WindowWake::taken(unsigned event_type) {
  // Zero means that no watch has succeeded yet, so no event can be the wake-up.
  if (event_type_ == 0 || event_type != event_type_) return false;
  armed_ = false;
  return true;
}

#if defined(_WIN32)
// On Windows the int is the value of a waitable handle (the display host's
// event, signalled while a message of the chain waits): the thread waits for
// it or for the end, once for each time it is armed.
void WindowWake::stop() {
  if (stop_ != nullptr) ::SetEvent(stop_);
  if (thread_.joinable()) thread_.join();
  for (HANDLE* event : {&arm_, &stop_}) {
    if (*event != nullptr) ::CloseHandle(*event);
    *event = nullptr;
  }
  armed_ = false;
}

bool WindowWake::watch(int fd) {
  if (thread_.joinable()) return false;
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) return false;
  arm_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Manual reset, so the end stays signalled for whichever wait the thread is in or enters next;
  // arm_ resets itself, so one arming releases one wait.
  stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (arm_ == nullptr || stop_ == nullptr) {
    // Closes whichever of the two events was made.
    stop();
    return false;
  }
  event_type_ = type;
  thread_ = std::thread([this, fd] { watchLoop(fd); });
  return true;
}

void WindowWake::arm() {
  if (armed_ || arm_ == nullptr) return;
  if (::SetEvent(arm_)) armed_ = true;
}

void WindowWake::watchLoop(int fd) {
  const HANDLE armed[] = {arm_, stop_};
  const HANDLE ready[] = {::LongToHandle(fd), stop_};
  for (;;) {
    if (::WaitForMultipleObjects(2, armed, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    // With both signalled the lower index wins: the event is still posted, and the next turn finds
    // stop_.
    if (::WaitForMultipleObjects(2, ready, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    SDL_Event event{};
    event.type = event_type_;
    SDL_PushEvent(&event);
  }
}
#else
namespace {

constexpr char kArm = 'a';

}  // namespace

void WindowWake::stop() {
  if (control_[1] >= 0) ::close(control_[1]);  // the thread sees the end and stops
  if (thread_.joinable()) thread_.join();
  // The read end is closed only after the join, because the thread reads and polls it until then.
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

void WindowWake::watchLoop(int fd) {
  for (;;) {
    char command = 0;
    ssize_t n;
    while ((n = ::read(control_[0], &command, 1)) < 0 && errno == EINTR) {
    }
    // A read of 0 bytes means that stop() closed the write end.
    if (n != 1) return;
    // The pipe is polled beside the descriptor so that stop() can end a wait on one that never
    // becomes readable.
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
