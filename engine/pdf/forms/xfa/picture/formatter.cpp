/*
 * Carries out each picture operation with a category formatter built on the stack, so only the
 * locale is kept between calls. Each operation takes the same steps: a CCallLocale switches the
 * locale if the caller named one, then the category formatter is made over that locale and does
 * the work. The selection is made in the locale object itself, so whoever else holds that object
 * sees it until the call ends.
 */
#include "engine/pdf/forms/xfa/picture/formatter.h"

#include <string_view>

#include "engine/os/locale.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/picture/format_date_time.h"
#include "engine/pdf/forms/xfa/picture/format_number.h"
#include "engine/pdf/forms/xfa/picture/format_text.h"

namespace TQ::PDFXFA {
namespace {

// Null becomes an empty view, because a string_view must not be built from a null pointer.
std::u16string_view View(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Selects the locale a call names for the length of the call.
class CCallLocale {
 public:
  // A null or empty name leaves m_restore false, so the destructor does not touch the selection
  // either.
  CCallLocale(OS::ILocale* locale, const char16_t* name) : m_locale(locale) {
    if (!locale || !name || !*name) return;
    const ISmartPtr<IStr> previous = locale->GetName();
    // The name is copied, since the view points into a string that is released when the
    // constructor ends.
    if (previous) {
      const std::u16string_view view = previous->GetView();
      m_previous.assign(view.data(), view.size());
    }
    locale->SelectLocale(name);
    m_restore = true;
  }
  ~CCallLocale() {
    if (m_restore) m_locale->SelectLocale(m_previous.c_str());
  }
  // A copy would restore the locale a second time.
  CCallLocale(const CCallLocale&) = delete;
  CCallLocale& operator=(const CCallLocale&) = delete;

 private:
  // Not counted: the CFormatter whose method makes this object holds the reference for longer than
  // the call.
  OS::ILocale* m_locale;
  WString m_previous;
  bool m_restore = false;
};

class CFormatter final : public CRefCounter<IFormatter> {
 public:
  explicit CFormatter(OS::ILocale* locale) : m_locale(locale) {}

  bool FormatText(WString& out, const char16_t* text, const char16_t* picture,
                  const char16_t* locale) override {
    // Declared before the formatter and so destroyed after it: the named locale stays selected for
    // the formatter's whole life.
    const CCallLocale call(m_locale.Get(), locale);
    CFormatText formatter(m_locale.Get());
    return formatter.Format(out, text, View(picture));
  }

  bool FormatNumber(WString& out, double value, const char16_t* picture, const char16_t* locale) override {
    const CCallLocale call(m_locale.Get(), locale);
    CFormatNumber formatter(m_locale.Get());
    return formatter.Format(out, value, View(picture));
  }

  bool FormatDateTime(WString& out, const DateRecord& date, const char16_t* picture,
                      const char16_t* locale) override {
    const CCallLocale call(m_locale.Get(), locale);
    CFormatDateTime formatter(m_locale.Get());
    return formatter.Format(out, date, View(picture));
  }

  bool ParseText(WString& out, const char16_t* text, const char16_t* picture,
                 const char16_t* locale) override {
    const CCallLocale call(m_locale.Get(), locale);
    CFormatText formatter(m_locale.Get());
    return formatter.Parse(out, text, View(picture));
  }

  bool ParseNumber(WString& out, const char16_t* text, const char16_t* picture,
                   const char16_t* locale) override {
    const CCallLocale call(m_locale.Get(), locale);
    CUnformatNumber formatter(m_locale.Get());
    return formatter.Parse(out, View(text), View(picture));
  }

  bool ParseDateTime(DateRecord& date, const char16_t* text, const char16_t* picture,
                     const char16_t* locale) override {
    const CCallLocale call(m_locale.Get(), locale);
    CFormatDateTime formatter(m_locale.Get());
    return formatter.Parse(date, View(text), View(picture));
  }

 private:
  ~CFormatter() override = default;

  ISmartPtr<OS::ILocale> m_locale;
};

}  // namespace

ISmartPtr<IFormatter> CreateXFAFormatter(OS::ILocale* locale) {
  if (!locale) {
    // Without a locale of the form the platform's answers.
    const ISmartPtr<CCustomLocale> platform = CreateXFALocale(nullptr);
    // The new formatter takes its own reference to the locale before `platform` gives up its one.
    return ISmartPtr<IFormatter>::Adopt(new CFormatter(platform.Get()));
  }
  return ISmartPtr<IFormatter>::Adopt(new CFormatter(locale));
}

}  // namespace TQ::PDFXFA
