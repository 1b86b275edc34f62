/*
 * Turns the words of a script line into pointer events on a viewer, then reads back what the
 * active tool made of them. The words are parsed and checked before the viewer is touched; then
 * the wanted tool is made current, driven by a drag or a click, and asked for its page and
 * rectangle. That rectangle is mapped back to document units and printed as one JSON line.
 */
#include "samples/area_tool_verbs.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/viewer/tools/tool_cropper.h"
#include "engine/viewer/tools/tool_lens.h"
#include "engine/viewer/tools/tool_snapshot.h"
#include "engine/viewer/viewer.h"

namespace TQ::Sample {

namespace {

// strtoll skips leading white space and takes a sign. The end check refuses "12px", the emptiness
// check refuses "", whose end is already the terminator, and numbers past 64 bits saturate, so the
// range check refuses them too.
std::optional<int32_t> Whole(const std::string& text) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// X Y W H in view pixels; the far corner must stay a 32-bit pixel too.
bool ReadViewRect(std::istringstream& words, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  std::string a, b, c, d;
  if (!(words >> a >> b >> c >> d)) return false;
  const auto px = Whole(a), py = Whole(b), pw = Whole(c), ph = Whole(d);
  if (!px || !py || !pw || !ph) return false;
  // Summed in 64 bits: x 2147483000 with w 1000 gives 2147484000, above 2147483647, and is
  // refused. DragOver depends on this when it adds x + w in 32 bits.
  const int64_t right = int64_t{*px} + *pw, bottom = int64_t{*py} + *ph;
  if (right < INT32_MIN || right > INT32_MAX || bottom < INT32_MIN || bottom > INT32_MAX) return false;
  x = *px, y = *py, w = *pw, h = *ph;
  return true;
}

// Press at the corner, four moves to the far corner, release there: the drag the tools see.
void DragOver(Viewer::CViewer* viewer, int32_t x, int32_t y, int32_t w, int32_t h) {
  viewer->OnPointer(x, y, Viewer::PointerPress);
  // With x 10 and w 30 the moves land on 17, 25, 32 and 40. The product is 64-bit because a large
  // w times 4 would overflow 32 bits.
  for (int i = 1; i <= 4; ++i)
    viewer->OnPointer(static_cast<int32_t>(x + int64_t{w} * i / 4),
                      static_cast<int32_t>(y + int64_t{h} * i / 4), Viewer::PointerMove);
  viewer->OnPointer(x + w, y + h, Viewer::PointerRelease);
}

template <class T>
T* ToolOfMode(Viewer::CViewer* viewer, uint32_t mode) {
  // A current tool that is already a T is kept, state included. Otherwise the mode is switched,
  // and the second cast gives null if that did not bring in a T.
  if (!dynamic_cast<T*>(viewer->GetTool())) viewer->SetToolMode(mode);
  return dynamic_cast<T*>(viewer->GetTool());
}

// A rectangle of the viewer's page space as the page's own box: left, bottom, right, top in the
// document's units, y up, as a crop box is written.
void PrintPageBox(const char* key, Viewer::CViewer* viewer, int32_t page, tq_rect rect, const char* tail) {
  ISmartPtr<Viewer::IViewableDocument> document = viewer->GetDocument();
  if (document && page >= 0) {
    tq_matrix toPage;
    document->GetPageMatrix(static_cast<uint32_t>(page), toPage, 0, document->GetResolution(), 1, 0, 0);
    // The inverse takes the tool's rectangle back to document units. Without one the rectangle is
    // printed unconverted, as it is with no document or a negative page.
    if (toPage.Invert()) toPage.TransformRect(rect);
  }
  std::printf("{\"%s\": [%.3f, %.3f, %.3f, %.3f]%s}\n", key, rect.x, rect.y, rect.x + rect.width,
              rect.y + rect.height, tail);
}

bool WritePpm(const std::string& path, Graphics::IBitmapDataEx* bitmap) {
  const uint32_t format = bitmap->GetFormat();
  // Anything but the two four-channel formats is read as three bytes a pixel, so the caller must
  // pass a 24 or 32-bit colour bitmap. Alpha is dropped.
  const uint32_t step = format == Graphics::BitmapRGBA || format == Graphics::BitmapBGRA ? 4 : 3;
  const bool blueFirst = format == Graphics::BitmapBGR || format == Graphics::BitmapBGRA;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  std::string row(size_t{width} * 3, '\0');
  bool ok = true;
  for (uint32_t y = 0; y < height && ok; ++y) {
    const uint8_t* src = bitmap->GetRow(static_cast<int32_t>(y));
    if (!src) {
      ok = false;
      break;
    }
    for (uint32_t x = 0; x < width; ++x) {
      row[x * 3] = static_cast<char>(src[x * step + (blueFirst ? 2 : 0)]);
      row[x * 3 + 1] = static_cast<char>(src[x * step + 1]);
      row[x * 3 + 2] = static_cast<char>(src[x * step + (blueFirst ? 0 : 2)]);
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  bitmap->GetRow(-1);
  // fclose comes first so that the file is closed even after a failed row; its result counts
  // because buffered bytes may fail to be written only then.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool RunSnapshotVerb(Viewer::CViewer* viewer, std::istringstream& words) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::string out;
  if (!ReadViewRect(words, x, y, w, h) || !(words >> out)) return false;
  auto* tool = ToolOfMode<Viewer::CToolSnapshot>(viewer, Viewer::tool_mode_snapshot);
  if (!tool) return false;
  // The drag has to come before CreateBitmap and GetCropRect, which report on the area it selects.
  DragOver(viewer, x, y, w, h);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = tool->CreateBitmap();
  if (!bitmap || !WritePpm(out, bitmap.Get())) {
    std::fprintf(stderr, "orvane: cannot write %s\n", out.c_str());
    ThrowEngineError(ErrorSystem);
  }
  char tail[64];
  std::snprintf(tail, sizeof tail, ", \"size\": [%u, %u]", bitmap->GetWidth(), bitmap->GetHeight());
  PrintPageBox("snapshot", viewer, tool->GetPage(), tool->GetCropRect(), tail);
  return true;
}

bool RunLensVerb(Viewer::CViewer* viewer, std::istringstream& words) {
  std::string a, b, c, d;
  if (!(words >> a >> b >> c >> d)) return false;
  const auto w = Whole(a), h = Whole(b), x = Whole(c), y = Whole(d);
  // A side of -1 would become 4294967295 in the unsigned casts below. The point itself may be
  // negative.
  if (!w || !h || !x || !y || *w < 0 || *h < 0) return false;
  auto* tool = ToolOfMode<Viewer::CToolLens>(viewer, Viewer::tool_mode_lens);
  if (!tool) return false;
  tool->SetLensSize(static_cast<uint32_t>(*w), static_cast<uint32_t>(*h));
  viewer->OnPointer(*x, *y, Viewer::PointerPress);
  viewer->OnPointer(*x, *y, Viewer::PointerRelease);
  char tail[64];
  std::snprintf(tail, sizeof tail, ", \"zoom\": %.4f", tool->GetZoom());
  PrintPageBox("lens", viewer, tool->GetPage(), tool->GetRect(), tail);
  return true;
}

bool RunCropVerb(Viewer::CViewer* viewer, std::istringstream& words) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ReadViewRect(words, x, y, w, h)) return false;
  auto* tool = ToolOfMode<Viewer::CToolCropper>(viewer, Viewer::tool_mode_cropper);
  if (!tool) return false;
  // Each verb drags a new rectangle, which the cropper starts only without a page.
  tool->Reset();
  DragOver(viewer, x, y, w, h);
  PrintPageBox("crop", viewer, tool->GetPage(), tool->GetCropRect(), "");
  return true;
}

}  // namespace TQ::Sample
