// Text fields: the text flags, MaxLen, the value V (plain, or Flate-compressed with DataPrep 1),
// DV and RV. New values are committed through the document's field events. A field bound to a
// text, numeric, password or date field of the form's XFA description takes its flags from it,
// shows its raw value through the field's picture and keeps what is typed there as a raw value.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/media/barcode/barcode.h"
#include "engine/metadata/text/iso_date_text.h"
#include "engine/os/locale.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/controls/field_controls.h"

namespace TQ {
namespace PDF {

namespace {

// These bits are the fallback source for flags that the XFA description can also answer, and the
// only source for file selection and spell checking. SetComb tests three of them together, with
// the mask 0x1000 | 0x2000 | 0x100000 = 0x103000.
enum : uint32_t {
  kMultiline = 0x1000,
  kPassword = 0x2000,
  kFileSelect = 0x100000,
  kDoNotSpellCheck = 0x400000,
  kDoNotScroll = 0x800000,
  kComb = 0x1000000,
  kRichText = 0x2000000,
};

// The largest barcode bitmap side, in pixels, that is encoded at all.
constexpr double kMaxBarcodePixels = 1u << 15;

// Runs the bytes from one memory stream into another and returns the whole output, so input and
// result are both held in memory. Empty input skips the write but still goes through the
// compressor.
AString Deflate(const AString& bytes) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  if (!bytes.empty()) in->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The compressor reads from the stream's current position, so the stream goes back to the start
  // of the bytes just written.
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::ZStream zip(in.Get(), true, -1, false);
  zip.Deflate(out.Get());
  // The output is measured only after End has closed the compressor, so the result covers the
  // complete data.
  zip.End();
  AString result(static_cast<size_t>(out->GetSize()), '\0');
  out->Rewind();
  if (!result.empty()) out->Read(result.data(), static_cast<uint32_t>(result.size()));
  return result;
}

// The inflated bytes; false when the data inflates beyond the limit.
bool Inflate(const AString& bytes, AString& result) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  if (!bytes.empty()) in->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  try {
    Filters::ZStream zip(in.Get(), false, -1, false);
    // The limit has to be in place before Inflate runs. A few compressed bytes can expand to a
    // huge value, and this stops them at kMaxDecodedValue instead of filling memory.
    zip.SetOutputLimit(CFieldText::kMaxDecodedValue);
    zip.Inflate(out.Get());
    zip.End();
  } catch (const CException& e) {
    // Reaching the limit arrives here as ErrorOutOfMemory and becomes a plain false. Every other
    // error code, such as one for damaged data, goes on to the caller.
    if (e.GetCode() == ErrorOutOfMemory) return false;
    throw;
  }
  // The caller's string is touched only from here on, so it keeps its old content when the
  // function returns false or throws earlier.
  result.assign(static_cast<size_t>(out->GetSize()), '\0');
  out->Rewind();
  if (!result.empty()) out->Read(result.data(), static_cast<uint32_t>(result.size()));
  return true;
}

// A dynamic_cast of null gives null, so these four helpers accept the result of GetXFAField
// directly, and a field without a description simply matches no kind.
PDFXFA::IFieldText* AsText(PDFXFA::IField* field) { return dynamic_cast<PDFXFA::IFieldText*>(field); }
PDFXFA::IFieldNumeric* AsNumeric(PDFXFA::IField* field) {
  return dynamic_cast<PDFXFA::IFieldNumeric*>(field);
}
PDFXFA::IFieldPassword* AsPassword(PDFXFA::IField* field) {
  return dynamic_cast<PDFXFA::IFieldPassword*>(field);
}
PDFXFA::IFieldDateTime* AsDateTime(PDFXFA::IField* field) {
  return dynamic_cast<PDFXFA::IFieldDateTime*>(field);
}

// Horizontal scrolling of the text-like XFA kinds; false for the others.
bool XFAScrolls(PDFXFA::IField* field, bool& scrolls) {
  // Each comma expression stores the state through the reference and then returns true. When no
  // kind matches, `scrolls` is left as the caller set it.
  if (auto* text = AsText(field)) return scrolls = text->IsScrollable(), true;
  if (auto* number = AsNumeric(field)) return scrolls = number->IsScrollable(), true;
  if (auto* password = AsPassword(field)) return scrolls = password->IsScrollable(), true;
  if (auto* date = AsDateTime(field)) return scrolls = date->IsScrollable(), true;
  return false;
}

// strtod reads the longest number at the start of the text: "12abc" gives 12, and text without a
// number gives 0. Since 0 is also a real value, callers have to deal with empty text beforehand.
double ReadDecimal(const WString& text) {
  const std::string narrow = Utf16ToUtf8<std::string>(text);
  return std::strtod(narrow.c_str(), nullptr);
}

// Copies the characters into a string of its own, so the result stays valid after the reference is
// released; a null reference reads as empty text.
WString TextOrEmpty(const ISmartPtr<IStr>& text) { return text ? WString(text->GetText()) : WString(); }

// The formatter over the XFA document's locale, and the name of the field's own locale.
struct CXFAFormatting {
  // The formatter and the locale are null when Formatting returned early, which happens only with
  // an empty picture. Code that passed needed = false must therefore test the picture before it
  // uses the formatter.
  ISmartPtr<PDFXFA::IFormatter> formatter;
  ISmartPtr<OS::ILocale> locale;
  WString picture;
  WString localeName;
  // Null tells the formatter that the field names no locale of its own. The pointer refers to
  // localeName and is valid only while this struct lives and the name is unchanged.
  const char16_t* LocaleName() const { return localeName.empty() ? nullptr : localeName.c_str(); }
};

// Callers pass `needed` as true for dates, because a date without a picture is still formatted
// with the locale's own pattern. Text and numbers without a picture pass through unchanged and
// need no formatter.
CXFAFormatting Formatting(IDictionary* field, PDFXFA::IField* xfa, bool needed) {
  CXFAFormatting result;
  xfa->GetFormatPicture(result.picture);
  result.localeName = TextOrEmpty(xfa->GetLocaleName());
  if (!needed && result.picture.empty()) return result;
  CFormFields* form = FormOf(field);
  PDFXFA::CDocument* document = form ? form->GetXFADocument() : nullptr;
  // A locale can come only from the form's XFA document, so a missing form or document is reported
  // here, before the pointer is used below.
  if (!document) ThrowEngineError(ErrorInvalidUse);
  result.locale = document->GetLocale();
  result.formatter = PDFXFA::CreateXFAFormatter(result.locale.Get());
  return result;
}

}  // namespace

