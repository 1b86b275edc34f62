#pragma once
// The rich objects of a content at the public boundary. Every wrapper of a part the content keeps
// without counting holds an anchor on that content: the content lives while the wrapper does,
// and a removal made through the public classes leaves older wrappers raising ErrorInvalidUse.
//
// CRichObject serves the members every rich object answers; the classes of the typed objects
// derive from it, so one implementation answers them for all six kinds.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/winrt/content/content_wrap.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/content/i_rich_object.h"
#include "tq/uwp/content/rich_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::Content {
class IRichContentEx;
class IRichObject;
class IRichCollectionEx;
}  // namespace TQ::Content

namespace TQ::UWP::PDF {
class MarkInfo;
}

namespace TQ::UWP::Content {

class ObjectTrunk;
class Path;
class RichCollection;

namespace Impl {

// The anchor every part wrapper holds on the content that keeps its part.
class CContentPart {
 public:
  explicit CContentPart(const CAnchor& anchor) : m_anchor(anchor) {}
  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Content::IRichContentEx* OwnerContent() const;

 protected:
  // After this wrapper's own call removed parts of the content: every other wrapper on it goes
  // stale, this one (whose part is still there) stays usable.
  void Expire();

  CAnchor m_anchor;
};

// A new anchor on the content that keeps `object`.
CAnchor AnchorOfObject(::TQ::Content::IRichObject* object);
CAnchor AnchorOfContent(::TQ::Content::IRichContentEx* content);

// The public interface of a wrapper made by WrapRichObject.
Platform::CRuntimePtr<IRichObject> AsRichObject(const ObjectPtr& object);
// The engine object of a public rich object (UnwrapRichObject over the interface).
::TQ::Content::IRichObject* EngineObjectOf(IRichObject* object);

// The engine part behind one of our typed wrappers, after its anchor check; null for null.
template <class W>
auto EnginePartOf(W* wrapper) -> decltype(wrapper->GetImplementation()->Engine()) {
  if (!wrapper) return nullptr;
  wrapper->GetImplementation()->GetAnchor().Check();
  return wrapper->GetImplementation()->Engine();
}

// The engine part behind a runtime object of `family` whose implementation is `I` (a part
// wrapper with an anchor), after its anchor check; null for null, ErrorInvalidParam for an object
// of another family or none of ours.
template <class I>
auto UnwrapAnchored(Platform::IRuntimeObject* object, EngineFamily family)
    -> decltype(static_cast<I*>(nullptr)->Engine()) {
  if (!object) return nullptr;
  IEngineHandle* handle = EngineHandleOf(object, family);
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  auto* impl = static_cast<I*>(handle);
  impl->GetAnchor().Check();
  return impl->Engine();
}

class CRichObject : public CContentPart, public IEngineHandle {
 public:
  CRichObject(const CAnchor& anchor, ::TQ::Content::IRichObject* object);
  virtual ~CRichObject() = default;

  ::TQ::Content::IRichObject* Engine() const { return m_object; }

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::RichObject; }
  void* GetEnginePointer() const noexcept override { return m_object; }

  int32_t GetType();
  Platform::CRuntimePtr<RichCollection> GetCollection();
  Platform::CRuntimePtr<Path> GetClip();
  // Null removes the clip; a path of another content raises ErrorInvalidParam.
  void PutClip(Path* value);
  double GetOpacity();
  void PutOpacity(double value);
  Platform::CRuntimePtr<IRichObject> GetMask();
  // Null removes the mask; an object that is not one of ours raises ErrorInvalidParam rather
  // than removing it.
  void PutMask(IRichObject* value);
  Platform::HString GetBlendMode();
  void PutBlendMode(const Platform::HString& value);
  int32_t GetFlags();
  // Only the low 16 bits are kept.
  void PutFlags(int32_t value);
  Graphics::tq_matrix GetMatrix();
  void PutMatrix(const Graphics::tq_matrix& value);
  Graphics::tq_matrix GetTotalMatrix();
  Graphics::tq_rect GetBounds(const Graphics::tq_matrix& matrix);
  void Transform(const Graphics::tq_matrix& matrix);
  Platform::CRuntimePtr<ObjectTrunk> CreateTrunk();
  Platform::CRuntimePtr<PDF::MarkInfo> GetMarkInfo();
  // The object's named data block ("tqgroup", "tqshape", "tqautotext" …): its mark information
  // when that carries the name as its tag.
  Platform::CRuntimePtr<PDF::MarkInfo> GetData(const Platform::HString& name);

 private:
  ::TQ::Content::IRichObject* m_object;
};

// For the boundary sweep: a plain object of a fresh content.
Platform::CRuntimePtr<RichObject> SampleRichObject();
// A fresh page of rich content of 612 × 792 for the samples.
ISmartPtr<::TQ::Content::IRichContentEx> SampleContent();

}  // namespace Impl
}  // namespace TQ::UWP::Content
