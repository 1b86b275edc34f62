#pragma once
// Edit paths to objects through nested composites (trunks), the search that hands them out, and
// the clipboard of a content. Trunks and finders are counted; the clipboard is a part of its
// content (anchored).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/object_finder.h"
#include "tq/uwp/content/object_trunk.h"
#include "tq/uwp/content/rich_clipboard.h"

namespace TQ::Content {
class IObjectTrunkEx;
class IObjectFinder;
class IRichClipboard;
}  // namespace TQ::Content

namespace TQ::UWP::Content {

class RichComposite;
class RichContent;

Platform::CRuntimePtr<ObjectTrunk> MakeObjectTrunk(ISmartPtr<::TQ::Content::IObjectTrunkEx> trunk);
Platform::CRuntimePtr<ObjectFinder> MakeObjectFinder(ISmartPtr<::TQ::Content::IObjectFinder> finder);
Platform::CRuntimePtr<RichClipboard> MakeRichClipboard(const CAnchor& anchor,
                                                       ::TQ::Content::IRichClipboard* clipboard);

namespace Impl {

class CObjectTrunk final {
 public:
  explicit CObjectTrunk(ISmartPtr<::TQ::Content::IObjectTrunkEx> trunk);
  ~CObjectTrunk();
  ::TQ::Content::IObjectTrunkEx* Engine() const { return m_trunk.Get(); }

  // The content that holds the object itself (the innermost of the path).
  Platform::CRuntimePtr<RichContent> GetContent();
  Platform::CRuntimePtr<IRichObject> GetObject();
  Graphics::tq_matrix GetTotalMatrix();
  void Transform(const Graphics::tq_matrix& matrix);
  // 0, 1 … count from the innermost composite outwards; -1, -2 … from the outermost inwards.
  Platform::CRuntimePtr<RichComposite> GetComposite(int32_t index);
  void Extend(ObjectTrunk* other);
  bool GetIsValid();
  bool IsSameObject(ObjectTrunk* other);
  bool Contains(ObjectTrunk* other);

 private:
  void CheckValid() const;
  ::TQ::Content::IObjectTrunkEx* Other(ObjectTrunk* other) const;

  ISmartPtr<::TQ::Content::IObjectTrunkEx> m_trunk;
};

class CObjectFinder final {
 public:
  explicit CObjectFinder(ISmartPtr<::TQ::Content::IObjectFinder> finder);
  ~CObjectFinder();

  void FindAtPoint(const Graphics::tq_point& point, int32_t flags);
  void FindInRect(const Graphics::tq_rect& rect, int32_t flags);
  void FindObject(IRichObject* item, int32_t flags);
  void FindText(const Platform::HString& text, int32_t flags);
  void FindByMarkId(int32_t id, int32_t flags);
  // Null before a search was started and once it is exhausted.
  Platform::CRuntimePtr<ObjectTrunk> FindNext();

 private:
  ISmartPtr<::TQ::Content::IObjectFinder> m_finder;
  bool m_running = false;
};

class CRichClipboard final : public CContentPart {
 public:
  CRichClipboard(const CAnchor& anchor, ::TQ::Content::IRichClipboard* clipboard);

  int32_t GetCount();
  Platform::CRuntimePtr<IRichObject> GetAt(int32_t index);
  Platform::CRuntimePtr<IRichObject> InsertCopy(int32_t index, IRichObject* item);
  // Both remove objects: wrappers of clipboard objects made before go stale.
  void RemoveAt(int32_t index);
  void Clear();

 private:
  ::TQ::Content::IRichClipboard* m_clipboard;
};

Platform::CRuntimePtr<ObjectTrunk> SampleObjectTrunk();
Platform::CRuntimePtr<ObjectFinder> SampleObjectFinder();
Platform::CRuntimePtr<RichClipboard> SampleRichClipboard();

}  // namespace Impl
}  // namespace TQ::UWP::Content