CFieldText::~CFieldText() = default;

int32_t CFieldText::XFAKind() {
  PDFXFA::IField* xfa = GetXFAField();
  return xfa ? xfa->GetFieldKind() : PDFXFA::KindNone;
}

bool CFieldText::IsDateTime() { return XFAKind() == PDFXFA::KindDateTime; }
bool CFieldText::IsNumeric() { return XFAKind() == PDFXFA::KindNumeric; }

// `date` is written only when the field is an XFA date field; on false it still holds what the
// caller put there.
bool CFieldText::GetDateTime(DateRecord& date) {
  PDFXFA::IFieldDateTime* xfa = AsDateTime(GetXFAField());
  if (!xfa) return false;
  xfa->GetDate(date);
  return true;
}

bool CFieldText::GetNumber(double& value) {
  PDFXFA::IFieldNumeric* xfa = AsNumeric(GetXFAField());
  if (!xfa) return false;
  value = xfa->GetNumber();
  return true;
}

// The counterpart of UnformatText: it turns the raw value of the description into the text shown.
// Kinds other than text, numeric and date, passwords among them, come back unchanged.
WString CFieldText::FormatDisplayText(PDFXFA::IField* xfa, const WString& raw) {
  const int32_t kind = xfa->GetFieldKind();
  // No value shows as nothing, whatever the picture would make of a zero.
  if (raw.empty() ||
      (kind != PDFXFA::KindText && kind != PDFXFA::KindNumeric && kind != PDFXFA::KindDateTime))
    return raw;
  CXFAFormatting f = Formatting(m_field, xfa, kind == PDFXFA::KindDateTime);
  WString display;
  if (kind == PDFXFA::KindDateTime) {
    // UnformatText and SetDateTime fall back to this same pattern. The three must agree, or a date
    // shown by one could not be read back by another.
    if (f.picture.empty()) f.picture = TextOrEmpty(f.locale->GetDatePattern(4));
    DateRecord date{};
    DateTimeFromISO(date, raw.c_str());
    f.formatter->FormatDateTime(display, date, f.picture.c_str(), f.LocaleName());
    return display;
  }
  // This return has to stay ahead of the calls below: without a picture Formatting created no
  // formatter for text and numbers.
  if (f.picture.empty()) return raw;
  if (kind == PDFXFA::KindText)
    f.formatter->FormatText(display, raw.c_str(), f.picture.c_str(), f.LocaleName());
  else
    f.formatter->FormatNumber(display, ReadDecimal(raw), f.picture.c_str(), f.LocaleName());
  return display;
}

