/*
 * Answers locale queries from the current "locale" element of a form, or from the platform when
 * there is none. Each getter tests m_current first: null leads to a platform call, whose pictures
 * are rewritten in XFA symbols, and otherwise the names and patterns are looked up in the XML
 * children. SelectLocale moves m_current, so it changes what all later getters return. An entry
 * the form lacks mostly comes back as an empty string, without falling back to the platform.
 */
#include "engine/pdf/forms/xfa/picture/custom_locale.h"

#include <string_view>

#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/picture/format_date_time.h"
#include "platform/text/locale_data.h"

namespace TQ::PDFXFA {
namespace {

// A null string, such as a missing attribute, equals nothing, not even an empty name.
bool Same(const char16_t* a, std::u16string_view b) { return a && std::u16string_view(a) == b; }

bool IsElement(const XML::Node* node, std::u16string_view name) {
  // The local name is compared, so a namespace prefix on the element does not matter.
  return node->GetType() == XML::XmlElement && Same(node->GetLocalName(), name);
}

XML::Node* FirstChild(const XML::Node* parent, std::u16string_view name) {
  // Accepting a null parent lets lookups be nested without a check at each level.
  if (!parent) return nullptr;
  for (XML::Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c, name)) return c;
  return nullptr;
}

// The index-th child element named `name` (0-based).
XML::Node* NthChild(const XML::Node* parent, std::u16string_view name, uint32_t index) {
  if (!parent) return nullptr;
  // The index counts down only on elements of the right name, because && skips the decrement for
  // text nodes and other elements.
  for (XML::Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c, name) && index-- == 0) return c;
  return nullptr;
}

// The character data of an element, its text and CDATA children together.
WString ElementText(const XML::Node* element) {
  WString text;
  if (!element) return text;
  // Only direct children are read; text inside nested elements is left out.
  for (const XML::Node* c = element->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlText || c->GetType() == XML::XmlCData)
      if (const char16_t* t = c->GetText()) text += t;
  return text;
}

ISmartPtr<IStr> Text(const WString& text) { return CRefString::CreateFromWide(text); }
ISmartPtr<IStr> Text(const std::u16string& text) {
  return CRefString::CreateFromWide(WString(text.data(), text.size()));
}

// The platform's numeric pictures in XFA symbols: digit groups as the locale's layout has them,
// "," and "." standing for its grouping and decimal symbols.
std::u16string PlatformNumberPattern(const std::string& locale, uint32_t kind) {
  Platform::NumberLayout layout;
  Platform::GetNumberLayout(locale, kind == 2, layout);
  std::u16string picture;
  // Group sizes of zero or less must be caught before the cast, which would turn a negative one
  // into a huge count. Without a secondary size the primary one repeats.
  const size_t primary = layout.primaryGroup > 0 ? static_cast<size_t>(layout.primaryGroup) : 0;
  const size_t further = layout.secondaryGroup > 0 ? static_cast<size_t>(layout.secondaryGroup) : primary;
  if (primary == 0) {
    picture = u"zzzzzzzzzzzz9";
  } else {
    // Four further groups are written, then the primary one, whose last digit is 9. Sizes 3 and 2
    // give "zz,zz,zz,zz,zz9"; size 3 alone gives "zzz,zzz,zzz,zzz,zz9". Here primary is at least
    // 1, so primary - 1 cannot wrap.
    for (int i = 0; i < 4; ++i) {
      picture.append(further, u'z');
      picture += u',';
    }
    picture.append(primary - 1, u'z');
    picture += u'9';
  }
  if (kind == 2) {
    picture.insert(picture.begin(), u'$');
    if (layout.fractionDigits > 0) {
      picture += u'.';
      picture.append(static_cast<size_t>(layout.fractionDigits), u'9');
    }
  } else if (kind == 3) {
    picture += u'%';
  } else if (kind == 1) {
    picture += u".zzz";
  }
  return picture;
}

