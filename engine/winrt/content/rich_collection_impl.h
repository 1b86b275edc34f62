/*
 * Declares the implementations behind the public collection, group and composite wrappers. All
 * three reach CContentPart, the collection directly and the other two through CRichObject, so they
 * carry an anchor on the content that keeps their part. The engine pointers beside it are raw and
 * uncounted, which means a pointer is good only while that anchor still passes its check. Groups
 * and composites add their typed pointer to the one CRichObject already holds.
 */
#pragma once
// The object tree of a rich content: collections, groups and composites. Collections and the
// objects in them are parts of the content, anchored on it.

#include <cstdint>

#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_composite.h"
#include "tq/uwp/content/rich_group.h"

namespace TQ::Content {
// Only pointers to these types are used here. Converting an IRichGroupEx pointer to its base
// interface needs the full engine header, so such code belongs in a source file.
class IRichCollectionEx;
class IRichGroupEx;
class IRichCompositeEx;
}  // namespace TQ::Content

namespace TQ::UWP::PDF {
class CompositeImage;
}

namespace TQ::UWP::Content {

class IShapeObject;
class RichContent;

// A new wrapper over a collection of the anchored content; null gives null.
Platform::CRuntimePtr<RichCollection> MakeRichCollection(const CAnchor& anchor,
                                                         ::TQ::Content::IRichCollectionEx* collection);

namespace Impl {

class CRichCollection final : public CContentPart, public IEngineHandle {
 public:
  CRichCollection(const CAnchor& anchor, ::TQ::Content::IRichCollectionEx* collection);

  ::TQ::Content::IRichCollectionEx* Engine() const { return m_collection; }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::RichCollection; }
  // The type is lost here: a reader has to check the family first and cast back to exactly
  // IRichCollectionEx, not to one of its bases.
  void* GetEnginePointer() const noexcept override { return m_collection; }

  Platform::CRuntimePtr<RichContent> GetContent();
  Platform::CRuntimePtr<RichGroup> GetGroup();
  int32_t GetCount();
  Platform::CRuntimePtr<IRichObject> GetAt(int32_t index);
  int32_t IndexOf(IRichObject* item);
  Platform::CRuntimePtr<IRichObject> CreateObject(int32_t index, int32_t kind);
  Platform::CRuntimePtr<IRichObject> InsertCopy(int32_t index, IRichObject* item);
  Platform::CRuntimePtr<RichGroup> CreateShape(int32_t index, int32_t shapeType);
  void InsertCollection(int32_t index, RichCollection* other);
  // Both remove objects of the content: wrappers made before on it go stale.
  void Ungroup(int32_t index);
  void Move(int32_t from, int32_t to);
  void RemoveAt(int32_t index);

  // Wrappers are made anew on request, so two of them can stand for one engine object and
  // comparing wrapper addresses does not settle identity.
  static bool IsSameObject(IRichObject* a, IRichObject* b);
  static bool IsSameCollection(RichCollection* a, RichCollection* b);

 private:
  Platform::CRuntimePtr<IRichObject> Wrap(::TQ::Content::IRichObject* object) const;

  ::TQ::Content::IRichCollectionEx* m_collection;
};

// The engine family is inherited from CRichObject, so a group unwraps wherever a rich object is
// accepted. The return type of Typed() matters beyond this class: the Wrap template deduces its
// cast target from it.
class CRichGroup final : public CRichObject {
 public:
  CRichGroup(const CAnchor& anchor, ::TQ::Content::IRichGroupEx* group);
  ::TQ::Content::IRichGroupEx* Typed() const { return m_group; }

  Platform::CRuntimePtr<RichCollection> GetObjects();
  Platform::CRuntimePtr<IShapeObject> GetShape();

 private:
  ::TQ::Content::IRichGroupEx* m_group;
};

class CRichComposite final : public CRichObject {
 public:
  CRichComposite(const CAnchor& anchor, ::TQ::Content::IRichCompositeEx* composite);
  ::TQ::Content::IRichCompositeEx* Typed() const { return m_composite; }

  Platform::CRuntimePtr<RichContent> GetContent();
  void PutContent(RichContent* value);
  Platform::CRuntimePtr<PDF::CompositeImage> GetCompositeImage();
  Graphics::tq_matrix GetContentMatrix();
  void EnterTrunk(ObjectTrunk* trunk);

 private:
  ::TQ::Content::IRichCompositeEx* m_composite;
};

Platform::CRuntimePtr<RichCollection> SampleRichCollection();
Platform::CRuntimePtr<RichGroup> SampleRichGroup();
Platform::CRuntimePtr<RichComposite> SampleRichComposite();

}  // namespace Impl
}  // namespace TQ::UWP::Content
