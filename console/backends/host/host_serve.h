#pragma once

// The display host's parts (host.h): the channel to the program chain, the
// chain's process, and the serving of the chain's requests from a display.
// hostDisplay puts them together; a test serves a chain of its own from a
// display of its own with them.

#include <sys/types.h>

#include <optional>
#include <string>

#include "console/backends/host/host_record.h"
#include "console/platform.h"
#include "console/screen.h"
#include "console/system/owners.h"

namespace angulon {

// The socket pair between the host and the chain, and the raster they
// share: a memfd of one Raster, sealed against shrinking and growing, which
// the host maps to read.
struct HostChannel {
  UniqueFd host_end;
  UniqueFd chain_end;  // inherited by the programs of the chain
  UniqueFd raster_fd;
  Mapping raster;

  const Raster& picture() const { return *static_cast<const Raster*>(raster.get()); }
};

// A channel, or nullopt when the system gives no socket pair or memfd.
std::optional<HostChannel> openHostChannel();

// The chain's process, the host's child.
class ChainProcess {
 public:
  explicit ChainProcess(pid_t pid) : pid_(pid) {}
  // A chain not waited for yet is killed and waited for: no child outlives
  // the host.
  ~ChainProcess();
  ChainProcess(const ChainProcess&) = delete;
  ChainProcess& operator=(const ChainProcess&) = delete;

  pid_t pid() const { return pid_; }
  // When the chain has stopped (a stop signal sent to it alone), stops this
  // process as a stopped job stops, the terminal given back by the
  // display's own stop handling, and continues the chain once this process
  // is continued. Does not wait.
  void followStop();
  // Waits for the chain's end: its exit status, 128 + the signal when it
  // was killed by one.
  int wait();

 private:
  pid_t pid_;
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
