#pragma once
// What every public shape class shares: the engine shape it stands for, the anchor on the
// content that holds the shape's group, and the common box, angle and description members. The
// kind classes derive from these bases, so the one implementation here talks to the engine for
// the common members of every shape class.

#include <cstdint>

#include "engine/winrt/content/content_wrap.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::Content {
class IShapeObject;
class IClosedShape;
class IRichContentEx;
class CTextBlock;
class CTableCell;
class IShapeTable;
}  // namespace TQ::Content

namespace TQ::UWP::Content {
class TextBlock;
class ShapeObject;
class ClosedShape;
class BalloonCallout;
}  // namespace TQ::UWP::Content

namespace TQ::UWP::Content::Impl {

// The common members of every shape: one engine call each.
class CShapeBase {
 public:
  CShapeBase(const CAnchor& anchor, ::TQ::Content::IShapeObject* shape) : m_anchor(anchor), m_shape(shape) {}
  virtual ~CShapeBase() = default;
  CShapeBase(const CShapeBase&) = delete;
  CShapeBase& operator=(const CShapeBase&) = delete;

  // The anchor, once it is current and the shape's group is still in the content:
  // ErrorInvalidUse else.
  const CAnchor& GetAnchor() const;
  ::TQ::Content::IShapeObject* GetShape() const noexcept { return m_shape; }

  int32_t GetShapeType();
  // A new RichGroup wrapper of the group that holds the shape.
  ObjectPtr GetGroup();
  Graphics::tq_point GetOrigin();
  void PutOrigin(const Graphics::tq_point& value);
  Graphics::tq_size GetSize();
  void PutSize(const Graphics::tq_size& value);
  double GetAngle();
  void PutAngle(double value);
  // Null when the engine keeps no description.
  Platform::HString GetDescription();
  // Null and empty (the platform passes both alike) raise ErrorInvalidParam in the engine.
  void PutDescription(const Platform::HString& value);
  bool Update();

 protected:
  // The engine shape as its kind's interface; the wrapping function only builds a class over a
  // shape of its kind, so a failing cast is a fault of ours (ErrorInvalidUse).
  template <class T>
  T* As() const {
    T* typed = dynamic_cast<T*>(m_shape);
    if (!typed) ThrowKindMismatch();
    return typed;
  }
  // After a call that freed parts of the content (a row, a column, an arrow head): every wrapper
  // anchored on the content before goes stale but this one, whose shape is still there.
  void BumpContent();

 private:
  [[noreturn]] static void ThrowKindMismatch();

  // First, so the content the shape lives in goes after everything else of the wrapper.
  CAnchor m_anchor;
  ::TQ::Content::IShapeObject* m_shape;
};

// Figures with an inside: the text block member besides the common ones.
class CClosedShapeBase : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  // Null for the figures without text; made empty on first request for those with one.
  Platform::CRuntimePtr<TextBlock> GetTextBlock();
};

class CShapeObjectObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;
};

class CClosedShapeObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;
};

// Whether the shape's group is still in its content: each object up from the group is found in
// the collection it names, up to the content's root collection. The engine's undo takes a group
// out of its collection (undoing its creation, redoing its removal) without freeing it or
// bumping the content, so the wrappers of its shape, text and parts ask this before each call.
bool ShapeInContent(::TQ::Content::IShapeObject* shape);

// The content whose generation the shape's wrappers are anchored on (the content of the shape's
// group); null without a group.
::TQ::Content::IRichContentEx* ShapeContent(::TQ::Content::IShapeObject* shape);

// A new TextBlock over a block of the shape or, with its table and cell, of a cell; null for null.
Platform::CRuntimePtr<TextBlock> WrapTextBlock(const CAnchor& anchor, ::TQ::Content::CTextBlock* block,
                                               ::TQ::Content::IShapeObject* shape,
                                               ::TQ::Content::IShapeTable* table = nullptr,
                                               ::TQ::Content::CTableCell* cell = nullptr);

// Sweep samples: live objects over shapes of a page kept for the process.
Platform::CRuntimePtr<ShapeObject> SampleShapeObject();
Platform::CRuntimePtr<ClosedShape> SampleClosedShape();
// A shape of the code on the sweep's page, wrapped as its class.
ObjectPtr SampleShape(int32_t code);
template <class T>
Platform::CRuntimePtr<T> SampleAs(int32_t code) {
  return Platform::RtAs<T>(SampleShape(code));
}

}  // namespace TQ::UWP::Content::Impl
