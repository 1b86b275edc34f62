// Text fields: the text flags, MaxLen, the value V (plain, or Flate-compressed with DataPrep 1),
// DV and RV. New values are committed through the document's field events.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/barcode.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/controls/field_controls.h"

namespace TQ {
namespace PDF {

namespace {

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

AString Deflate(const AString& bytes) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  if (!bytes.empty()) in->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::ZStream zip(in.Get(), true, -1, false);
  zip.Deflate(out.Get());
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
    zip.SetOutputLimit(CFieldText::kMaxDecodedValue);
    zip.Inflate(out.Get());
    zip.End();
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) return false;
    throw;
  }
  result.assign(static_cast<size_t>(out->GetSize()), '\0');
  out->Rewind();
  if (!result.empty()) out->Read(result.data(), static_cast<uint32_t>(result.size()));
  return true;
}

}  // namespace

CFieldText::~CFieldText() = default;

ISmartPtr<IRefObject> CFieldText::CreateControl() {
  // A date field of the form description is picked in a calendar, opened at the field's date.
  if (IsDateTime()) {
    DateRecord date{};
    if (!GetDateTime(date)) date = DateRecord{};
    Controls::IControl* calendar = new Controls::CControlCalendar(this, this, date);
    return ISmartPtr<IRefObject>::Adopt(calendar);
  }
  // The control face, so that holders can take the object back as a control.
  Controls::IControl* control = new Controls::CControlText(this);
  return ISmartPtr<IRefObject>::Adopt(control);
}

void CFieldText::ApplyFlagChanges(IDictionary* formData) {
  CFieldBase::ApplyFlagChanges(formData);
  CValueChange change(this);
  bool taken = false;
  for (const char* key : {"V", "RV"}) {
    IObject* value = formData->GetResolved(key);
    if (!value) continue;
    IObject* copy = DeepCopy(m_field, value);
    if (value->GetType() == ObjectStream) copy = m_field->GetObjectFactory()->CreateReference(copy);
    m_field->Set(key, copy);
    taken = true;
  }
  if (taken) change.Done();
}

void CFieldText::CopyValueAndFlags(IDictionary* target) {
  CFieldBase::CopyValueAndFlags(target);
  IObject* rich = m_field->GetResolved("RV");
  if (!rich) return;
  IObject* copy = DeepCopy(target, rich);
  if (rich->GetType() == ObjectStream) copy = target->GetObjectFactory()->CreateReference(copy);
  target->Set("RV", copy);
}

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

bool CFieldText::IsMultiline() { return FieldOps::GetFlag(m_field, kMultiline); }
void CFieldText::SetMultiline(bool on) { FieldOps::SetFieldFlag(m_field, kMultiline, on); }
bool CFieldText::IsPassword() { return FieldOps::GetFlag(m_field, kPassword); }
void CFieldText::SetPassword(bool on) { FieldOps::SetFieldFlag(m_field, kPassword, on); }
bool CFieldText::IsFileSelect() { return FieldOps::GetFlag(m_field, kFileSelect); }
void CFieldText::SetFileSelect(bool on) { FieldOps::SetFieldFlag(m_field, kFileSelect, on); }
bool CFieldText::IsRichText() { return FieldOps::GetFlag(m_field, kRichText); }
void CFieldText::SetRichText(bool on) {
  FieldOps::SetFieldFlag(m_field, kRichText, on);
  if (on) return;
  m_field->Remove("RV");
  m_richText.reset();
}
bool CFieldText::IsDoNotSpellCheck() { return FieldOps::GetFlag(m_field, kDoNotSpellCheck); }
void CFieldText::SetDoNotSpellCheck(bool on) { FieldOps::SetFieldFlag(m_field, kDoNotSpellCheck, on); }
bool CFieldText::IsDoNotScroll() { return FieldOps::GetFlag(m_field, kDoNotScroll); }
void CFieldText::SetDoNotScroll(bool on) { FieldOps::SetFieldFlag(m_field, kDoNotScroll, on); }
bool CFieldText::IsComb() { return FieldOps::GetFlag(m_field, kComb); }

void CFieldText::SetComb(bool on) {
  if (FieldOps::GetFlags(m_field) & (kMultiline | kPassword | kFileSelect)) return;
  if (!FindInheritedEntry(Dict(), "MaxLen", ObjectNumeric)) return;
  FieldOps::SetFieldFlag(m_field, kComb, on);
}

uint32_t CFieldText::GetMaxLen() {
  auto* length = static_cast<INumeric*>(FindInheritedEntry(Dict(), "MaxLen", ObjectNumeric));
  if (!length) return 0;
  const double value = length->GetReal();
  return value > 0 ? length->GetUInt() : 0;
}

void CFieldText::SetMaxLen(uint32_t length) { SetIntegerEntry(Dict(), "MaxLen", length); }

