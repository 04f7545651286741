// The display host's parts that are POSIX's: the wait for the chain's
// messages and its stops by epoll and SIGCHLD, the channel as a socket pair
// with a sealed memfd, the chain as a forked child, the record file opened
// without waiting.

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/backends/host/host_protocol.h"
#include "console/backends/host/host_record.h"
#include "console/backends/host/host_system.h"
#include "console/system/posix.h"

extern char** environ;

namespace angulon {
namespace {

// The writing end of the pipe SIGCHLD's handler notes a change of the
// chain in (-1: none).
volatile sig_atomic_t g_chain_notes = -1;

// Async-signal-safe.
void onChainChange(int) {
  const int saved_errno = errno;
  const char note = 'c';
  if (g_chain_notes >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(g_chain_notes, &note, 1);
  }
  errno = saved_errno;
}

}  // namespace

// The socket, and the notes of a change of the chain written by SIGCHLD's
// handler to a pipe, both watched by one epoll descriptor.
struct HostWake::Watch {
  int socket;
  UniqueFd notes;
  UniqueFd notes_writer;
  UniqueFd epoll;
  struct sigaction previous {};
  bool watching = false;
};

HostWake::HostWake(int socket) : watch_(std::make_unique<Watch>()) {
  Watch& watch = *watch_;
  watch.socket = socket;
  int ends[2];
  if (!openWakePipe(ends)) return;
  watch.notes.reset(ends[0]);
  watch.notes_writer.reset(ends[1]);
  watch.epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event readable{};
  readable.events = EPOLLIN;
  for (int fd : {socket, watch.notes.get()}) {
    readable.data.fd = fd;
    if (watch.epoll && ::epoll_ctl(watch.epoll.get(), EPOLL_CTL_ADD, fd, &readable) != 0) {
      watch.epoll.reset();
    }
  }
  if (!watch.epoll) return;
  g_chain_notes = watch.notes_writer.get();
  struct sigaction action {};
  action.sa_handler = onChainChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGCHLD, &action, &watch.previous);
  watch.watching = true;
}

HostWake::~HostWake() {
  if (watch_->watching) ::sigaction(SIGCHLD, &watch_->previous, nullptr);
  g_chain_notes = -1;
}

int HostWake::fd() const {
  return watch_->epoll ? watch_->epoll.get() : watch_->socket;
}

void HostWake::wait() const {
  pollfd readable{fd(), POLLIN, 0};
  while (::poll(&readable, 1, -1) < 0 && errno == EINTR) {
  }
}

bool HostWake::takeNotes() const {
  if (!watch_->watching) return true;
  char bytes[64];
  bool noted = false;
  while (::read(watch_->notes.get(), bytes, sizeof bytes) > 0) noted = true;
  return noted;
}

HostReceipt HostWake::receive() {
  return receiveHostMessage(watch_->socket, HostWait::kNo);
}

namespace {

// A child's status as this process's: 128 + the signal when it was killed
// by one.
int exitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kStatusError;
}

}  // namespace

std::optional<HostChannel> openHostChannel() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  HostChannel channel{UniqueFd(pair[0]), UniqueFd(pair[1]), {}, {}};
  channel.raster_fd.reset(::memfd_create("angulon-raster", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!channel.raster_fd || ::ftruncate(channel.raster_fd.get(), sizeof(Raster)) != 0 ||
      ::fcntl(channel.raster_fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
          0) {
    return std::nullopt;
  }
  channel.raster = Mapping::shared(channel.raster_fd.get(), sizeof(Raster), PROT_READ);
  if (!channel.raster) return std::nullopt;
  return channel;
}

ChainProcess::~ChainProcess() {
  if (status_) return;
  ::kill(pid_, SIGKILL);
  wait();
}

void ChainProcess::followStop() {
  if (status_) return;
  int status = 0;
  pid_t seen;
  while ((seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (seen != pid_) return;
  if (!WIFSTOPPED(status)) {
    status_ = exitStatus(status);
    return;
  }
  // Stopped here until continued (unless stops are ignored, or no shell
  // looks after this process group, when the system discards the stop).
  ::raise(SIGTSTP);
  ::kill(pid_, SIGCONT);
}

int ChainProcess::wait() {
  if (status_) return *status_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return *(status_ = kStatusError);
  }
  return *(status_ = exitStatus(status));
}

namespace {

// The highest descriptor marked close-on-exec one by one for the chain
// where the kernel cannot mark them all at once.
constexpr int kCountedDescriptors = 1024;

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

}  // namespace

std::filesystem::path chainProgramFile() {
  // Started by its name, so that the process is named after it.
  const std::filesystem::path link = runningFileLink();
  if (link.empty() || ::access(link.c_str(), X_OK) != 0) return {};
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink(link, error);
  if (error || self.empty() || ::access(self.c_str(), X_OK) != 0) self = link;
  return self;
}

Record openRecord() {
  const char* path = std::getenv(kRecordVariable);
  if (!path || !*path) return {};
  const auto refuse = [path](const std::string& why) { return recordRefused(path, why); };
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

std::unique_ptr<ChainProcess> startChain(const std::filesystem::path& self, HostChannel& channel) {
  const int chain_end = channel.chain_end.get();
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
  channel.chain_end.reset();
  if (chain < 0) return nullptr;
  return std::make_unique<ChainProcess>(chain);
}

namespace {

// The descriptor named by the variable, if it is one of a Unix packet
// socket whose other end is this process's parent, of the same user.
std::optional<int> hostSocket(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 3) return std::nullopt;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  int value = 0;
  socklen_t size = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &size) != 0 || value != AF_UNIX) {
    return std::nullopt;
  }
  size = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) != 0 || value != SOCK_SEQPACKET) {
    return std::nullopt;
  }
  ucred peer{};
  size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid() ||
      peer.pid != ::getppid()) {
    return std::nullopt;
  }
  return fd;
}

}  // namespace

std::optional<HostLink> hostLink(std::string_view setting) {
  const std::optional<int> socket = hostSocket(setting);
  if (!socket) return std::nullopt;
  ::fcntl(*socket, F_SETFD, FD_CLOEXEC);
  return HostLink{*socket};
}

const char* const kRasterRefused = "angulon: the display's host handed over no sealed raster";

void leaveControlKeysToHost() {}

Mapping sharedRaster(const HostLink& /*link*/, const HostReceipt& welcome) {
  const int fd = welcome.passed_fd.get();
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(sizeof(Raster))) {
    return {};
  }
  const int seals = ::fcntl(fd, F_GET_SEALS);
  constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
  if (seals < 0 || (seals & kSizeSeals) != kSizeSeals) return {};
  return Mapping::shared(fd, sizeof(Raster), PROT_READ | PROT_WRITE);
}

}  // namespace angulon
