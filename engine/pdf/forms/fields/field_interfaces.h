#pragma once
// The interfaces of a terminal form field and its widget: one engine object answers both. The
// field part (IFormField and the kind interfaces below it) works on the field dictionary, the
// widget part (IWidget, an annotation) on the widget dictionary; the two are the same
// dictionary for a merged field/widget. IFormFieldEx is the engine's own side of a field
// (XFA binding, form-data flags, splitting and merging of widgets).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/forms/form_node.h"

// The field kinds (FieldKind) of GetFieldType are those of the form.

namespace TQ {
namespace PDFXFA {
class IField;
}
namespace PDF {

class IDictionary;
class IFormField;
class IAnnotDesignEx;
class IBarcodeImage;
class IPage;

// Object kinds (GetType) of field objects.
enum FieldObjectKind : int32_t {
  FieldObjectUnknown = 19,
  FieldObjectButton = 20,
  FieldObjectText = 21,
  FieldObjectChoice = 22,
  FieldObjectSignature = 23,
};

// Field flags shared by every kind (Ff).
enum FieldFlag : uint32_t {
  FieldFlagReadOnly = 0x1,
  FieldFlagRequired = 0x2,
  FieldFlagNoExport = 0x4,
};

// Field triggers of GetActions.
enum FieldTrigger : int32_t {
  FieldTriggerKeystroke = 256,
  FieldTriggerFormat = 512,
  FieldTriggerValidate = 1024,
  FieldTriggerCalculate = 2048,
};

// Button kinds.
enum ButtonKind : int32_t { ButtonPush = 1, ButtonRadio = 2, ButtonCheckBox = 3 };

// The annotation object of a form widget.
class IWidget : public IAnnot {
 public:
  // The field of this widget, with a reference.
  virtual ISmartPtr<IFormField> GetWidgetField() = 0;
  // A new appearance-properties object over the widget dictionary, with a reference.
  virtual ISmartPtr<IAnnotDesignEx> CreateDesign() = 0;
  // The barcode properties of the paper metadata (PMD), with a reference; null without PMD.
  virtual ISmartPtr<IBarcodeImage> GetBarcode() = 0;
  // Writes new paper metadata for the symbology (BarcodeSymbology); 0 only removes it. Text fields only
  // (else ErrorInvalidUse).
  virtual void SetBarcode(int32_t symbology) = 0;
  // With `remove` the appearance goes (a check box keeps a placeholder under its on state);
  // without it the appearance is built again from the field.
  virtual void UpdateAppearance(bool remove) = 0;
  // The page whose dictionary is the widget's P (borrowed); null when P names no page of the
  // document. With `removeOrphan` such a widget leaves the field tree.
  virtual IPage* GetWidgetPage(bool removeOrphan) = 0;

 protected:
  ~IWidget() = default;
};

class IFormField : public IFormNode {
 public:
  virtual int32_t GetFieldType() = 0;
  // TU as text; null without it.
  virtual ISmartPtr<IStr> GetAlternateName() = 0;
  // Null or empty text: ErrorInvalidParam; the current TU writes nothing.
  virtual void SetAlternateName(const char16_t* text) = 0;
  virtual bool IsReadOnly() = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual bool IsRequired() = 0;
  virtual void SetRequired(bool on) = 0;
  virtual bool IsExported() = 0;
  virtual void SetExported(bool on) = 0;
  // The widgets of the field in Kids order (a merged field/widget is its own only widget),
  // with a reference; null past the last. A widget that is not a kid of this field:
  // ErrorInvalidParam.
  virtual ISmartPtr<IWidget> GetFirstWidget() = 0;
  virtual ISmartPtr<IWidget> GetNextWidget(IWidget* previous) = 0;
  // Moves a widget of another field of the same type and document into this field.
  virtual void AttachWidget(IWidget* widget) = 0;
  // The action list of a field trigger (FieldTrigger; others ErrorInvalidParam), with a
  // reference; null when the field has no AA and `create` is false.
  virtual ISmartPtr<IPDFActions> GetActions(int32_t trigger, bool create) = 0;
  // Back to the default value (DV), or no value without one.
  virtual void ResetValue() = 0;

