/*
 * Keeps the pattern and alignment of an auto text in the property list of its mark, and rewrites
 * the visible text from them. Getters and setters reach the list through AutoTextProperties.
 * UpdateAutoText lends the pattern to the document in a CAutoMacro, takes the expanded text back
 * and puts it in place of the old runs. A pattern has to be set before an alignment, since only
 * SetPattern creates the mark and its list.
 */
#include "engine/content/model/auto_text.h"

#include <cmath>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"

namespace TQ::Content {
namespace {

// Lists answer an error for a missing key.
int32_t KindOf(IMarkPropertiesEx* properties, const char16_t* key) {
  try {
    return properties->GetKind(key);
  } catch (const IException& e) {
    // Running out of memory says nothing about the key, so it is passed on rather than read as a
    // missing property.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return PDF::RawPropNone;
  }
}

}  // namespace

void CAutoMacro::SetResult(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  m_result = text;
}

// The list is returned uncounted, for immediate use. A text marked with another tag keeps that
// mark: reading answers null and creating throws, since a text has only one mark here.
IMarkPropertiesEx* CRichText::AutoTextProperties(bool create) {
  IMarkInfoEx* info = m_fields.markInfo;
  if (!info) {
    if (!create) return nullptr;
    info = SetMarkTagEx(kAutoTextTag);
    if (!info) ThrowEngineError(ErrorInvalidUse);
  } else if (!IsAutoText()) {
    if (!create) return nullptr;
    ThrowEngineError(ErrorInvalidUse);
  }
  IMarkPropertiesEx* properties = info->GetPropertiesRaw();
  if (!properties && create) {
    // Asks for an empty inline list, not a dictionary. It runs only when there is no list, so a
    // stored alignment survives a change of pattern.
    info->ResetProperties(false, false);
    properties = info->GetPropertiesRaw();
  }
  return properties;
}

// Does not ask whether the text is an auto text already: a plain one gets the interface too and
// becomes an auto text through SetPattern.
IAutoTextPattern* CRichText::GetAutoTextPattern() {
  IRichContentEx* content = GetContent();
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  const int32_t kind = provider ? provider->GetType() : 0;
  return kind == ProviderPDF || kind == ProviderGenerated ? static_cast<IAutoTextPattern*>(this) : nullptr;
}

ISmartPtr<IStr> CRichText::GetPattern() {
  IMarkPropertiesEx* properties = AutoTextProperties(false);
  if (!properties || KindOf(properties, u"pattern") != PDF::RawPropString) return nullptr;
  return properties->GetText(u"pattern");
}

void CRichText::SetPattern(const char16_t* pattern) {
  if (!pattern || !*pattern) {
    // Removes the mark only when it is the auto-text one; a structure or layer mark stays.
    if (IsAutoText()) SetMarkTagEx(nullptr);
    return;
  }
  IMarkPropertiesEx* properties = AutoTextProperties(true);
  if (!properties) ThrowEngineError(ErrorInvalidUse);
  // Stored as a string, not a name, because GetPattern accepts the string kind alone.
  properties->SetText(u"pattern", pattern, false);
  NotifyModified();
}

int32_t CRichText::GetAlign() {
  IMarkPropertiesEx* properties = AutoTextProperties(false);
  if (!properties || KindOf(properties, u"align") != PDF::RawPropNumber) return 1;
  // Fractions are cut before the range test: 2.9 gives 2. NaN fails both comparisons and gives the
  // default 1.
  const double value = std::trunc(properties->GetNumber(u"align"));
  return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 1;
}

void CRichText::SetAlign(int32_t align) {
  IMarkPropertiesEx* properties = AutoTextProperties(false);
  if (!properties) ThrowEngineError(ErrorInvalidUse);
  properties->SetNumber(u"align", align);
  NotifyModified();
}

bool CRichText::UpdateAutoText(IAutoText* info, int32_t pageIndex) {
  if (!IsAutoText()) return false;
  IRichContentEx* content = GetContent();
  if (!info) {
    IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
    if (!provider) return false;
    info = provider->GetAutoTextInfo();
    if (!info) return false;
    // Only a page of -1 with the provider's own expander is filled in. A caller that passes its
    // own expander gets -1 handed through.
    if (pageIndex == -1) pageIndex = provider->GetPageIndex();
  }
  // The macro keeps a bare pointer to these characters, so this reference must live until the
  // expansion is done.
  const ISmartPtr<IStr> pattern = GetPattern();
  const int32_t align = GetAlign();
  CAutoMacro macro(pattern ? pattern->GetText() : u"", pageIndex);
  const bool expanded = info->ExpandAutoText(&macro);
  WString result = macro.GetResult();
  // A failed expansion shows one space: the text keeps its place and style but no stale value.
  if (!expanded || result.empty()) result = u" ";
  for (char16_t& c : result)
    if (c == u'\r' || c == u'\n') c = u' ';
  // The update shows what the document computes: it is not an edit of its own.
  CTextStyle* style = AsTextStyle(GetLastStyle());
  // Taken from the first run before the runs are dropped, as the new text has to stand in the same
  // place.
  tq_matrix placement;
  const bool placed = m_first && m_first->GetPlacement(placement);
  for (CSubString* run = m_first; run;) {
    // Fetched first, because the run must not be read after DropRun.
    CSubString* next = run->GetNextRun();
    DropRun(run);
    run = next;
  }
  m_first = nullptr;
  m_length = -1;
  AString codes;
  if (style->IsPDFFont()) {
    auto* font = dynamic_cast<PDF::IFontEx*>(style->GetFontData());
    PDF::IFontEncoding* encoding = font ? font->GetEncoding() : nullptr;
    if (!encoding || !encoding->EncodeText(std::u16string_view(result.data(), result.size()), codes, false))
      codes.clear();
  }
  const bool identity = !placed || placement.IsIdentity();
  AppendCodesAndText(style, reinterpret_cast<const uint8_t*>(codes.data()),
                     static_cast<uint32_t>(codes.size()), result.data(), static_cast<uint32_t>(result.size()),
                     identity ? nullptr : &placement);
  // The macro is asked again because `result` may hold the substitute space by now. The text has
  // changed even so, hence Modified before the false.
  if (!expanded || macro.GetResult().empty()) {
    Modified();
    return false;
  }
  if (align != 1) {
    tq_rect bounds{};
    GetBounds(tq_matrix(), bounds);
    const double size = style->GetFontSize();
    // The shift is in thousandths of the font size: a width of 60 at size 12 gives 5000 for right
    // and 2500 for centre. Values other than 1 and 3 count as centre.
    const double factor = align == 3 ? 1000.0 : 500.0;
    const double value = size != 0 && std::isfinite(size) ? factor * bounds.width / size : 0;
    m_first->SetAdjustment(std::isfinite(value) ? static_cast<float>(value) : 0.0f);
  }
  Modified();
  return true;
}

}  // namespace TQ::Content
