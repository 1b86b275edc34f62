#include "engine/winrt/search/search_provider_impl.h"

#include "engine/content/text/text_region.h"
#include "engine/documents/composite_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

Platform::CRuntimePtr<SearchProvider> WrapSearchProvider(ISmartPtr<::TQ::CSearchProvider> provider) {
  if (!provider) return nullptr;
  return SearchProvider::FromImpl(std::make_unique<Impl::CSearchProvider>(std::move(provider)));
}

Platform::CRuntimePtr<TextRegion> WrapTextRegion(ISmartPtr<Content::ITextRegionEx> region) {
  if (!region) return nullptr;
  return TextRegion::FromImpl(std::make_unique<Impl::CTextRegion>(std::move(region)));
}

namespace Impl {

bool CSearchProgress::OnSearchPage(uint32_t page, uint32_t pageCount) {
  return m_owner->RaiseSearchStatus(static_cast<int32_t>(page), static_cast<int32_t>(pageCount));
}

CSearchProvider::CSearchProvider(ISmartPtr<::TQ::CSearchProvider> provider)
    : m_provider(std::move(provider)), m_progress(this) {
  m_status.Add([](int32_t, int32_t, bool* answer) { *answer = true; });
}

CSearchProvider::~CSearchProvider() = default;

Platform::HString CSearchProvider::GetMatchText() const {
  const char16_t* text = m_provider->GetMatchText();
  return text ? Platform::HString(text) : Platform::HString();
}

int32_t CSearchProvider::GetPage() const { return static_cast<int32_t>(m_provider->GetPage()); }

Platform::CRuntimePtr<Graphics::Region> CSearchProvider::GetMatchRegion() const {
  return Graphics::WrapRegion(ISmartPtr<TQ::Graphics::IRegion>::Adopt(m_provider->GetMatchRegion()));
}

void CSearchProvider::Start(const Platform::HString& text, uint32_t page, int32_t flags) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_provider->Start(text.Data(), page, static_cast<uint32_t>(flags));
}

bool CSearchProvider::FindNext() { return m_provider->FindNext(&m_progress); }

bool CSearchProvider::FindPrevious() { return m_provider->FindPrev(&m_progress); }

Platform::HString CSearchProvider::GetContext(uint32_t maxLength) {
  return Helpers::PlatformStringFromStr(m_provider->GetContext(maxLength));
}

bool CSearchProvider::Replace(const Platform::HString& text, int32_t options) {
  if (text.IsEmpty()) return false;
  return m_provider->Replace(text.Data(), options);
}

Platform::EventRegistrationToken CSearchProvider::AddSearchStatus(ISearchStatus handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_status.Add([handler = std::move(handler)](int32_t page, int32_t count, bool* answer) {
    *answer = handler(page, count);
  });
}

void CSearchProvider::RemoveSearchStatus(Platform::EventRegistrationToken token) { m_status.Remove(token); }

bool CSearchProvider::RaiseSearchStatus(int32_t page, int32_t pageCount) {
  bool answer = false;
  m_status.Raise(page, pageCount, &answer);
  return answer;
}

CTextRegion::CTextRegion(ISmartPtr<Content::ITextRegionEx> region) : m_region(std::move(region)) {}

CTextRegion::~CTextRegion() = default;

uint32_t CTextRegion::GetLength() const { return m_region->GetLength(); }

uint16_t CTextRegion::GetChar(uint32_t index) {
  if (index >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
  return static_cast<uint16_t>(m_region->GetChar(index));
}

Graphics::tq_quad CTextRegion::GetCharQuad(uint32_t index) {
  if (index >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
  TQ::tq_quad quad{};
  m_region->GetCharQuad(index, quad);
  return Graphics::FromEngine(quad);
}

void CTextRegion::CheckSpan(uint32_t first, uint32_t last) {
  if (last < first || last >= m_region->GetLength()) ThrowEngineError(ErrorOutOfRange);
}

Platform::HString CTextRegion::GetText(uint32_t first, uint32_t last) {
  CheckSpan(first, last);
  return Helpers::PlatformStringFromStr(m_region->GetText(first, last + 1));
}

Platform::CRuntimePtr<Graphics::Region> CTextRegion::GetRegion(uint32_t first, uint32_t last) {
  CheckSpan(first, last);
  return Graphics::WrapRegion(m_region->GetSubRegion(first, last + 1));
}

Platform::CRuntimePtr<SearchProvider> SampleSearchProvider() {
  ISmartPtr<ICompositeDocument> composite = CApp::Instance()->GetFactory()->CreateCompositeDocument();
  return WrapSearchProvider(ISmartPtr<::TQ::CSearchProvider>::Adopt(composite->CreateSearchProvider()));
}

Platform::CRuntimePtr<TextRegion> SampleTextRegion() {
  auto quads = MakeRef<::TQ::Graphics::CRegion>();
  ::TQ::tq_quad q{};
  quads->Add(q);
  quads->Add(q);
  return WrapTextRegion(MakeRef<Content::CTextRegion>(quads.Get(), u"ab"));
}

}  // namespace Impl
}  // namespace TQ::UWP
