/*
 * Synthesises the bell's samples and plays them through SDL's audio queue. The first ring() opens
 * the device, later ones reuse it, and the destructor closes it. ring() only queues samples, so it
 * returns without waiting for the sound to end.
 */
#include "console/backends/window/window_tone.h"

#include <SDL.h>
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>

namespace angulon {

std::vector<std::int16_t> bellTone() {
  constexpr int kSamples = kBellRate * 150 / 1000;
  constexpr int kFrequency = 800;
  std::vector<std::int16_t> tone(kSamples);
  // The quotient counts half periods and its parity picks the sign: 27 * 1600 / 44100 is 0, so
  // samples 0 to 27 are 6000, and sample 28 is the first at -6000.
  for (int i = 0; i < kSamples; ++i) tone[i] = (i * 2 * kFrequency / kBellRate) % 2 ? -6000 : 6000;
  return tone;
}

WindowBell::~WindowBell() {
  if (device_) SDL_CloseAudioDevice(device_);
}

void WindowBell::open() {
  // A machine without sound is no fault of the program: the sound library's
  // complaints while it looks for a device are kept off standard error.
  std::fflush(stderr);
#if defined(_WIN32)
  const int saved_stderr = ::_dup(STDERR_FILENO);
  const int null = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
#else
  const int saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
  // Redirected only when the copy exists, since standard error could not be put back without it.
  if (saved_stderr >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = kBellRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL opens a device paused; queued samples would stay silent without this.
    if (device_) SDL_PauseAudioDevice(device_, 0);
  }
  if (saved_stderr >= 0) {
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
  }
}

void WindowBell::ring() {
  if (!tried_) {
    // Set before the attempt, so that a failed open is not repeated at each bell.
    tried_ = true;
    open();
  }
  if (!device_) return;
  // The limit is 88200 bytes and a bell is 13230.
  if (SDL_GetQueuedAudioSize(device_) > kBellRate * sizeof(std::int16_t)) return;
  const std::vector<std::int16_t> tone = bellTone();
  SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
}

}  // namespace angulon
