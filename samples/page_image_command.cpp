/*
 * Draws one page of a document to an image file and reports the image's size as JSON. The
 * arguments are parsed first, then the document is opened, the page's size in pixels is worked out
 * from its box, user unit and rotation, and the page class renders it to an image source. The
 * snapshot of that image goes to the output file, and the JSON line is printed only after the
 * write has succeeded.
 */
#include "samples/page_image_command.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "platform/rt/boundary_guard.h"
#include "platform/xaml/surface_image_source.h"
#include "samples/arguments.h"
#include "samples/security_options.h"
#include "samples/snapshot_writer.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"

namespace TQ {
namespace Sample {

namespace {

// Resolutions beyond this ask for pages of gigapixels: refused as a usage error.
constexpr uint32_t kMaxResolution = 9600;

struct PageImageOptions {
  const char* file = nullptr;
  uint32_t page = 0;
  uint32_t dpi = 96;
  const char* out = nullptr;
};

// File and page are positional, the rest are flag and value pairs. A flag that stands last without
// its value falls through to the refusal, and a repeated flag keeps the last value.
bool ParseOptions(int argc, char** argv, PageImageOptions& options) {
  if (argc < 4) return false;
  options.file = argv[2];
  const std::optional<uint32_t> page = ParseNumber(argv[3]);
  // Pages count from 1 here. Zero must be refused because the caller subtracts 1 from an unsigned
  // number.
  if (!page || *page == 0) return false;
  options.page = *page;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      const std::optional<uint32_t> dpi = ParseNumber(argv[++i]);
      if (!dpi || *dpi == 0 || *dpi > kMaxResolution) return false;
      options.dpi = *dpi;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      options.out = argv[++i];
    } else {
      return false;
    }
  }
  // The output is required although it is given as a flag.
  return options.out != nullptr;
}

// The page's side in pixels at the resolution before rounding: the crop box in user units, turned
// with the page.
void PixelSize(UWP::PDF::Page* page, uint32_t dpi, double& width, double& height) {
  // There are 72 user units to the inch when the user unit is 1: a width of 612 at 96 dpi gives
  // 612 * 96 / 72 = 816 pixels.
  const double scale = page->GetUserUnit() * dpi / 72.0;
  width = page->GetWidth() * scale;
  height = page->GetHeight() * scale;
  // Brings negative and large rotations into 0 to 359: -90 becomes 270 and 450 becomes 90.
  const int32_t turn = ((page->GetRotation() % 360) + 360) % 360;
  if (turn == 90 || turn == 270) std::swap(width, height);
}

}  // namespace

int RunPageImage(int argc, char** argv) {
  PageImageOptions options;
  if (!ParseOptions(argc, argv, options)) return 2;
  try {
    ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(options.file);
    Platform::CRuntimePtr<UWP::PDF::Pages> pages = UWP::PDF::MakePages(doc.Get());
    // Checked before the conversion to a zero-based index, so the index below is within the count.
    if (options.page > static_cast<uint32_t>(pages->GetCount())) {
      std::fprintf(stderr, "orvane: the document has %d pages\n", pages->GetCount());
      return 1;
    }
    Platform::CRuntimePtr<UWP::PDF::Page> page = pages->GetPage(static_cast<int32_t>(options.page - 1));
    double width = 0, height = 0;
    PixelSize(page.Get(), options.dpi, width, height);
    const UWP::Graphics::tq_matrix matrix = page->GetMatrix(0, static_cast<int32_t>(options.dpi), 1, 0, 0);
    // The image context refuses a size past the pixel budget before it allocates anything.
    Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> image =
        page->RenderToImageSource(width, height, matrix, 0, -1, Platform::Color{255, 255, 255, 255}, nullptr);
    if (!image) {
      std::fprintf(stderr, "orvane: no device to draw the page\n");
      return 1;
    }
    // The size is read back from the image, since the computed width and height may have
    // fractions. The file and the JSON line both use these whole numbers.
    const auto w = static_cast<uint32_t>(image->GetPixelWidth());
    const auto h = static_cast<uint32_t>(image->GetPixelHeight());
    if (!WriteSnapshotPicture(options.out, image->Snapshot(), w, h)) {
      std::fprintf(stderr, "orvane: cannot write %s\n", options.out);
      return 1;
    }
    std::printf("{\"width\":%u,\"height\":%u}\n", w, h);
    return 0;
  } catch (const Platform::CRuntimeException& e) {
    std::fprintf(stderr, "orvane: failed with 0x%08X\n", static_cast<uint32_t>(e.GetResult()));
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
