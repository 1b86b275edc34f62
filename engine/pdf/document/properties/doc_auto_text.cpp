// The auto-text values of the catalog object.

#include <string>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

constexpr char16_t kFirstMacro = 0xE001;
constexpr char16_t kLastMacro = 0xEFFF;

WString Decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return WString(digits.begin(), digits.end());
}

}  // namespace

// Walks the pattern once, copying ordinary characters and replacing code units from 0xE001 to
// 0xEFFF. False has two meanings: either nothing was replaced, and then no result is set, or an
// unknown code was met, and then the result is set with a question mark in its place.
bool CDocProps::ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) {
  if (!macro) ThrowEngineError(ErrorInvalidParam);
  const char16_t* pattern = macro->GetPattern();
  if (!pattern) return false;
  const int32_t index = macro->GetPageIndex();
  WString expanded;
  bool replaced = false;
  bool complete = true;
  uint32_t pageCount = 0;
  bool counted = false;
  // Asks the page tree at most once per call, and only when a page code needs the number.
  auto count = [&] {
    if (!counted) pageCount = GetPageTree()->GetCount();
    counted = true;
    return pageCount;
  };
  // The sign test must come first: cast to unsigned, a negative index would become a huge number.
  auto onPage = [&] { return index >= 0 && static_cast<uint32_t>(index) < count(); };
  auto infoText = [&](const char16_t* key) {
    ISmartPtr<IStr> text = GetInfoText(key);
    return text ? GetRefStringText(text.Get()) : WString();
  };

  for (const char16_t* c = pattern; *c; ++c) {
    if (*c < kFirstMacro || *c > kLastMacro) {
      expanded.push_back(*c);
      continue;
    }
    replaced = true;
    switch (*c) {
      case 0xE001:
        // Indexes count from 0, the text from 1: in a document of 10 pages index 4 gives "5",
        // while index 10 or -1 gives "0".
        expanded += onPage() ? Decimal(static_cast<uint32_t>(index) + 1) : Decimal(0);
        break;
      case 0xE002:
        if (onPage()) {
          expanded += GetPageLabels()->GetLabel(static_cast<uint32_t>(index));
        } else {
          expanded += Decimal(0);
        }
        break;
      case 0xE003:
        expanded += Decimal(count());
        break;
      case 0xE004:
        expanded += infoText(u"Title");
        break;
      case 0xE005:
        expanded += infoText(u"Subject");
        break;
      case 0xE006:
        expanded += infoText(u"Author");
        break;
      default:
        expanded.push_back(u'?');
        complete = false;
    }
  }
  if (!replaced) return false;
  macro->SetResult(expanded.c_str());
  return complete;
}

}  // namespace PDF
}  // namespace TQ
