#include "engine/pdf/forms/form_field_access.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_node.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

ISmartPtr<IFormNode> TerminalNode(IDictionary* field) {
  return ISmartPtr<IFormNode>(CreateFieldObject(field));
}

ISmartPtr<IFormField> FieldObject(IDictionary* field) {
  return ISmartPtr<IFormField>(CreateFieldObject(field));
}

IDictionary* FieldDictionaryOf(IFormField* field) {
  auto* base = dynamic_cast<CFieldBase*>(field);
  return base ? base->GetFieldDictionary() : nullptr;
}

void RebindWidget(IDictionary* widget, IDictionary* field) {
  if (CFieldBase* object = widget ? FieldBaseOf(widget->GetDocObject()) : nullptr)
    object->SetFieldDictionary(field);
}

namespace {

// Every widget of the field, first to last.
template <class F>
void ForEachWidget(IFormField* field, F&& f) {
  for (ISmartPtr<IWidget> widget = field->GetFirstWidget(); widget;
       widget = field->GetNextWidget(widget.Get()))
    f(widget.Get());
}

// The setters draw the widgets of the field, once for the whole value.
void ApplyCalculatedValue(IFormField* field, const WString& text) {
  CFieldBase::CValueChange change(dynamic_cast<CFieldBase*>(field));
  switch (field->GetFieldType()) {
    case FieldKindText:
      static_cast<IFieldText*>(field)->SetValue(text.c_str());
      break;
    case FieldKindChoice: {
      auto* choice = dynamic_cast<IFieldChoiceEx*>(field);
      if (!choice) break;
      if (choice->IsCombo()) {
        choice->SelectByText(text.c_str());
        break;
      }
      // Items split at every comma; empty items count, a trailing empty item does not.
      tq_vector<WString> items;
      size_t start = 0;
      for (size_t comma; (comma = text.find(u',', start)) != WString::npos; start = comma + 1)
        items.push_back(text.substr(start, comma - start));
      if (start < text.size()) items.push_back(text.substr(start));
      const uint32_t count = choice->GetOptionCount();
      for (uint32_t i = 0; i < count; ++i) {
        const WString option = GetRefStringText(choice->GetOptionText(i, true).Get());
        bool selected = false;
        for (const WString& item : items) selected = selected || item == option;
        choice->SetOptionSelected(i, selected);
      }
      break;
    }
    default:
      return;
  }
  change.Done();
}

IArray* GrayArray(IObjectFactory* factory, double gray) {
  IArray* array = factory->CreateArray(false);
  array->Insert(factory->CreateNumeric(gray, true, false), 0xFFFFFFFFu);
  return array;
}

}  // namespace

void RunCalculateEvent(IBaseDocEvents* sink, IDictionary* dictionary) {
  ISmartPtr<IFormField> field = FieldObject(dictionary);
  if (!field) return;
  CDocFieldEvent event(field.Get(), CDocFieldEvent::EventCalculate, u"", -1, -1);
  if (!sink->OnEvent(&event) && !event.IsHandled()) return;
  ApplyCalculatedValue(field.Get(), GetRefStringText(event.GetText().Get()));
}

void ResetFieldValue(IDictionary* dictionary) {
  if (ISmartPtr<IFormField> field = FieldObject(dictionary)) field->ResetValue();
}

void UpdateFieldAppearances(IDictionary* dictionary, bool remove) {
  ISmartPtr<IFormField> field = FieldObject(dictionary);
  if (field) ForEachWidget(field.Get(), [remove](IWidget* widget) { widget->UpdateAppearance(remove); });
}

void InitWidgetDefaultsOf(IDictionary* widget) {
  IFormField* object = CreateFieldObject(widget);
  IWidget* annot = object ? WidgetOf(object) : nullptr;
  if (!annot) return;
  ISmartPtr<IFormField> field = annot->GetWidgetField();
  const int32_t type = field->GetFieldType();
  if (type == FieldKindSignature) return;
  IObjectFactory* factory = widget->GetObjectFactory();
  widget->Set("F", factory->CreateInteger(4));
  IDictionary* mk = widget->GetDictionary("MK");
  if (!mk) {
    mk = factory->CreateDictionary(nullptr, false);
    widget->Set("MK", mk);
  }
  auto setDA = [&](const char* da) { widget->Set("DA", factory->CreateString(da, true, false)); };
  switch (type) {
    case FieldKindButton: {
      auto* button = dynamic_cast<IFieldButtonEx*>(field.Get());
      const int32_t kind = button ? button->GetButtonKind() : ButtonPush;
      if (kind == ButtonPush) {
        setDA("/Helv 12 Tf 0 g");
        mk->Set("BG", GrayArray(factory, 0.75293));
        mk->Set("BC", GrayArray(factory, 0));
      } else {
        button->SetNeedsAppearance(true);
        widget->Set("AS", factory->CreateName("Off", true, false));
        setDA("/ZaDb 0 Tf 0 g");
        mk->Set("BG", GrayArray(factory, 1));
        mk->Set("BC", GrayArray(factory, 0));
        annot->UpdateAppearance(false);
      }
      break;
    }
    case FieldKindText:
      setDA("/Helv 12 Tf 0 g");
      break;
    case FieldKindChoice:
      setDA("/Helv 12 Tf 0 g");
      mk->Set("BG", GrayArray(factory, 1));
      break;
    default:
      break;
  }
}

}  // namespace PDF
}  // namespace TQ
