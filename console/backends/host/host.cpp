#include "console/backends/host/host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "console/backends/host/host_record.h"
#include "console/backends/host/host_serve.h"
#include "console/backends/host/host_system.h"
#include "console/program.h"

namespace angulon {
namespace {

// Closes the record: the message that says it was lost, or empty.
std::string closeRecord(Record& record, const KeyRecorder& recorder) {
  int error = recorder.error();
  if (!closeFile(record.file) && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) return "";
  return "angulon: the record of the run in " + record.path +
         " is incomplete: " + std::strerror(error);
}

// Ends the host once the display is given back: what is to be said, then
// the run's status.
[[noreturn]] void endHost(const HostOutcome& outcome, const std::string& record_lost) {
  int status = outcome.status;
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  if (status == kStatusCannotStartChain) {
    std::fprintf(stderr, "angulon: cannot start the program in the display's care\n");
  }
  if (!record_lost.empty()) {
    std::fprintf(stderr, "%s\n", record_lost.c_str());
    if (status == 0) status = kStatusRecordLost;
  }
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace

PlatformExit recordRefused(const char* path, const std::string& why) {
  return PlatformExit{
      kStatusCannotStart,
      std::string("angulon: cannot write the record of the run to ") + path + ": " + why};
}

std::unique_ptr<Display> hostDisplay(const DisplayOpener& open_display) {
  // Without a link to its program file or the means of a channel, each
  // program keeps its own display.
  const std::filesystem::path self = chainProgramFile();
  std::optional<HostChannel> channel;
  if (!self.empty()) channel = openHostChannel();
  if (!channel) {
    declineRecord("no display host can run here");
    return open_display();
  }
  Record record = openRecord();
  std::unique_ptr<Display> display = open_display();
  const std::unique_ptr<ChainProcess> chain = startChain(self, *channel);
  if (!chain) return display;
  KeyRecorder recorder(record.file.get());
  const HostOutcome outcome = serveChain(*display, *channel, *chain, recorder);
  const std::string record_lost = closeRecord(record, recorder);
  // The display is given back before anything is said.
  display.reset();
  endHost(outcome, record_lost);
}

}  // namespace angulon
