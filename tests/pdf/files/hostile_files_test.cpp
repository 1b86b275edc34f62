#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "samples/document_walk.h"
#include "tests/pdf/files/fixture_set.h"

#if defined(__SANITIZE_ADDRESS__)
#define TQ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_TEST_ASAN 1
#endif
#endif

namespace TQ {
namespace PDF {
namespace {

using namespace Test;

constexpr int kSecondsLimit = 30;
constexpr long kMemoryLimitKb = 1024 * 1024;

// Exit codes of the child.
constexpr int kChildDone = 0;          // opened and walked, or stopped by an engine error
constexpr int kChildForeignError = 3;  // anything but an engine error escaped

struct ChildOutcome {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  bool overMemory = false;
  long peakKb = 0;
  double seconds = 0;
};

long PeakRssKb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* status = fopen(path, "r");
  if (!status) return 0;
  long peak = 0;
  char line[256];
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
  }
  fclose(status);
  return peak;
}

// Runs `body` in a child process that is killed when it runs too long or its resident memory
// passes the limit, so that a runaway file fails the test instead of the machine. Without
// AddressSanitizer (whose shadow memory defeats it) the address space is capped as well.
ChildOutcome RunInChild(const std::function<int()>& body) {
  fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
#ifndef TQ_TEST_ASAN
    const rlimit limit{rlim_t{4} * kMemoryLimitKb * 1024, rlim_t{4} * kMemoryLimitKb * 1024};
    setrlimit(RLIMIT_AS, &limit);
#endif
    int code = kChildForeignError;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  ChildOutcome outcome;
  if (pid < 0) return outcome;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) {
      outcome.peakKb = std::max(outcome.peakKb, usage.ru_maxrss);
      if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
      }
      return outcome;
    }
    outcome.peakKb = std::max(outcome.peakKb, PeakRssKb(pid));
    if (outcome.peakKb > kMemoryLimitKb) outcome.overMemory = true;
    if (outcome.seconds > kSecondsLimit) outcome.timedOut = true;
    if (outcome.overMemory || outcome.timedOut) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Opens the file in a child, asks for the pages and walks every object and stream; the result
// is "N pages" or the text of the engine error that stopped the opening. An engine error in the
// walk after the opening is a clean end: hostile objects may well be unreadable.
std::string OpenInChild(const std::string& name, ChildOutcome& outcome) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  outcome = RunInChild([&] {
    close(fds[0]);
    std::string result;
    try {
      std::unique_ptr<CDom> dom = OpenFixture(name);
      result = std::to_string(PageTree(*dom)->GetCount()) + " pages";
      try {
        Sample::WalkDocument(*dom);
      } catch (const IException&) {
      }
    } catch (const IException& e) {
      result = EngineErrorText(e.GetCode());
    }
    const bool written = write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    close(fds[1]);
    return written ? kChildDone : kChildForeignError;
  });
  close(fds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  return result;
}

// Every hostile file ends quickly within memory, and gives what is stated for it: where qpdf or
// mutool find pages, the page count of one of them; where neither does, a clean refusal or an
// empty document.
TEST(HostileFiles, EachFileOpensWithItsPagesOrFailsWithItsErrorQuicklyWithinMemory) {
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {
      {"hostile_nested_arrays.pdf", "1 pages"},
      {"hostile_nested_arrays_open.pdf", "1 pages"},
      // The font of the leaf listed twice cannot be read: copying the page does not read it.
      {"hostile_leaf_twice_bad_offset.pdf", "3 pages"},
      {"hostile_prev_self.pdf", "1 pages"},
      {"hostile_prev_loop.pdf", "1 pages"},
      {"hostile_xrefstm_self.pdf", "1 pages"},
      {"hostile_subsection_huge.pdf", "1 pages"},
      {"hostile_xrefstream_size.pdf", "1 pages"},
      {"hostile_xrefstream_w9.pdf", "1 pages"},
      {"hostile_xrefstream_w0.pdf", "1 pages"},
      {"hostile_xrefstream_odd_index.pdf", "1 pages"},
      {"hostile_xrefstream_index_huge.pdf", "1 pages"},
      {"hostile_objstm_n_huge.pdf", "ErrorInvalidFormat!"},
      {"hostile_objstm_first_beyond.pdf", "ErrorInvalidFormat!"},
      {"hostile_unclosed_strings.pdf", "1 pages"},
      {"hostile_length_self.pdf", "1 pages"},
      {"hostile_flate_bomb.pdf", "1 pages"},
  };
  std::set<std::string> stated;
  for (const Case& c : cases) stated.insert(c.name);
  const std::vector<FixtureFile> files = FilesOf("hostile");
  ASSERT_FALSE(files.empty());
  for (const FixtureFile& file : files)
    EXPECT_TRUE(stated.count(file.name)) << file.name << ": nothing stated";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOutcome outcome;
    EXPECT_EQ(OpenInChild(c.name, outcome), c.result);
    EXPECT_FALSE(outcome.timedOut) << outcome.seconds << " s";
    EXPECT_FALSE(outcome.overMemory) << outcome.peakKb << " KB";
    EXPECT_LT(outcome.peakKb, kMemoryLimitKb);
    EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, kChildDone);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