// A platform picture (d/M/y/g and h/H/m/s/t letters, quoted literals) in XFA symbols; letters
// that XFA does not know become quoted text.
std::u16string ToXfaPicture(const std::u16string& picture, bool time) {
  // Runs of one letter are translated as a unit: "dddd, d MMMM yyyy" becomes "EEEE, D MMMM YYYY",
  // and the time picture "h:mm tt" becomes "h:MM A".
  std::u16string out;
  size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      const size_t close = picture.find(u'\'', i + 1);
      // An unclosed quote takes the rest of the picture as its text; end + 1 then lies past the
      // size and ends the loop.
      const size_t end = close == std::u16string::npos ? picture.size() : close;
      if (end > i + 1) out += u'\'' + picture.substr(i + 1, end - i - 1) + u'\'';
      i = end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    i += run;
    switch (c) {
      case u'd':
        // One or two letters are the day of the month, three or more the weekday name.
        out += run == 1 ? u"D" : run == 2 ? u"DD" : run == 3 ? u"EEE" : u"EEEE";
        break;
      case u'M':
        // Minutes are written as M in the result, so a capital M in a time picture has to be
        // quoted or it would read as minutes.
        if (time)
          out += u'\'' + std::u16string(run, c) + u'\'';
        else
          out.append(run > 4 ? 4 : run, u'M');
        break;
      case u'y':
        out += run == 2 ? u"YY" : u"YYYY";
        break;
      case u'g':
        out += u'G';
        break;
      case u'h':
      case u'H':
        out.append(run > 2 ? 2 : run, c);
        break;
      case u'm':
        out.append(run > 2 ? 2 : run, u'M');
        break;
      case u's':
        out.append(run > 2 ? 2 : run, u'S');
        break;
      case u't':
        out += u'A';
        break;
      default:
        // Besides unknown letters, digits and characters with a meaning in picture syntax are
        // quoted: a bare "|", for instance, would end the alternative in
        // CFormatData::ParsePicture. Other characters, such as ":" or a space, pass unchanged.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'|' || c == u'{' || c == u'}' ||
            c == u'(' || c == u')' || c == u'*' || c == u'+' || c == u'?' || c == u'$' || c == u'%' ||
            (c >= u'0' && c <= u'9'))
          out += u'\'' + std::u16string(run, c) + u'\'';
        else
          out.append(run, c);
        break;
    }
  }
  return out;
}

}  // namespace

// A null set, or one with no "locale" child, leaves m_current null, which is the state that sends
// the getters to the platform.
CCustomLocale::CCustomLocale(XML::Node* localeSet)
    : m_localeSet(localeSet), m_current(FirstChild(localeSet, u"locale")) {}

std::string CCustomLocale::PlatformLocale() {
  std::string locale;
  Platform::LocaleIdFromLcid(GetLcid(), locale);
  return locale;
}

bool CCustomLocale::SelectLocale(const char16_t* name) {
  if (!m_localeSet) return false;
  if (!name || !*name) {
    XML::Node* first = FirstChild(m_localeSet, u"locale");
    if (!first) return false;
    m_current = first;
    return true;
  }
  // The match is exact and case-sensitive, and the first of several locales with the same name
  // wins. m_current is written only on a match.
  for (XML::Node* c = m_localeSet->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c, u"locale") && Same(c->GetAttribute(u"name"), name)) {
      m_current = c;
      return true;
    }
  return false;
}

// CFormatData::ParsePicture saves its locale's name and hands it back to SelectLocale when it
// abandons an alternative, so the result has to be a name that SelectLocale can find again.
ISmartPtr<IStr> CCustomLocale::GetName() {
  if (!m_current) {
    const std::string locale = PlatformLocale();
    // Each byte becomes one UTF-16 unit, which is correct only for ASCII text.
    return Text(std::u16string(locale.begin(), locale.end()));
  }
  return CRefString::Create(m_current->GetAttribute(u"name"));
}

