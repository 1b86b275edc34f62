#pragma once
// A viewable document for the viewer's tests: pages of given sizes, each filled with a colour of
// its own and marked with as many small squares as its number, drawn in a given count of
// horizontal blocks so that progressive drawing takes that many steps.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/hot_spot.h"

namespace TQ::Viewer::Testing {

// The fill colour of a page: distinct for the first pages, never the background grey.
inline ColorRecord FakePageColor(uint32_t page) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = static_cast<uint8_t>(40 + (page * 70) % 200);
  c.data[1] = static_cast<uint8_t>(200 - (page * 50) % 150);
  c.data[2] = static_cast<uint8_t>(60 + (page * 30) % 180);
  return c;
}

class CFakePageRenderer final : public Graphics::IRenderer {
 public:
  CFakePageRenderer(Graphics::IDrawingContextEx* context, uint32_t page, double width, double height,
                    uint32_t blocks)
      : m_context(context), m_page(page), m_width(width), m_height(height), m_blocks(blocks ? blocks : 1) {}
  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect*, uint32_t) override {
    if (matrix) m_matrix = *matrix;
    m_whole = qualityLevel == 0;
  }
  bool Next() override {
    do {
      DrawBlock(m_done++);
    } while (m_whole && m_done < m_blocks);
    return m_done < m_blocks;
  }
  void SetActive(bool) override {}
  uint32_t GetStatus() override { return 0; }

 private:
  void DrawBlock(uint32_t block) {
    const double top = m_height * block / m_blocks, bottom = m_height * (block + 1) / m_blocks;
    const tq_point strip[4] = {{0, top}, {m_width, top}, {m_width, bottom}, {0, bottom}};
    const double none = 0;
    m_context->DrawPolygon(strip, 4, none, m_matrix, FakePageColor(m_page), true, false, 1, 1);
    if (block + 1 != m_blocks) return;
    // The page number as a row of dark squares along the top edge.
    ColorRecord mark{};
    mark.tag = ColorTagRGB8;
    for (uint32_t i = 0; i <= m_page && i < 10; ++i) {
      const double x = 4 + i * 8;
      const tq_point square[4] = {{x, 4}, {x + 5, 4}, {x + 5, 9}, {x, 9}};
      m_context->DrawPolygon(square, 4, none, m_matrix, mark, true, false, 1, 1);
    }
  }

  Graphics::IDrawingContextEx* m_context;
  uint32_t m_page;
  double m_width, m_height;
  uint32_t m_blocks;
  uint32_t m_done = 0;
  bool m_whole = false;
  tq_matrix m_matrix;
};

class CFakeViewable final : public CBaseDocumentProvider {
 public:
  // Sizes in document units at `resolution` units per inch.
  explicit CFakeViewable(std::vector<std::pair<double, double>> pages, uint32_t blocks = 4,
                         double resolution = 72.0)
      : m_pages(std::move(pages)), m_blocks(blocks), m_resolution(resolution) {}

  double GetResolution() override { return m_resolution; }
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_pages.size()); }
  void GetPageBox(uint32_t index, double& width, double& height) override {
    Check(index);
    width = m_pages[index].first;
    height = m_pages[index].second;
  }
  bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                       uint32_t) override {
    Check(index);
    ++drawStarts;
    auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
    if (!drawing) return false;
    auto* renderer =
        new CFakePageRenderer(drawing, index, m_pages[index].first, m_pages[index].second, m_blocks);
    return drawing->StartRendering(renderer, &matrix, nullptr, 0);
  }
  IBaseDocument* GetDocument() override { return nullptr; }
  // Like every viewable document: one observer at a time.
  IBaseDocument* AttachObserver(IRefObject* observer) override {
    if (observer && m_observer) ThrowEngineError(ErrorInvalidParam);
    m_observer = observer;
    return nullptr;
  }
  void GetPageLabel(WString& label, uint32_t index) override { label.clear(); }
  // Page space is the page box, y down; rotation turns it about its centre into the positive
  // quarter.
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override {
    Check(index);
    const double s = resolution / m_resolution * zoom;
    const double w = m_pages[index].first, h = m_pages[index].second;
    const bool turned = rotation % 180 != 0;
    matrix = tq_matrix();
    matrix.Translate(-w / 2, -h / 2, true);
    matrix.Scale(s, s, true);
    matrix.Rotate(rotation, true);
    matrix.Translate((turned ? h : w) * s / 2 + offsetX, (turned ? w : h) * s / 2 + offsetY, true);
  }
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t) override {
    return DrawPageDefault(index, context, matrix, flags);
  }
  void GetPageText(WString& text, uint32_t, uint32_t) override { text.clear(); }
  IRefObject* GetTextRegions(uint32_t, uint32_t) override { return nullptr; }
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  // The links of the pages, later ones on top: a rectangle of page space that leads to a point of
  // a page (targetPage from 0) or, with targetPage -1, to the address.
  struct FakeLink {
    uint32_t page;
    tq_rect rect;
    int32_t targetPage;
    tq_point point;
    std::u16string uri;
  };
  std::vector<FakeLink> links;
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject*) override {
    Check(index);
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
      const tq_rect& r = link->rect;
      if (link->page != index || x < r.x || y < r.y || x > r.x + r.width || y > r.y + r.height) continue;
      if (link->targetPage < 0) return MakeRef<CHotSpotExtLink>(nullptr, link->uri.c_str()).Detach();
      auto spot = MakeRef<CHotSpotLocalLink>(nullptr, link->point);
      spot->SetTarget(nullptr, link->targetPage);
      return spot.Detach();
    }
    return nullptr;
  }
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }

  IRefObject* GetObserver() const { return m_observer; }
  int drawStarts = 0;

 private:
  void Check(uint32_t index) const {
    if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  }

  std::vector<std::pair<double, double>> m_pages;
  uint32_t m_blocks;
  double m_resolution;
  IRefObject* m_observer = nullptr;
};

}  // namespace TQ::Viewer::Testing
