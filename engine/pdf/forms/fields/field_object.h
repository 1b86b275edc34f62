#pragma once
// The field objects: one object stands for a widget and the terminal field it belongs to.
// CWidget<I> is the annotation part (over the widget dictionary) and CField<I> the field part
// (over the field dictionary, the widget's own when the two are merged); the four kinds below
// derive from CWidget over their interface. The object is attached to the widget dictionary,
// made by CreateFieldObject on first access and found again through the dictionary.

#include <cstdint>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/viewer/controls/field_controls.h"

namespace TQ {
namespace PDF {

class IArray;
class IStreamObject;
class CFormFields;

// What every field object shares, whatever its interface: the field dictionary and the XFA
// binding. Reached from any field object by dynamic_cast.
class CFieldBase : public IFormFieldEx {
 public:
  // A position in an array that the caller does not know.
  static constexpr uint32_t kUnknownPosition = 0xFFFFFFFFu;

  CFieldBase(const CFieldBase&) = delete;
  CFieldBase& operator=(const CFieldBase&) = delete;

  IDictionary* GetFieldDictionary() override { return m_field; }
  // A widget moved to another field takes that field's dictionary.
  void SetFieldDictionary(IDictionary* field) { m_field = field; }

  PDFXFA::IField* GetXFAField() override;
  void ReleaseXFAField() override;
  void ApplyFlagChanges(IDictionary* formData) override;
  void CopyValueAndFlags(IDictionary* target) override;
  IDictionary* SplitFromWidget() override;
  // The same, with the position of the field in its Parent's Kids (or in Fields) when the
  // caller knows it.
  IDictionary* SplitFromWidgetAt(uint32_t holderIndex);
  void MoveWidgetsTo(IFormFieldEx* other) override;

  // The counted face of the object, its widget dictionary and its kind.
  virtual IFormField* AsFormField() = 0;
  virtual IWidget* AsWidget() = 0;
  virtual IDictionary* GetWidgetDictionary() = 0;

  // The widgets a walk over this field hands out, one after another, and where each stands:
  // kept while the field's Kids array stays the one it was taken from, with as many entries,
  // so that each step of a walk is a lookup rather than a search of Kids.
  struct CWidgetWalk {
    IArray* kids = nullptr;
    uint32_t count = 0;
    tq_vector<IDictionary*> widgets;
    tq_map<IDictionary*, uint32_t> positions;
    bool holders = false;  // whether a kid is a nameless holder of widgets (HasWidgetHolder)
  };
  // The walk of the field's widgets (Kids, those below nameless holders too), taken again when
  // Kids changed. It is kept once per field, by the object of the field dictionary, whatever
  // widget object asks; null for a field without a name, whose dictionary gets no object.
  const CWidgetWalk* WidgetWalk();
  // GetKidDictionary and GetWidgetDictionaryCount of the field dictionary, through the walk's
  // record, so that a loop over the widgets by index does not search Kids at every step.
  IDictionary* KidDictionary(uint32_t index);
  uint32_t KidDictionaryCount();

  // One change of the field's value, however many setters it runs. Every value setter opens
  // one, and so does a caller that changes a value in several steps (a list's selection option
  // by option); when the outermost change is done, every widget of the field draws the new
  // value once. A change that ends in an error, or that wrote nothing, draws nothing.
  class CValueChange {
   public:
    // A null field makes a change that does nothing.
    explicit CValueChange(CFieldBase* field) noexcept : m_field(field) {
      if (m_field) ++m_field->m_valueChanges;
    }
    ~CValueChange() {
      if (m_field) --m_field->m_valueChanges;
    }
    CValueChange(const CValueChange&) = delete;
    CValueChange& operator=(const CValueChange&) = delete;

    // The value is written: the outermost change draws the widgets again.
    void Done();

   private:
    CFieldBase* m_field;
    bool m_done = false;
  };

  // Draws every widget of the field again from its value. A widget whose appearance cannot be
  // built keeps the one it had, and the others are still drawn.
  void RenewWidgets();

 protected:
  explicit CFieldBase(IDictionary* field) : m_field(field) {}
  ~CFieldBase() { DropXFA(); }

  IDictionary* m_field;
  // Counted; the binding made by GetXFAField.
  PDFXFA::IField* m_xfa = nullptr;
  bool m_xfaLooked = false;
  CWidgetWalk m_walk;

 private:
  void DropXFA() noexcept;

