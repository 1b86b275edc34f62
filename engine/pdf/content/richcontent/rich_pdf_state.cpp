#include "engine/pdf/content/richcontent/rich_pdf_state.h"

#include "engine/content/rich_content.h"
#include "engine/content/rich_object.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"

namespace TQ {
namespace PDF {
namespace {

struct InUseTable {
  tq_set<const void*> objects;
  uint32_t depth = 0;
};

InUseTable& Table() {
  thread_local InUseTable table;
  return table;
}

}  // namespace

bool CRichInUse::Enter(const void* object) {
  InUseTable& table = Table();
  if (table.depth >= ::TQ::Content::kMaxRichNesting) return false;
  if (object && !table.objects.insert(object).second) return false;
  ++table.depth;
  return true;
}

void CRichInUse::Leave(const void* object) {
  InUseTable& table = Table();
  if (object) table.objects.erase(object);
  if (table.depth) --table.depth;
}

bool CRichInUse::IsInUse(const void* object) { return Table().objects.count(object) != 0; }

uint32_t CRichInUse::Depth() { return Table().depth; }

CRichPDFState::CRichPDFState(const CRichPDFState& other)
    : CPDFState(other),
      pen(other.pen),
      fillBrush(other.fillBrush),
      strokeBrush(other.strokeBrush),
      dashStyle(other.dashStyle),
      softMask(other.softMask),
      fillTint(other.fillTint),
      strokeTint(other.strokeTint),
      textStyle(other.textStyle) {}

void InitRichPDFState(RichPDFStateData& context, Content::IContentStream* contentStream,
                      IResources* resources) {
  context = RichPDFStateData{};
  context.operators = contentStream ? contentStream->GetOperators() : nullptr;
  context.resources = resources;
}

void DestroyRichPDFStateData(RichPDFStateData& context) {
  context.brushCache.clear();
  context.groups.clear();
  context.states.clear();
}

void CRichPDFState::Convert(RichPDFStateData&, ::TQ::Content::IRichContentEx*) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