// Reads shown text back into a raw value. An empty result for text that was not empty is the sign
// that the picture could not read it, and SetValue relies on exactly that.
WString CFieldText::UnformatText(PDFXFA::IField* xfa, const WString& display) {
  const int32_t kind = xfa->GetFieldKind();
  if (display.empty() ||
      (kind != PDFXFA::KindText && kind != PDFXFA::KindNumeric && kind != PDFXFA::KindDateTime))
    return display;
  CXFAFormatting f = Formatting(m_field, xfa, kind == PDFXFA::KindDateTime);
  WString raw;
  if (kind == PDFXFA::KindDateTime) {
    if (f.picture.empty()) f.picture = TextOrEmpty(f.locale->GetDatePattern(4));
    DateRecord date{};
    if (!f.formatter->ParseDateTime(date, display.c_str(), f.picture.c_str(), f.LocaleName()))
      return WString();
    return DateTimeToISO(date);
  }
  // Without a picture the shown text and the raw value are the same, and there is no formatter to
  // call.
  if (f.picture.empty()) return display;
  if (kind == PDFXFA::KindText)
    f.formatter->ParseText(raw, display.c_str(), f.picture.c_str(), f.LocaleName());
  else
    f.formatter->ParseNumber(raw, display.c_str(), f.picture.c_str(), f.LocaleName());
  return raw;
}

ISmartPtr<IRefObject> CFieldText::CreateControl() {
  // A date field of the form description is picked in a calendar, opened at the field's date.
  if (IsDateTime()) {
    // IsDateTime goes by the field's kind while GetDateTime goes by its interface. Should the
    // second fail, the calendar gets a zeroed date instead of a half-written one.
    DateRecord date{};
    if (!GetDateTime(date)) date = DateRecord{};
    Controls::IControl* calendar = new Controls::CControlCalendar(this, this, date);
    return ISmartPtr<IRefObject>::Adopt(calendar);
  }
  // The control face, so that holders can take the object back as a control.
  Controls::IControl* control = new Controls::CControlText(this);
  return ISmartPtr<IRefObject>::Adopt(control);
}

// Takes V and RV over from the form data after the base class has done its part. A key that the
// data lacks leaves the field's own entry alone, and the change is completed only if at least one
// key was taken.
void CFieldText::ApplyFlagChanges(IDictionary* formData) {
  CFieldBase::ApplyFlagChanges(formData);
  CValueChange change(this);
  bool taken = false;
  for (const char* key : {"V", "RV"}) {
    IObject* value = formData->GetResolved(key);
    if (!value) continue;
    // The value belongs to another dictionary tree, so the field gets a deep copy made by its own
    // document. A stream can only be stored indirectly in PDF, hence the reference for that case.
    IObject* copy = DeepCopy(m_field, value);
    if (value->GetType() == ObjectStream) copy = m_field->GetObjectFactory()->CreateReference(copy);
    m_field->Set(key, copy);
    taken = true;
  }
  if (taken) change.Done();
}

void CFieldText::CopyValueAndFlags(IDictionary* target) {
  CFieldBase::CopyValueAndFlags(target);
  // RV is added to what the base class copies. The copy and its reference are made through the
  // target's document, because the target will own them; without an RV here the target's entry is
  // not touched.
  IObject* rich = m_field->GetResolved("RV");
  if (!rich) return;
  IObject* copy = DeepCopy(target, rich);
  if (rich->GetType() == ObjectStream) copy = target->GetObjectFactory()->CreateReference(copy);
  target->Set("RV", copy);
}

// Puts DV back into V directly, so unlike SetValue this offers no commit event that could refuse
// or alter the value. Without a DV the field ends up with no V at all.
void CFieldText::ResetValue() {
  CValueChange change(this);
  IString* dv = m_field->GetString("DV");
  if (!dv)
    m_field->Remove("V");
  else
    m_field->Set("V", m_field->GetObjectFactory()->CreateString(
                          std::string_view(dv->GetValue().data(), dv->GetValue().size()), true, false));
  change.Done();
}

