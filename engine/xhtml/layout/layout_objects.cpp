#include "engine/xhtml/layout/layout_objects.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "engine/foundation/memory/tq_array.h"
#include "engine/os/sys_locale.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

int32_t AskBreakClass(OS::CSysLocale* locale, char16_t c) {
  switch (c) {
    case u'>':
    case u']':
    case u'}':
    case u')':
      return BreakAfter;
    default:
      break;
  }
  if (locale) {
    // Asked for every character laid out: the answer's array is kept rather than made each time.
    thread_local tq_array<uint16_t> types;
    if (locale->GetCharTypes(&c, 1, types) && types.Count() >= 1) {
      switch (types[0]) {
        case OS::CharLayoutEuropeanSeparator:
        case OS::CharLayoutCommonSeparator:
        case OS::CharLayoutSegmentSeparator:
          return BreakAfter;
        case OS::CharLayoutWhiteSpace:
          return BreakSpace;
        default:
          return BreakNone;
      }
    }
  }
  // Without a classification only white space is told apart.
  return std::iswspace(static_cast<wint_t>(c)) ? BreakSpace : BreakNone;
}

}  // namespace

int32_t GetBreakClass(OS::CSysLocale* locale, char16_t c) {
  if (!locale || c >= 0x80) return AskBreakClass(locale, c);
  // Most text is ASCII, and each character is asked about several times as lines are broken and
  // justified: the classes of the last locale asked are kept per thread.
  thread_local OS::CSysLocale* keptLocale = nullptr;
  thread_local int8_t kept[0x80];
  if (keptLocale != locale) {
    keptLocale = locale;
    std::fill(std::begin(kept), std::end(kept), int8_t{-1});
  }
  if (kept[c] < 0) kept[c] = static_cast<int8_t>(AskBreakClass(locale, c));
  return kept[c];
}

void CXHTMLVector::Append(IHTMLObject* object) {
  if (m_items.size() == m_items.capacity()) {
    m_items.reserve(m_items.size() + m_growth);
    if (m_growth < (1u << 30)) m_growth *= 2;
  }
  m_items.emplace_back(object);
}

void CXHTMLVector::Insert(size_t index, IHTMLObject* object) {
  if (index > m_items.size()) index = m_items.size();
  m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(index), ISmartPtr<IHTMLObject>(object));
}

void CXHTMLVector::Erase(size_t index) {
  if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(index));
}

CAnchor::CAnchor(CEntity* entity, const WString& linkAttribute, bool nameOnly, CAnchor* enclosing)
    : m_enclosing(enclosing) {
  if (!entity) return;
  m_name = entity->GetAttributeText(u"id");
  if (nameOnly) return;
  if (!linkAttribute.empty()) m_target = entity->GetAttributeText(linkAttribute);
  if (m_name.empty()) m_name = entity->GetAttributeText(u"name");
}

CAnchor::CAnchor(WString name, WString target, CAnchor* enclosing)
    : m_name(std::move(name)), m_target(std::move(target)), m_enclosing(enclosing) {}

CContentFragment::CContentFragment(WString text, IRefObject* object, double width, double height,
                                   IStyle* style, CAnchor* anchor, uint32_t flags)
    : text(std::move(text)),
      object(object),
      width(width),
      height(height),
      flags(flags),
      style(style),
      anchor(anchor) {}

bool CContentFragment::Merge(const CContentFragment& next) {
  // Objects keep an item of their own: two images of one style are still two images.
  if (object || next.object) return false;
  if (style.Get() != next.style.Get() || anchor.Get() != next.anchor.Get()) return false;
  if (trailing != 0 || next.leading != 0 || next.trailing != 0) return false;
  width += next.width;
  text += next.text;
  flags |= next.flags;
  // A run of one style can still mix fonts through fallback: keep the tallest.
  if (next.ascent > ascent) ascent = next.ascent;
  if (next.descent > descent) descent = next.descent;
  return true;
}

bool CContentFragment::IsSingleBreakAfter(OS::CSysLocale* locale) const {
  return text.size() == 1 && GetBreakClass(locale, text[0]) == BreakAfter;
}

bool CContentFragment::IsSingleBlank(OS::CSysLocale* locale) const {
  return text.size() == 1 && GetBreakClass(locale, text[0]) == BreakSpace;
}

bool CContentFragment::IsFloatingObject() const { return object && style && style->GetFloat() != 0; }

bool CContentFragment::IsPre() const { return style && style->GetWhiteSpace() == 2; }

bool CContentFragment::IsTable() const {
  if (!object || object->GetType() != CBaseHTMLObject::kObjectType) return false;
  return static_cast<IHTMLObject*>(object.Get())->GetLayoutKind() == LayoutTable;
}

}  // namespace TQ::XHTML