  uint32_t m_valueChanges = 0;  // the value changes open on this object
};

// Widgets joining one field, many at a time: what its Kids lists is kept in a set, so that each
// widget is added once without a search of Kids.
class CWidgetJoin {
 public:
  explicit CWidgetJoin(IDictionary* field);
  // The widgets of another field of the same name and type, as MoveWidgetsTo moves them; a
  // merged field/widget becomes a widget of this field.
  void TakeField(IDictionary* field);
  // Every kid of the field, which keeps an empty Kids.
  void TakeKidsOf(IDictionary* field);

 private:
  void Take(IDictionary* kid);

  IDictionary* m_field;
  IArray* m_kids;
  tq_set<IDictionary*> m_listed;
};

// The operations common to all fields, over the field dictionary.
namespace FieldOps {
int32_t ObjectKind(IDictionary* field);
ISmartPtr<IStr> GetPartialName(IDictionary* field);
ISmartPtr<IStr> GetFullName(IDictionary* field);
ISmartPtr<IFormNode> GetParent(IDictionary* field);
ISmartPtr<IStr> GetAlternateName(IDictionary* field);
void SetAlternateName(IDictionary* field, const char16_t* text);
// The inherited Ff (0 when absent), through the guarded Parent walk.
uint32_t GetFlags(IDictionary* field);
bool GetFlag(IDictionary* field, uint32_t mask);
void SetFieldFlag(IDictionary* field, uint32_t mask, bool on);
ISmartPtr<IWidget> GetFirstWidget(CFieldBase* self);
ISmartPtr<IWidget> GetNextWidget(CFieldBase* self, IWidget* previous);
void AttachWidget(CFieldBase* self, IWidget* widget);
ISmartPtr<IPDFActions> GetActions(IDictionary* field, int32_t trigger, bool create);
void ResetValue(IDictionary* field);
}  // namespace FieldOps

// The field part over interface I (IFieldButtonEx, IFieldText, IFieldChoiceEx or
// IFieldSignature). Counting is the widget object's.
template <class I>
class CField : public I, public CFieldBase {
 public:
  ISmartPtr<IStr> GetPartialName() override { return FieldOps::GetPartialName(m_field); }
  ISmartPtr<IStr> GetFullName() override { return FieldOps::GetFullName(m_field); }
  ISmartPtr<IFormNode> GetParent() override { return FieldOps::GetParent(m_field); }
  int32_t IsTerminal() override { return 1; }
  int32_t GetFieldType() override { return FieldTypeCode(m_field); }
  ISmartPtr<IStr> GetAlternateName() override { return FieldOps::GetAlternateName(m_field); }
  void SetAlternateName(const char16_t* text) override { FieldOps::SetAlternateName(m_field, text); }
  bool IsReadOnly() override { return FieldOps::GetFlag(m_field, FieldFlagReadOnly); }
  void SetReadOnly(bool on) override { FieldOps::SetFieldFlag(m_field, FieldFlagReadOnly, on); }
  bool IsRequired() override { return FieldOps::GetFlag(m_field, FieldFlagRequired); }
  void SetRequired(bool on) override { FieldOps::SetFieldFlag(m_field, FieldFlagRequired, on); }
  bool IsExported() override { return !FieldOps::GetFlag(m_field, FieldFlagNoExport); }
  void SetExported(bool on) override { FieldOps::SetFieldFlag(m_field, FieldFlagNoExport, !on); }
  ISmartPtr<IWidget> GetFirstWidget() override { return FieldOps::GetFirstWidget(this); }
  ISmartPtr<IWidget> GetNextWidget(IWidget* previous) override {
    return FieldOps::GetNextWidget(this, previous);
  }
  void AttachWidget(IWidget* widget) override { FieldOps::AttachWidget(this, widget); }
  ISmartPtr<IPDFActions> GetActions(int32_t trigger, bool create) override {
    return FieldOps::GetActions(m_field, trigger, create);
  }
  void ResetValue() override { FieldOps::ResetValue(m_field); }

  IFormField* AsFormField() override { return this; }

 protected:
  explicit CField(IDictionary* field) : CFieldBase(field) {}
  ~CField() = default;
};

// The widget part; the object is attached to the widget dictionary.
template <class I>
class CWidget : public CAnnot<IWidget>, public CField<I> {
 public:
  int32_t GetType() const override { return FieldOps::ObjectKind(this->m_field); }
  int32_t GetKindTag() const override { return GetType(); }
  int32_t AddRef() override { return CAnnot<IWidget>::AddRef(); }
  int32_t Release() override { return CAnnot<IWidget>::Release(); }

  // IAnnot: widgets carry no contents and no opacity of their own.
  ISmartPtr<IStr> GetContents() override { ThrowEngineError(ErrorInvalidUse); }
  void SetContents(const char16_t*) override { ThrowEngineError(ErrorInvalidUse); }
  double GetOpacity() override { ThrowEngineError(ErrorInvalidUse); }
  void SetOpacity(double) override { ThrowEngineError(ErrorInvalidUse); }
  // Signature fields only take an appearance from outside.
  void SetAppearance(IXOForm* form, bool fitRect) override;

