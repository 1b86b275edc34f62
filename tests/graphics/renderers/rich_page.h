/*
 * Builds small scenes in the rich content model, renders them to pixels and scores the result
 * against the same drawing made by an outside program. A test fills a RichPage with vectors whose
 * paths come from PathOf, then hands its content to RenderRich; PdfPath turns the same command
 * string into operators for the PDF that PeerPixels draws. Both routes end in a Pixels value of
 * tightly packed RGB, which Psnr compares and Ink counts. A failed read or lock gives an empty
 * Pixels instead of failing the test, so callers must look out for a Psnr of -1.
 */
#pragma once
// Rich content pages for the rich content renderer's tests: a content of the PDF kind (y up, in
// points) built through the model's API, drawn by the renderer into a memory bitmap on a white
// page, and the same drawing written as a one-page PDF for the peers (mutool draw, pdftoppm) and
// for our page renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Graphics::Test {

// The provider of a content converted from PDF: y up, a page box, no matrix of its own.
class CPdfKindProvider final : public CRefCounter<Content::IRichContentProvider> {
 public:
  CPdfKindProvider(double width, double height, int32_t kind = Content::ProviderPDF)
      : m_box(0, 0, width, height), m_kind(kind) {}
  int32_t GetType() const override { return m_kind; }
  bool GetPageBox(tq_rect& box) override {
    box = m_box;
    return true;
  }
  // Both matrices are identity, so the provider adds no scale or flip to the matrix that
  // RenderRich passes in.
  void GetMatrix(tq_matrix& matrix) override { matrix.SetIdentity(); }
  void GetPlacementMatrix(tq_matrix& matrix) override { matrix.SetIdentity(); }
  int32_t ReleaseNotice() override { return 0; }
  void Load(Content::IRichContentEx*) override {}
  bool Accepts(Content::IRichContentProvider*) override { return true; }
  // Page, document and clipboard requests get null, zero or false, because no document stands
  // behind this provider. It serves drawing only.
  ISmartPtr<IRefObject> AddPageFrom(IRefObject*, uint32_t) override { return nullptr; }
  ISmartPtr<IRefObject> AddPage(double, double, uint32_t) override { return nullptr; }
  Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override { return nullptr; }
  int32_t GetPageIndex() override { return 0; }
  Content::IAutoText* GetAutoTextInfo() override { return nullptr; }
  int32_t ProviderCommand(int32_t) override { return 0; }
  IRefObject* GetBackingObject() override { return nullptr; }
  void Commit(uint32_t) override {}
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double, double, double, double) override { return false; }
  Content::IRichContentEx* GetClipboard() override { return nullptr; }

 private:
  // Private, so the provider cannot live on the stack or be deleted by a test: its reference count
  // decides when it goes.
  ~CPdfKindProvider() override = default;
  tq_rect m_box;
  int32_t m_kind;
};

// A content with its provider; the provider outlives the content.
struct RichPage {
  RichPage(double width, double height, int32_t kind = Content::ProviderPDF)
      : provider(MakeRef<CPdfKindProvider>(width, height, kind)),
        content(ISmartPtr<Content::IRichContentEx>::Adopt(new Content::CRichContent(0, nullptr))) {
    content->SetProvider(provider.Get(), 72);
    content->ClearDeferred();
  }
  // Lets go of the content while the provider is still referenced. Declaring provider before
  // content gives the same order twice over: it is built first, as the constructor body needs, and
  // destroyed last.
  ~RichPage() { content = nullptr; }
  RichPage(const RichPage&) = delete;
  RichPage& operator=(const RichPage&) = delete;

  Content::IRichCollectionEx* Root() { return content->GetRootCollection(); }

  ISmartPtr<CPdfKindProvider> provider;
  ISmartPtr<Content::IRichContentEx> content;
};

// Channels are expected in 0 to 1 and are rounded, so 0.5 gives 127.5 and is stored as 128.
// Nothing clamps them: 1.1 would give 281, which wraps to 25 in a byte.
inline ColorRecord Rgb(double r, double g, double b) {
  ColorRecord colour{};
  colour.tag = ColorTagRGB8;
  colour.data[0] = static_cast<uint8_t>(std::lround(r * 255));
  colour.data[1] = static_cast<uint8_t>(std::lround(g * 255));
  colour.data[2] = static_cast<uint8_t>(std::lround(b * 255));
  return colour;
}

