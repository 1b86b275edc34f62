#pragma once
// The public search of a document's text, page by page, with progress that can stop it; and
// the public text region, one span of page text with a quadrilateral per character.

#include <cstdint>
#include <functional>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/search_provider.h"
#include "tq/uwp/text_region.h"

namespace TQ::Content {
class ITextRegionEx;
}

namespace TQ::UWP {

namespace Graphics {
class Region;
}

// A new public search over `provider`, taken over; null gives null.
Platform::CRuntimePtr<SearchProvider> WrapSearchProvider(ISmartPtr<::TQ::CSearchProvider> provider);
// A new public text region over `region`, taken over; null gives null.
Platform::CRuntimePtr<TextRegion> WrapTextRegion(ISmartPtr<::TQ::Content::ITextRegionEx> region);

namespace Impl {

class CSearchProvider;

// The engine search's progress sink: raises SearchStatus of the provider it belongs to (a member
// of it, so it never outlives it).
class CSearchProgress final : public ::TQ::ISearchStatus {
 public:
  explicit CSearchProgress(CSearchProvider* owner) : m_owner(owner) {}
  bool OnSearchPage(uint32_t page, uint32_t pageCount) override;

 private:
  CSearchProvider* m_owner;
};

// The app's progress handler: false stops the search.
using ISearchStatus = std::function<bool(int32_t page, int32_t pageCount)>;

class CSearchProvider {
 public:
  explicit CSearchProvider(ISmartPtr<::TQ::CSearchProvider> provider);
  ~CSearchProvider();

  // Null without a current match.
  Platform::HString GetMatchText() const;
  // -1 before the first step and after a backward search ran past the first page; the page
  // count after a forward search ran past the last.
  int32_t GetPage() const;
  Platform::CRuntimePtr<Graphics::Region> GetMatchRegion() const;
  // Without flag 1 the search ignores case. A null or empty text raises ErrorInvalidParam, a page
  // not below the page count ErrorOutOfRange.
  void Start(const Platform::HString& text, uint32_t page, int32_t flags);
  // ErrorInvalidUse before Start; false at the end or when a progress handler stopped it.
  bool FindNext();
  bool FindPrevious();
  // The words around the match on its line, at most `maxLength` characters; null without one.
  Platform::HString GetContext(uint32_t maxLength);
  // False without a current match or a text.
  bool Replace(const Platform::HString& text, int32_t options);

  // A null handler raises kInvalidPointer.
  Platform::EventRegistrationToken AddSearchStatus(ISearchStatus handler);
  void RemoveSearchStatus(Platform::EventRegistrationToken token);
  // The handlers in order, outside the event's lock; the last one's answer (true with none).
  bool RaiseSearchStatus(int32_t page, int32_t pageCount);

  ::TQ::CSearchProvider* GetEngineProvider() const noexcept { return m_provider.Get(); }

 private:
  Platform::CEventSource<int32_t, int32_t, bool*> m_status;
  ISmartPtr<::TQ::CSearchProvider> m_provider;
  CSearchProgress m_progress;
};

class CTextRegion {
 public:
  explicit CTextRegion(ISmartPtr<::TQ::Content::ITextRegionEx> region);
  ~CTextRegion();

  uint32_t GetLength() const;
  // The indexes below raise ErrorOutOfRange outside the region.
  uint16_t GetChar(uint32_t index);
  Graphics::tq_quad GetCharQuad(uint32_t index);
  // The characters first .. last, both included.
  Platform::HString GetText(uint32_t first, uint32_t last);
  Platform::CRuntimePtr<Graphics::Region> GetRegion(uint32_t first, uint32_t last);

 private:
  // ErrorOutOfRange unless first <= last < length.
  void CheckSpan(uint32_t first, uint32_t last);

  ISmartPtr<::TQ::Content::ITextRegionEx> m_region;
};

// For the boundary sweep: a search over an empty composite and a region of two characters.
Platform::CRuntimePtr<SearchProvider> SampleSearchProvider();
Platform::CRuntimePtr<TextRegion> SampleTextRegion();

}  // namespace Impl
}  // namespace TQ::UWP
