// An XFA picture clause, a value and an optional localeSet through every format and parse of the
// formatter and both masked inputs. The input is the picture, a NUL, the value, and optionally a
// NUL and the localeSet packet; all UTF-8. The value is also read as a number and as a date
// (YYYY-MM-DD), and the formatted results are read back. Any engine error is an acceptable
// answer; a crash, hang or sanitizer report is not.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/forms/xfa/picture/masked_input.h"
#include "engine/pdf/objects/model/text_string.h"

using namespace TQ;

namespace {

WString Wide(std::string_view bytes) { return PDF::Utf8ToWide(AString(bytes.data(), bytes.size())); }

void Exercise(PDFXFA::IFormatter* formatter, const WString& picture, const WString& value,
              const std::string& narrow, const char16_t* locale) {
  WString out, back;
  const char16_t* p = picture.c_str();
  formatter->FormatText(out, value.c_str(), p, locale);
  formatter->ParseText(back, out.c_str(), p, locale);
  formatter->ParseText(back, value.c_str(), p, locale);

  const double numbers[] = {std::strtod(narrow.c_str(), nullptr), 1e308, -0.5,
                            std::numeric_limits<double>::quiet_NaN(), 4.9e-324};
  for (double n : numbers) {
    formatter->FormatNumber(out, n, p, locale);
    formatter->ParseNumber(back, out.c_str(), p, locale);
  }
  formatter->ParseNumber(back, value.c_str(), p, locale);

  DateRecord date = {};
  unsigned y = 2024, m = 2, d = 29;
  std::sscanf(narrow.c_str(), "%5u-%5u-%5u", &y, &m, &d);
  date.year = static_cast<uint16_t>(y);
  date.month = static_cast<uint16_t>(m);
  date.day = static_cast<uint16_t>(d);
  date.hour = static_cast<uint16_t>(d);
  formatter->FormatDateTime(out, date, p, locale);
  formatter->ParseDateTime(date, out.c_str(), p, locale);
  formatter->ParseDateTime(date, value.c_str(), p, locale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\0');
  const std::string_view picture = input.substr(0, first);
  std::string_view value, packet;
  if (first != std::string_view::npos) {
    const std::string_view rest = input.substr(first + 1);
    const size_t second = rest.find('\0');
    value = rest.substr(0, second);
    if (second != std::string_view::npos) packet = rest.substr(second + 1);
  }
  XML::Document document;
  bool haveSet = false;
  if (!packet.empty()) {
    try {
      document.LoadFromText(packet.data(), static_cast<uint32_t>(packet.size()));
      haveSet = true;
    } catch (const IException&) {
    }
  }
  try {
    const ISmartPtr<PDFXFA::CCustomLocale> locale =
        PDFXFA::CreateXFALocale(haveSet ? document.GetRoot() : nullptr);
    const ISmartPtr<PDFXFA::IFormatter> formatter = PDFXFA::CreateXFAFormatter(locale.Get());
    const WString widePicture = Wide(picture), wideValue = Wide(value);
    const std::string narrow(value);
    Exercise(formatter.Get(), widePicture, wideValue, narrow, nullptr);
    if (haveSet) Exercise(formatter.Get(), widePicture, wideValue, narrow, u"de_DE");

    for (bool numeric : {false, true}) {
      WString typed = wideValue;
      const std::unique_ptr<PDFXFA::IMaskedInput> mask = PDFXFA::CreateMaskedInput(&typed, numeric);
      mask->SetPicture(widePicture.c_str(), locale.Get());
      const WString shown = mask->GetDisplayText();
      mask->IsComplete();
      const auto length = static_cast<int32_t>(typed.size());
      for (int32_t position : {-1, 0, length / 2, length, length + 1}) {
        mask->CanInsert(wideValue.c_str(), position);
        mask->CanInsert(shown.c_str(), position);
        mask->DisplayToValuePosition(mask->ValueToDisplayPosition(position));
      }
    }
  } catch (const IException&) {
  }
  return 0;
}
