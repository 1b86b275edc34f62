// The headless side of the window program's smoke test: the same script handed straight to the
// input injector, on the same headless host and in-process clipboard, then the control's picture
// written as PNG and the clipboard's text printed as one JSON line.
//
// window_replay FILE SCRIPT OUT.png [--size WxH]

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "platform/devices/clipboard/clipboard.h"
#include "platform/runtime_object.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/window/window_session.h"

int main(int argc, char** argv) {
  using namespace TQ::Sample::Window;
  uint32_t width = 800, height = 600;
  const bool sized =
      argc == 6 && std::strcmp(argv[4], "--size") == 0 && TQ::Sample::ParseSize(argv[5], width, height, 4096);
  if (argc != 4 && !sized) {
    std::fprintf(stderr, "usage: window_replay FILE SCRIPT OUT.png [--size WxH]\n");
    return 2;
  }
  std::vector<Step> steps;
  std::string error;
  if (!ReadScript(argv[2], steps, error)) {
    std::fprintf(stderr, "window_replay: %s\n", error.c_str());
    return 2;
  }
  auto backend = std::make_shared<TQ::Platform::Clipboard::CInProcessBackend>();
  TQ::Platform::Clipboard::SetBackend(backend);
  int status = 0;
  try {
    CSession session(argv[1], width, height);
    for (const Step& step : steps) session.Apply(step);
    if (!session.WriteSnapshot(argv[3])) {
      std::fprintf(stderr, "window_replay: cannot write %s\n", argv[3]);
      status = 1;
    }
  } catch (const TQ::CException& e) {
    std::fprintf(stderr, "window_replay: cannot show %s (error %d)\n", argv[1], int(e.GetCode()));
    status = 1;
  } catch (const TQ::Platform::CRuntimeException& e) {
    std::fprintf(stderr, "window_replay: cannot show %s (platform error 0x%08x)\n", argv[1],
                 unsigned(e.GetResult()));
    status = 1;
  }
  const std::optional<std::u16string> text = backend->ReadText();
  std::printf("{\"clipboard\":%s}\n", TQ::Sample::JsonText(text ? std::u16string_view(*text) : u"").c_str());
  TQ::Platform::Clipboard::SetBackend(nullptr);
  return status;
}
