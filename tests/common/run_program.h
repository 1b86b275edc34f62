#pragma once
// Runs a program with an argument vector, no shell in between: arguments such as passwords reach
// it as they are, whatever characters they hold.

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace TQ::Testing {

struct ProgramResult {
  int status = -1;  // exit status; -1 when it did not start or did not exit normally
  std::string output;
};

// Runs `args[0]` (looked up on PATH) and collects its standard output and, unless `errors` is
// false, its error output.
inline ProgramResult RunProgram(const std::vector<std::string>& args, bool errors = true) {
  ProgramResult result;
  if (args.empty()) return result;
  int pipes[2];
  if (pipe(pipes) != 0) return result;
  const pid_t child = fork();
  if (child < 0) {
    close(pipes[0]);
    close(pipes[1]);
    return result;
  }
  if (child == 0) {
    dup2(pipes[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(errors ? pipes[1] : null, STDERR_FILENO);
    close(pipes[0]);
    close(pipes[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipes[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipes[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipes[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace TQ::Testing
