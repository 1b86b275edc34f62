#pragma once
// Picture clauses of XFA forms: patterns such as "num{z,zz9.99}", "date(de_DE){DD. MMMM YYYY}" or
// "text{'('999')' 999-9999}|text{9999999}" that say how a raw value is shown and how typed text
// is read back. The formatter is what the XFA-bound fields call; each call makes the formatter
// of its category on the stack over the formatter's locale.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace OS {
class ILocale;
}
namespace PDFXFA {

// Every operation takes, last, an optional locale name: when it is given, the locale is switched
// to it for the call and back to the previous one afterwards. A locale named inside the picture
// ("date(de_DE){...}") stays selected after a call that named none.
//
// The result is true when an alternative of the picture took the value. A picture that none
// takes leaves `out` empty for texts and numbers, and for dates the record as it was; formatting
// a date writes what it could before the failure.
class IFormatter : public IRefObject {
 public:
  virtual bool FormatText(WString& out, const char16_t* text, const char16_t* picture,
                          const char16_t* locale) = 0;
  // NaN and infinities have no digits to show and format to an empty result.
  virtual bool FormatNumber(WString& out, double value, const char16_t* picture, const char16_t* locale) = 0;
  virtual bool FormatDateTime(WString& out, const DateRecord& date, const char16_t* picture,
                              const char16_t* locale) = 0;
  // The characters the picture's symbols accept; a literal that the text holds where the picture
  // has it is passed over.
  virtual bool ParseText(WString& out, const char16_t* text, const char16_t* picture,
                         const char16_t* locale) = 0;
  // The number as canonical text: digits with "." at the radix (also at the end: "123."), "-" in
  // front when the picture's sign symbol showed it negative.
  virtual bool ParseNumber(WString& out, const char16_t* text, const char16_t* picture,
                           const char16_t* locale) = 0;
  // Reads day, month, year and day of week; time symbols are not read and the time stays 0.
  virtual bool ParseDateTime(DateRecord& date, const char16_t* text, const char16_t* picture,
                             const char16_t* locale) = 0;

 protected:
  ~IFormatter() = default;
};

// A formatter over `locale` (for XFA forms a CCustomLocale), which it holds counted.
ISmartPtr<IFormatter> CreateXFAFormatter(OS::ILocale* locale);

}  // namespace PDFXFA
}  // namespace TQ
