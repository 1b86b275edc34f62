#include "engine/graphics/renderers/pdf/render_context.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

RenderContext::RenderContext(PDF::Content::IContentStream* contentStream, PDF::IResources* contentResources,
                             const D2D1_MATRIX_3X2_F& base, int32_t depth, IRefObject* ownerObjectRef)
    : content(contentStream),
      resources(contentResources),
      owner(ownerObjectRef),
      baseMatrix(base),
      savedDepth(depth) {
  if (auto* document = dynamic_cast<PDF::IDocObject*>(owner)) ownerObject = document->GetDictionary();
  // The mark tells other code that the object is being drawn; recursion is caught by the
  // renderer's own set of objects in use, not by this mark.
  if (ownerObject && !(ownerObject->GetFlags() & PDF::FlagInUse)) {
    ownerObject->SetFlags(static_cast<uint8_t>(ownerObject->GetFlags() | PDF::FlagInUse));
    m_marked = true;
  }
}

RenderContext::~RenderContext() {
  if (releaseContent) {
    if (auto* document = dynamic_cast<PDF::IDocObject*>(owner)) {
      try {
        document->Compact(0x03);
      } catch (const CException&) {
        // The parse stays cached; it is only memory.
      }
    }
  }
  if (m_marked) ownerObject->SetFlags(static_cast<uint8_t>(ownerObject->GetFlags() & ~PDF::FlagInUse));
  if (owner) owner->Release();
}

uint32_t RenderContext::OperatorCount() const {
  if (!content) return 0;
  tq_array<PDF::Content::IOperator*>* operators = content->GetOperators();
  return operators ? operators->Count() : 0;
}

}  // namespace TQ::Graphics
