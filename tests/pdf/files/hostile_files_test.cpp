#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// Opens the file, walks every object and stream and asks for the pages; an engine error at
// any point is a clean end.
int OpenAndWalk(const std::string& name) {
  try {
    std::unique_ptr<CDom> dom = OpenFixture(name);
    Sample::WalkDocument(*dom);
    PageTree(*dom)->GetCount();
  } catch (const IException&) {
  }
  return kChildDone;
}

TEST(HostileFiles, EndQuicklyWithinMemoryWithAnEngineErrorOrAnOpenDocument) {
  const std::vector<FixtureFile> files = FilesOf("hostile");
  ASSERT_FALSE(files.empty());
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.name);
    const ChildOutcome outcome = RunInChild([&] { return OpenAndWalk(file.name); });
    EXPECT_FALSE(outcome.timedOut) << outcome.seconds << " s";
    EXPECT_FALSE(outcome.overMemory) << outcome.peakKb << " KB";
    EXPECT_LT(outcome.peakKb, kMemoryLimitKb);
    EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, kChildDone);
  }
}

// The named files must not merely end: the engine makes a usable document of them.
TEST(HostileFiles, LoopingChainsAndSelfReferencesStillOpen) {
  struct Case {
    const char* name;
    uint32_t pages;
  } cases[] = {
      {"hostile_prev_self.pdf", 1},   {"hostile_prev_loop.pdf", 1},       {"hostile_xrefstm_self.pdf", 1},
      {"hostile_length_self.pdf", 1}, {"hostile_subsection_huge.pdf", 1}, {"hostile_unclosed_strings.pdf", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildOutcome outcome = RunInChild([&] {
      std::unique_ptr<CDom> dom = OpenFixture(c.name);
      return PageTree(*dom)->GetCount() == c.pages ? kChildDone : 1;
    });
    EXPECT_TRUE(outcome.exited && outcome.exitCode == kChildDone)
        << "exit " << outcome.exitCode << ", signal " << outcome.signal << ", " << outcome.seconds << " s";
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