// For an XFA text field the description decides. A field of another XFA kind, or with no
// description, is answered from the flag.
bool CFieldText::IsMultiline() {
  if (PDFXFA::IFieldText* xfa = AsText(GetXFAField())) return xfa->IsMultiLine();
  return FieldOps::GetFlag(m_field, kMultiline);
}
void CFieldText::SetMultiline(bool on) {
  // The setter updates both places, so the flag in the dictionary agrees with the description for
  // readers that look only at the dictionary.
  if (PDFXFA::IFieldText* xfa = AsText(GetXFAField())) xfa->SetMultiLine(on);
  FieldOps::SetFieldFlag(m_field, kMultiline, on);
}
bool CFieldText::IsPassword() {
  // Any bound field is judged by its kind alone, so the flag counts only for fields without a
  // description.
  if (PDFXFA::IField* xfa = GetXFAField()) return xfa->GetFieldKind() == PDFXFA::KindPassword;
  return FieldOps::GetFlag(m_field, kPassword);
}
void CFieldText::SetPassword(bool on) { FieldOps::SetFieldFlag(m_field, kPassword, on); }
bool CFieldText::IsFileSelect() { return FieldOps::GetFlag(m_field, kFileSelect); }
void CFieldText::SetFileSelect(bool on) { FieldOps::SetFieldFlag(m_field, kFileSelect, on); }
bool CFieldText::IsRichText() {
  if (PDFXFA::IFieldText* xfa = AsText(GetXFAField())) return xfa->IsRichText();
  return FieldOps::GetFlag(m_field, kRichText);
}
void CFieldText::SetRichText(bool on) {
  if (PDFXFA::IFieldText* xfa = AsText(GetXFAField())) xfa->SetRichText(on);
  FieldOps::SetFieldFlag(m_field, kRichText, on);
  if (on) return;
  // Turning rich text off also discards the rich value and the cached object. A pointer that
  // GetRichText returned earlier is invalid from here on; the next call creates a new object.
  m_field->Remove("RV");
  m_richText.reset();
}
bool CFieldText::IsDoNotSpellCheck() { return FieldOps::GetFlag(m_field, kDoNotSpellCheck); }
void CFieldText::SetDoNotSpellCheck(bool on) { FieldOps::SetFieldFlag(m_field, kDoNotSpellCheck, on); }
bool CFieldText::IsDoNotScroll() {
  bool scrolls = false;
  // The two sources have opposite senses: the description says whether the field scrolls, the flag
  // says that it must not.
  if (XFAScrolls(GetXFAField(), scrolls)) return !scrolls;
  return FieldOps::GetFlag(m_field, kDoNotScroll);
}
void CFieldText::SetDoNotScroll(bool on) {
  FieldOps::SetFieldFlag(m_field, kDoNotScroll, on);
  PDFXFA::IField* xfa = GetXFAField();
  // The casts that do not match the field's kind give null, so the calls can simply be listed. The
  // argument is inverted because the description stores the permission to scroll.
  if (auto* text = AsText(xfa)) text->SetScrollable(!on);
  if (auto* number = AsNumeric(xfa)) number->SetScrollable(!on);
  if (auto* password = AsPassword(xfa)) password->SetScrollable(!on);
  if (auto* date = AsDateTime(xfa)) date->SetScrollable(!on);
}
// The password kind is not asked for a comb here, so such a field falls through to the flag, as
// does a field without a description.
bool CFieldText::IsComb() {
  PDFXFA::IField* xfa = GetXFAField();
  if (auto* text = AsText(xfa)) return text->IsComb();
  if (auto* number = AsNumeric(xfa)) return number->IsComb();
  if (auto* date = AsDateTime(xfa)) return date->IsComb();
  return FieldOps::GetFlag(m_field, kComb);
}

void CFieldText::SetComb(bool on) {
  // PDF gives the comb flag a meaning only when the multiline, password and file select flags are
  // clear. With flags 0x2000 the mask 0x103000 yields 0x2000, and the call returns without
  // changing anything.
  if (FieldOps::GetFlags(m_field) & (kMultiline | kPassword | kFileSelect)) return;
  // A comb divides the field into MaxLen cells, so without that entry there is nothing to divide
  // by. The entry may sit on a parent, which is why it is looked up through inheritance.
  if (!FindInheritedEntry(Dict(), "MaxLen", ObjectNumeric)) return;
  FieldOps::SetFieldFlag(m_field, kComb, on);
  PDFXFA::IField* xfa = GetXFAField();
  if (auto* text = AsText(xfa)) text->SetComb(on);
  if (auto* number = AsNumeric(xfa)) number->SetComb(on);
  if (auto* date = AsDateTime(xfa)) date->SetComb(on);
}

