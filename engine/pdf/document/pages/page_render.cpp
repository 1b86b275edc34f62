// Drawing a page: into a drawing context through the context's PDF renderer, and into a new
// bitmap.

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/dom_service.h"

namespace TQ {
namespace PDF {

namespace {

// Encoded content from this size on is drawn into bitmaps a part at a time (a page of a million
// path segments holds tens of megabytes of parsed operators); smaller content is parsed whole
// and kept with the page, as other work on the page reads it again.
constexpr uint64_t kStreamedContentFrom = 256 * 1024;

// Holds the document lock for a scope; a document model without one is not shared.
class CDocumentLock {
 public:
  explicit CDocumentLock(IDOMService* dom) : m_lock(dom ? dom->GetLock() : nullptr) {
    if (m_lock) m_lock->Enter();
  }
  ~CDocumentLock() {
    if (m_lock) m_lock->Leave();
  }
  CDocumentLock(const CDocumentLock&) = delete;
  CDocumentLock& operator=(const CDocumentLock&) = delete;

 private:
  OS::ICriticalSection* m_lock;
};

}  // namespace

bool CPage::Draw(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                 uint32_t annotFlags) {
  CDocumentLock lock(GetDictionary()->GetDOM());
  return DrawContent(context, GetContentStream(), matrix, flags, annotFlags);
}

bool CPage::DrawContent(Graphics::IDrawingContext* context, Content::IContentStream* content,
                        const tq_matrix& matrix, uint32_t flags, uint32_t annotFlags) {
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  CDocumentLock lock(dom);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
    LogLine(log) << "Draw page " << flags << " " << annotFlags;

  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);

  tq_rect box;
  GetPageBox(box);
  IArray* annots = annotFlags ? page->GetArray("Annots") : nullptr;
  const bool drawsAnnots = annots && annots->GetCount() > 0;
  Graphics::IRenderer* renderer = nullptr;
  // Content that could not be read whole gets a renderer even when nothing of it was read: the
  // renderer's status tells of it.
  if (content->GetOperators()->Count() == 0 && !drawsAnnots && content->IsValid()) return false;
  IResources* resources = GetResources(false, false);
  renderer = drawing->CreatePDFRenderer(content, resources, dom, annots, annotFlags, AsRefObject());
  return drawing->StartRendering(renderer, &matrix, &box, flags);
}

ISmartPtr<Content::CStreamedContent> CPage::OpenStreamedContent(uint32_t flags) {
  // Hiding or outlining what lies under text reads the page's text before anything is drawn.
  if (flags & (Graphics::RenderFlagHideTextBackground | Graphics::RenderFlagOutlineTextBackground)) return {};
  CommitRichContent();
  if (m_content) return {};
  IDictionary* page = GetDictionary();
  auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
  try {
    return Content::CStreamedContent::Open(page->GetResolved("Contents"), resources, kStreamedContentFrom);
  } catch (const IException&) {
    // Read whole instead, which tells of the fault as it always did.
    return {};
  }
}

bool CPage::DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                     uint32_t annotFlags) {
  return Draw(context, matrix, flags, annotFlags);
}

bool CPage::DrawPageMarked(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                           uint32_t annotFlags) {
  return Draw(context, matrix, flags | RenderFlagMarked, annotFlags);
}

Graphics::IBitmapDataEx* CPage::RenderToBitmap(const ColorRecord& background, const tq_matrix* matrix,
                                               uint32_t flags, uint32_t annotFlags) {
  // The content is parsed before the pixels exist: the parser's scratch memory (the decoded
  // data) is then free again for the drawing instead of adding to the page at its peak. Content
  // that cannot be parsed fails in Draw, as it always did.
  // Large content is read a part at a time as it is drawn instead: its parsed operators would
  // outweigh the pixels.
  ISmartPtr<Content::CStreamedContent> streamed;
  {
    CDocumentLock lock(GetDictionary()->GetDOM());
    streamed = OpenStreamedContent(flags);
    if (!streamed) {
      try {
        GetContentStream();
      } catch (const IException&) {
      }
    }
  }
  tq_rect box;
  GetPageBox(box);
  if (matrix) matrix->TransformRect(box);
  const tq_matrix identity;
  return RenderBoxToBitmap(
      box, background, flags,
      [&](Graphics::CD2DBitmapContext* context, uint32_t drawFlags) {
        if (streamed)
          return DrawContent(context, streamed.Get(), matrix ? *matrix : identity, drawFlags, annotFlags);
        return Draw(context, matrix ? *matrix : identity, drawFlags, annotFlags);
      },
      &m_lastRenderStatus);
}

Graphics::IBitmapDataEx* CPage::RenderToBitmapWhite(const tq_matrix* matrix, uint32_t flags,
                                                    uint32_t annotFlags) {
  return RenderToBitmap(OpaqueWhite(), matrix, flags, annotFlags);
}

}  // namespace PDF
}  // namespace TQ