// When abbreviations are asked for and no list is marked, the result is null. NthChild and
// ElementText pass that on as an empty name; the full names are not used instead.
XML::Node* CCustomLocale::FindSymbols(const char16_t* list, bool abbreviated) const {
  XML::Node* first = FirstChild(FirstChild(m_current, u"calendarSymbols"), list);
  // The full names are the first list whatever it says; abbreviations the list marked abbr="1".
  for (XML::Node* c = first; c; c = c->GetNextSibling()) {
    if (!IsElement(c, list)) continue;
    if (!abbreviated || Same(c->GetAttribute(u"abbr"), u"1")) return c;
  }
  return nullptr;
}

ISmartPtr<IStr> CCustomLocale::NamedEntry(const char16_t* group, const char16_t* entry,
                                          const char16_t* name) const {
  XML::Node* list = FirstChild(m_current, group);
  if (list)
    for (XML::Node* c = list->GetFirstChild(); c; c = c->GetNextSibling())
      if (IsElement(c, entry) && Same(c->GetAttribute(u"name"), name)) return Text(ElementText(c));
  return CRefString::Create(u"");
}

ISmartPtr<IStr> CCustomLocale::GetCurrencySymbol(uint32_t kind) {
  const char16_t* name = kind == 1 ? u"isoname" : kind == 2 ? u"decimal" : u"symbol";
  if (!m_current) {
    const auto symbol = kind == 1   ? Platform::LocaleSymbol::IntlCurrency
                        : kind == 2 ? Platform::LocaleSymbol::MonetaryDecimal
                                    : Platform::LocaleSymbol::Currency;
    return Text(Platform::GetLocaleSymbol(PlatformLocale(), symbol));
  }
  return NamedEntry(u"currencySymbols", u"currencySymbol", name);
}

ISmartPtr<IStr> CCustomLocale::GetNumberSymbol(uint32_t kind) {
  static constexpr const char16_t* kNames[] = {u"decimal", u"grouping", u"percent", u"minus", u"zero"};
  // The clamp has to come before kNames is indexed, as the table ends at 4.
  if (kind > 4) kind = 0;
  if (!m_current) {
    switch (kind) {
      case 1:
        return Text(Platform::GetLocaleSymbol(PlatformLocale(), Platform::LocaleSymbol::Grouping));
      case 2:
        // Percent and zero are fixed characters on the platform path; the other symbols depend on
        // the locale.
        return CRefString::Create(u"%");
      case 3:
        return Text(Platform::GetLocaleSymbol(PlatformLocale(), Platform::LocaleSymbol::Minus));
      case 4:
        return CRefString::Create(u"0");
      default:
        return Text(Platform::GetLocaleSymbol(PlatformLocale(), Platform::LocaleSymbol::Decimal));
    }
  }
  return NamedEntry(u"numberSymbols", u"numberSymbol", kNames[kind]);
}

// Months count from 1 here, but both sources are indexed from 0: March, 3, is asked for as 2.
ISmartPtr<IStr> CCustomLocale::GetMonthName(uint32_t month, bool abbreviated) {
  if (month < 1 || month > 12) return CRefString::Create(u"");
  if (!m_current)
    return Text(Platform::GetDateSymbol(
        PlatformLocale(), abbreviated ? Platform::DateSymbol::MonthAbbreviated : Platform::DateSymbol::Month,
        static_cast<int32_t>(month) - 1));
  return Text(ElementText(NthChild(FindSymbols(u"monthNames", abbreviated), u"month", month - 1)));
}

