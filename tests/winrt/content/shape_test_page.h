#pragma once
// A page of the engine's rich content on which the shape tests make their shapes: each shape is
// a new group of the root collection made by the engine's shape factory, handed to the public
// side through the shape wrapping function, anchored on the page.

#include <cstdint>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/winrt/content/content_wrap.h"
#include "platform/rt/rt_object.h"

namespace TQ::UWP::Testing {

class CShapeTestPage {
 public:
  CShapeTestPage() : m_page(m_holder.AddPage(612, 792, 0)) {}

  ::TQ::Content::IRichContentEx* Content() const { return m_page.Get(); }

  // The engine shape of a new group of the code; null for a code the factory does not make.
  ::TQ::Content::IShapeObject* MakeEngine(int32_t code) {
    ::TQ::Content::IRichCollectionEx* root = m_page->GetRootCollection();
    auto* group = static_cast<::TQ::Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), code));
    return group ? group->GetShapeObject() : nullptr;
  }

  Content::Impl::ObjectPtr Wrap(::TQ::Content::IShapeObject* shape) {
    return Content::Impl::WrapShapeObject(CAnchor(m_page.Get()), shape);
  }

  // A new shape of the code as the public class T (null when it is another class).
  template <class T>
  Platform::CRuntimePtr<T> Make(int32_t code) {
    return Platform::RtAs<T>(Wrap(MakeEngine(code)));
  }

  // Drops the page; wrappers anchored on it keep the engine content alive.
  void Release() { m_page = nullptr; }

 private:
  ::TQ::Content::CRCHolder m_holder;
  ISmartPtr<::TQ::Content::IRichContentEx> m_page;
};

}  // namespace TQ::UWP::Testing
