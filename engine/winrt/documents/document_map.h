#pragma once
// The two mappings between engine documents and public document wrappers.

#include <type_traits>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/i_base_document.h"

namespace TQ {
class IBaseDocument;
}

namespace TQ::UWP {

// A new wrapper of the class of the engine document's kind, taking over the reference: PDF (11),
// PDF part (27), image (41), fragment (42), composite (46), layout (49) and simple (53) documents.
// Kinds whose classes come with later layers (XPS, invoice and rich-text documents) raise
// ErrorNotImplemented; any other kind (the acquisition document among them) and null give null.
Platform::CRuntimePtr<IBaseDocument> WrapDocument(ISmartPtr<TQ::IBaseDocument> document);

// The engine document a public document object stands for, no reference added; null for null
// and for any object that is not one of the document classes.
TQ::IBaseDocument* UnwrapDocument(Platform::IRuntimeObject* object);
// The same for a document handed out as one of its interfaces.
template <class Interface>
requires(!std::is_convertible_v<Interface*, Platform::IRuntimeObject*>) TQ::IBaseDocument* UnwrapDocument(
    Interface* document) {
  return UnwrapDocument(Platform::RtCast<Platform::IRuntimeObject>(document));
}

}  // namespace TQ::UWP
