#pragma once
// What the families of the content namespace hand one another. Rich objects, resources and text
// styles are wrapped by the rich-content classes; shapes by the shape classes. Every wrapper of a
// part that a content keeps without counting is anchored on that content (a CAnchor on the
// engine content): the content lives while the wrapper does, and a removal or replacement made
// through the public classes bumps it, so older wrappers raise ErrorInvalidUse.

#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/rt_object.h"

namespace TQ::Content {
class IRichContentEx;
class IRichObject;
class ITextStyle;
class IPen;
class IBrush;
class IShapeObject;
}  // namespace TQ::Content

namespace TQ::UWP::Content::Impl {

using ObjectPtr = Platform::CRuntimePtr<Platform::IRuntimeObject>;

// A new RichContent over `content`, holding its own reference; null gives null.
ObjectPtr WrapRichContent(::TQ::Content::IRichContentEx* content);
// The engine content of one of our RichContent wrappers; null for null; a non-null object that
// is not ours raises ErrorInvalidParam.
::TQ::Content::IRichContentEx* UnwrapRichContent(Platform::IRuntimeObject* object);

// The public wrapper of the object's kind; null for null or an unknown kind.
ObjectPtr WrapRichObject(const CAnchor& anchor, ::TQ::Content::IRichObject* object);
// Null for null; a stale anchor raises ErrorInvalidUse; a non-null object that is not one of
// ours raises ErrorInvalidParam.
::TQ::Content::IRichObject* UnwrapRichObject(Platform::IRuntimeObject* object);

ObjectPtr WrapTextStyle(const CAnchor& anchor, ::TQ::Content::ITextStyle* style);
::TQ::Content::ITextStyle* UnwrapTextStyle(Platform::IRuntimeObject* object);
ObjectPtr WrapPen(const CAnchor& anchor, ::TQ::Content::IPen* pen);
::TQ::Content::IPen* UnwrapPen(Platform::IRuntimeObject* object);
ObjectPtr WrapBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
::TQ::Content::IBrush* UnwrapBrush(Platform::IRuntimeObject* object);

// The public shape class of the shape's type code; null for null.
ObjectPtr WrapShapeObject(const CAnchor& anchor, ::TQ::Content::IShapeObject* shape);

}  // namespace TQ::UWP::Content::Impl
