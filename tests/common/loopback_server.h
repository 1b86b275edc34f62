#pragma once
// A test web server of our own (tests/os/http_test_server.py) on 127.0.0.1: started with its
// options, stopped (killed) with the object. No other address is ever contacted.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TQ::Testing {

class CLoopbackServer {
 public:
  CLoopbackServer(const std::string& log, const std::vector<std::string>& options) : m_log(log) {
    std::vector<std::string> args = {"python3", std::string(TQ_SOURCE_DIR) + "/tests/os/http_test_server.py",
                                     log};
    args.insert(args.end(), options.begin(), options.end());
    int pipes[2];
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipes[1]);
    // The server prints its port once it listens.
    std::string line;
    char c = 0;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipes[0]);
    m_port = atoi(line.c_str());
  }
  ~CLoopbackServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CLoopbackServer(const CLoopbackServer&) = delete;
  CLoopbackServer& operator=(const CLoopbackServer&) = delete;

  bool Ok() const { return m_port > 0; }
  std::string Url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
  }
  int Port() const { return m_port; }
  // A port of 127.0.0.1 that nothing listens on: bound, then closed again.
  static int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    close(s);
    return port;
  }
  // The lines the server logged, and how many contain `needle`.
  std::string Log() const {
    std::ifstream in(m_log, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Count(const std::string& needle) const {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  std::string m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace TQ::Testing