 protected:
  ~IFormField() = default;
};

// Not counted: reached from a field object.
class IFormFieldEx {
 public:
  // The XFA field bound to this field by its full name, binding it on first use (borrowed);
  // null when the form binds no XFA.
  virtual PDFXFA::IField* GetXFAField() = 0;
  virtual void ReleaseXFAField() = 0;
  // Applies SetFf/ClrFf/Ff and SetF/ClrF/F of an imported form-data field dictionary.
  virtual void ApplyFlagChanges(IDictionary* formData) = 0;
  // Writes V, the inherited Ff and a merged widget's F into `target`.
  virtual void CopyValueAndFlags(IDictionary* target) = 0;
  virtual IDictionary* GetFieldDictionary() = 0;
  // Turns a merged field/widget into a field with one widget kid; returns the new field
  // dictionary, or null when the field is no merged widget.
  virtual IDictionary* SplitFromWidget() = 0;
  // Moves every widget of this field to `other` (two sibling fields of one name).
  virtual void MoveWidgetsTo(IFormFieldEx* other) = 0;

 protected:
  ~IFormFieldEx() = default;
};

class IFieldButton : public IFormField {
 public:
  virtual int32_t GetButtonKind() = 0;
  virtual void SetButtonKind(int32_t kind) = 0;
  virtual bool IsNoToggleToOff() = 0;
  virtual void SetNoToggleToOff(bool on) = 0;
  virtual bool IsRadiosInUnison() = 0;
  virtual void SetRadiosInUnison(bool on) = 0;
  virtual uint32_t GetWidgetCount() = 0;
  virtual bool IsChecked(uint32_t index) = 0;
  virtual void SetChecked(uint32_t index, bool on) = 0;
  virtual bool IsDefaultChecked(uint32_t index) = 0;
  virtual void SetDefaultChecked(uint32_t index, bool on) = 0;
  // From Opt with `fromOpt`, else the widget's on-state name; null when there is none.
  virtual ISmartPtr<IStr> GetExportValue(uint32_t index, bool fromOpt) = 0;
  // Into Opt with `toOpt`, else renames the widget's on state.
  virtual void SetExportValue(uint32_t index, const char16_t* text, bool toOpt) = 0;

 protected:
  ~IFieldButton() = default;
};

class IFieldButtonEx : public IFieldButton {
 public:
  // Set when the state appearances are to be built again on the next UpdateAppearance.
  virtual bool GetNeedsAppearance() = 0;
  virtual void SetNeedsAppearance(bool on) = 0;
  // The on-state name of a widget dictionary of this field, as bytes of the name.
  virtual AString GetOnStateName(IDictionary* widget) = 0;
  // Checks the widget whose on state is the text; null removes the value.
  virtual void SetValue(const char16_t* text) = 0;
  // The first key of the appearance dictionary's N other than Off; empty when none.
  virtual AString GetAppearanceOnStateName(IDictionary* appearance) = 0;

