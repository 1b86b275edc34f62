#pragma once
// A decoration element: one rich-content page of the layout document's decoration store, drawn
// behind (back) or over (over) a layout page or a placeholder. Its name identifies it in a
// layout package.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {
class IRichContentEx;
class IRichCollectionEx;
struct CRCHolder;
}  // namespace Content
namespace Layout {

class IDecoElement : public IRefObject {
 public:
  // The element's rich-content page (no reference added); null when it has none.
  virtual Content::IRichContentEx* GetContent() = 0;
  // The root collection of the content, or null.
  virtual Content::IRichCollectionEx* GetRootCollection() = 0;
  // True for a rich-content page of its own, false for content taken over from a PDF form.
  virtual bool IsOwnPage() = 0;
  virtual bool GetContentBox(tq_rect& box) = 0;
  virtual bool GetPageBox(tq_rect& box) = 0;

 protected:
  ~IDecoElement() = default;
};

class IDecoElementEx : public IDecoElement {
 public:
  // A GUID made on first request when the element has no name yet.
  virtual ISmartPtr<IStr> GetName() = 0;
  // The content box into `rect`, and the matrix that turns the content upright in it.
  virtual void GetFitMatrix(tq_rect& rect, tq_matrix& matrix) = 0;

 protected:
  ~IDecoElementEx() = default;
};

class CDecoElement final : public CRefCounter<IDecoElementEx> {
 public:
  CDecoElement(Content::IRichContentEx* content, Content::CRCHolder* store);

  Content::IRichContentEx* GetContent() override { return m_content.Get(); }
  Content::IRichCollectionEx* GetRootCollection() override;
  bool IsOwnPage() override;
  bool GetContentBox(tq_rect& box) override;
  bool GetPageBox(tq_rect& box) override;
  ISmartPtr<IStr> GetName() override;
  void GetFitMatrix(tq_rect& rect, tq_matrix& matrix) override;

  // The name as it stands (empty until asked for or given).
  const WString& GetNameText() const { return m_name; }
  void SetNameText(const char16_t* name) { m_name = name ? name : u""; }

 private:
  ~CDecoElement() override;

  ISmartPtr<Content::IRichContentEx> m_content;
  Content::CRCHolder* m_store;
  WString m_name;
};

}  // namespace Layout
}  // namespace TQ