// For the three comb-capable XFA kinds the cell count is the length, with negative counts read as
// 0. Otherwise MaxLen is used, and 0 also means that there is no such entry.
uint32_t CFieldText::GetMaxLen() {
  PDFXFA::IField* xfa = GetXFAField();
  if (auto* text = AsText(xfa)) return static_cast<uint32_t>(std::max(0, text->GetCombCells()));
  if (auto* number = AsNumeric(xfa)) return static_cast<uint32_t>(std::max(0, number->GetCombCells()));
  if (auto* date = AsDateTime(xfa)) return static_cast<uint32_t>(std::max(0, date->GetCombCells()));
  // The lookup asks for a numeric entry, which is what makes the static_cast valid.
  auto* length = static_cast<INumeric*>(FindInheritedEntry(Dict(), "MaxLen", ObjectNumeric));
  if (!length) return 0;
  // The sign is tested on the real value before the unsigned one is read, so a MaxLen of -5 is
  // reported as 0 and not as a huge length.
  const double value = length->GetReal();
  return value > 0 ? length->GetUInt() : 0;
}

void CFieldText::SetMaxLen(uint32_t length) {
  // The entry takes the full unsigned length, while the cell count is capped to fit a signed
  // number: 0xFFFFFFFF is stored as 4294967295 but gives 0x7FFFFFFF cells.
  SetIntegerEntry(Dict(), "MaxLen", length);
  // Only a comb has cells to count: a field of the description without one keeps no length.
  const int32_t cells = static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF));
  PDFXFA::IField* xfa = GetXFAField();
  if (auto* text = AsText(xfa); text && text->IsComb()) text->SetCombCells(cells);
  if (auto* number = AsNumeric(xfa); number && number->IsComb()) number->SetCombCells(cells);
  if (auto* date = AsDateTime(xfa); date && date->IsComb()) date->SetCombCells(cells);
}

bool CFieldText::IsDataPrep() {
  // The widget's own dictionary is asked first and the field's second, so an entry on the widget
  // wins. Only the value 1 means prepared data.
  INumeric* prep = Dict()->GetNumeric("DataPrep");
  if (!prep) prep = m_field->GetNumeric("DataPrep");
  return prep && prep->GetInt() == 1;
}

void CFieldText::SetDataPrep(bool on) {
  if (IsDataPrep() == on) return;
  // The value is read while the old setting still holds and written back under the new one. Read
  // after the switch, a plain V would be inflated, or a compressed one taken as text.
  ISmartPtr<IStr> value = GetValue();
  if (on) {
    SetIntegerEntry(Dict(), "DataPrep", 1);
  } else {
    // IsDataPrep looks in both dictionaries, so an entry left in either would keep the setting on.
    Dict()->Remove("DataPrep");
    m_field->Remove("DataPrep");
  }
  if (value) SetValue(value->GetText());
}

// A bound field is answered from the description alone, and V is not read. No value, an empty
// value and data that inflates to nothing are all reported as null.
ISmartPtr<IStr> CFieldText::GetValue() {
  if (PDFXFA::IField* xfa = GetXFAField()) {
    const WString display = FormatDisplayText(xfa, TextOrEmpty(xfa->GetValue()));
    return display.empty() ? nullptr : CRefString::CreateFromWide(display);
  }
  IString* value = m_field->GetString("V");
  if (!value || value->GetValue().empty()) return nullptr;
  if (!IsDataPrep()) return value->GetText();
  AString plain;
  // Data beyond the decoding limit counts as no value. Errors that Inflate does not absorb pass
  // through to the caller.
  if (!Inflate(value->GetValue(), plain) || plain.empty()) return nullptr;
  return CRefString::CreateFromWide(PdfTextToWide(plain));
}

// For callers that need to know only whether the value was accepted, not what the event handler
// made of it.
bool CFieldText::CommitText(const WString& text) {
  WString committed;
  bool changed = false;
  return CommitText(text, committed, changed);
}

// Offers the text to the event sink and stores what comes back. On false nothing has been written
// and the two output arguments are untouched, so callers must return before using them.
bool CFieldText::CommitText(const WString& text, WString& committedText, bool& changed) {
  CDocFieldEvent event(this, CDocFieldEvent::EventValueCommit, text.c_str(), -1, -1);
  if (!OfferFieldEvent(Dict(), event)) return false;
  // A handler may have replaced the text, so the event is asked for it again; the offered text is
  // used only when the event holds none.
  ISmartPtr<IStr> committed = event.GetText();
  const WString value = committed ? WString(committed->GetText()) : text;
  committedText = value;
  changed = event.IsTextChanged();
  // An empty value is stored as a missing V, not as an empty string.
  if (value.empty())
    m_field->Remove("V");
  else
    m_field->Set("V", MakeTextString(m_field, value));
  // RV described the previous value and would now contradict V, so it goes with every commit.
  m_field->Remove("RV");
  if (CFormFields* form = FormOf(m_field)) form->SetModified(true);
  return true;
}

