#pragma once
// The locales of an XFA form's localeSet packet through the engine's locale interface: month,
// day, meridiem and era names, date, time and number patterns and the number and currency
// symbols come from the form. Without a localeSet the platform's locale answers, with its
// patterns written as XFA pictures.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/date_record.h"
#include "engine/os/sys_locale.h"

namespace TQ {
namespace XML {
class Node;
}
namespace PDFXFA {

class CCustomLocale : public OS::CSysLocale {
 public:
  // `localeSet` (may be null) is not counted: the XFA document that owns it outlives this.
  // The first "locale" child is current.
  explicit CCustomLocale(XML::Node* localeSet);

  // Null or empty selects the first locale; a name the set does not hold gives false and keeps
  // the current locale.
  bool SelectLocale(const char16_t* name) override;
  ISmartPtr<IStr> GetName() override;
  // Kind 1 ISO name, 2 monetary decimal, any other the symbol.
  ISmartPtr<IStr> GetCurrencySymbol(uint32_t kind) override;
  // Kind 0 decimal, 1 grouping, 2 percent, 3 minus, 4 zero; any other the decimal.
  ISmartPtr<IStr> GetNumberSymbol(uint32_t kind) override;
  ISmartPtr<IStr> GetMonthName(uint32_t month, bool abbreviated) override;
  ISmartPtr<IStr> GetDayName(uint32_t weekday, bool abbreviated) override;
  // Empty for hours beyond 23.
  ISmartPtr<IStr> GetMeridiemName(uint32_t hour) override;
  // The era of the current calendar; the argument is not used.
  ISmartPtr<IStr> GetEraName(int32_t era) override;
  // Kind 2 currency, 3 percent, any other the numeric pattern.
  ISmartPtr<IStr> GetNumberPattern(uint32_t kind) override;
  // Kind 0 full, 1 long, 3 short, any other the medium pattern; XFA pictures.
  ISmartPtr<IStr> GetDatePattern(uint32_t kind) override;
  ISmartPtr<IStr> GetTimePattern(uint32_t kind) override;

  bool SetLocale(const char16_t* name) { return SelectLocale(name); }
  ISmartPtr<IStr> GetLocaleName() { return GetName(); }
  // Formats a date-time record with an XFA date or time picture in this locale; a null picture
  // gives an empty result.
  void FormatDateTime(WString& out, const DateRecord& date, const char16_t* picture);

  XML::Node* GetLocaleSet() const { return m_localeSet; }

 protected:
  ~CCustomLocale() override = default;

 private:
  XML::Node* FindSymbols(const char16_t* list, bool abbreviated) const;
  ISmartPtr<IStr> NamedEntry(const char16_t* group, const char16_t* entry, const char16_t* name) const;
  std::string PlatformLocale();

  XML::Node* m_localeSet;
  XML::Node* m_current = nullptr;
};

ISmartPtr<CCustomLocale> CreateXFALocale(XML::Node* localeSet);

}  // namespace PDFXFA
}  // namespace TQ
