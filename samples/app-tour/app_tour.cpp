// app-tour: a program built only against the generated public headers. It runs the tours one
// after another, and after each checks that no runtime object of the library is left alive and
// that the library could unload.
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
    int result = 1;
    try {
      result = tours[i].run();
    } catch (const Platform::CRuntimeException& e) {
      std::fprintf(stderr, "app-tour: %s: raised 0x%08x\n", tours[i].name,
                   static_cast<unsigned>(e.GetResult()));
    }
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