void CFieldText::SetValue(const char16_t* text) {
  // Null is refused, while an empty string is valid and clears the field. SetDefaultValue differs
  // here: it treats both as a request to remove the entry.
  if (!text) ThrowEngineError(ErrorInvalidParam);
  CValueChange change(this);
  WString value(text);
  // A single-line field cannot hold a line break, so each carriage return becomes a space: "a\rb"
  // is stored as "a b". The length stays the same.
  if (!value.empty() && !IsMultiline()) std::replace(value.begin(), value.end(), u'\r', u' ');
  if (!value.empty() && IsDataPrep()) {
    // A value prepared as data is written at once; it is no value to draw yet.
    const AString packed = Deflate(WideToPdfText(value, false));
    // The length is passed explicitly because compressed bytes may contain zeros.
    m_field->Set("V", m_field->GetObjectFactory()->CreateString(
                          std::string_view(packed.data(), packed.size()), true, false));
    return;
  }
  PDFXFA::IField* xfa = GetXFAField();
  if (!xfa) {
    // A value the commit handler refuses leaves the field, and its widgets, as they were.
    if (!CommitText(value)) return;
    RecalculateIfEnabled(Dict());
    change.Done();
    return;
  }
  // The description keeps the raw value and V the text shown: the raw value as the picture
  // formats it, however loosely the typed text was read. Typed text that the picture does not
  // read is taken as a raw value when the picture can show it.
  WString display = value;
  // Three cases follow. An empty value clears both sides; text the picture reads gives a raw value
  // that is formatted again for display; text it cannot read is tried as a raw value itself.
  WString raw = value.empty() ? value : UnformatText(xfa, value);
  if (!value.empty() && raw.empty()) {
    display = FormatDisplayText(xfa, value);
    // Neither reading worked, so the text is refused here, before the event is offered and before
    // V or the description is changed.
    if (display.empty()) ThrowEngineError(ErrorInvalidParam);
    raw = value;
  } else if (!raw.empty()) {
    const WString shown = FormatDisplayText(xfa, raw);
    // If formatting the raw value yields nothing, the typed text stays as the text to show.
    if (!shown.empty()) display = shown;
  }
  WString committed;
  bool changed = false;
  if (!CommitText(display, committed, changed)) return;
  // The handler put other text in place of the offered one, so the raw value worked out above no
  // longer belongs to V and is derived anew from the committed text.
  if (changed && !committed.empty()) {
    raw = UnformatText(xfa, committed);
    if (raw.empty()) ThrowEngineError(ErrorInvalidParam);
  }
  // The description is updated only after the commit went through, so a refused value leaves it in
  // step with the old V. Recalculation comes last, when both places hold the new value.
  xfa->SetValue(committed.empty() ? u"" : raw.c_str());
  RecalculateIfEnabled(Dict());
  change.Done();
}

ISmartPtr<IStr> CFieldText::GetDefaultValue() {
  IString* dv = m_field->GetString("DV");
  return dv ? dv->GetText() : nullptr;
}

void CFieldText::SetDefaultValue(const char16_t* text) {
  if (!text || !*text) {
    m_field->Remove("DV");
    return;
  }
  m_field->Set("DV", MakeTextString(m_field, WString(text)));
}

CRichText* CFieldText::GetRichText() {
  // Created on first use and owned by the field. The pointer is valid until SetRichText(false) or
  // the end of the field, so callers must not delete it or keep it longer.
  if (!m_richText) m_richText = std::make_unique<CRichText>(m_field, true);
  return m_richText.get();
}

// Works only on XFA date fields and throws for others. V receives the date formatted as text,
// while the description receives the record itself, without a detour through parsing.
void CFieldText::SetDateTime(const DateRecord& date) {
  PDFXFA::IFieldDateTime* xfa = AsDateTime(GetXFAField());
  if (!xfa) ThrowEngineError(ErrorInvalidUse);
  CValueChange change(this);
  CXFAFormatting f = Formatting(m_field, xfa, true);
  if (f.picture.empty()) f.picture = TextOrEmpty(f.locale->GetDatePattern(4));
  WString text;
  f.formatter->FormatDateTime(text, date, f.picture.c_str(), f.LocaleName());
  // A refused commit returns before the description is touched and without completing the change.
  if (!CommitText(text)) return;
  xfa->SetDate(date);
  RecalculateIfEnabled(Dict());
  change.Done();
}

