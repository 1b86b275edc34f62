#include "platform/modules/barcode_reader_module.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A read that has not ended in this time is given up, and its process with it.
constexpr int kReadTimeoutMs = 20000;

// The reading process, started on the first read and again after one that failed. Reads are
// made one at a time.
struct CReader {
  pid_t pid = -1;
  int socket = -1;
};
std::mutex g_lock;
CReader g_reader;

void Stop(CReader& reader) {
  if (reader.pid <= 0) return;
  close(reader.socket);
  kill(reader.pid, SIGKILL);
  int exited = 0;
  while (waitpid(reader.pid, &exited, 0) < 0 && errno == EINTR) {
  }
  reader = CReader();
}

bool Start(CReader& reader) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The process reads and answers on its own end, and keeps no other descriptor of ours.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  char path[] = TQ_BARCODE_READER_HELPER_PATH;
  char* argv[] = {path, nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return false;
  }
  reader.pid = pid;
  reader.socket = ends[0];
  return true;
}

bool SendAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // A process that has gone gives an error here, not a signal.
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// False on end of data, an error or the time limit.
bool ReceiveAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, kReadTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" {

// A picture that breaks the symbol library ends its process: the caller gets an error, and the
// next read starts a new one.
int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text) {
  *text = nullptr;
  if (width <= 0 || height <= 0 || int64_t{width} * height > TQBarcodeMaxPixels) return -1;
  std::lock_guard<std::mutex> hold(g_lock);
  // A process that ended since the last read (killed from outside) is replaced before it is used.
  if (g_reader.pid > 0) {
    int exited = 0;
    if (waitpid(g_reader.pid, &exited, WNOHANG) != 0) {
      close(g_reader.socket);
      g_reader = CReader();
    }
  }
  if (g_reader.pid <= 0 && !Start(g_reader)) return -1;
  const int32_t request[4] = {width, height, format, binarizer};
  int32_t status = -1;
  uint32_t length = 0;
  bool ok = SendAll(g_reader.socket, request, sizeof request) &&
            SendAll(g_reader.socket, luminance, static_cast<size_t>(int64_t{width} * height)) &&
            ReceiveAll(g_reader.socket, &status, sizeof status) &&
            ReceiveAll(g_reader.socket, &length, sizeof length) && length <= TQBarcodeMaxText;
  char* copy = nullptr;
  if (ok && status == 1) {
    copy = static_cast<char*>(std::malloc(size_t{length} + 1));
    ok = copy && ReceiveAll(g_reader.socket, copy, length);
    if (copy) copy[ok ? length : 0] = 0;
  }
  if (!ok) {
    Stop(g_reader);
    std::free(copy);
    return -1;
  }
  if (status != 1) {
    std::free(copy);
    return status;
  }
  *text = copy;
  return 1;
}

void tq_barcode_release(char* text) { std::free(text); }
}