bool CFieldText::IsDataPrep() {
  INumeric* prep = Dict()->GetNumeric("DataPrep");
  if (!prep) prep = m_field->GetNumeric("DataPrep");
  return prep && prep->GetInt() == 1;
}

void CFieldText::SetDataPrep(bool on) {
  if (IsDataPrep() == on) return;
  ISmartPtr<IStr> value = GetValue();
  if (on) {
    SetIntegerEntry(Dict(), "DataPrep", 1);
  } else {
    Dict()->Remove("DataPrep");
    m_field->Remove("DataPrep");
  }
  if (value) SetValue(value->GetText());
}

ISmartPtr<IStr> CFieldText::GetValue() {
  IString* value = m_field->GetString("V");
  if (!value || value->GetValue().empty()) return nullptr;
  if (!IsDataPrep()) return value->GetText();
  AString plain;
  if (!Inflate(value->GetValue(), plain) || plain.empty()) return nullptr;
  return CRefString::CreateFromWide(PdfTextToWide(plain));
}

bool CFieldText::CommitText(const WString& text) {
  CDocFieldEvent event(this, CDocFieldEvent::EventValueCommit, text.c_str(), -1, -1);
  if (!OfferFieldEvent(Dict(), event)) return false;
  ISmartPtr<IStr> committed = event.GetText();
  const WString value = committed ? WString(committed->GetText()) : text;
  if (value.empty())
    m_field->Remove("V");
  else
    m_field->Set("V", MakeTextString(m_field, value));
  m_field->Remove("RV");
  if (CFormFields* form = FormOf(m_field)) form->SetModified(true);
  return true;
}

void CFieldText::SetValue(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  CValueChange change(this);
  WString value(text);
  if (!value.empty() && !IsMultiline()) std::replace(value.begin(), value.end(), u'\r', u' ');
  if (!value.empty() && IsDataPrep()) {
    // A value prepared as data is written at once; it is no value to draw yet.
    const AString packed = Deflate(WideToPdfText(value, false));
    m_field->Set("V", m_field->GetObjectFactory()->CreateString(
                          std::string_view(packed.data(), packed.size()), true, false));
    return;
  }
  // A value the commit handler refuses leaves the field, and its widgets, as they were.
  if (!CommitText(value)) return;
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
  if (!m_richText) m_richText = std::make_unique<CRichText>(m_field, true);
  return m_richText.get();
}

void CFieldText::SetDateTime(const DateRecord&) { ThrowEngineError(ErrorInvalidUse); }
void CFieldText::SetNumber(double) { ThrowEngineError(ErrorInvalidUse); }

void CFieldText::OnDatePicked(const DateRecord& date) {
  SetDateTime(date);
  UpdateAppearance(false);
}

void CFieldText::UpdateKindAppearance(bool remove) {
  if (!remove && Dict()->GetDictionary("PMD")) {
    BuildBarcodeAppearance();
    return;
  }
  CWidget::UpdateKindAppearance(remove);
}

void CFieldText::BuildBarcodeAppearance() {
  IDictionary* widget = Dict();
  ISmartPtr<IBarcodeImage> barcode = GetBarcode();
  ISmartPtr<IStr> value = GetValue();
  tq_rect rect{};
  const bool hasRect = GetRect(rect) && std::isfinite(rect.width) && std::isfinite(rect.height);
  bool drawn = false;
  if (barcode && value && *value->GetText()) {
    // The bitmap size is checked before anything is encoded: a size that the rectangle cannot
    // hold is refused at once, however large the numbers.
    const double resolution = barcode->GetResolution();
    const double width = barcode->GetWidth() * resolution;
    const double height = barcode->GetHeight() * resolution;
    const bool fits = std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0 &&
                      width <= kMaxBarcodePixels && height <= kMaxBarcodePixels &&
                      (!hasRect || (width <= std::fabs(rect.width) && height <= std::fabs(rect.height)));
    const int32_t symbology = barcode->GetSymbology();
    ISmartPtr<Barcode::CBarcode> encoder =
        fits && symbology >= BarcodeSymbologyPDF417 && symbology <= BarcodeSymbologyDataMatrix
            ? Barcode::CreateBarcodeEncoder(symbology)
            : nullptr;
    // The application makes no encoder in this build, so no bitmap is drawn.
    drawn = encoder != nullptr;
  }
  if (drawn || !hasRect) return;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, widget->GetDOM());
  const double w = std::fabs(rect.width);
  const double h = std::fabs(rect.height);
  AppearanceSetLineWidth(builder, 2);
  ColorRecord red{};
  red.tag = ColorTagN;
  red.count = 3;
  red.SetFloat(0, 1);
  AppearanceSetStrokeColor(builder, red);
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