// The platform call gets the weekday counted from 1 as it is, unlike the month; only the lookup in
// the form's list subtracts 1.
ISmartPtr<IStr> CCustomLocale::GetDayName(uint32_t weekday, bool abbreviated) {
  if (weekday < 1 || weekday > 7) return CRefString::Create(u"");
  if (!m_current)
    return Text(Platform::GetDateSymbol(
        PlatformLocale(),
        abbreviated ? Platform::DateSymbol::WeekdayAbbreviated : Platform::DateSymbol::Weekday,
        static_cast<int32_t>(weekday)));
  return Text(ElementText(NthChild(FindSymbols(u"dayNames", abbreviated), u"day", weekday - 1)));
}

ISmartPtr<IStr> CCustomLocale::GetMeridiemName(uint32_t hour) {
  if (hour > 23) return CRefString::Create(u"");
  if (!m_current)
    return Text(Platform::GetLocaleSymbol(
        PlatformLocale(), hour < 12 ? Platform::LocaleSymbol::AM : Platform::LocaleSymbol::PM));
  XML::Node* list = FirstChild(FirstChild(m_current, u"calendarSymbols"), u"meridiemNames");
  // Hours 0 to 11 take the first entry and 12 to 23 the second, so noon is already in the second
  // half.
  return Text(ElementText(NthChild(list, u"meridiem", hour < 12 ? 0 : 1)));
}

ISmartPtr<IStr> CCustomLocale::GetEraName(int32_t) {
  if (!m_current) return Text(Platform::GetDateSymbol(PlatformLocale(), Platform::DateSymbol::Era, 1));
  XML::Node* list = FirstChild(FirstChild(m_current, u"calendarSymbols"), u"eraNames");
  // Index 1 is the second "era" element. A list with fewer than two gives "AD", while a second
  // entry that is present but blank gives an empty string.
  XML::Node* era = NthChild(list, u"era", 1);
  if (!era) return CRefString::Create(u"AD");
  return Text(ElementText(era));
}

ISmartPtr<IStr> CCustomLocale::GetNumberPattern(uint32_t kind) {
  const char16_t* name = kind == 2 ? u"currency" : kind == 3 ? u"percent" : u"numeric";
  // Kinds other than 2 and 3 are turned into 1, so each plain number picture from the platform
  // ends in ".zzz".
  if (!m_current) return Text(PlatformNumberPattern(PlatformLocale(), kind == 2 || kind == 3 ? kind : 1));
  return NamedEntry(u"numberPatterns", u"numberPattern", name);
}

ISmartPtr<IStr> CCustomLocale::GetDatePattern(uint32_t kind) {
  const char16_t* name = kind == 0 ? u"full" : kind == 1 ? u"long" : kind == 3 ? u"short" : u"med";
  // The platform call takes a single flag, so full and long share one picture, and medium and
  // short share the other.
  if (!m_current) return Text(ToXfaPicture(Platform::GetDatePicture(PlatformLocale(), kind <= 1), false));
  return NamedEntry(u"datePatterns", u"datePattern", name);
}

ISmartPtr<IStr> CCustomLocale::GetTimePattern(uint32_t kind) {
  const char16_t* name = kind == 0 ? u"full" : kind == 1 ? u"long" : kind == 3 ? u"short" : u"med";
  // Passing true marks the picture as a time, which decides how ToXfaPicture treats a capital M.
  if (!m_current) return Text(ToXfaPicture(Platform::GetTimePicture(PlatformLocale(), kind <= 1), true));
  return NamedEntry(u"timePatterns", u"timePattern", name);
}

void CCustomLocale::FormatDateTime(WString& out, const DateRecord& date, const char16_t* picture) {
  out.clear();
  if (!picture) return;
  CFormatDateTime formatter(this);
  formatter.Format(out, date, picture);
}

// The destructor is protected, so a locale cannot live on the stack and is handed out in a counted
// pointer.
ISmartPtr<CCustomLocale> CreateXFALocale(XML::Node* localeSet) {
  return ISmartPtr<CCustomLocale>::Adopt(new CCustomLocale(localeSet));
}

}  // namespace TQ::PDFXFA
