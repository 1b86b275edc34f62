#pragma once
// One hyperlink of a fixed page: the area of the element that carries a FixedPage.NavigateUri and
// its target text as written. A target with ':' is an address outside the package; any other is a
// part of the package relative to the page, with an optional "#" fragment naming a link target or,
// in digits, a page of the whole sequence from 0.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace XPS {

class CDocument;
class CPage;

// Addresses that links may open: http, https and mailto (any case); every other scheme is
// dropped where links are made or followed.
bool IsOfferedUriText(std::u16string_view text);

class CLink final : public CRefCounter<IRefObject> {
 public:
  static constexpr int32_t kKind = 37;

  CLink(CPage* page, const tq_rect& area, WString target);

  int32_t GetType() const override { return kKind; }
  bool IsInternal() const;
  // The target page's index in its fixed document; -1 for an external target or one that does
  // not resolve.
  int32_t GetTargetPage() const;
  // The named target after "#" (not a page number); null otherwise.
  ISmartPtr<IStr> GetTargetName() const;
  // The fixed document of the target page, with a reference; null when none.
  ISmartPtr<CDocument> GetTargetDocument() const;
  // The whole target of an external link; null otherwise.
  ISmartPtr<IStr> GetURI() const;
  // False when the area is empty.
  bool GetArea(tq_rect& area) const;
  const tq_rect& GetRect() const { return m_area; }
  const WString& GetTarget() const { return m_target; }
  // The target when it is of the wanted kind (internal or not); null for the other kind and for
  // an empty target.
  const char16_t* GetTargetOfKind(bool internal) const;
  // External targets the viewer may open: http, https and mailto. Any other scheme is kept and
  // reported, never acted on.
  bool IsOfferedUri() const;
  CPage* GetPage() const { return m_page; }
  void Detach() { m_page = nullptr; }

 private:
  ~CLink() override = default;
  CDocument* Resolve(int32_t& page) const;

  CPage* m_page;
  tq_rect m_area;
  WString m_target;
};

}  // namespace XPS
}  // namespace TQ
