// Push buttons, check boxes and radio buttons: the state (AS) of each widget, the value (V) and
// default (DV), the export values (Opt) and the button flags. A button bound to a check button
// or exclusion group of the form's XFA description takes its kind and states from it.
//
// State names are PDF names, that is bytes. Files write them in UTF-8 or in the Windows
// code page, so names are read as UTF-8 when they are valid UTF-8 and as code page 1252
// otherwise, compared as text, and written as UTF-8.

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/controls/field_controls.h"

namespace TQ {
namespace PDF {

namespace {

enum : uint32_t {
  kNoToggleToOff = 0x4000,
  kRadio = 0x8000,
  kPushButton = 0x10000,
  kRadiosInUnison = 0x4000000,
};

constexpr std::string_view kOff = "Off";

PDFXFA::IFieldCheckButton* AsCheckButton(PDFXFA::IField* field) {
  return dynamic_cast<PDFXFA::IFieldCheckButton*>(field);
}

PDFXFA::IFieldRadioButtonGroup* AsGroup(PDFXFA::IField* field) {
  return dynamic_cast<PDFXFA::IFieldRadioButtonGroup*>(field);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    size_t extra = 0;
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= bytes.size()) return false;
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

// The text of a state name: UTF-8 when valid, else code page 1252.
WString StateNameToText(std::string_view name) {
  if (name.empty()) return WString();
  if (IsValidUtf8(name)) return Utf8ToWide(AString(name.data(), name.size()));
  return OS::CSystemTools::Instance()->MultiByteToWide(name.data(), static_cast<int32_t>(name.size()), 1252);
}

AString TextToStateName(const WString& text) { return WideToUtf8(text); }

// An export value of Opt: written as UTF-8 bytes, read as a text string when it has a byte-order
// mark or is no valid UTF-8.
WString ExportText(const AString& bytes) {
  const bool unicode =
      bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
  if (!unicode && IsValidUtf8(std::string_view(bytes.data(), bytes.size()))) return Utf8ToWide(bytes);
  return PdfTextToWide(bytes);
}

namespace {

bool SameState(std::string_view a, std::string_view b) {
  return a == b || StateNameToText(a) == StateNameToText(b);
}

// V, DV or AS as a name's bytes (a string value counts as well); empty when absent.
AString StateOf(IDictionary* dictionary, std::string_view key) {
  IObject* value = dictionary ? dictionary->GetResolved(key) : nullptr;
  if (!value) return AString();
  if (value->GetType() == ObjectName) return static_cast<IName*>(value)->GetValue();
  if (value->GetType() == ObjectString)
    return WideToUtf8(PdfTextToWide(static_cast<IString*>(value)->GetValue()));
  return AString();
}

bool HasState(IDictionary* dictionary, std::string_view key) {
  IObject* value = dictionary ? dictionary->GetResolved(key) : nullptr;
  return value && (value->GetType() == ObjectName || value->GetType() == ObjectString);
}

// The first non-empty key of the appearance's N other than Off.
AString FirstOnState(IDictionary* appearance) {
  IDictionary* normal = appearance ? appearance->GetDictionary("N") : nullptr;
  if (!normal || normal->GetType() == ObjectStream) return AString();
  for (uint32_t i = 0; i < normal->GetCount(); ++i) {
    const AString& key = normal->GetEntryAt(i)->first;
    if (!key.empty() && std::string_view(key.data(), key.size()) != kOff) return key;
  }
  return AString();
}

IDictionary* FindOptOwner(IDictionary* field) {
  IDictionary* owner = nullptr;
  WalkParentChain(field, [&](IDictionary* node) {
    if (node->Get("Opt")) owner = node;
    return owner == nullptr;
  });
  return owner;
}

IObject* FindOpt(IDictionary* field) {
  IDictionary* owner = FindOptOwner(field);
  return owner ? owner->GetResolved("Opt") : nullptr;
}

}  // namespace

ISmartPtr<IRefObject> CFieldButton::CreateControl() {
  return ISmartPtr<IRefObject>::Adopt(new Controls::CControlButton(this, GetButtonKind()));
}

void CFieldButton::ApplyFlagChanges(IDictionary* formData) {
  CFieldBase::ApplyFlagChanges(formData);
  IDictionary* widget = Dict();
  if (GetButtonKind() == ButtonPush) {
    if (IObject* ap = formData->GetResolved("AP")) widget->Set("AP", DeepCopy(widget, ap));
    if (IObject* icon = formData->GetResolved("IF")) {
      IDictionary* mk = widget->GetDictionary("MK");
      if (!mk) {
        mk = widget->GetObjectFactory()->CreateDictionary(nullptr, false);
        widget->Set("MK", mk);
      }
      mk->Set("IF", DeepCopy(widget, icon));
    }
    return;
  }
  IObject* value = formData->GetResolved("V");
  if (!value) return;
  if (value->GetType() == ObjectName) {
    SetValue(StateNameToText(static_cast<IName*>(value)->GetValue()).c_str());
  } else if (value->GetType() == ObjectString) {
    SetValue(PdfTextToWide(static_cast<IString*>(value)->GetValue()).c_str());
  } else {
    SetValue(nullptr);
  }
}

int32_t CFieldButton::GetButtonKind() {
  if (PDFXFA::IField* xfa = GetXFAField()) {
    if (AsGroup(xfa)) return ButtonRadio;
    if (PDFXFA::IFieldCheckButton* check = AsCheckButton(xfa))
      return check->IsRound() ? ButtonRadio : ButtonCheckBox;
    return ButtonPush;
  }
  const uint32_t flags = FieldOps::GetFlags(m_field);
  if (flags & kRadio) return ButtonRadio;
  if (flags & kPushButton) return ButtonPush;
  return ButtonCheckBox;
}

void CFieldButton::SetButtonKind(int32_t kind) {
  if (kind == GetButtonKind()) return;
  if (kind != ButtonPush && kind != ButtonRadio && kind != ButtonCheckBox)
    ThrowEngineError(ErrorInvalidParam);
  PDFXFA::IField* xfa = GetXFAField();
  if (kind == ButtonPush && xfa) ThrowEngineError(ErrorInvalidUse);
  uint32_t flags = FieldOps::GetFlags(m_field) & ~(kRadio | kPushButton);
  if (kind == ButtonPush) flags |= kPushButton;
  if (kind == ButtonRadio) flags |= kRadio;
  if (PDFXFA::IFieldCheckButton* check = AsCheckButton(xfa)) check->SetRound(kind == ButtonRadio);
  SetIntegerEntry(m_field, "Ff", flags);
  if (IsMergedWidget(m_field)) {
    UpdateAppearance(false);
    return;
  }
  for (IDictionary* kid : FormTree::WidgetDictionaries(m_field)) {
    AppearanceCache() = nullptr;
    if (IWidget* widget = WidgetOf(CreateFieldObject(kid, m_field))) widget->UpdateAppearance(false);
  }
}

bool CFieldButton::IsNoToggleToOff() { return FieldOps::GetFlag(m_field, kNoToggleToOff); }
void CFieldButton::SetNoToggleToOff(bool on) { FieldOps::SetFieldFlag(m_field, kNoToggleToOff, on); }
bool CFieldButton::IsRadiosInUnison() {
  if (PDFXFA::IField* xfa = GetXFAField()) return AsGroup(xfa) != nullptr;
  return FieldOps::GetFlag(m_field, kRadiosInUnison);
}
void CFieldButton::SetRadiosInUnison(bool on) {
  if (GetXFAField()) ThrowEngineError(ErrorInvalidUse);
  FieldOps::SetFieldFlag(m_field, kRadiosInUnison, on);
}

uint32_t CFieldButton::GetWidgetCount() {
  if (PDFXFA::IField* xfa = GetXFAField()) {
    if (PDFXFA::IFieldRadioButtonGroup* group = AsGroup(xfa)) return group->GetCount();
    return 1;
  }
  if (GetButtonKind() == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  return KidDictionaryCount();
}

AString CFieldButton::GetAppearanceOnStateName(IDictionary* appearance) { return FirstOnState(appearance); }

AString CFieldButton::GetOnStateName(IDictionary* widget) {
  if (!widget) return AString("On");
  AString name = FirstOnState(widget->GetDictionary("AP"));
  if (!name.empty()) return name;
  IName* state = widget->GetName("AS");
  if (state && !state->GetValue().empty() &&
      std::string_view(state->GetValue().data(), state->GetValue().size()) != kOff)
    return state->GetValue();
  IArray* kids = m_field->GetArray("Kids");
  if (kids && kids->GetCount() > 1) {
    const int32_t index = IndexInArray(kids, widget);
    const uint32_t position = index < 0 ? kids->GetCount() + 1 : static_cast<uint32_t>(index) + 1;
    return AString("On") + AString(std::to_string(position).c_str());
  }
  return AString("On");
}

AString CFieldButton::WidgetOnStateName(uint32_t index) {
  IDictionary* widget = KidDictionary(index);
  if (!widget) return AString();
  IDictionary* ap = widget->GetDictionary("AP");
  if (!ap || ap->GetCount() == 0)
    if (IWidget* object = WidgetOf(CreateFieldObject(widget, m_field)))
      GetAnnotEx(object)->GetAppearanceDict(true);
  return FirstOnState(widget->GetDictionary("AP"));
}

bool CFieldButton::IsChecked(uint32_t index) {
  if (PDFXFA::IField* xfa = GetXFAField()) {
    if (PDFXFA::IFieldCheckButton* check = AsCheckButton(xfa)) {
      if (index != 0) ThrowEngineError(ErrorOutOfRange);
      return check->IsChecked();
    }
    if (PDFXFA::IFieldRadioButtonGroup* group = AsGroup(xfa)) return group->IsChecked(index);
    ThrowEngineError(ErrorInvalidUse);
  }
  if (GetButtonKind() == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  const AString value = StateOf(m_field, "V");
  if (value.empty() || value == kOff) return false;
  IDictionary* widget = KidDictionary(index);
  if (!widget) {
    if (index >= GetWidgetCount()) ThrowEngineError(ErrorOutOfRange);
    return false;
  }
  if (!HasState(widget, "AS")) return false;
  return SameState(value, StateOf(widget, "AS"));
}

void CFieldButton::SetChecked(uint32_t index, bool on) {
  CValueChange change(this);
  const int32_t kind = GetButtonKind();
  if (kind == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  if (!on && kind == ButtonRadio && IsNoToggleToOff()) return;
  const AString name = WidgetOnStateName(index);
  if (name.empty()) {
    if (index < GetWidgetCount()) return;
    ThrowEngineError(ErrorOutOfRange);
  }
  const uint32_t count = GetWidgetCount();
  if (on) {
    if (IsChecked(index)) return;
    SetNameEntry(m_field, "V", name);
    for (uint32_t i = 0; i < count; ++i) {
      IDictionary* widget = KidDictionary(i);
      if (!widget) continue;
      const AString own = WidgetOnStateName(i);
      if (!own.empty() && SameState(own, name)) {
        SetNameEntry(widget, "AS", name);
      } else if (HasState(widget, "AS") && StateOf(widget, "AS") != kOff) {
        SetNameEntry(widget, "AS", kOff);
      }
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      IDictionary* widget = KidDictionary(i);
      if (!widget) continue;
      if (!HasState(widget, "AS") || SameState(StateOf(widget, "AS"), name)) SetNameEntry(widget, "AS", kOff);
    }
    if (HasState(m_field, "V") && SameState(StateOf(m_field, "V"), name)) m_field->Remove("V");
  }
  // The form's description takes the same state.
  if (PDFXFA::IField* xfa = GetXFAField()) {
    if (PDFXFA::IFieldCheckButton* check = AsCheckButton(xfa)) {
      if (index != 0) ThrowEngineError(ErrorOutOfRange);
      check->SetChecked(on);
    } else if (PDFXFA::IFieldRadioButtonGroup* group = AsGroup(xfa)) {
      group->SetChecked(index, on);
    } else {
      ThrowEngineError(ErrorInvalidUse);
    }
  }
  RecalculateIfEnabled(Dict());
  change.Done();
}

bool CFieldButton::IsDefaultChecked(uint32_t index) {
  if (GetButtonKind() == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  const AString value = StateOf(m_field, "DV");
  if (value.empty() || value == kOff) return false;
  if (!KidDictionary(index)) {
    if (index >= GetWidgetCount()) ThrowEngineError(ErrorOutOfRange);
    return false;
  }
  return SameState(value, WidgetOnStateName(index));
}

void CFieldButton::SetDefaultChecked(uint32_t index, bool on) {
  const int32_t kind = GetButtonKind();
  if (kind == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  if (!on && kind == ButtonRadio && IsNoToggleToOff()) return;
  const AString name = WidgetOnStateName(index);
  if (name.empty()) {
    if (index < GetWidgetCount()) return;
    ThrowEngineError(ErrorOutOfRange);
  }
  if (on)
    SetNameEntry(m_field, "DV", name);
  else if (HasState(m_field, "DV") && SameState(StateOf(m_field, "DV"), name))
    m_field->Remove("DV");
}

ISmartPtr<IStr> CFieldButton::GetExportValue(uint32_t index, bool fromOpt) {
  if (GetButtonKind() == ButtonPush) ThrowEngineError(ErrorInvalidUse);
  if (fromOpt) {
    IObject* opt = FindOpt(m_field);
    if (!opt) return nullptr;
    IString* element = nullptr;
    if (opt->GetType() == ObjectString && index == 0) element = static_cast<IString*>(opt);
    if (opt->GetType() == ObjectArray) element = static_cast<IArray*>(opt)->GetStringAt(index);
    return element ? CRefString::CreateFromWide(ExportText(element->GetValue())) : nullptr;
  }
  const AString name = WidgetOnStateName(index);
  if (name.empty()) {
    if (index >= GetWidgetCount()) ThrowEngineError(ErrorOutOfRange);
    return nullptr;
  }
  return CRefString::CreateFromWide(StateNameToText(name));
}

void CFieldButton::SetExportValue(uint32_t index, const char16_t* text, bool toOpt) {
  if (GetButtonKind() == ButtonPush || !text || !*text) ThrowEngineError(ErrorInvalidUse);
  if (index >= GetWidgetCount()) ThrowEngineError(ErrorOutOfRange);
  const AString name = TextToStateName(WString(text));
  if (!toOpt && name == kOff) ThrowEngineError(ErrorInvalidUse);
  IDictionary* widget = KidDictionary(index);
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_field->GetObjectFactory();
  auto newString = [&] {
    return factory->CreateString(std::string_view(name.data(), name.size()), true, false);
  };
  if (toOpt) {
    IDictionary* owner = FindOptOwner(m_field);
    IObject* opt = owner ? owner->GetResolved("Opt") : nullptr;
    if (!owner) {
      if (index == 0) {
        m_field->Set("Opt", newString());
      } else {
        IArray* array = factory->CreateArray(false);
        for (uint32_t i = 0; i < index; ++i) array->Add(factory->CreateNull(false));
        array->Add(newString());
        m_field->Set("Opt", array);
      }
      return;
    }
    if (opt && opt->GetType() == ObjectString) {
      if (index == 0) {
        owner->Set("Opt", newString());
        return;
      }
      IArray* array = factory->CreateArray(false);
      array->Add(opt->Clone(factory, nullptr));
      owner->Set("Opt", array);
      opt = array;
    }
    if (!opt || opt->GetType() != ObjectArray) return;
    auto* array = static_cast<IArray*>(opt);
    if (index < array->GetCount()) array->RemoveAt(index);
    while (array->GetCount() < index) array->Add(factory->CreateNull(false));
    array->Insert(newString(), index);
    return;
  }
  const AString old = WidgetOnStateName(index);
  if (SameState(old, name)) return;
  IDictionary* ap = widget->GetDictionary("AP");
  if (!ap) {
    ap = factory->CreateDictionary(nullptr, false);
    widget->Set("AP", ap);
  }
  IDictionary* normal = ap->GetDictionary("N");
  if (!normal || normal->GetType() == ObjectStream) {
    normal = factory->CreateDictionary(nullptr, false);
    ap->Set("N", normal);
  }
  const std::string_view oldKey(old.data(), old.size());
  const std::string_view newKey(name.data(), name.size());
  if (!old.empty() && normal->Get(oldKey)) {
    IObject* entry = normal->Get(oldKey);
    normal->Remove(oldKey);
    normal->Set(newKey, entry);
  } else {
    normal->Remove(newKey);
    EnsureFieldOnStateAppearance(this, newKey);
  }
  IDictionary* down = ap->GetDictionary("D");
  if (!down || down->GetType() == ObjectStream) {
    down = factory->CreateDictionary(nullptr, false);
    ap->Set("D", down);
  }
  if (!old.empty() && down->Get(oldKey)) {
    IObject* entry = down->Get(oldKey);
    down->Remove(oldKey);
    down->Set(newKey, entry);
  } else {
    down->Set(newKey, factory->CreateNull(false));
  }
  if (!old.empty()) {
    if (HasState(widget, "AS") && SameState(StateOf(widget, "AS"), old)) SetNameEntry(widget, "AS", newKey);
    if (HasState(m_field, "V") && SameState(StateOf(m_field, "V"), old)) SetNameEntry(m_field, "V", newKey);
    if (HasState(m_field, "DV") && SameState(StateOf(m_field, "DV"), old))
      SetNameEntry(m_field, "DV", newKey);
  }
}

void CFieldButton::SetValue(const char16_t* text) {
  CValueChange change(this);
  WriteValue(text);
  change.Done();
}

void CFieldButton::WriteValue(const char16_t* text) {
  if (!text) {
    m_field->Remove("V");
    return;
  }
  const WString value(text);
  SetNameEntry(m_field, "V", TextToStateName(value));
  if (IsMergedWidget(m_field)) {
    SetChecked(0, StateNameToText(WidgetOnStateName(0)) == value);
    return;
  }
  const uint32_t count = KidDictionaryCount();
  for (uint32_t k = 0; k < count; ++k) {
    if (StateNameToText(WidgetOnStateName(k)) == value) {
      SetChecked(k, true);
      return;
    }
  }
}

void CFieldButton::ResetValue() {
  if (GetButtonKind() == ButtonPush) return;
  CValueChange change(this);
  ResetState();
  change.Done();
}

void CFieldButton::ResetState() {
  if (HasState(m_field, "DV")) {
    WriteValue(StateNameToText(StateOf(m_field, "DV")).c_str());
    return;
  }
  if (IsMergedWidget(m_field)) {
    if (HasState(m_field, "AS") && StateOf(m_field, "AS") != kOff) SetNameEntry(m_field, "AS", kOff);
    m_field->Remove("V");
    return;
  }
  const uint32_t count = GetWidgetCount();
  if (m_field == Dict()) {
    for (uint32_t i = 0; i < count; ++i) {
      IDictionary* widget = KidDictionary(i);
      if (widget && HasState(widget, "AS") && StateOf(widget, "AS") != kOff) SetNameEntry(widget, "AS", kOff);
    }
    m_field->Remove("V");
    return;
  }
  const AString name = GetOnStateName(Dict());
  for (uint32_t i = 0; i < count; ++i) {
    IDictionary* widget = KidDictionary(i);
    if (widget && HasState(widget, "AS") && SameState(StateOf(widget, "AS"), name))
      SetNameEntry(widget, "AS", kOff);
  }
  if (HasState(m_field, "V") && SameState(StateOf(m_field, "V"), name)) m_field->Remove("V");
}

void CFieldButton::UpdateKindAppearance(bool remove) {
  const bool push = GetButtonKind() == ButtonPush;
  IDictionary* widget = Dict();
  if (remove) {
    const AString name = push ? AString() : FirstOnState(widget->GetDictionary("AP"));
    DropAppearance();
    if (!name.empty()) EnsureFieldOnStateAppearance(this, std::string_view(name.data(), name.size()));
    return;
  }
  if (!m_needsAppearance) return;
  if (BuildWidgetAppearanceDict()) widget->Set("AP", AppearanceCache());
  if (!push && !widget->Get("AS")) SetNameEntry(widget, "AS", kOff);
}

}  // namespace PDF
}  // namespace TQ
