/*
 * Implements a viewable document whose pages are computed rather than read from a file.
 * CreateCustomViewDocument checks the page count and makes a CCustomViewDocument, which answers
 * the viewer's questions about size, matrix, label and links from constants and the page index.
 * For drawing it starts a CPageRenderer, which paints the page and its two bars with the matrix it
 * was given. The link rectangles are shared by the renderer and the hit test, so what is painted
 * and what reacts stay the same.
 */
#include "samples/custom_view_document.h"

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/hot_spot.h"

namespace TQ::Sample {

namespace {

constexpr double kWidth = 612, kHeight = 792;
const tq_rect kLocalLink{72, 72, 200, 40};
const tq_rect kExternalLink{72, 144, 200, 40};

// The braces zero the whole record first, so the data bytes past the third are 0.
ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r;
  c.data[1] = g;
  c.data[2] = b;
  return c;
}

// The remainder by 56 keeps each channel between 200 and 255, light enough for the bars to stand
// out. Page 0 gives (200, 200, 200) and page 1 gives (237, 253, 215); the sequence starts again
// after 56 pages.
ColorRecord PageColor(uint32_t page) {
  return Rgb(static_cast<uint8_t>(200 + (page * 37) % 56), static_cast<uint8_t>(200 + (page * 53) % 56),
             static_cast<uint8_t>(200 + (page * 71) % 56));
}

// All four edges count as inside, so the point (272, 112) still hits the local link.
bool Contains(const tq_rect& r, double x, double y) {
  return x >= r.x && y >= r.y && x <= r.x + r.width && y <= r.y + r.height;
}

// Draws a page in one block: its colour, then the two link bars.
class CPageRenderer final : public Graphics::IRenderer {
 public:
  CPageRenderer(Graphics::IDrawingContextEx* context, uint32_t page) : m_context(context), m_page(page) {}
  // Copies the matrix, so that Next does not depend on the caller's pointer. With null the default
  // matrix stays in place.
  void Begin(int32_t, const tq_matrix* matrix, const tq_rect*, uint32_t) override {
    if (matrix) m_matrix = *matrix;
  }
  // The page colour has to come first, because it would cover bars painted before it. One call
  // draws everything, hence the false.
  bool Next() override {
    Fill({0, 0, kWidth, kHeight}, PageColor(m_page));
    Fill(kLocalLink, Rgb(40, 90, 200));
    Fill(kExternalLink, Rgb(200, 60, 40));
    return false;
  }
  void SetActive(bool) override {}
  uint32_t GetStatus() override { return 0; }

 private:
  void Fill(const tq_rect& r, const ColorRecord& colour) {
    // The corners run around the rectangle from its origin; the matrix goes to the context with
    // them, so they stay in page units.
    const tq_point corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const double none = 0;
    m_context->DrawPolygon(corners, 4, none, m_matrix, colour, true, false, 1, 1);
  }

  // A plain pointer that holds no reference: the context has to outlive the renderer's last call
  // to Next.
  Graphics::IDrawingContextEx* m_context;
  uint32_t m_page;
  tq_matrix m_matrix;
};

class CCustomViewDocument final : public Viewer::CBaseDocumentProvider {
 public:
  explicit CCustomViewDocument(uint32_t pages) : m_pages(pages) {}

  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override { return m_pages; }
  void GetPageBox(uint32_t index, double& width, double& height) override {
    Check(index);
    width = kWidth;
    height = kHeight;
  }
  bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                       uint32_t) override {
    Check(index);
    // Drawing needs the extended context interface. A context without it gets false and nothing is
    // drawn, whereas a bad index has already thrown.
    auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
    if (!drawing) return false;
    return drawing->StartRendering(new CPageRenderer(drawing, index), &matrix, nullptr, 0);
  }
  // No document of a file kind stands behind the pages.
  IBaseDocument* GetDocument() override { return nullptr; }
  IBaseDocument* AttachObserver(IRefObject* observer) override {
    return Viewer::AttachViewer<IBaseDocument>(m_observer, observer, nullptr);
  }
  void GetPageLabel(WString& label, uint32_t index) override {
    Check(index);
    // The sum is made in 64 bits, so adding 1 cannot wrap. Digits are plain ASCII, so they can be
    // copied one by one into the wide string.
    const std::string digits = std::to_string(uint64_t{index} + 1);
    label.assign(digits.begin(), digits.end());
  }
  // Page space is the page box, y down; rotation turns it about its centre.
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override {
    Check(index);
    // Page units are 1/72 inch: a resolution of 144 at zoom 1 gives a scale of 2.
    const double s = resolution / 72 * zoom;
    // True for quarter turns, where width and height change places. It holds for negative angles
    // too, as -90 % 180 is -90 and not 0.
    const bool turned = rotation % 180 != 0;
    matrix = tq_matrix();
    // The page centre goes to the origin before scaling and turning, so both act about the centre.
    // The last step moves it to the centre of the turned box plus the offset: at scale 2 and 90
    // degrees without offset that is (792, 612), half of 1584 by 1224.
    matrix.Translate(-kWidth / 2, -kHeight / 2, true);
    matrix.Scale(s, s, true);
    matrix.Rotate(rotation, true);
    matrix.Translate((turned ? kHeight : kWidth) * s / 2 + offsetX,
                     (turned ? kWidth : kHeight) * s / 2 + offsetY, true);
  }
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t) override {
    return DrawPageDefault(index, context, matrix, flags);
  }
  void GetPageText(WString& text, uint32_t index, uint32_t) override {
    // The pages hold no text, but a bad index is still an error and the caller's old text is
    // cleared.
    Check(index);
    text.clear();
  }
  IRefObject* GetTextRegions(uint32_t index, uint32_t) override {
    Check(index);
    return nullptr;
  }
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override {
    Check(index);
    // The two areas do not overlap: there is nothing below the first hot spot.
    if (previous) return nullptr;
    if (Contains(kLocalLink, x, y)) {
      auto spot = MakeRef<Viewer::CHotSpotLocalLink>(nullptr, tq_point(0, 100));
      // The remainder leads the last page back to the first: with 3 pages, index 2 gives 3 % 3 =
      // 0. The division needs m_pages above 0, which CreateCustomViewDocument ensures, and its
      // upper limit keeps the result within int32_t.
      spot->SetTarget(nullptr, static_cast<int32_t>((index + 1) % m_pages));
      // Detach gives the reference up to the caller, who has to release it.
      return spot.Detach();
    }
    if (Contains(kExternalLink, x, y)) {
      const std::string address = "https://example.org/page/" + std::to_string(uint64_t{index} + 1);
      const WString wide(address.begin(), address.end());
      return MakeRef<Viewer::CHotSpotExtLink>(nullptr, wide.c_str()).Detach();
    }
    return nullptr;
  }
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { ThrowEngineError(ErrorNotImplemented); }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }

 private:
  // Private, so the object cannot be put on the stack or deleted from outside; it goes when its
  // last reference does.
  ~CCustomViewDocument() override = default;
  void Check(uint32_t index) const {
    if (index >= m_pages) ThrowEngineError(ErrorOutOfRange);
  }

  uint32_t m_pages;
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace

ISmartPtr<Viewer::IViewableDocument> CreateCustomViewDocument(uint32_t pages) {
  // Zero pages must be refused here, because HitTestLink divides by the count.
  if (pages == 0 || pages > kMaxCustomPages) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CCustomViewDocument>(pages);
}

}  // namespace TQ::Sample
