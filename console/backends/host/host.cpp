#include "console/backends/host/host.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/backends/host/host_protocol.h"
#include "console/backends/host/host_record.h"
#include "console/backends/host/host_serve.h"
#include "console/program.h"
#include "console/system/owners.h"
#include "console/system/posix.h"

extern char** environ;

namespace angulon {
namespace {

// The highest descriptor marked close-on-exec one by one for the chain
// where the kernel cannot mark them all at once.
constexpr int kCountedDescriptors = 1024;
// The chain's status when its first program could not be started.
constexpr int kStatusCannotStartChain = 127;

// The chain's program file: this one, found through the kernel's link to it
// (and started by its name, so that the process is named after it); empty
// without such a link.
std::string chainProgramFile() {
  const std::filesystem::path link = runningFileLink();
  if (link.empty() || ::access(link.c_str(), X_OK) != 0) return "";
  std::error_code error;
  std::string self = std::filesystem::read_symlink(link, error).string();
  if (error || self.empty() || ::access(self.c_str(), X_OK) != 0) self = link.string();
  return self;
}

// The record of the run, when one is asked for.
struct Record {
  std::string path;
  UniqueFile file;
};

// Opens the record file named by ANGULON_RECORD, before the display is
// taken and without waiting: a file that is no regular file (a FIFO, a
// device, a folder) or cannot be written ends the program with a message.
Record openRecord() {
  const char* path = std::getenv(kRecordVariable);
  if (!path || !*path) return {};
  const auto refuse = [path](const std::string& why) {
    return PlatformExit{
        kStatusCannotStart,
        std::string("angulon: cannot write the record of the run to ") + path + ": " + why};
  };
  const std::string no_file = "it is no regular file";
  struct stat status;
  if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) throw refuse(no_file);
  UniqueFd fd(::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) throw refuse(std::strerror(errno));
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) throw refuse(no_file);
  if (::ftruncate(fd.get(), 0) != 0) throw refuse(std::strerror(errno));
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  UniqueFile file(::fdopen(fd.get(), "w"));
  if (!file) throw refuse(std::strerror(errno));
  fd.release();
  return Record{path, std::move(file)};
}

// Closes the record: the message that says it was lost, or empty.
std::string closeRecord(Record& record, const KeyRecorder& recorder) {
  int error = recorder.error();
  if (!closeFile(record.file) && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) return "";
  return "angulon: the record of the run in " + record.path +
         " is incomplete: " + std::strerror(error);
}

// The chain's environment: this one's, but for the record setting (the
// file is the host's alone) and with the chain's socket named.
class ChainEnvironment {
 public:
  explicit ChainEnvironment(int chain_end) {
    const auto named = [](const char* entry, const char* name) {
      return std::strncmp(entry, name, std::strlen(name)) == 0 && entry[std::strlen(name)] == '=';
    };
    for (char** v = environ; *v; ++v) {
      if (!named(*v, kHostVariable) && !named(*v, kRecordVariable)) texts_.emplace_back(*v);
    }
    texts_.push_back(std::string(kHostVariable) + "=" + std::to_string(chain_end));
    for (std::string& v : texts_) pointers_.push_back(v.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// Starts the chain's first program: its process, or -1 when there is none
// to be had.
pid_t startChain(const std::string& self, int chain_end) {
  // Everything the child needs is made before the fork: between the fork
  // and the exec only async-signal-safe calls are allowed.
  ChainEnvironment environment(chain_end);
  char* const argv[] = {program_invocation_name, nullptr};
  std::fflush(nullptr);
  const pid_t chain = ::fork();
  if (chain == 0) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = 3; fd < kCountedDescriptors; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::fcntl(chain_end, F_SETFD, 0);
    ::execve(self.c_str(), argv, environment.get());
    ::_exit(kStatusCannotStartChain);
  }
  return chain;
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

std::unique_ptr<Display> hostDisplay(const DisplayOpener& open_display) {
  // Without a link to its program file or the means of a channel, each
  // program keeps its own display.
  const std::string self = chainProgramFile();
  std::optional<HostChannel> channel;
  if (!self.empty()) channel = openHostChannel();
  if (!channel) {
    declineRecord("no display host can run here");
    return open_display();
  }
  Record record = openRecord();
  std::unique_ptr<Display> display = open_display();
  const pid_t pid = startChain(self, channel->chain_end.get());
  channel->chain_end.reset();
  if (pid < 0) return display;
  KeyRecorder recorder(record.file.get());
  ChainProcess chain(pid);
  const HostOutcome outcome = serveChain(*display, *channel, chain, recorder);
  const std::string record_lost = closeRecord(record, recorder);
  // The display is given back before anything is said.
  display.reset();
  endHost(outcome, record_lost);
}

}  // namespace angulon
