#pragma once

// The display host's parts (host.h): the channel to the program chain, the
// chain's process, and the serving of the chain's requests from a display.
// hostDisplay puts them together; a test serves a chain of its own from a
// display of its own with them.

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/backends/host/host_handles.h"
#include "console/backends/host/host_record.h"
#include "console/platform.h"
#include "console/screen.h"
#include "console/system/program_files.h"

namespace angulon {

// The socket pair between the host and the chain, and the raster they
// share: a memfd of one Raster, sealed against shrinking and growing, which
// the host maps to read. On Windows the two ends of a message-mode named
// pipe of an unguessable name, which only the host has connected to, and a
// file mapping of one Raster (no mapping of the system's can change its
// size); the chain inherits its end and the mapping.
struct HostChannel {
  HostHandle host_end;
  HostHandle chain_end;  // inherited by the programs of the chain
  HostHandle raster_fd;
  Mapping raster;

  const Raster& picture() const { return *static_cast<const Raster*>(raster.get()); }
};

// A channel, or nullopt when the system gives no socket pair or memfd (no
// pipe or mapping).
std::optional<HostChannel> openHostChannel();

// The chain's process, the host's child. On Windows, where each program of
// the chain starts the next as a process of its own, the run of them, of
// which the host is the parent: a thread of the host's waits for one after
// the other.
class ChainProcess {
 public:
#if defined(_WIN32)
  explicit ChainProcess(std::unique_ptr<ProgramRun> run);
#else
  explicit ChainProcess(pid_t pid) : pid_(pid) {}
#endif
  // A chain not waited for yet is killed and waited for: no child outlives
  // the host.
  ~ChainProcess();
  ChainProcess(const ChainProcess&) = delete;
  ChainProcess& operator=(const ChainProcess&) = delete;

#if !defined(_WIN32)
  pid_t pid() const {
    return pid_;
  }
#endif
  // When the chain has stopped (a stop signal sent to it alone), stops this
  // process as a stopped job stops, the terminal given back by the
  // display's own stop handling, and continues the chain once this process
  // is continued. Does not wait. (Nothing on Windows, which has no stops.)
  void followStop();
  // Waits for the chain's end: its exit status, 128 + the signal when it
  // was killed by one.
  int wait();

 private:
#if defined(_WIN32)
  std::unique_ptr<ProgramRun> run_;
  int last_status_ = kStatusError;
  std::thread waiter_;
#else
  pid_t pid_;
#endif
  std::optional<int> status_;
};

// How the host's serving ended: the chain's status, and what the display
// said when it ended first (empty when nothing).
struct HostOutcome {
  int status = 0;
  std::string message;
};

// Serves the chain's requests on the channel from `display` until the chain
// closes its end, then waits for the chain. Every call of the display is
// guarded alike: one that fails ends the display for the chain, which is
// told the status to end with. However serving ends, a throw included, the
// host's end of the socket is closed and the chain waited for first.
HostOutcome serveChain(Display& display, HostChannel& channel, ChainProcess& chain,
                       KeyRecorder& recorder);

}  // namespace angulon
