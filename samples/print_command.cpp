#include "samples/print_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/documents/composite_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/d2d/print_target.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "samples/arguments.h"
#include "samples/compose_command.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr double kPixelsPerMillimetre = 96.0 / 25.4;

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::optional<double> ParsePositive(const char* text, double largest) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value) || value < 0 || value > largest) return std::nullopt;
  return value;
}

// "a4", "letter" or "WxH" in millimetres.
bool ParsePaper(const char* text, double& width, double& height) {
  if (std::strcmp(text, "a4") == 0) {
    width = 210;
    height = 297;
    return true;
  }
  if (std::strcmp(text, "letter") == 0) {
    width = 215.9;
    height = 279.4;
    return true;
  }
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string w(text, x);
  const auto a = ParsePositive(w.c_str(), 5000), b = ParsePositive(x + 1, 5000);
  if (!a || !b || *a <= 0 || *b <= 0) return false;
  width = *a;
  height = *b;
  return true;
}

std::optional<Print::PrintPageSelection> ParseSelection(const char* text) {
  static const char* const kNames[] = {"all", "odd", "even", nullptr, "fronts", "backs"};
  for (int i = 0; i < 6; ++i)
    if (kNames[i] && std::strcmp(text, kNames[i]) == 0) return static_cast<Print::PrintPageSelection>(i);
  return std::nullopt;
}

std::optional<Print::PrintScaling> ParseScaling(const char* text) {
  static const char* const kNames[] = {"none", "fit-printable", "shrink-printable", "fit-paper",
                                       "shrink-paper"};
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(text, kNames[i]) == 0) return static_cast<Print::PrintScaling>(i);
  return std::nullopt;
}

class CSheetReporter final : public Print::IPrintCallback {
 public:
  bool OnSheet(uint32_t page, uint32_t sheet, uint32_t) override {
    std::printf("{\"sheet\": %u, \"page\": %u}\n", sheet + 1, page + 1);
    return true;
  }
};

bool WritePreview(const std::string& path, Graphics::IBitmapData* preview) {
  ISmartPtr<Graphics::IBitmapDataEx> rgb = preview->ConvertTo(Graphics::BitmapRGB);
  if (!rgb) return false;
  const uint32_t width = rgb->GetWidth(), height = rgb->GetHeight();
  std::string pixels;
  pixels.reserve(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    if (!row) return false;
    pixels.append(reinterpret_cast<const char*>(row), size_t{width} * 3);
  }
  rgb->GetRow(-1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, reinterpret_cast<const uint8_t*>(pixels.data()), width, height);
  return std::fclose(file) == 0 && written;
}

}  // namespace

