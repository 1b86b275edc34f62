#include "engine/winrt/search/search_provider.h"

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/winrt/graphics/region.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

CSearchProgress::CSearchProgress(SearchProvider* owner) : m_owner(owner) {}

bool CSearchProgress::OnSearchPage(uint32_t page, uint32_t pageCount) {
  Platform::CRuntimePtr<SearchProvider> owner = m_owner.Resolve();
  if (!owner) return true;
  return owner->RaiseSearchStatus(static_cast<int32_t>(page), static_cast<int32_t>(pageCount));
}

Platform::CRuntimePtr<SearchProvider> SearchProvider::Wrap(ISmartPtr<CSearchProvider> provider) {
  if (!provider) return nullptr;
  return Platform::NewRtObject<SearchProvider>(std::move(provider));
}

SearchProvider::SearchProvider(ISmartPtr<CSearchProvider> provider)
    : m_provider(std::move(provider)), m_progress(this) {
  m_status.Add([](int32_t, int32_t, bool* answer) { *answer = true; });
}

SearchProvider::~SearchProvider() = default;

Platform::HString SearchProvider::GetMatchText() {
  return Platform::Guarded(this, [&] {
    const char16_t* text = m_provider->GetMatchText();
    return text ? Platform::HString(text) : Platform::HString();
  });
}

int32_t SearchProvider::GetPage() {
  return Platform::Guarded(this, [&] { return static_cast<int32_t>(m_provider->GetPage()); });
}

Platform::CRuntimePtr<Graphics::Region> SearchProvider::GetMatchRegion() {
  return Platform::Guarded(this, [&] {
    return Graphics::Region::Wrap(ISmartPtr<TQ::Graphics::IRegion>::Adopt(m_provider->GetMatchRegion()));
  });
}

void SearchProvider::Start(const Platform::HString& text, uint32_t page, int32_t flags) {
  Platform::Guarded(this, [&] {
    if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
    m_provider->Start(text.Data(), page, static_cast<uint32_t>(flags));
  });
}

bool SearchProvider::FindNext() {
  return Platform::Guarded(this, [&] { return m_provider->FindNext(&m_progress); });
}

bool SearchProvider::FindPrevious() {
  return Platform::Guarded(this, [&] { return m_provider->FindPrev(&m_progress); });
}

Platform::HString SearchProvider::GetContext(uint32_t maxLength) {
  return Platform::Guarded(this,
                           [&] { return Helpers::PlatformStringFromStr(m_provider->GetContext(maxLength)); });
}

bool SearchProvider::Replace(const Platform::HString& text, int32_t options) {
  return Platform::Guarded(this, [&] {
    if (text.IsEmpty()) return false;
    return m_provider->Replace(text.Data(), options);
  });
}

Platform::EventRegistrationToken SearchProvider::AddSearchStatus(ISearchStatus handler) {
  return Platform::Guarded(this, [&] {
    if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    return m_status.Add([handler = std::move(handler)](int32_t page, int32_t count, bool* answer) {
      *answer = handler(page, count);
    });
  });
}

void SearchProvider::RemoveSearchStatus(Platform::EventRegistrationToken token) {
  Platform::Guarded(this, [&] { m_status.Remove(token); });
}

bool SearchProvider::RaiseSearchStatus(int32_t page, int32_t pageCount) {
  bool answer = false;
  m_status.Raise(page, pageCount, &answer);
  return answer;
}

Platform::CRuntimePtr<TextRegion> TextRegion::Wrap(ISmartPtr<Content::ITextRegionEx> region) {
  if (!region) return nullptr;
  return Platform::NewRtObject<TextRegion>(std::move(region));
}

TextRegion::TextRegion(ISmartPtr<Content::ITextRegionEx> region) : m_region(std::move(region)) {}

TextRegion::~TextRegion() = default;

uint32_t TextRegion::GetLength() {
  return Platform::Guarded(this, [&] { return m_region->GetLength(); });
}

uint16_t TextRegion::GetChar(uint32_t index) {
  return Platform::Guarded(this, [&] {
    if (index >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
    return static_cast<uint16_t>(m_region->GetChar(index));
  });
}

Graphics::tq_quad TextRegion::GetCharQuad(uint32_t index) {
  return Platform::Guarded(this, [&] {
    if (index >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
    TQ::tq_quad quad{};
    m_region->GetCharQuad(index, quad);
    return Graphics::FromEngine(quad);
  });
}

void TextRegion::CheckSpan(uint32_t first, uint32_t last) {
  if (last < first || last >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
}

Platform::HString TextRegion::GetText(uint32_t first, uint32_t last) {
  return Platform::Guarded(this, [&] {
    CheckSpan(first, last);
    return Helpers::PlatformStringFromStr(m_region->GetText(first, last + 1));
  });
}

Platform::CRuntimePtr<Graphics::Region> TextRegion::GetRegion(uint32_t first, uint32_t last) {
  return Platform::Guarded(this, [&] {
    CheckSpan(first, last);
    return Graphics::Region::Wrap(m_region->GetSubRegion(first, last + 1));
  });
}

}  // namespace TQ::UWP
