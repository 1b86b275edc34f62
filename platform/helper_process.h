#pragma once
// A program of ours run as a process of its own (the barcode reader, the scanning process), spoken
// to over a socket pair: one end is the process's standard input and output, the other stays
// here. What the process sends is outside input: every wait on it has a time limit, and one that
// stops answering is killed. Header-only, so that the modules built apart from the engine can use
// it too.

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>

namespace TQ::Platform {

struct HelperProcess {
  pid_t pid = -1;
  int socket = -1;
};

// Starts the program at `path` with `envp` as its environment. It keeps no descriptor of ours but
// its socket and standard error.
inline bool StartHelperProcess(const char* path, char* const envp[], HelperProcess& helper) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return false;
  }
  helper.pid = pid;
  helper.socket = ends[0];
  return true;
}

// Kills the process and reaps it.
inline void StopHelperProcess(HelperProcess& helper) {
  if (helper.pid <= 0) return;
  close(helper.socket);
  kill(helper.pid, SIGKILL);
  int exited = 0;
  while (waitpid(helper.pid, &exited, 0) < 0 && errno == EINTR) {
  }
  helper = HelperProcess();
}

// Whether the process has ended since it was last used (killed from outside, say); one that has is
// reaped and forgotten.
inline bool HelperProcessEnded(HelperProcess& helper) {
  if (helper.pid <= 0) return true;
  int exited = 0;
  if (waitpid(helper.pid, &exited, WNOHANG) == 0) return false;
  close(helper.socket);
  helper = HelperProcess();
  return true;
}

// Lets the process end on its own once its input has ended, for at most `grace`; then kills it.
inline void EndHelperProcess(HelperProcess& helper, std::chrono::milliseconds grace) {
  if (helper.pid <= 0) return;
  shutdown(helper.socket, SHUT_RDWR);
  const auto until = std::chrono::steady_clock::now() + grace;
  int exited = 0;
  for (useconds_t pause = 200;; pause = pause < 20000 ? pause * 2 : pause) {
    const pid_t ended = waitpid(helper.pid, &exited, WNOHANG);
    if (ended == helper.pid || (ended < 0 && errno != EINTR)) {
      close(helper.socket);
      helper = HelperProcess();
      return;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    usleep(pause);
  }
  StopHelperProcess(helper);
}

// Writes all of `data` to a socket. A peer that has gone gives an error here, not a signal.
inline bool SendAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads all of `size` bytes before `deadline` (time_point::max() waits without end); false on end
// of data, an error or the deadline.
inline bool ReceiveAll(
    int fd, void* data, size_t size,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    int wait = -1;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = left.count() > 1 << 30 ? 1 << 30 : static_cast<int>(left.count());
    }
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;  // the deadline is looked at again above
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace TQ::Platform
