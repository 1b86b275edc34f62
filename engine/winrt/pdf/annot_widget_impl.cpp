/*
 * Lets public code read and change form widgets: their field, design, page, appearance and barcode
 * settings. CWidgetObject asks its engine annotation for the widget interface on each call and
 * hands results out as public objects tied to the same document. CBarcodeObject forwards to one
 * engine barcode object and holds anchors on the document and the widget. GetBarcode gives null
 * until the widget has settings, so the sample at the end calls SetBarcode first.
 */
#include "engine/winrt/pdf/annot_widget_impl.h"

#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annot_design_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/barcode_image.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/page.h"

namespace TQ::UWP::PDF::Impl {

namespace Engine = ::TQ::PDF;

Platform::CRuntimePtr<IFormField> CWidgetObject::GetField() {
  return WrapField(As<Engine::IWidget>()->GetWidgetField(), GetDoc());
}

Platform::CRuntimePtr<AnnotDesign> CWidgetObject::GetDesign() {
  Engine::IWidget* widget = As<Engine::IWidget>();
  return MakeAnnotDesign(widget->CreateDesign(), widget, GetDoc());
}

Platform::CRuntimePtr<BarcodeImage> CWidgetObject::GetBarcode() {
  Engine::IWidget* widget = As<Engine::IWidget>();
  ISmartPtr<Engine::IBarcodeImage> barcode = widget->GetBarcode();
  if (!barcode) return nullptr;
  return BarcodeImage::FromImpl(std::make_unique<CBarcodeObject>(std::move(barcode), GetDoc(), widget));
}

void CWidgetObject::SetBarcode(int32_t symbology) {
  Engine::IWidget* widget = As<Engine::IWidget>();
  ISmartPtr<Engine::IFormField> field = widget->GetWidgetField();
  // Only a text field's value can be drawn as a barcode: other kinds just lose their settings.
  const bool text = dynamic_cast<Engine::IFieldText*>(field.Get()) != nullptr;
  // For a check box and symbology 3, the cast gives null and 0 is passed, so old settings go and
  // no new ones are written. A null field ends the same way, because dynamic_cast keeps null.
  widget->SetBarcode(text ? symbology : 0);
}

void CWidgetObject::UpdateAppearance(bool reset) { As<Engine::IWidget>()->UpdateAppearance(reset); }

Platform::CRuntimePtr<Page> CWidgetObject::GetPage(bool locate) {
  Engine::IPage* page = As<Engine::IWidget>()->GetWidgetPage(locate);
  // dynamic_cast of null gives null, so the one test below covers both a widget without a page and
  // a page that lacks the extended interface.
  auto* full = dynamic_cast<Engine::IPageEx*>(page);
  if (!full) return nullptr;
  return MakePage(GetDoc(), ISmartPtr<Engine::IPageEx>(full), nullptr);
}

// Members are destroyed in reverse order of declaration: first the barcode, then the widget's
// anchor, then the document's. Keep that order in the header, so that the settings go before what
// they belong to.
CBarcodeObject::CBarcodeObject(ISmartPtr<Engine::IBarcodeImage> barcode, Engine::CDoc* doc,
                               IRefObject* widget)
    : m_document(doc), m_widget(widget), m_barcode(std::move(barcode)) {
  // The parameter is empty after the move, so the test has to look at the member.
  if (!m_barcode) ThrowEngineError(ErrorInvalidParam);
}

CBarcodeObject::~CBarcodeObject() = default;

const CAnchor& CBarcodeObject::GetAnchor() const {
  // The caller receives only the widget's anchor, so a document that has replaced its content must
  // be caught here, before the anchor is returned.
  m_document.Check();
  return m_widget;
}

int32_t CBarcodeObject::GetSymbology() { return m_barcode->GetSymbology(); }
double CBarcodeObject::GetResolution() { return m_barcode->GetResolution(); }
void CBarcodeObject::PutResolution(double value) { m_barcode->SetResolution(value); }
double CBarcodeObject::GetBarcodeWidth() { return m_barcode->GetWidth(); }
void CBarcodeObject::PutBarcodeWidth(double value) { m_barcode->SetWidth(value); }
double CBarcodeObject::GetBarcodeHeight() { return m_barcode->GetHeight(); }
void CBarcodeObject::PutBarcodeHeight(double value) { m_barcode->SetHeight(value); }
int32_t CBarcodeObject::GetXSymWidth() { return m_barcode->GetXSymWidth(); }
void CBarcodeObject::PutXSymWidth(int32_t value) { m_barcode->SetXSymWidth(value); }
int32_t CBarcodeObject::GetXSymHeight() { return m_barcode->GetXSymHeight(); }
void CBarcodeObject::PutXSymHeight(int32_t value) { m_barcode->SetXSymHeight(value); }
int32_t CBarcodeObject::GetECC() { return m_barcode->GetECC(); }
void CBarcodeObject::PutECC(int32_t value) { m_barcode->SetECC(value); }
Platform::HString CBarcodeObject::GetBarcodeCaption() {
  return Helpers::PlatformStringFromStr(m_barcode->GetCaption());
}
void CBarcodeObject::PutBarcodeCaption(const Platform::HString& value) {
  // A null caption reaches the engine as null and removes the entry, unlike annotation contents,
  // where null is stored as empty text.
  m_barcode->SetCaption(Helpers::TextOrNull(value));
}

Platform::CRuntimePtr<BarcodeImage> SampleBarcodeImage() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IFormField> field = doc->GetFormFields()->CreateField(Engine::FieldKindText, u"code");
  auto* fieldObject = dynamic_cast<Engine::IDocObject*>(field.Get());
  if (!fieldObject) ThrowEngineError(ErrorInvalidUse);
  Engine::IDictionary* fieldDictionary = fieldObject->GetDictionary();
  // A kid of the field becomes its widget.
  Engine::IDictionary* kid = fieldDictionary->GetObjectFactory()->CreateDictionary(nullptr, false);
  Engine::IWidget* widget = Engine::WidgetOf(Engine::CreateFieldObject(kid, fieldDictionary));
  if (!widget) ThrowEngineError(ErrorInvalidUse);
  // The settings must exist before GetBarcode is called: without them it returns null, and the
  // CBarcodeObject constructor raises ErrorInvalidParam.
  widget->SetBarcode(Engine::BarcodeSymbologyQRCode);
  return BarcodeImage::FromImpl(std::make_unique<CBarcodeObject>(widget->GetBarcode(), doc.Get(), widget));
}

}  // namespace TQ::UWP::PDF::Impl
