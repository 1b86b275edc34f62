// app-tour: a program built only against the generated public headers. It runs the tours one
// after another, and after each checks that no runtime object of the library is left alive and
// that the library could unload.
//
// usage: app-tour [TOUR...]    (no names: every tour)

#include <cstring>
#include <string>

#include "platform/rt/rt_object.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/runtime_base.h"

namespace AppTour {

int Fail(const char* tour, const char* what) {
  std::fprintf(stderr, "app-tour: %s: %s\n", tour, what);
  return 1;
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
