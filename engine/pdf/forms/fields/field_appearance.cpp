// What a field object hands the widget appearance builder: the design of one build, filled
// from the field's kind, value, state or options.

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/fields/widget_appearance.h"
#include "engine/pdf/forms/fields/widget_appearance_parts.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ {
namespace PDF {

namespace {

// The field's rich text with its default style and appearance, when it has rich contents that
// can be read; unreadable ones (damaged, or too large) leave the plain value to be drawn.
ISmartPtr<IRefObject> RichContentOf(IFieldText* text) {
  CRichText* accessor = text->GetRichText();
  if (!accessor || !FindInheritedValue(accessor->GetDictionary(), "RV")) return nullptr;
  try {
    ISmartPtr<XHTML::CXHTMLText> rich = accessor->CreateRichTextDocument();
    if (rich && rich->GetLength() > 0)
      return ISmartPtr<IRefObject>(static_cast<XHTML::IRichTextEx*>(rich.Get()));
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
  }
  return nullptr;
}

// The dictionaries and the field type, without the kind's value.
WidgetDesign BaseDesignOf(CFieldBase* self) {
  WidgetDesign design;
  design.widget = self->GetWidgetDictionary();
  design.field = self->GetFieldDictionary();
  CFormFields* form = FormOf(design.widget);
  design.form = form ? form->GetDictionary() : nullptr;
  design.fieldType = FieldTypeCode(design.field);
  return design;
}

WidgetDesign DesignOf(CFieldBase* self) {
  WidgetDesign design = BaseDesignOf(self);
  IFormField* field = self->AsFormField();
  if (auto* button = dynamic_cast<IFieldButtonEx*>(field)) {
    design.buttonKind = button->GetButtonKind();
    auto* xfa =
        design.buttonKind == ButtonPush ? dynamic_cast<PDFXFA::IFieldButton*>(self->GetXFAField()) : nullptr;
    if (xfa) {
      design.xfaButton = true;
      for (int32_t state = CaptionNormal; state <= CaptionRollover; ++state) {
        if (ISmartPtr<IStr> caption = xfa->GetCaptionText(state))
          design.xfaCaptions[state] = caption->GetText();
        try {
          ISmartPtr<XHTML::IRichText> rich = xfa->GetRichCaption(state);
          design.xfaRichCaptions[state] = ISmartPtr<IRefObject>(rich.Get());
        } catch (const CException& e) {
          // A rich caption that does not read costs the rich caption; the plain one is drawn.
          if (e.GetCode() == ErrorOutOfMemory) throw;
        }
      }
    }
    if (design.buttonKind != ButtonPush) design.onState = button->GetOnStateName(design.widget);
  } else if (auto* text = dynamic_cast<IFieldText*>(field)) {
    ISmartPtr<IStr> value = text->GetValue();
    design.hasValue = value != nullptr;
    if (value) design.value = value->GetText();
    design.multiline = text->IsMultiline();
    design.password = text->IsPassword();
    design.comb = text->IsComb();
    design.richText = text->IsRichText();
    if (design.richText) design.richContent = RichContentOf(text);
    const uint32_t maxLen = text->GetMaxLen();
    design.maxLen = maxLen > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(maxLen);
  } else if (auto* choice = dynamic_cast<CFieldChoice*>(field)) {
    design.combo = choice->IsCombo();
    choice->ReadOptions(nullptr, &design.options, &design.selected);
    design.topIndex = static_cast<int32_t>(choice->GetTopIndex());
    if (design.combo) {
      ISmartPtr<IStr> shown = choice->GetSelectedText(false);
      design.hasSelectedText = shown != nullptr;
      if (shown) design.selectedText = shown->GetText();
    }
  }
  return design;
}

}  // namespace

bool BuildFieldAppearance(IWidget* widget, IDictionary*& cache) {
  CFieldBase* self = FieldBaseOf(widget);
  if (!self) return false;
  const WidgetDesign design = DesignOf(self);
  if (design.fieldType == FieldKindSignature || design.fieldType == FieldKindNone) return false;
  BuildWidgetAppearance(design);
  cache = design.widget->GetDictionary("AP");
  return cache != nullptr;
}

void EnsureFieldOnStateAppearance(IWidget* widget, std::string_view name) {
  CFieldBase* self = FieldBaseOf(widget);
  if (!self) return;
  EnsureOnStateAppearance(DesignOf(self), name);
}

double ChoiceItemHeight(IWidget* widget, const tq_size& area) {
  CFieldBase* self = FieldBaseOf(widget);
  if (!self) return 0;
  WidgetDesign design = BaseDesignOf(self);
  AString font;
  double size = 0;
  ColorRecord colour{};
  ParseWidgetDA(design, font, size, colour, false);
  // Only an automatic size is measured against the options.
  if (auto* choice = dynamic_cast<CFieldChoice*>(self->AsFormField()); choice && !(size >= 1))
    choice->ReadOptions(nullptr, &design.options, nullptr);
  return ListItemHeight(design, font, area, size);
}

ISmartPtr<IBarcodeImage> GetBarcodeImage(IDictionary* widget) {
  IDictionary* pmd = widget->GetDictionary("PMD");
  if (!pmd) return nullptr;
  return ISmartPtr<IBarcodeImage>(CBarcodeImage::FromDictionary(pmd));
}

}  // namespace PDF
}  // namespace TQ