// A path of "M x y", "L x y", "C x1 y1 x2 y2 x3 y3" and "Z" commands, and the same path as PDF
// path operators.
inline Content::IPath* PathOf(Content::IRichContentEx* content, const std::string& commands,
                              bool nonZero = true) {
  // Each figure must start with "M", since only that begins one in the builder. Words that are not
  // commands are skipped without an error.
  Content::IPath* path = content->CreatePath();
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  std::istringstream in(commands);
  std::string op;
  bool open = false;
  while (in >> op) {
    double v[6] = {};
    if (op == "M") {
      in >> v[0] >> v[1];
      // A new "M" ends a figure that was left open, without closing its outline. After "Z" the
      // flag is already false, so no figure is ended twice.
      if (open) builder->EndFigure(false);
      builder->BeginFigure({v[0], v[1]});
      open = true;
    } else if (op == "L") {
      in >> v[0] >> v[1];
      builder->LineTo({v[0], v[1]});
    } else if (op == "C") {
      for (double& x : v) in >> x;
      builder->CurveTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
    } else if (op == "Z") {
      builder->EndFigure(true);
      open = false;
    }
  }
  if (open) builder->EndFigure(false);
  path->SetFlags(nonZero ? Content::PathFillNonZero : 0);
  return path;
}

// Moves each operator behind its operands: "M 0 0 L 10 0 Z" becomes "0 0 m 10 0 l h ". No painting
// operator is added, so the caller appends one. Any word other than M, L or C comes out as "h".
inline std::string PdfPath(const std::string& commands) {
  std::istringstream in(commands);
  std::ostringstream out;
  std::string op;
  while (in >> op) {
    int n = op == "M" || op == "L" ? 2 : op == "C" ? 6 : 0;
    for (int i = 0; i < n; ++i) {
      double v;
      in >> v;
      // The stream's default precision keeps six significant digits, so 123.4567 is written as
      // 123.457 while PathOf uses the full value.
      out << v << ' ';
    }
    out << (op == "M" ? "m " : op == "L" ? "l " : op == "C" ? "c " : "h ");
  }
  return out.str();
}

inline Content::IRichVectorEx* AddVector(Content::IRichCollectionEx* collection, Content::IPath* path,
                                         Content::IBrush* fill, Content::IBrush* stroke = nullptr,
                                         Content::IPen* pen = nullptr) {
  // The current count as index places the new vector after the existing objects. The cast relies
  // on the requested kind being RichObjectVector.
  auto* vector = static_cast<Content::IRichVectorEx*>(
      collection->CreateObject(collection->GetCount(), Content::RichObjectVector));
  vector->SetPath(path);
  // A null brush or pen is not passed on, so the vector keeps whatever it was created with.
  if (fill) vector->SetFillBrush(fill);
  if (stroke) vector->SetStrokeBrush(stroke);
  if (pen) vector->SetPen(pen);
  return vector;
}

// A bitmap of the format over the given rows.
inline ISmartPtr<CStreamBitmap> BitmapOf(uint32_t width, uint32_t height, uint32_t format,
                                         const std::string& rows) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(rows.data(), static_cast<uint32_t>(rows.size()));
  return MakeRef<CStreamBitmap>(stream.Get(), width, height, format);
}

struct Pixels {
  uint32_t width = 0, height = 0;
  std::string rgb;
  // No bounds check: x and y must lie inside the image. With a width of 4, pixel (1, 2) starts at
  // byte (2 * 4 + 1) * 3 = 27. Widening y first keeps the product out of 32-bit arithmetic.
  const uint8_t* At(uint32_t x, uint32_t y) const {
    return reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t{y} * width + x) * 3;
  }
};

