#pragma once
// The XFA renderer: draws one page of an XFA form (its pageArea's draws, fields and content areas,
// with borders, fills, captions and widgets) onto a drawing context in one step.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/drawing_context.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace PDFXFA {
class XFALayoutPage;
struct XFABorder;
struct XFAContent;
struct XFADrawable;
struct XFAEdge;
struct XFAFill;
}  // namespace PDFXFA

namespace Graphics {

// Begin flags that mean printing: only printable objects are drawn.
constexpr uint32_t kXFAPrintFlags = 0xC000000;

class CD2DRendererXFA final : public IRenderer {
 public:
  // The context must draw on a device context (E_POINTER otherwise); a null page draws nothing.
  CD2DRendererXFA(IDrawingContext* context, IDrawingContextEx* contextEx, ID2D1DeviceContext* deviceContext,
                  PDFXFA::XFALayoutPage* page, const RenderSettings& settings);
  ~CD2DRendererXFA() override;
  CD2DRendererXFA(const CD2DRendererXFA&) = delete;
  CD2DRendererXFA& operator=(const CD2DRendererXFA&) = delete;

  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override;
  // Draws the whole page; there is never a second block.
  bool Next() override;
  void SetActive(bool active) override;
  uint32_t GetStatus() override { return 0; }

  ID2D1DeviceContext* GetDeviceContext() const { return m_deviceContext.Get(); }
  IDrawingContextEx* GetContext() const { return m_contextEx; }
  // Finite, not negative in size and within reach of any device: anything else draws nothing.
  static bool IsDrawable(const tq_rect& rect);
  static bool IsUsable(double value);

 private:
  bool Skipped(const PDFXFA::XFADrawable& item) const;
  void DrawByKind(const PDFXFA::XFADrawable& item, const tq_rect& bounds, uint32_t depth);
  void DrawContainer(const PDFXFA::XFADrawable& item, const tq_rect& bounds, uint32_t depth);
  void DrawTable(const PDFXFA::XFADrawable& table, uint32_t depth);
  void DrawDraw(const PDFXFA::XFADrawable& item, const tq_rect& bounds);
  void DrawField(const PDFXFA::XFADrawable& item, const tq_rect& bounds);
  void DrawCheckButton(const PDFXFA::XFADrawable& item, const tq_rect& rect);
  void DrawChoiceList(const PDFXFA::XFADrawable& item, const tq_rect& rect);
  void DrawContent(const PDFXFA::XFADrawable& item, const PDFXFA::XFAContent& content, const tq_rect& rect);
  void DrawImage(const PDFXFA::XFAContent& content, const tq_rect& rect);
  void DrawArc(const PDFXFA::XFAContent& content, const tq_rect& rect);
  void DrawBorder(const PDFXFA::XFABorder* border, const tq_rect& bounds);
  // The outline of the rectangle stroked with one edge, or its four sides with their own edges.
  void StrokeEdges(const std::vector<PDFXFA::XFAEdge>& edges, const tq_rect& rect);
  void StrokeLine(const PDFXFA::XFAEdge* edge, D2D1_POINT_2F from, D2D1_POINT_2F to);
  void Translate(double dx, double dy);

  PDFXFA::XFALayoutPage* m_page;
  ISmartPtr<IRefObject> m_pageHold;
  tq_matrix m_matrix;
  tq_matrix m_savedMatrix;
  tq_rect m_clip{};
  bool m_hasClip = false;
  bool m_clipPushed = false;
  uint32_t m_flags = 0;
  bool m_firstStep = true;
  IDrawingContext* m_context;
  IDrawingContextEx* m_contextEx;
  TComPtr<ID2D1DeviceContext> m_deviceContext;
  TComPtr<ID2D1DrawingStateBlock> m_savedState;
  int32_t m_savedQuality = 0;
};

}  // namespace Graphics
}  // namespace TQ
