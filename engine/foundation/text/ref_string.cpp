#include "engine/foundation/text/ref_string.h"

#include <string_view>

#include "engine/os/system_tools.h"

namespace TQ {

CRefString::CRefString(const char16_t* text, size_t length) : m_text(text, length) {
  // The zero-terminated form must show the whole text.
  if (m_text.find(u'\0') == WString::npos) return;
  m_blanked = m_text;
  for (char16_t& c : m_blanked)
    if (c == 0) c = u' ';
}

ISmartPtr<IStr> CRefString::Create(const char16_t* text) {
  if (!text) text = u"";
  return ISmartPtr<IStr>::Adopt(new CRefString(text, std::u16string_view(text).size()));
}

ISmartPtr<IStr> CRefString::CreateFromWide(const WString& text) {
  return ISmartPtr<IStr>::Adopt(new CRefString(text.data(), text.size()));
}

ISmartPtr<IStr> CRefString::CreateFromNarrow(const char* text, uint32_t codePage) {
  if (!text || !*text) return Create(nullptr);
  return CreateFromWide(OS::CSystemTools::Instance()->MultiByteToWide(text, -1, codePage));
}

WString GetRefStringText(IStr* str) { return str ? WString(str->GetView()) : WString(); }

WString GetRefStringTextOr(IStr* str, const char16_t* fallback) {
  if (str) return WString(str->GetView());
  return fallback ? WString(fallback) : WString();
}

}  // namespace TQ
