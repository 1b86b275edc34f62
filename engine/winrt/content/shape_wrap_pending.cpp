// Stand-in for the shape wrappers until their classes are built.
#include "engine/foundation/errors.h"
#include "engine/winrt/content/content_wrap.h"

namespace TQ::UWP::Content::Impl {

ObjectPtr WrapShapeObject(const CAnchor&, ::TQ::Content::IShapeObject*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ::UWP::Content::Impl
