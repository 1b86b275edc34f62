#pragma once
// The locale interface: names, symbols and pictures of one locale, date formatting and calendar
// arithmetic. Weekdays are numbered 1 Sunday to 7 Saturday.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_time.h"

namespace TQ::OS {

// Layout classes that GetCharTypes reports: the bidirectional type of each character.
enum CharLayoutClass : uint16_t {
  CharLayoutNotApplicable = 0,
  CharLayoutLeftToRight = 1,
  CharLayoutRightToLeft = 2,
  CharLayoutEuropeanNumber = 3,
  CharLayoutEuropeanSeparator = 4,
  CharLayoutEuropeanTerminator = 5,
  CharLayoutArabicNumber = 6,
  CharLayoutCommonSeparator = 7,
  CharLayoutBlockSeparator = 8,
  CharLayoutSegmentSeparator = 9,
  CharLayoutWhiteSpace = 10,
  CharLayoutOtherNeutral = 11,
};

// The user's default locale.
constexpr uint32_t kLcidUserDefault = 0x400;

class ILocale : public IRefObject {
 public:
  virtual bool SelectLocale(const char16_t* name) = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetLcid(uint32_t lcid) = 0;
  // Kind 0 currency symbol, 1 international currency name, 2 monetary decimal separator.
  virtual ISmartPtr<IStr> GetCurrencySymbol(uint32_t kind) = 0;
  // Kind 0 decimal separator, 1 grouping separator, 2 "%", 3 negative sign, 4 "0".
  virtual ISmartPtr<IStr> GetNumberSymbol(uint32_t kind) = 0;
  virtual ISmartPtr<IStr> GetMonthName(uint32_t month, bool abbreviated) = 0;
  virtual ISmartPtr<IStr> GetDayName(uint32_t weekday, bool shortForm) = 0;
  virtual ISmartPtr<IStr> GetMeridiemName(uint32_t hour) = 0;
  virtual ISmartPtr<IStr> GetEraName(int32_t era) = 0;
  // Kind 0 integer, 1 decimal, 2 currency, 3 percent; "z" stands for one digit.
  virtual ISmartPtr<IStr> GetNumberPattern(uint32_t kind) = 0;
  // Kinds 0 and 1 long, 2 to 4 short; pictures in d/M/y (and h/H/m/s/t) letters.
  virtual ISmartPtr<IStr> GetDatePattern(uint32_t kind) = 0;
  virtual ISmartPtr<IStr> GetTimePattern(uint32_t kind) = 0;
  // Formats the date of `record` with a d/M/y/g picture; empty when the record or picture is
  // rejected or the result needs 80 characters or more.
  virtual void FormatDate(WString& result, const SystemTime& record, const char16_t* format) = 0;
  virtual int32_t GetDaysInMonth(const SystemTime& record) = 0;
  virtual int32_t GetFirstDayOfWeek() = 0;
  virtual int32_t GetWeekdayOfMonthStart(const SystemTime& record) = 0;
  virtual int32_t GetDayOfWeek(const SystemTime& record) = 0;
  virtual int32_t GetWeekOfMonth(const SystemTime& record) = 0;
  virtual uint32_t GetDayOfYear(const SystemTime& record) = 0;
  virtual ISmartPtr<IStr> GetTimeZoneName() = 0;
  // Fills the first `count` values of `types` with the CharLayoutClass of each UTF-16 unit,
  // growing the array (zero-filled) when it is shorter.
  virtual bool GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types) = 0;
  // A two-letter code packed into 16 bits, first letter in the high byte.
  virtual int32_t GetLcidForLanguage(uint16_t code) = 0;

 protected:
  ~ILocale() = default;
};

}  // namespace TQ::OS
