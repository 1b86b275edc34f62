#pragma once
// The page provider of a rich content: it knows the page box and matrices of the content, fills
// it on first access, writes it back when asked and adds sibling pages.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {

class IRichContentEx;
class IAutoText;
struct CRCHolder;

// The first operation of a provider answers its kind.
enum RichProviderKind : int32_t {
  ProviderPDF = 1,
  ProviderXPS = 2,
  ProviderGenerated = 4,
  ProviderGeneratedForm = 5,
};

class IRichContentProvider : public IRefObject {
 public:
  // True when a box is known.
  virtual bool GetPageBox(tq_rect& box) = 0;
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void GetPlacementMatrix(tq_matrix& matrix) = 0;
  // Only the provider's reference to the content is left; the provider may destroy the content.
  virtual int32_t ReleaseNotice() = 0;
  virtual void Load(IRichContentEx* content) = 0;
  // Whether a content of `other` may be placed in a content of this provider.
  virtual bool Accepts(IRichContentProvider* other) = 0;
  // A new page made from `object` (a PDF form object), or null.
  virtual ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) = 0;
  // A new empty page: a rich content or a PDF form object; null when none can be made.
  virtual ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) = 0;
  virtual CRCHolder* GetHolder() = 0;
  // Not counted; null when the content belongs to no document.
  virtual IRefObject* GetDocument() = 0;
  virtual int32_t GetPageIndex() = 0;
  virtual IAutoText* GetAutoTextInfo() = 0;
  virtual int32_t ProviderCommand(int32_t command) = 0;
  // Not counted.
  virtual IRefObject* GetBackingObject() = 0;
  virtual void Commit(uint32_t argument) = 0;
  // Not counted.
  virtual IRefObject* GetBackingDocument() = 0;
  virtual bool SetPageBox(double width, double height, double dx, double dy) = 0;
  // Not counted; null when the provider keeps no clipboard page.
  virtual IRichContentEx* GetClipboard() = 0;

 protected:
  ~IRichContentProvider() = default;
};

}  // namespace Content
}  // namespace TQ