// The content drawn at `dpi` on a white page of width × height points.
inline Pixels RenderRich(Content::IRichContent* content, double width, double height, double dpi,
                         uint32_t flags = RenderFlagBlend, uint32_t* status = nullptr) {
  // A point is 1/72 inch, so at 144 dpi s is 2 and a page of 100 × 50 points becomes 200 × 100
  // pixels.
  const double s = dpi / 72;
  const uint32_t w = static_cast<uint32_t>(std::lround(width * s));
  const uint32_t h = static_cast<uint32_t>(std::lround(height * s));
  ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
  ColorRecord white = Rgb(1, 1, 1);
  // The white page is painted in a drawing pass of its own, finished before rendering starts. Ink
  // and the peer comparison both count on that background.
  context->BeginDraw();
  context->Clear(white, true, 1);
  context->EndDraw();
  context->SetQualityLevel(0);
  // Flips y while scaling: content y = 0 lands on height * s, the bottom of the bitmap, and y =
  // height lands on row 0. The clip below is given in points, not pixels.
  const tq_matrix matrix(s, 0, 0, -s, 0, height * s);
  const tq_rect clip(0, 0, width, height);
  bool more = context->StartRendering(context->CreateRichContentRenderer(content), &matrix, &clip, flags);
  while (more) more = context->RenderStep(false);
  // Read after the last step, so that it covers the whole rendering.
  if (status) *status = context->GetStatus();
  Pixels out;
  IWICBitmap* bitmap = context->GetWICBitmap();
  TComPtr<IWICBitmapLock> lock;
  // On failure the result is still empty, with width and height 0, but the status has already been
  // handed over.
  if (!bitmap || FAILED(bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()))) return out;
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;
  lock->GetSize(&out.width, &out.height);
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  out.rgb.resize(size_t{out.width} * out.height * 3);
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      // Rows are stepped by the stride, which may be larger than width * 4. Source pixels are four
      // bytes in blue, green, red order, so the copy swaps the ends and drops the fourth byte.
      const uint8_t* p = data + size_t{y} * stride + size_t{x} * 4;
      char* q = out.rgb.data() + (size_t{y} * out.width + x) * 3;
      q[0] = static_cast<char>(p[2]);
      q[1] = static_cast<char>(p[1]);
      q[2] = static_cast<char>(p[0]);
    }
  }
  return out;
}

inline Pixels ReadPpm(const std::string& path) {
  Pixels pixels;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int top = 0;
  in >> magic >> pixels.width >> pixels.height >> top;
  // Takes exactly one whitespace byte after the header. Skipping all whitespace would be wrong,
  // because the first pixel bytes can have the values of spaces or newlines.
  in.get();
  if (magic != "P6" || top != 255) return {};
  pixels.rgb.resize(size_t{pixels.width} * pixels.height * 3);
  in.read(pixels.rgb.data(), static_cast<std::streamsize>(pixels.rgb.size()));
  // A short read sets the stream's fail state, so a truncated file counts as missing instead of
  // yielding partly black pixels.
  return in ? pixels : Pixels{};
}

// The first page of the PDF by mutool ("mutool") or pdftoppm ("pdftoppm") at `dpi`.
inline Pixels PeerPixels(const std::string& pdf, const std::string& peer, double dpi) {
  Testing::CTempFolder folder("tq-rich-peer");
  const std::string file = folder.Write("page.pdf", pdf);
  const std::string r = std::to_string(static_cast<int>(dpi));
  if (peer == "mutool") {
    Testing::RunProgram(
        {"mutool", "draw", "-q", "-r", r, "-c", "rgb", "-o", folder.File("out.ppm"), file, "1"});
    return ReadPpm(folder.File("out.ppm"));
  }
  // Any name other than "mutool" ends up here. pdftoppm takes a prefix and adds ".ppm" itself, and
  // -singlefile keeps a page number out of the name. The exit status is not looked at: if no file
  // was written, ReadPpm returns an empty image.
  Testing::RunProgram({"pdftoppm", "-r", r, "-singlefile", file, folder.File("out")});
  return ReadPpm(folder.File("out.ppm"));
}

// PSNR over the part both images share; 99 for equal images, -1 when one is missing.
inline double Psnr(const Pixels& a, const Pixels& b) {
  // A size difference does not lower the score, so a test that cares about dimensions must compare
  // them itself. An empty image makes the shared part empty and gives -1.
  const uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  if (w == 0 || h == 0) return -1;
  double squares = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      for (int c = 0; c < 3; ++c) squares += double(p[c] - q[c]) * (p[c] - q[c]);
    }
  }
  const double mse = squares / (3.0 * w * h);
  // Equal images would divide by zero, hence the fixed 99. A difference of 8 in every channel
  // gives a mean square of 64 and about 30.1 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels that differ from white by more than `fuzz` in any channel.
inline uint64_t Ink(const Pixels& image, int fuzz = 25) {
  uint64_t count = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const auto* p = reinterpret_cast<const uint8_t*>(image.rgb.data()) + i;
    // The limit itself does not count: with a fuzz of 25, a channel at 230 is still white and one
    // at 229 is ink.
    if (255 - p[0] > fuzz || 255 - p[1] > fuzz || 255 - p[2] > fuzz) ++count;
  }
  return count;
}

}  // namespace TQ::Graphics::Test
