/*
 * Implements the engine's locale interface on top of the platform's locale data. The identifier is
 * the only state; SetLcid replaces it, and later queries work from the new value.
 */
#pragma once
// The platform's locale for one locale identifier.

#include <cstdint>

#include "engine/os/locale.h"

namespace TQ::OS {

class CSysLocale : public CRefCounter<ILocale> {
 public:
  CSysLocale() = default;

  bool SelectLocale(const char16_t* name) override;
  ISmartPtr<IStr> GetName() override;
  // The value is stored unchecked. An identifier the platform cannot map shows up later, as empty
  // text or a fallback value from the queries.
  void SetLcid(uint32_t lcid) override { m_lcid = lcid; }
  ISmartPtr<IStr> GetCurrencySymbol(uint32_t kind) override;
  ISmartPtr<IStr> GetNumberSymbol(uint32_t kind) override;
  ISmartPtr<IStr> GetMonthName(uint32_t month, bool abbreviated) override;
  ISmartPtr<IStr> GetDayName(uint32_t weekday, bool shortForm) override;
  ISmartPtr<IStr> GetMeridiemName(uint32_t hour) override;
  ISmartPtr<IStr> GetEraName(int32_t era) override;
  ISmartPtr<IStr> GetNumberPattern(uint32_t kind) override;
  ISmartPtr<IStr> GetDatePattern(uint32_t kind) override;
  ISmartPtr<IStr> GetTimePattern(uint32_t kind) override;
  void FormatDate(WString& result, const SystemTime& record, const char16_t* format) override;
  int32_t GetDaysInMonth(const SystemTime& record) override;
  int32_t GetFirstDayOfWeek() override;
  int32_t GetWeekdayOfMonthStart(const SystemTime& record) override;
  int32_t GetDayOfWeek(const SystemTime& record) override;
  int32_t GetWeekOfMonth(const SystemTime& record) override;
  uint32_t GetDayOfYear(const SystemTime& record) override;
  ISmartPtr<IStr> GetTimeZoneName() override;
  bool GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types) override;
  int32_t GetLcidForLanguage(uint16_t code) override;

  uint32_t GetLcid() const { return m_lcid; }

 protected:
  // Protected, so code outside the class cannot delete a locale or put one on the stack; its
  // lifetime follows the reference count.
  ~CSysLocale() override = default;

 private:
  // A new locale answers for the user default until SetLcid is called.
  uint32_t m_lcid = kLcidUserDefault;
};

}  // namespace TQ::OS
