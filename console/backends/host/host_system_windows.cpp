// The display host's parts that are Windows': the wait for the chain's
// messages by an overlapped read always under way, the channel as a named
// pipe and a file mapping the chain inherits, the chain as the run of
// programs the host is the parent of (ProgramRun).

#include <windows.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "console/backends/host/host_protocol.h"
#include "console/backends/host/host_record.h"
#include "console/backends/host/host_system.h"
#include "console/backends/host/host_windows.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

// What each direction of the pipe holds before a writer waits: many times
// the largest message.
constexpr DWORD kPipeBuffer = 1 << 16;

HostReceipt receiptOf(HostReceipt::Kind kind) {
  return {kind, {}, {}};
}

}  // namespace

// The host's end of the pipe with its read under way: the read's event is
// signalled once a message has come or the chain has closed its end.
struct HostWake::Watch {
  HANDLE pipe = nullptr;
  HostRead read;
};

HostWake::HostWake(int socket) : watch_(std::make_unique<Watch>()) {
  watch_->pipe = ::LongToHandle(socket);
  watch_->read.post(watch_->pipe);
}

HostWake::~HostWake() = default;

int HostWake::fd() const {
  return static_cast<int>(::HandleToLong(watch_->read.event()));
}

void HostWake::wait() const {
  ::WaitForSingleObject(watch_->read.event(), INFINITE);
}

bool HostWake::takeNotes() const {
  // No change of the chain but its end, which the pipe tells.
  return false;
}

HostReceipt HostWake::receive() {
  Watch& watch = *watch_;
  if (!watch.read.post(watch.pipe)) return receiptOf(HostReceipt::Kind::kClosed);
  std::optional<HostReceipt> receipt = watch.read.take(false);
  if (!receipt) return receiptOf(HostReceipt::Kind::kNothing);
  // The next read goes under way at once, so that the event tells of the
  // next message (after the pipe's end there is none).
  if (receipt->kind != HostReceipt::Kind::kClosed) watch.read.post(watch.pipe);
  return std::move(*receipt);
}

std::optional<HostChannel> openHostChannel() {
  std::random_device random;
  wchar_t name[96];
  std::swprintf(name, std::size(name), L"\\\\.\\pipe\\angulon-display-%lu-%08x%08x%08x%08x",
                static_cast<unsigned long>(::GetCurrentProcessId()), random(), random(), random(),
                random());
  // One instance only, made here first, refused to other machines: once
  // the host has connected its own client, no one else can.
  const HANDLE server = ::CreateNamedPipeW(
      name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBuffer, kPipeBuffer, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return std::nullopt;
  HostChannel channel;
  channel.host_end.reset(server);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE client = ::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (client == INVALID_HANDLE_VALUE) return std::nullopt;
  channel.chain_end.reset(client);
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!::SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) return std::nullopt;
  OVERLAPPED connect{};
  connect.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (connect.hEvent == nullptr) return std::nullopt;
  DWORD got = 0;
  const bool connected =
      ::ConnectNamedPipe(server, &connect) || ::GetLastError() == ERROR_PIPE_CONNECTED ||
      (::GetLastError() == ERROR_IO_PENDING && ::GetOverlappedResult(server, &connect, &got, TRUE));
  ::CloseHandle(connect.hEvent);
  if (!connected) return std::nullopt;
  channel.raster_fd.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                               sizeof(Raster), nullptr));
  if (!channel.raster_fd) return std::nullopt;
  channel.raster = Mapping::view(channel.raster_fd.get(), sizeof(Raster), false);
  if (!channel.raster) return std::nullopt;
  return channel;
}

ChainProcess::ChainProcess(std::unique_ptr<ProgramRun> run) : run_(std::move(run)) {
  waiter_ = std::thread([this] { last_status_ = run_->wait(); });
}

ChainProcess::~ChainProcess() {
  if (status_) return;
  run_->terminate();
  wait();
}

void ChainProcess::followStop() {}

int ChainProcess::wait() {
  if (status_) return *status_;
  waiter_.join();
  return *(status_ = last_status_);
}

std::filesystem::path chainProgramFile() {
  return runningFileLink();
}

Record openRecord() {
  const char* path = std::getenv(kRecordVariable);
  if (!path || !*path) return {};
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw recordRefused(path, "it is no regular file");
  }
  // In bytes, as on every system, so that the record replays anywhere.
  UniqueFile file(std::fopen(path, "wb"));
  if (!file) throw recordRefused(path, std::strerror(errno));
  return Record{path, std::move(file)};
}

std::unique_ptr<ChainProcess> startChain(const std::filesystem::path& self, HostChannel& channel) {
  const std::string link =
      std::to_string(channel.chain_end.get()) + " " + std::to_string(channel.raster_fd.get());
  setEnvironment(kHostVariable, link.c_str());
  unsetEnvironment(kRecordVariable);
  std::unique_ptr<ProgramRun> run = ProgramRun::start(self);
  channel.chain_end.reset();
  if (!run) {
    unsetEnvironment(kHostVariable);
    return nullptr;
  }
  return std::make_unique<ChainProcess>(std::move(run));
}

std::optional<HostLink> hostLink(std::string_view setting) {
  const char* const end = setting.data() + setting.size();
  int socket = -1;
  int raster = -1;
  auto parsed = std::from_chars(setting.data(), end, socket);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ') return std::nullopt;
  parsed = std::from_chars(parsed.ptr + 1, end, raster);
  if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
  // The client end of a message-mode pipe whose server is the run's parent.
  const HANDLE pipe = ::LongToHandle(socket);
  DWORD flags = 0;
  if (::GetFileType(pipe) != FILE_TYPE_PIPE ||
      !::GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr) ||
      (flags & PIPE_SERVER_END) != 0 || (flags & PIPE_TYPE_MESSAGE) == 0) {
    return std::nullopt;
  }
  ULONG server = 0;
  const unsigned long parent = runParentProcessId();
  if (!::GetNamedPipeServerProcessId(pipe, &server) || parent == 0 || server != parent) {
    return std::nullopt;
  }
  return HostLink{socket, raster};
}

namespace {

BOOL WINAPI leaveToHost(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

void leaveControlKeysToHost() {
  ::SetConsoleCtrlHandler(leaveToHost, TRUE);
}

const char* const kRasterRefused =
    "angulon: the display's host handed over no raster of the screen's size";

Mapping sharedRaster(const HostLink& link, const HostReceipt& /*welcome*/) {
  return Mapping::view(link.raster, sizeof(Raster), true);
}

}  // namespace angulon
