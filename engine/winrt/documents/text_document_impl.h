#pragma once
// The public text document: a text file (or, on request, markup) laid out into pages in the
// font and colour set before the load.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/text_document.h"
#include "tq/uwp/values.h"

namespace TQ {
class ITextDocument;
}

namespace TQ::UWP {

class SequentialStream;
class tq_color;

// A new wrapper that takes over the engine document; null gives null.
Platform::CRuntimePtr<TextDocument> WrapTextDocument(ISmartPtr<TQ::ITextDocument> document);

namespace Impl {

class CTextDocument final : public TDocumentImpl<TQ::ITextDocument> {
 public:
  explicit CTextDocument(ISmartPtr<TQ::ITextDocument> document);
  ~CTextDocument();

  // A null family raises ErrorInvalidParam; an empty one keeps the font's name.
  void SetFont(const Platform::HString& family, int32_t weight, int32_t style, double size, int32_t stretch);
  // A null or busy stream raises ErrorInvalidParam; the stream is read from its start.
  void Load(SequentialStream* stream, const tq_page_layout& layout, bool option, int32_t value);
  // A null colour raises ErrorInvalidParam.
  void SetColor(tq_color* color);
};

// For the boundary sweep.
Platform::CRuntimePtr<TextDocument> SampleTextDocument();

}  // namespace Impl
}  // namespace TQ::UWP