  // IWidget
  ISmartPtr<IFormField> GetWidgetField() override { return ISmartPtr<IFormField>(this->AsFormField()); }
  ISmartPtr<IAnnotDesignEx> CreateDesign() override;
  ISmartPtr<IBarcodeImage> GetBarcode() override;
  void SetBarcode(int32_t symbology) override;
  void UpdateAppearance(bool remove) override;
  IPage* GetWidgetPage(bool removeOrphan) override;

  // IAnnotEx
  IDictionary* GetAppearanceDict(bool regenerate) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;

  IWidget* AsWidget() override { return this; }
  IDictionary* GetWidgetDictionary() override { return Dict(); }
  using CAnnot<IWidget>::AppearanceCache;

 protected:
  CWidget(IDictionary* widget, IDictionary* field)
      : CAnnot<IWidget>(widget, AnnotKindWidget), CField<I>(field) {}
  ~CWidget() override = default;

  // The kind's own appearance: with `remove` the appearance goes, without it it is built.
  virtual void UpdateKindAppearance(bool remove);
  // Builds the widget's appearance through the widget appearance builder and stores it as the
  // cached appearance dictionary; false when nothing was built.
  bool BuildWidgetAppearanceDict();
  // Removes AP and forgets the cached dictionary.
  void DropAppearance();
};

class CFieldButton final : public CWidget<IFieldButtonEx> {
 public:
  CFieldButton(IDictionary* widget, IDictionary* field) : CWidget(widget, field) {}

  ISmartPtr<IRefObject> CreateControl() override;
  void ApplyFlagChanges(IDictionary* formData) override;

  void ResetValue() override;
  int32_t GetButtonKind() override;
  void SetButtonKind(int32_t kind) override;
  bool IsNoToggleToOff() override;
  void SetNoToggleToOff(bool on) override;
  bool IsRadiosInUnison() override;
  void SetRadiosInUnison(bool on) override;
  uint32_t GetWidgetCount() override;
  bool IsChecked(uint32_t index) override;
  void SetChecked(uint32_t index, bool on) override;
  bool IsDefaultChecked(uint32_t index) override;
  void SetDefaultChecked(uint32_t index, bool on) override;
  ISmartPtr<IStr> GetExportValue(uint32_t index, bool fromOpt) override;
  void SetExportValue(uint32_t index, const char16_t* text, bool toOpt) override;
  bool GetNeedsAppearance() override { return m_needsAppearance; }
  void SetNeedsAppearance(bool on) override { m_needsAppearance = on; }
  AString GetOnStateName(IDictionary* widget) override;
  void SetValue(const char16_t* text) override;
  AString GetAppearanceOnStateName(IDictionary* appearance) override;

 protected:
  void UpdateKindAppearance(bool remove) override;

 private:
  ~CFieldButton() override = default;
  // The on-state name of widget `index`, its appearance built first when it has none; empty
  // when the widget is missing or has no on state.
  AString WidgetOnStateName(uint32_t index);
  // The bodies of SetValue and ResetValue, inside the value change their callers open.
  void WriteValue(const char16_t* text);
  void ResetState();

  bool m_needsAppearance = false;
};

class CFieldText final : public CWidget<IFieldText>, public Controls::IDateTimeTarget {
 public:
  // Decoded values above this many bytes read as no value.
  static constexpr size_t kMaxDecodedValue = 16u << 20;

  CFieldText(IDictionary* widget, IDictionary* field) : CWidget(widget, field) {}

  ISmartPtr<IRefObject> CreateControl() override;
  void ApplyFlagChanges(IDictionary* formData) override;
  void CopyValueAndFlags(IDictionary* target) override;

  void ResetValue() override;
  bool IsMultiline() override;
  void SetMultiline(bool on) override;
  bool IsPassword() override;
  void SetPassword(bool on) override;
  bool IsFileSelect() override;
  void SetFileSelect(bool on) override;
  bool IsRichText() override;
  void SetRichText(bool on) override;
  bool IsDoNotSpellCheck() override;
  void SetDoNotSpellCheck(bool on) override;
  bool IsDoNotScroll() override;
  void SetDoNotScroll(bool on) override;
  bool IsComb() override;
  void SetComb(bool on) override;
  uint32_t GetMaxLen() override;
  void SetMaxLen(uint32_t length) override;
  bool IsDataPrep() override;
  void SetDataPrep(bool on) override;
  ISmartPtr<IStr> GetValue() override;
  void SetValue(const char16_t* text) override;
  ISmartPtr<IStr> GetDefaultValue() override;
  void SetDefaultValue(const char16_t* text) override;
  CRichText* GetRichText() override;
  bool IsDateTime() override;
  bool IsNumeric() override;
  bool GetDateTime(DateRecord& date) override;
  void SetDateTime(const DateRecord& date) override;
  bool GetNumber(double& value) override;
  void SetNumber(double value) override;

