// Stand-ins for the rich-content wrappers until their classes are built.
#include "engine/foundation/errors.h"
#include "engine/winrt/content/content_wrap.h"

namespace TQ::UWP::Content::Impl {

// Both directions fail with ErrorNotImplemented. The parameters are unnamed and unread, so a null
// pointer and a real one give the same error. The bodies have no return statement and rely on
// ThrowEngineError not coming back, because running off the end of a value-returning function is
// undefined behaviour.
ObjectPtr WrapRichContent(::TQ::Content::IRichContentEx*) { ThrowEngineError(ErrorNotImplemented); }
::TQ::Content::IRichContentEx* UnwrapRichContent(Platform::IRuntimeObject*) { ThrowEngineError(ErrorNotImplemented); }
// The anchor is unread as well, so nothing is tied to it when the wrap fails.
ObjectPtr WrapRichObject(const CAnchor&, ::TQ::Content::IRichObject*) { ThrowEngineError(ErrorNotImplemented); }
::TQ::Content::IRichObject* UnwrapRichObject(Platform::IRuntimeObject*) { ThrowEngineError(ErrorNotImplemented); }
ObjectPtr WrapTextStyle(const CAnchor&, ::TQ::Content::ITextStyle*) { ThrowEngineError(ErrorNotImplemented); }
::TQ::Content::ITextStyle* UnwrapTextStyle(Platform::IRuntimeObject*) { ThrowEngineError(ErrorNotImplemented); }
ObjectPtr WrapPen(const CAnchor&, ::TQ::Content::IPen*) { ThrowEngineError(ErrorNotImplemented); }
::TQ::Content::IPen* UnwrapPen(Platform::IRuntimeObject*) { ThrowEngineError(ErrorNotImplemented); }
ObjectPtr WrapBrush(const CAnchor&, ::TQ::Content::IBrush*) { ThrowEngineError(ErrorNotImplemented); }
::TQ::Content::IBrush* UnwrapBrush(Platform::IRuntimeObject*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ::UWP::Content::Impl
