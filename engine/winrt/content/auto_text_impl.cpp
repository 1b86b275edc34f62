#include "engine/winrt/content/auto_text_impl.h"

#include <string>

#include "engine/foundation/errors.h"

namespace TQ::UWP::Content {

bool CAutoText::ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) {
  if (!macro) return false;
  Platform::CRuntimePtr<AutoTextMacro> wrapper = MakeAutoTextMacro(macro);
  // The engine macro goes when this call returns, however the raise ends.
  struct Detach {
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

namespace Impl {

CAutoTextMacro::CAutoTextMacro(::TQ::Content::IAutoTextMacro* macro)
    : m_live(macro), m_page(macro->GetPageIndex()), m_pattern(macro->GetPattern()) {}

Platform::HString CAutoTextMacro::GetResult() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_result;
}

void CAutoTextMacro::PutResult(const Platform::HString& value) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_live) ThrowEngineError(ErrorInvalidUse);
  if (!value.IsEmpty()) {
    const std::u16string text(value.View());
    m_live->SetResult(text.c_str());
  }
  m_result = value;
}

void CAutoTextMacro::Detach() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_live = nullptr;
}

Platform::CRuntimePtr<AutoTextMacro> SampleAutoTextMacro() {
  ::TQ::Content::CAutoMacro macro(u"page \xE000", 0);
  Platform::CRuntimePtr<AutoTextMacro> object = MakeAutoTextMacro(&macro);
  object->GetImplementation()->Detach();
  return object;
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