void CFieldText::SetNumber(double value) {
  PDFXFA::IFieldNumeric* xfa = AsNumeric(GetXFAField());
  if (!xfa) ThrowEngineError(ErrorInvalidUse);
  // Infinity and NaN cannot be written as a decimal number, so they are refused before any
  // formatting.
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  CXFAFormatting f = Formatting(m_field, xfa, false);
  // Without a format picture there is no text to show for the number, and nothing is stored.
  if (f.picture.empty()) return;
  // Opened only after the early return above, so a call that stores nothing starts no value
  // change.
  CValueChange change(this);
  WString text;
  f.formatter->FormatNumber(text, value, f.picture.c_str(), f.LocaleName());
  if (!CommitText(text)) return;
  xfa->SetNumber(value);
  RecalculateIfEnabled(Dict());
  change.Done();
}

void CFieldText::OnDatePicked(const DateRecord& date) {
  // The appearance is built from the field's value, so the date has to be stored before the
  // redraw.
  SetDateTime(date);
  UpdateAppearance(false);
}

void CFieldText::UpdateKindAppearance(bool remove) {
  // PMD marks a barcode widget, whose value is drawn as a symbol. Removing an appearance needs no
  // barcode and goes the ordinary way.
  if (!remove && Dict()->GetDictionary("PMD")) {
    BuildBarcodeAppearance();
    return;
  }
  CWidget::UpdateKindAppearance(remove);
}

// Encodes the text, stores the symbol as the normal appearance and returns true. On false the
// caller draws a cross instead. The caller must already have checked that the barcode properties
// exist, that the rectangle is finite and that width and height are within the pixel limit.
bool CFieldText::DrawBarcode(int32_t symbology, double width, double height, const char16_t* text,
                             const tq_rect& rect) {
  ISmartPtr<IBarcodeImage> barcode = GetBarcode();
  IDictionary* widget = Dict();
  IDOMService* dom = widget->GetDOM();
  auto* props = dom ? dynamic_cast<CDocProps*>(dom->GetDocCollections()) : nullptr;
  if (!props) return false;
  ISmartPtr<Graphics::IBitmapData> bitmap;
  try {
    ISmartPtr<Barcode::IBarcode> encoder = Barcode::CreateBarcodeEncoder(symbology);
    if (!encoder) return false;
    // PDF417 fills the bitmap with modules of any shape; the square kinds keep modules of
    // XSymWidth pixels.
    const bool pdf417 = symbology == BarcodeSymbologyPDF417;
    Barcode::CBarcode::FormSettings settings;
    settings.errorCorrection = symbology == BarcodeSymbologyDataMatrix ? 0 : barcode->GetECC();
    settings.module = pdf417 ? barcode->GetXSymHeight() : barcode->GetXSymWidth();
    settings.mode = pdf417 ? Barcode::SizeModeFill : Barcode::SizeModeFixed;
    // The caller's limit of 32768 keeps both rounded sizes well inside the 32-bit range.
    settings.width = static_cast<int32_t>(std::lround(width));
    settings.height = static_cast<int32_t>(std::lround(height));
    settings.moduleWidth = barcode->GetXSymWidth();
    Barcode::ApplyFormSettings(*encoder, settings);
    bitmap = encoder->Encode(text);
  } catch (const IException& e) {
    // A value the symbology cannot hold, or settings that leave no room for it, show the cross.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return false;
  }
  auto* pixels = dynamic_cast<Graphics::IBitmapDataEx*>(bitmap.Get());
  if (!pixels) return false;
  const double iw = pixels->GetWidth();
  const double ih = pixels->GetHeight();
  const double w = std::fabs(rect.width);
  const double h = std::fabs(rect.height);
  // The bitmap is placed at one unit per pixel and is not scaled down, so its real size is checked
  // again. A width of 99.6 passes the caller's test against a rectangle of 99.8, but a bitmap
  // rounded up to 100 pixels is refused here.
  if (iw > w || ih > h) return false;
  ISmartPtr<IRefObject> image = props->CreateImage(pixels, 4, 50);
  auto* object = dynamic_cast<IDocObject*>(image.Get());
  auto* stream = object ? dynamic_cast<IStreamObject*>(object->GetDictionary()) : nullptr;
  if (!stream) return false;

  // The unit square scaled to the pixel size and centred, then turned about the centre by the
  // widget's rotation.
  double m[6] = {iw, 0, 0, ih, (w - iw) / 2, (h - ih) / 2};
  ISmartPtr<IAnnotDesignEx> design = CreateDesign();
  const int32_t rotation = design ? design->GetRotation() : 0;
  // Multiples of 360 degrees leave the matrix alone and spare it the rounding of sine and cosine.
  if (rotation % 360 != 0) {
    const double angle = rotation * M_PI / 180;
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const double cx = w / 2;
    const double cy = h / 2;
    // The last two numbers move the centre back to where it was before the turn. For w = 100, h =
    // 50 and 90 degrees they are 50 + 25 = 75 and 25 - 50 = -25, and the centre (50, 25) maps to
    // (50, 25) again.
    const double turn[6] = {cs, sn, -sn, cs, cx - cx * cs + cy * sn, cy - cx * sn - cy * cs};
    // The product applies m first and the turn second. The other order would turn the unit square
    // before it is scaled and placed.
    const double r[6] = {
        m[0] * turn[0] + m[1] * turn[2],           m[0] * turn[1] + m[1] * turn[3],
        m[2] * turn[0] + m[3] * turn[2],           m[2] * turn[1] + m[3] * turn[3],
        m[4] * turn[0] + m[5] * turn[2] + turn[4], m[4] * turn[1] + m[5] * turn[3] + turn[5]};
    std::copy(r, r + 6, m);
  }
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, dom);
  // The matrix change is bracketed so that it affects only the image.
  AppearanceSave(builder);
  AppearanceConcat(builder, tq_matrix(m));
  AppearanceDrawXObject(builder, stream);
  AppearanceRestore(builder);
  IStreamObject* appearance = AppearanceBuilderFinish(builder, tq_rect(0, 0, w, h), nullptr);
  if (!appearance) return false;
  IDictionary* ap = AnnotOps::StoreNormalAppearance(widget, AppearanceCache(), appearance);
  widget->Set("AP", ap);
  return true;
}