int RunPrint(int argc, char** argv) {
  if (argc < 5) return kUsageError;
  const std::string path = argv[2];
  std::optional<std::string> out, pages;
  std::optional<Print::PrintPageSelection> selection;
  std::optional<Print::PrintScaling> scaling;
  std::optional<uint32_t> preview, mode, dpi;
  uint32_t maxWidth = 0, maxHeight = 0;
  double paperWidth = 210, paperHeight = 297, margin = 0;
  bool reverse = false, noAutoRotate = false, noCenter = false, perPagePaper = false, havePaper = false,
       haveMargin = false;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--reverse") == 0 && !reverse) {
      reverse = true;
      continue;
    }
    if (std::strcmp(option, "--no-auto-rotate") == 0 && !noAutoRotate) {
      noAutoRotate = true;
      continue;
    }
    if (std::strcmp(option, "--no-center") == 0 && !noCenter) {
      noCenter = true;
      continue;
    }
    if (std::strcmp(option, "--per-page-paper") == 0 && !perPagePaper) {
      perPagePaper = true;
      continue;
    }
    if (i + 1 >= argc) return kUsageError;
    const char* value = argv[++i];
    if (std::strcmp(option, "-o") == 0 && !out) {
      out = value;
    } else if (std::strcmp(option, "--pages") == 0 && !pages) {
      pages = value;
    } else if (std::strcmp(option, "--select") == 0 && !selection) {
      selection = ParseSelection(value);
      if (!selection) {
        std::fprintf(stderr, "orvane: unknown selection %s\n", value);
        return 1;
      }
    } else if (std::strcmp(option, "--scaling") == 0 && !scaling) {
      scaling = ParseScaling(value);
      if (!scaling) return kUsageError;
    } else if (std::strcmp(option, "--paper") == 0 && !havePaper) {
      if (!ParsePaper(value, paperWidth, paperHeight)) return kUsageError;
      havePaper = true;
    } else if (std::strcmp(option, "--margin") == 0 && !haveMargin) {
      const auto m = ParsePositive(value, 1000);
      if (!m) return kUsageError;
      margin = *m;
      haveMargin = true;
    } else if (std::strcmp(option, "--mode") == 0 && !mode) {
      mode = ParseNumber(value);
      if (!mode || *mode > 3) return kUsageError;
    } else if (std::strcmp(option, "--dpi") == 0 && !dpi) {
      dpi = ParseNumber(value);
      if (!dpi || *dpi == 0 || *dpi > 9600) return kUsageError;
    } else if (std::strcmp(option, "--preview") == 0 && !preview) {
      preview = ParseNumber(value);
      if (!preview || *preview == 0) return kUsageError;
    } else if (std::strcmp(option, "--max") == 0 && maxWidth == 0) {
      if (!ParseSize(value, maxWidth, maxHeight, 16384)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  if (!out || out->empty()) return kUsageError;
  if (preview ? (maxWidth == 0 || !EndsWith(*out, ".png")) : !EndsWith(*out, ".pdf")) return kUsageError;
  if (pages && selection && *selection != Print::PageSelectionRange) return kUsageError;
  if (2 * margin >= std::min(paperWidth, paperHeight)) return kUsageError;

  ISmartPtr<IBaseDocument> document;
  if (EndsWith(path, ".json")) {
    document = ISmartPtr<IBaseDocument>(OpenComposeSpec(path.c_str()).Get());
  } else {
    document = OpenDocumentFile(path);
  }
  if (!document) return 1;
  ISmartPtr<CPrintProvider> provider;
  CApp::Instance()->CreatePrintProvider(provider, document.Get(), nullptr);
  if (!provider) return 1;

  provider->SetPageSelection(pages ? Print::PageSelectionRange : selection.value_or(Print::PageSelectionAll));
  if (pages) {
    const WString text = OS::CSystemTools::Instance()->MultiByteToWide(pages->c_str(), -1, OS::CodePageUtf8);
    provider->SetPageRangeText(text.c_str());
  }
  provider->SetReverseOrder(reverse);
  if (scaling) provider->SetScaling(*scaling);
  provider->SetAutoRotate(!noAutoRotate);
  provider->SetCenter(!noCenter);
  provider->SetPerPagePaper(perPagePaper ? 1 : 0);
  provider->SetPrintMode(static_cast<int32_t>(mode.value_or(0)));
  provider->SetRenderFlags(Graphics::RenderFlagBlend);
  const Print::PaperSize paper{paperWidth * kPixelsPerMillimetre, paperHeight * kPixelsPerMillimetre};
  const double inset = margin * kPixelsPerMillimetre;
  const tq_rect printable(inset, inset, paper.width - 2 * inset, paper.height - 2 * inset);
  const uint32_t resolution = dpi.value_or(300);

  if (preview) {
    provider->Prepare(nullptr, paper, printable, resolution);
    if (*preview > provider->GetSheetCount()) {
      std::fprintf(stderr, "orvane: there is no sheet %u (there are %u)\n", *preview,
                   provider->GetSheetCount());
      ThrowEngineError(ErrorInvalidParam);
    }
    ISmartPtr<Graphics::IBitmapData> bitmap = ISmartPtr<Graphics::IBitmapData>::Adopt(
        provider->RenderPreviewBitmap(*preview - 1, maxWidth, maxHeight));
    if (!bitmap) ThrowEngineError(ErrorInvalidParam);
    if (!WritePreview(*out, bitmap.Get())) {
      std::fprintf(stderr, "orvane: cannot write %s\n", out->c_str());
      return 1;
    }
    std::printf("{\"width\": %u, \"height\": %u}\n", bitmap->GetWidth(), bitmap->GetHeight());
    return 0;
  }

  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(out->c_str(), -1, OS::CodePageUtf8);
  ISmartPtr<IStream> stream(
      OS::CFileSystem::Instance().Open(wide.c_str(), OS::CreateOrTruncate, OS::AccessWrite).Get());
  TComPtr<IUnknown> target = Print::CreateStreamPrintTarget(stream.Get());
  provider->Prepare(target.Get(), paper, printable, resolution);
  target.Reset();
  CSheetReporter reporter;
  provider->Start(&reporter);
  std::printf("{\"sheets\": %u, \"bytes\": %llu}\n", provider->GetSheetCount(),
              static_cast<unsigned long long>(stream->GetSize()));
  return 0;
}

}  // namespace Sample
}  // namespace TQ
