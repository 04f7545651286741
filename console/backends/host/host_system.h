#pragma once

// What the display host takes from the system it runs on, beside its
// channel (host_serve.h): the wait for the chain's messages, the record
// file, the program file of the chain and the chain's start. One source
// file for POSIX systems, one for Windows.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backends/host/host_channel.h"
#include "console/backends/host/host_serve.h"
#include "console/system/owners.h"

namespace angulon {

// What the host waits on besides the display: the chain's messages, and
// the notes of a change of the chain (it stopped, say), as one descriptor
// the display's key wait also ends on (on Windows, an event's handle).
class HostWake {
 public:
  explicit HostWake(int socket);
  ~HostWake();
  HostWake(const HostWake&) = delete;
  HostWake& operator=(const HostWake&) = delete;

  // Ready when a message has come, the chain has closed its end, or a
  // change of the chain was noted; the same throughout.
  int fd() const;
  // Waits until fd() is ready.
  void wait() const;
  // Takes the notes of changes of the chain: whether there were any. (Also
  // true when the chain cannot be watched, so that it is looked at.)
  bool takeNotes() const;
  // The next message that has come, without waiting for one.
  HostReceipt receive();

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

// The record of the run, when one is asked for.
struct Record {
  std::string path;
  UniqueFile file;
};

// Opens the record file named by ANGULON_RECORD, before the display is
// taken and without waiting: a file that is no regular file (a FIFO, a
// device, a folder) or cannot be written ends the program with a message.
Record openRecord();
// Why the record file named `path` is refused.
PlatformExit recordRefused(const char* path, const std::string& why);

// The chain's program file: this one, found through the system's link to
// it; empty without one.
std::filesystem::path chainProgramFile();

// The chain's status when its first program could not be started.
inline constexpr int kStatusCannotStartChain = 127;

// Starts the chain's first program, the same program file again, with the
// chain's end of the channel named in ANGULON_DISPLAY_HOST and no record
// setting (the file is the host's alone); the host's copy of the chain's
// end is closed. Null when no process is to be had.
std::unique_ptr<ChainProcess> startChain(const std::filesystem::path& self, HostChannel& channel);

// The program's side. The channel named by ANGULON_DISPLAY_HOST, once it
// has been checked to be this program's host's: a Unix packet socket whose
// other end is this process's parent, of the same user (on Windows the
// client end of a message-mode pipe whose server is the run's parent, and
// the raster's mapping beside it). The socket is kept from programs other
// than the chain's next.
struct HostLink {
  int socket;
  int raster = -1;  // Windows: the mapping's handle
};
std::optional<HostLink> hostLink(std::string_view setting);

// The raster the welcome handed over (on Windows, the link's), mapped to be
// written; empty when it is not one the host's view of cannot be cut short:
// a sealed memfd of a Raster's size at least, a mapping of that size.
Mapping sharedRaster(const HostLink& link, const HostReceipt& welcome);
// Leaves the keys that come as control events to the host, which gives
// them to the chain as keys: on Windows every program of a console receives
// Ctrl-Break (and Ctrl-C, when the console sends it so), which would end it.
// Nothing to do on POSIX systems, whose terminal in raw mode sends no signal.
void leaveControlKeysToHost();
// What a program that refuses the host's raster says.
extern const char* const kRasterRefused;

}  // namespace angulon
