// app-tour: a program built only against the generated public headers. It makes its main thread
// a user-interface thread, as an application's host does, and runs the tours one after another
// as calls queued on that thread's dispatcher; after each it lets the dispatcher go and checks
// that no runtime object of the library is left alive and that the library could unload.
//
// usage: app-tour [TOUR...]    (no names: every tour)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rt/core_dispatcher.h"
#include "platform/rt/rt_object.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/runtime_base.h"

namespace AppTour {

int Fail(const char* tour, const char* what) {
  std::fprintf(stderr, "app-tour: %s: %s\n", tour, what);
  return 1;
}

namespace {

struct CTourFolder {
  std::string path;
  CTourFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/app-tour-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~CTourFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

CTourFolder& Folder() {
  static CTourFolder folder;
  return folder;
}

}  // namespace

std::string TourFile(const std::string& name) { return Folder().path + "/" + name; }

bool RunTool(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), ::environ) != 0) return false;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Runs `tour` as a call on the calling thread's dispatcher, made for it and gone when it returns.
int RunOnDispatcherThread(const Tour& tour) {
  using namespace TQ::Platform;
  int result = 1;
  {
    CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::CreateForCurrentThread();
    CRuntimePtr<CAsyncAction> call = dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] {
      try {
        result = tour.run();
      } catch (const CRuntimeException& e) {
        std::fprintf(stderr, "app-tour: %s: raised 0x%08x\n", tour.name,
                     static_cast<unsigned>(e.GetResult()));
        result = 1;
      }
    });
    // The tour may queue calls of its own; they run before the dispatcher goes.
    dispatcher->RunUntilIdle();
    if (call->GetStatus() != AsyncStatus::Completed)
      result += Fail(tour.name, "the dispatched call did not complete");
  }
  return result;
}

}  // namespace

}  // namespace AppTour

int main(int argc, char** argv) {
  using namespace TQ;
  int count = 0;
  const AppTour::Tour* tours = AppTour::Tours(&count);
  int failures = 0, ran = 0;
  for (int i = 0; i < count; ++i) {
    bool wanted = argc < 2;
    for (int a = 1; a < argc; ++a) wanted = wanted || std::strcmp(argv[a], tours[i].name) == 0;
    if (!wanted) continue;
    ++ran;
    int result = AppTour::RunOnDispatcherThread(tours[i]);
    if (Platform::GetLiveObjectCount() != 0)
      result += AppTour::Fail(tours[i].name, "runtime objects left alive");
    if (!UWP::DllCanUnloadNow()) result += AppTour::Fail(tours[i].name, "the library cannot unload");
    std::printf("%s: %s\n", tours[i].name, result == 0 ? "ok" : "FAILED");
    failures += result != 0;
  }
  if (ran == 0) {
    std::fprintf(stderr, "app-tour: no such tour\n");
    return 2;
  }
  return failures ? 1 : 0;
}
