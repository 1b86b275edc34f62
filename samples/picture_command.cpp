/*
 * Runs one value through an XFA formatter in either direction and prints the outcome as JSON. The
 * options are checked first, then a locale is built, from an XML file if one is given, and a
 * formatter is made from it. One of six branches, chosen by direction and category, calls the
 * formatter. A refusal by the formatter prints null and still exits with 0, while a malformed
 * number or stamp to be formatted counts as wrong usage.
 */
#include "samples/picture_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_text.h"

namespace TQ::Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

WString Wide(const char* text) { return PDF::Utf8ToWide(AString(text)); }

// YYYY-MM-DD[THH:MM[:SS[.mmm]]]; false for anything else.
bool ReadStamp(const char* text, DateRecord& date) {
  // Each %n stores how many characters were read and is not counted in sscanf's result. For
  // "2024-03-05T10:30", used is 10, then more is 5, and skipping the T plus 5 leaves rest at the
  // terminator. A space is accepted in place of the T.
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  int used = 0;
  if (std::sscanf(text, "%5u-%5u-%5u%n", &y, &mo, &d, &used) != 3) return false;
  const char* rest = text + used;
  if (*rest == 'T' || *rest == ' ') {
    int more = 0;
    if (std::sscanf(rest + 1, "%5u:%5u%n", &h, &mi, &more) != 2) return false;
    rest += 1 + more;
    if (*rest == ':') {
      if (std::sscanf(rest + 1, "%5u%n", &s, &more) != 1) return false;
      rest += 1 + more;
      if (*rest == '.') {
        if (std::sscanf(rest + 1, "%5u%n", &ms, &more) != 1) return false;
        rest += 1 + more;
      }
    }
  }
  // Five-digit fields can reach 99999, so the range is checked before the casts to 16 bits below;
  // text left over also fails. The output record is written only after this check.
  if (*rest || y > 65535 || mo > 65535 || d > 65535 || h > 65535 || mi > 65535 || s > 65535 || ms > 65535)
    return false;
  date = DateRecord{static_cast<uint16_t>(y), static_cast<uint16_t>(mo), 0,
                    static_cast<uint16_t>(d), static_cast<uint16_t>(h),  static_cast<uint16_t>(mi),
                    static_cast<uint16_t>(s), static_cast<uint16_t>(ms)};
  return true;
}

// Keeps a refusal apart from an empty text: only the missing value becomes null.
void PrintResult(const std::optional<WString>& result) {
  if (!result) {
    std::printf("{\"result\": null}\n");
    return;
  }
  std::printf("{\"result\": %s}\n", JsonText(std::u16string_view(result->data(), result->size())).c_str());
}

}  // namespace

int RunPicture(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const bool format = std::strcmp(argv[2], "format") == 0;
  if (!format && std::strcmp(argv[2], "parse") != 0) return kUsageError;
  // Null means the option was not given, which the check after the loop relies on. A repeated
  // option replaces the earlier value.
  const char* category = nullptr;
  const char* picture = nullptr;
  const char* value = nullptr;
  const char* localeSet = nullptr;
  const char* localeName = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (i + 1 >= argc) return kUsageError;
    const char* option = argv[i];
    const char* argument = argv[++i];
    if (std::strcmp(option, "--category") == 0)
      category = argument;
    else if (std::strcmp(option, "--picture") == 0)
      picture = argument;
    else if (std::strcmp(option, "--value") == 0)
      value = argument;
    else if (std::strcmp(option, "--locale-set") == 0)
      localeSet = argument;
    else if (std::strcmp(option, "--locale") == 0)
      localeName = argument;
    else
      return kUsageError;
  }
  if (!category || !picture || !value) return kUsageError;
  const bool num = std::strcmp(category, "num") == 0, text = std::strcmp(category, "text") == 0;
  // Dates and times share one path. A time to be formatted therefore still needs its date: "10:30"
  // stops at the colon in ReadStamp and ends as wrong usage.
  const bool date = std::strcmp(category, "date") == 0 || std::strcmp(category, "time") == 0;
  if (!num && !text && !date) return kUsageError;

  // Declared outside the block below so that the root handed to the locale stays valid; as the
  // earlier local, it is destroyed after the locale and the formatter.
  XML::Document document;
  if (localeSet) {
    std::ifstream in(localeSet, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", localeSet);
      return kFailed;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string xml = bytes.str();
    try {
      document.LoadFromText(xml.data(), static_cast<uint32_t>(xml.size()));
    } catch (const CException&) {
      std::fprintf(stderr, "%s is no XML document\n", localeSet);
      return kFailed;
    }
  }
  const ISmartPtr<PDFXFA::CCustomLocale> locale =
      PDFXFA::CreateXFALocale(localeSet ? document.GetRoot() : nullptr);
  const ISmartPtr<PDFXFA::IFormatter> formatter = PDFXFA::CreateXFAFormatter(locale.Get());
  const WString pictureText = Wide(picture), valueText = Wide(value);
  // Owns the characters that name points to, so it must live until the formatter call. A null name
  // means no --locale, which differs from an empty one.
  const WString nameText = localeName ? Wide(localeName) : WString();
  const char16_t* name = localeName ? nameText.c_str() : nullptr;

  // Filled only when the formatter returns true, so whatever a failed call leaves in out is not
  // printed.
  std::optional<WString> result;
  WString out;
  if (format && num) {
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    // The first test catches text with no number at all, the second anything after it: "12.5"
    // passes, "12x" does not.
    if (end == value || *end) return kUsageError;
    if (formatter->FormatNumber(out, number, pictureText.c_str(), name)) result = out;
  } else if (format && text) {
    if (formatter->FormatText(out, valueText.c_str(), pictureText.c_str(), name)) result = out;
  } else if (format) {
    DateRecord record = {};
    if (!ReadStamp(value, record)) return kUsageError;
    if (formatter->FormatDateTime(out, record, pictureText.c_str(), name)) result = out;
  } else if (num) {
    if (formatter->ParseNumber(out, valueText.c_str(), pictureText.c_str(), name)) result = out;
  } else if (text) {
    if (formatter->ParseText(out, valueText.c_str(), pictureText.c_str(), name)) result = out;
  } else {
    DateRecord record = {};
    if (formatter->ParseDateTime(record, valueText.c_str(), pictureText.c_str(), name)) {
      // The fields are 16-bit, so even three five-digit numbers with two hyphens and the
      // terminator take 18 bytes.
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u", record.year, record.month, record.day);
      result = Wide(stamp);
    }
  }
  PrintResult(result);
  return 0;
}

}  // namespace TQ::Sample