 protected:
  ~IFieldButtonEx() = default;
};

class IFieldText : public IFormField {
 public:
  virtual bool IsMultiline() = 0;
  virtual void SetMultiline(bool on) = 0;
  virtual bool IsPassword() = 0;
  virtual void SetPassword(bool on) = 0;
  virtual bool IsFileSelect() = 0;
  virtual void SetFileSelect(bool on) = 0;
  virtual bool IsRichText() = 0;
  virtual void SetRichText(bool on) = 0;
  virtual bool IsDoNotSpellCheck() = 0;
  virtual void SetDoNotSpellCheck(bool on) = 0;
  virtual bool IsDoNotScroll() = 0;
  virtual void SetDoNotScroll(bool on) = 0;
  virtual bool IsComb() = 0;
  // Refused silently on multiline, password and file-select fields and without MaxLen.
  virtual void SetComb(bool on) = 0;
  virtual uint32_t GetMaxLen() = 0;
  virtual void SetMaxLen(uint32_t length) = 0;
  virtual bool IsDataPrep() = 0;
  virtual void SetDataPrep(bool on) = 0;
  // The value text; null when there is none.
  virtual ISmartPtr<IStr> GetValue() = 0;
  // Commits the text through the field events; null: ErrorInvalidParam.
  virtual void SetValue(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetDefaultValue() = 0;
  virtual void SetDefaultValue(const char16_t* text) = 0;
  // The field's rich-text accessor, owned by the field object.
  virtual CRichText* GetRichText() = 0;
  virtual bool IsDateTime() = 0;
  virtual bool IsNumeric() = 0;
  virtual bool GetDateTime(DateRecord& date) = 0;
  virtual void SetDateTime(const DateRecord& date) = 0;
  virtual bool GetNumber(double& value) = 0;
  virtual void SetNumber(double value) = 0;

 protected:
  ~IFieldText() = default;
};

class IFieldChoice : public IFormField {
 public:
  virtual bool IsCombo() = 0;
  virtual void SetCombo(bool on) = 0;
  virtual bool IsEditable() = 0;
  virtual void SetEditable(bool on) = 0;
  virtual bool IsMultiSelect() = 0;
  virtual void SetMultiSelect(bool on) = 0;
  virtual bool IsSort() = 0;
  virtual void SetSort(bool on) = 0;
  virtual bool IsDoNotSpellCheck() = 0;
  virtual void SetDoNotSpellCheck(bool on) = 0;
  virtual bool IsCommitOnSelChange() = 0;
  virtual void SetCommitOnSelChange(bool on) = 0;
  virtual uint32_t GetOptionCount() = 0;
  virtual uint32_t GetTopIndex() = 0;
  virtual void SetTopIndex(uint32_t index) = 0;
  // -1 when no option is selected.
  virtual int32_t GetSelectedIndex() = 0;
  virtual ISmartPtr<IStr> GetDefaultValue() = 0;
  virtual void SetDefaultValue(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetEditText() = 0;
  virtual void SetEditText(const char16_t* text) = 0;
  virtual bool IsOptionSelected(uint32_t index) = 0;
  virtual void SetOptionSelected(uint32_t index, bool selected) = 0;
  // The export text (`exportValue`) or the display text of an option; null for an element of
  // another kind.
  virtual ISmartPtr<IStr> GetOptionText(uint32_t index, bool exportValue) = 0;
  virtual void SetOptionText(uint32_t index, const char16_t* text, bool exportValue) = 0;
  virtual uint32_t AddOption(const char16_t* text) = 0;
  virtual void RemoveOption(uint32_t index) = 0;
  virtual void MoveOption(uint32_t from, uint32_t to) = 0;

 protected:
  ~IFieldChoice() = default;
};

class IFieldChoiceEx : public IFieldChoice {
 public:
  // The text of the selected option of a combo box, else its edit text; null otherwise.
  virtual ISmartPtr<IStr> GetSelectedText(bool exportValue) = 0;
  // Selects the last option whose export or display text is the text; an editable combo box
  // takes other text as its edit text.
  virtual bool SelectByText(const char16_t* text) = 0;

 protected:
  ~IFieldChoiceEx() = default;
};

class CSignature;

class IFieldSignature : public IFormField {
 public:
  // The signature of V, with a reference; `create` makes V an indirect dictionary first.
  virtual ISmartPtr<CSignature> GetSignature(bool create) = 0;
  virtual void RemoveSignature() = 0;

 protected:
  ~IFieldSignature() = default;
};

}  // namespace PDF
}  // namespace TQ
