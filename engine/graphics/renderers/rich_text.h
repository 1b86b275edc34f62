#pragma once
// CRCText: draws one text object of a rich content page through the rich content renderer, or
// collects its glyph outlines as a clip (text masks).

#include "engine/content/rich_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace Content {
class IRichContent;
}
namespace Graphics {

class CD2DRendererRichContent;

class CRCText {
 public:
  CRCText(ID2D1DeviceContext* deviceContext, CD2DRendererRichContent* renderer,
          Content::IRichContent* content, bool clipMode);
  ~CRCText();
  CRCText(const CRCText&) = delete;
  CRCText& operator=(const CRCText&) = delete;

  // Draws the whole text object; `defaultBrush` asks for opaque black where a style has neither
  // fill nor stroke.
  void DrawText(Content::IRichObject* text, bool defaultBrush);
  // In clip mode: the collected outlines as one geometry, or null.
  TComPtr<ID2D1Geometry> CombineClipGeometry();

 private:
  TComPtr<ID2D1DeviceContext> m_deviceContext;
  CD2DRendererRichContent* m_renderer;
  Content::IRichContent* m_content;
  bool m_clipMode;
};

}  // namespace Graphics
}  // namespace TQ
