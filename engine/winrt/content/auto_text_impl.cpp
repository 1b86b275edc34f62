/*
 * Connects the engine's auto-text objects with their public wrappers. ExpandAutoText wraps the
 * engine macro for a single raise, passes the wrapper to the owner's event and cuts it off from
 * the engine macro before returning. A pattern wrapper instead stays bound to its engine object
 * and is anchored on the content that holds it.
 */
#include "engine/winrt/content/auto_text_impl.h"

#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/helper/platform_helpers.h"

namespace TQ::UWP::Content {

bool CAutoText::ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) {
  if (!macro) return false;
  Platform::CRuntimePtr<AutoTextMacro> wrapper = MakeAutoTextMacro(macro);
  // The engine macro goes when this call returns, however the raise ends.
  struct Detach {
    // A bare pointer is enough: wrapper is declared before detach, so it is destroyed after Detach
    // has run.
    AutoTextMacro* macro;
    ~Detach() { macro->GetImplementation()->Detach(); }
  } detach{wrapper.Get()};
  bool found = false;
  return RaiseToOwner(wrapper.Get(), found);
}

Platform::CRuntimePtr<AutoTextMacro> MakeAutoTextMacro(::TQ::Content::IAutoTextMacro* macro) {
  if (!macro) return nullptr;
  return AutoTextMacro::FromImpl(std::make_unique<Impl::CAutoTextMacro>(macro));
}

Platform::CRuntimePtr<AutoTextPattern> MakeAutoTextPattern(const CAnchor& anchor,
                                                           ::TQ::Content::IAutoTextPattern* pattern) {
  if (!pattern) return nullptr;
  return AutoTextPattern::FromImpl(std::make_unique<Impl::CAutoTextPattern>(anchor, pattern));
}

namespace Impl {

// Reads the macro at once, so it must not be null; MakeAutoTextMacro filters null first.
CAutoTextMacro::CAutoTextMacro(::TQ::Content::IAutoTextMacro* macro)
    : m_live(macro), m_page(macro->GetPageIndex()), m_pattern(macro->GetPattern()) {}

// The lock covers m_result and m_live, which change after construction. The page and the pattern
// are never changed, so their getters do without it.
Platform::HString CAutoTextMacro::GetResult() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_result;
}

void CAutoTextMacro::PutResult(const Platform::HString& value) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Tested under the lock that Detach also takes, so the engine macro cannot be let go between
  // this test and SetResult; a Detach on another thread waits for the write to finish.
  if (!m_live) ThrowEngineError(ErrorInvalidUse);
  if (!value.IsEmpty()) {
    const std::u16string text(value.View());
    m_live->SetResult(text.c_str());
  }
  // Stored last, so the previous result stays if SetResult throws. An empty value is stored too,
  // without an engine call.
  m_result = value;
}

void CAutoTextMacro::Detach() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_live = nullptr;
}

Platform::CRuntimePtr<AutoTextMacro> SampleAutoTextMacro() {
  ::TQ::Content::CAutoMacro macro(u"page \xE000", 0);
  Platform::CRuntimePtr<AutoTextMacro> object = MakeAutoTextMacro(&macro);
  // The engine macro is a local of this function, so the wrapper must drop it before the return;
  // the copied page and pattern stay readable.
  object->GetImplementation()->Detach();
  return object;
}

CAutoTextPattern::CAutoTextPattern(const CAnchor& anchor, ::TQ::Content::IAutoTextPattern* pattern)
    : CContentPart(anchor), m_pattern(pattern) {}

Platform::HString CAutoTextPattern::GetPattern() {
  ISmartPtr<IStr> pattern = m_pattern->GetPattern();
  return pattern ? Helpers::PlatformStringFromStr(std::move(pattern)) : Platform::HString();
}

void CAutoTextPattern::PutPattern(const Platform::HString& value) {
  // The copy supplies the terminating zero that c_str promises and a view does not.
  const std::u16string text(value.View());
  m_pattern->SetPattern(text.empty() ? nullptr : text.c_str());
}

int32_t CAutoTextPattern::GetAlign() { return m_pattern->GetAlign(); }

void CAutoTextPattern::PutAlign(int32_t value) { m_pattern->SetAlign(value); }

Platform::CRuntimePtr<AutoTextPattern> SampleAutoTextPattern() {
  ISmartPtr<::TQ::Content::IRichContentEx> content = SampleContent();
  auto* text = static_cast<::TQ::Content::IRichTextEx*>(
      content->GetRootCollection()->CreateObject(0, ::TQ::Content::RichObjectText));
  // The anchor keeps the content alive, and with it the text and its pattern, once the local
  // reference is gone.
  return MakeAutoTextPattern(CAnchor(content.Get()), text->GetAutoTextPattern());
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
