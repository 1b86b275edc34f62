/*
 * Puts the public text document over the engine's ITextDocument. The methods check the pointers
 * they are given, turn platform values into engine ones and forward them, while the layout itself
 * is left to the engine.
 */
#include "engine/winrt/documents/text_document_impl.h"

#include <utility>

#include "engine/documents/text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/xhtml/import_props.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP {

Platform::CRuntimePtr<TextDocument> WrapTextDocument(ISmartPtr<TQ::ITextDocument> document) {
  if (!document) return nullptr;
  return TextDocument::FromImpl(std::make_unique<Impl::CTextDocument>(std::move(document)));
}

namespace Impl {

CTextDocument::CTextDocument(ISmartPtr<TQ::ITextDocument> document) : TDocumentImpl(std::move(document)) {}

CTextDocument::~CTextDocument() = default;

void CTextDocument::SetFont(const Platform::HString& family, int32_t weight, int32_t style, double size,
                            int32_t stretch) {
  // The platform string has no null apart from the empty one: the empty name keeps the font's.
  m_document->SetFont(family.Data(), weight, style, size, stretch);
}

void CTextDocument::Load(SequentialStream* stream, const tq_page_layout& layout, bool option, int32_t value) {
  // The order of the tests matters: a null stream is caught before its members are called, and one
  // without an engine stream is refused before Rewind would use it.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* engine = stream->GetEngineStream();
  // A stream that was read earlier may stand anywhere, and the load would otherwise begin from
  // there.
  engine->Rewind();
  // The values are matched by position, so they must follow the field order of XHTML::PageLayout;
  // a swapped pair would still compile.
  const XHTML::PageLayout pages{layout.left, layout.top, layout.right, layout.bottom, layout.width, layout.height};
  // A negative value keeps its bits: -1 reaches the engine as 0xFFFFFFFF.
  m_document->Load(engine, pages, option, static_cast<uint32_t>(value));
}

void CTextDocument::SetColor(tq_color* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  m_document->SetTextColor(Helpers::ColorRecordFromWinRT(color));
}

Platform::CRuntimePtr<TextDocument> SampleTextDocument() { return WrapTextDocument(MakeRef<TQ::CTextDocument>()); }

}  // namespace Impl
}  // namespace TQ::UWP
