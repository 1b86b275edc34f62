/*
 * Stores its constructor arguments: the device context through a counted reference, the renderer
 * and the content as plain pointers that it neither owns nor releases.
 */
#include "engine/graphics/renderers/rich_text.h"

#include "engine/graphics/renderers/rich_content_renderer.h"

namespace TQ::Graphics {

CRCText::CRCText(ID2D1DeviceContext* deviceContext, CD2DRendererRichContent* renderer,
                 Content::IRichContent* content, bool clipMode)
    : m_deviceContext(deviceContext), m_renderer(renderer), m_content(content), m_clipMode(clipMode) {}

CRCText::~CRCText() = default;

void CRCText::DrawText(Content::IRichObject*, bool) {}

TComPtr<ID2D1Geometry> CRCText::CombineClipGeometry() { return nullptr; }

}  // namespace TQ::Graphics