  // The text shown for a raw value of the bound XFA field, through its format picture, and back.
  WString FormatDisplayText(PDFXFA::IField* xfa, const WString& raw);
  WString UnformatText(PDFXFA::IField* xfa, const WString& display);

  // The date picked in the viewer's calendar.
  void OnDatePicked(const DateRecord& date) override;

 protected:
  void UpdateKindAppearance(bool remove) override;

 private:
  ~CFieldText() override;
  // Offers the text to the document's event sink; false when the sink refuses it. Otherwise V
  // becomes the (possibly changed) text, RV goes and the form is marked modified.
  bool CommitText(const WString& text);
  // The same; `committed` receives the text stored and `changed` whether the handler changed it.
  bool CommitText(const WString& text, WString& committed, bool& changed);
  // The kind of the bound XFA field; 0 when unbound.
  int32_t XFAKind();
  void BuildBarcodeAppearance();
  // The value drawn as a barcode image of width x height pixels into the rectangle; false when
  // no symbol could be drawn.
  bool DrawBarcode(int32_t symbology, double width, double height, const char16_t* text, const tq_rect& rect);

  std::unique_ptr<CRichText> m_richText;
};

class CFieldChoice final : public CWidget<IFieldChoiceEx> {
 public:
  CFieldChoice(IDictionary* widget, IDictionary* field);

  ISmartPtr<IRefObject> CreateControl() override;
  void ApplyFlagChanges(IDictionary* formData) override;
  void CopyValueAndFlags(IDictionary* target) override;

  void ResetValue() override;
  bool IsCombo() override;
  void SetCombo(bool on) override;
  bool IsEditable() override;
  void SetEditable(bool on) override;
  bool IsMultiSelect() override;
  void SetMultiSelect(bool on) override;
  bool IsSort() override;
  void SetSort(bool on) override;
  bool IsDoNotSpellCheck() override;
  void SetDoNotSpellCheck(bool on) override;
  bool IsCommitOnSelChange() override;
  void SetCommitOnSelChange(bool on) override;
  uint32_t GetOptionCount() override;
  uint32_t GetTopIndex() override;
  void SetTopIndex(uint32_t index) override;
  int32_t GetSelectedIndex() override;
  ISmartPtr<IStr> GetDefaultValue() override;
  void SetDefaultValue(const char16_t* text) override;
  ISmartPtr<IStr> GetEditText() override;
  void SetEditText(const char16_t* text) override;
  bool IsOptionSelected(uint32_t index) override;
  void SetOptionSelected(uint32_t index, bool selected) override;
  ISmartPtr<IStr> GetOptionText(uint32_t index, bool exportValue) override;
  void SetOptionText(uint32_t index, const char16_t* text, bool exportValue) override;
  uint32_t AddOption(const char16_t* text) override;
  void RemoveOption(uint32_t index) override;
  void MoveOption(uint32_t from, uint32_t to) override;
  ISmartPtr<IStr> GetSelectedText(bool exportValue) override;
  bool SelectByText(const char16_t* text) override;

  // Every option at once, for lists too long to read option by option: the export and display
  // texts and the selection flags (each output may be null).
  void ReadOptions(tq_vector<WString>* exported, tq_vector<WString>* shown, tq_vector<uint8_t>* selected);

 private:
  ~CFieldChoice() override = default;
  // Opt of the field or its nearest ancestor; null without one.
  IArray* Options();
  // Opt, or ErrorOutOfRange when there is none or `index` lies beyond it.
  IArray* OptionsFor(uint32_t index);
  // The body of SetOptionSelected; false when the commit handler refused the change.
  bool WriteSelection(uint32_t index, bool selected);
};

class CFieldSignature final : public CWidget<IFieldSignature> {
 public:
  CFieldSignature(IDictionary* widget, IDictionary* field) : CWidget(widget, field) {}

  void ApplyFlagChanges(IDictionary*) override {}
  void CopyValueAndFlags(IDictionary*) override {}

  ISmartPtr<CSignature> GetSignature(bool create) override;
  void RemoveSignature() override;

 protected:
  void UpdateKindAppearance(bool remove) override;

 private:
  ~CFieldSignature() override = default;
};

}  // namespace PDF
}  // namespace TQ
