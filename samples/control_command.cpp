#include "samples/control_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "samples/arguments.h"
#include "samples/png_writer.h"
#include "samples/security_options.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ {
namespace Sample {

namespace {

struct ControlOptions {
  const char* file = nullptr;
  uint32_t width = 800;
  uint32_t height = 1000;
  float dpi = 96.0f;
  std::optional<uint32_t> steps;
  const char* out = nullptr;
};

// The names of the typed events of the kinds, and of the control's own kinds.
const char* EventName(int32_t kind) {
  switch (kind) {
    case 1:
      return "AttachDoc";
    case 2:
      return "DetachDoc";
    case 3:
      return "DocActivity";
    case 4:
      return "Invalidate";
    case 5:
      return "ChangedActPage";
    case 6:
      return "ChangedPageVisibility";
    case 7:
      return "ChangedLayout";
    case 8:
      return "ScrolledCanvas";
    case 9:
      return "ChangedConfig";
    case 10:
      return "ChangedMarking";
    case 11:
      return "ChangedThumbMarking";
    case 12:
      return "PDFEvent";
    case 13:
      return "XPSLinkEvent";
    case 14:
      return "PopupEvent";
    case 15:
      return "LinkEvent";
    case 16:
      return "UndoEvent";
    case 257:
      return "OverlayShown";
    case 258:
      return "OverlayHidden";
    case 259:
      return "RedrawStarting";
    case 260:
      return "RedrawFinished";
    case 4098:
      return "ChangeActPage";
    case 4099:
      return "ScrollCanvas";
    case 4100:
      return "Mouse";
    case 4101:
      return "Keyboard";
    case 4102:
      return "Tool";
    case 4103:
      return "TextEditorEvent";
    case 4104:
      return "MediaPlayerEvent";
    default:
      return "Other";
  }
}

int ParseOptions(int argc, char** argv, ControlOptions& o) {
  if (argc < 3) return 2;
  o.file = argv[2];
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) return 2;
    const char* value = argv[++i];
    const std::optional<uint32_t> number = ParseNumber(value);
    if (std::strcmp(option, "--size") == 0) {
      // Sizes in device-independent units; the surface refuses what it cannot hold.
      if (!ParseSize(value, o.width, o.height, 1000000)) return 2;
    } else if (std::strcmp(option, "--dpi") == 0) {
      char* end = nullptr;
      const double dpi = std::strtod(value, &end);
      if (!*value || *end || !(dpi >= 24 && dpi <= 960)) return 2;
      o.dpi = static_cast<float>(dpi);
    } else if (std::strcmp(option, "--steps") == 0) {
      if (!number) return 2;
      o.steps = number;
    } else if (std::strcmp(option, "-o") == 0) {
      o.out = value;
    } else {
      return 2;
    }
  }
  return 0;
}

bool EndsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// One row of the picture's pixels (premultiplied B, G, R, A over the page background the viewer
// paints, so alpha is full where it drew) as R, G, B.
void RgbRow(const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t y, uint32_t width, uint8_t* rgb) {
  const uint8_t* src = picture.pixels.data() + size_t{y} * picture.stride;
  for (uint32_t x = 0; x < width; ++x) {
    rgb[x * 3] = src[x * 4 + 2];
    rgb[x * 3 + 1] = src[x * 4 + 1];
    rgb[x * 3 + 2] = src[x * 4];
  }
}

// P6, a row at a time.
bool WritePpm(std::FILE* file, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
              uint32_t height) {
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  std::vector<uint8_t> row(size_t{width} * 3);
  for (uint32_t y = 0; y < height; ++y) {
    RgbRow(picture, y, width, row.data());
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
  }
  return true;
}

bool WritePng(std::FILE* file, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
              uint32_t height) {
  std::vector<uint8_t> rgb(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) RgbRow(picture, y, width, rgb.data() + size_t{y} * width * 3);
  return WriteRgbPng(file, rgb.data(), width, height);
}

bool WritePicture(const char* path, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
                  uint32_t height) {
  width = std::min<uint32_t>(width, static_cast<uint32_t>(picture.width));
  height = std::min<uint32_t>(height, static_cast<uint32_t>(picture.height));
  if (width == 0 || height == 0) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = EndsWith(path, ".png") ? WritePng(file, picture, width, height)
                                              : WritePpm(file, picture, width, height);
  return std::fclose(file) == 0 && written;
}

}  // namespace

int RunControl(int argc, char** argv) {
  ControlOptions options;
  if (ParseOptions(argc, argv, options) != 0) return 2;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(options.file);
  ISmartPtr<TQ::Viewer::IViewableDocument> viewable =
      ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(doc->CreateViewable());

  UWP::Testing::CUiHost host(options.dpi);
  host.onEvent = [](int32_t kind) { std::printf("{\"kind\":%d,\"name\":\"%s\"}\n", kind, EventName(kind)); };
  UWP::PDFOrvaneControl* control = host.Activate();
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document =
      UWP::Viewer::ViewableDocument::Wrap(viewable.Get());
  // The control is placed and laid out first, then shown the document, as an app's page does.
  host.Layout(options.width, options.height);
  control->SetDocument(document.Get());
  bool finished = false;
  if (options.steps) {
    host.Pump(*options.steps);
    finished = host.Count(260) != 0;
  } else {
    finished = host.PumpUntilPicture();
  }

  TQ::Viewer::IViewer* viewer = control->GetEngineViewer();
  const uint32_t viewWidth = viewer ? viewer->GetViewWidth() : 0;
  const uint32_t viewHeight = viewer ? viewer->GetViewHeight() : 0;
  const int32_t current = viewer ? viewer->GetCanvas()->GetCurrentPage() : -1;
  std::printf("{\"width\":%u,\"height\":%u,\"page\":%d,\"pages\":%u,\"draws\":%zu}\n", viewWidth, viewHeight,
              current + 1, viewable->GetPageCount(), host.Count(259));
  int status = options.steps || finished ? 0 : 1;
  if (options.out && !WritePicture(options.out, host.Snapshot(), viewWidth, viewHeight)) {
    std::fprintf(stderr, "orvane: cannot write %s\n", options.out);
    status = 1;
  }
  host.onEvent = nullptr;
  control->SetDocument(nullptr);
  document.Reset();
  host.Release();
  return status;
}

}  // namespace Sample
}  // namespace TQ