// Draws the value as a barcode, or a red cross when that fails. Without a finite rectangle there
// is nothing to size either drawing by, and the widget's AP stays as it is.
void CFieldText::BuildBarcodeAppearance() {
  IDictionary* widget = Dict();
  ISmartPtr<IBarcodeImage> barcode = GetBarcode();
  ISmartPtr<IStr> value = GetValue();
  tq_rect rect{};
  const bool hasRect = GetRect(rect) && std::isfinite(rect.width) && std::isfinite(rect.height);
  bool drawn = false;
  if (barcode && value && *value->GetText() && hasRect) {
    // The bitmap size is checked before anything is encoded: a size that the rectangle cannot
    // hold is refused at once, however large the numbers.
    const double resolution = barcode->GetResolution();
    // Size times resolution gives pixels: 1.5 at a resolution of 300 is 450 pixels, which needs a
    // rectangle at least 450 units wide.
    const double width = barcode->GetWidth() * resolution;
    const double height = barcode->GetHeight() * resolution;
    const bool fits = std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0 &&
                      width <= kMaxBarcodePixels && height <= kMaxBarcodePixels &&
                      width <= std::fabs(rect.width) && height <= std::fabs(rect.height);
    const int32_t symbology = barcode->GetSymbology();
    if (fits && symbology >= BarcodeSymbologyPDF417 && symbology <= BarcodeSymbologyDataMatrix)
      drawn = DrawBarcode(symbology, width, height, value->GetText(), rect);
  }
  if (drawn || !hasRect) return;
  if (drawn || !hasRect) return;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, widget->GetDOM());
  const double w = std::fabs(rect.width);
  const double h = std::fabs(rect.height);
  AppearanceSetLineWidth(builder, 2);
  // The record starts zeroed, so setting only the first of its three components to 1 gives pure
  // red.
  ColorRecord red{};
  red.tag = ColorTagN;
  red.count = 3;
  red.SetFloat(0, 1);
  AppearanceSetStrokeColor(builder, red);
  // Both diagonals go into one path, from corner to corner of the rectangle, and a single stroke
  // paints them.
  AppearanceMoveTo(builder, w, h);
  AppearanceLineTo(builder, 0, 0);
  AppearanceMoveTo(builder, 0, h);
  AppearanceLineTo(builder, w, 0);
  AppearancePaint(builder, PaintStroke);
  IStreamObject* stream = AppearanceBuilderFinish(builder, tq_rect(0, 0, w, h), nullptr);
  if (!stream) return;
  IDictionary* ap = AnnotOps::StoreNormalAppearance(widget, AppearanceCache(), stream);
  widget->Set("AP", ap);
}

}  // namespace PDF
}  // namespace TQ
