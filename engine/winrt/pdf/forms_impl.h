#pragma once
// The public form of a PDF document: the form itself, its nodes and fields of every kind, the
// calculation order, the field lists of form data and actions, form-data exchange, and the
// signatures with their references.
//
// Nodes and fields stand for their engine node through the engine handle (family FormNode), so
// unwrapping and identity never depend on a kind read through the public interface. Every
// wrapper here is anchored on its engine document: once the document replaced its content (a
// load, a close, another revision) the wrapper raises ErrorInvalidUse instead of reaching a
// field tree that has gone.

#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ {
class CDocFieldEvent;
}

namespace TQ::PDF {
class CDoc;
class CFormFields;
class CSignature;
class CSignatureReference;
class IFieldButton;
class IFieldChoice;
class IFieldSignature;
class IFieldText;
class IFieldsListEx;
class IFormField;
class IFormGroupNodeEx;
class IFormNode;
}  // namespace TQ::PDF

namespace TQ::UWP {
class DocEvent;
class DocFieldEvent;
class IBaseDocument;
class CryptoCert;
class CryptoKey;
class SequentialStream;
}  // namespace TQ::UWP

namespace TQ::UWP::PDF {

class CalculationOrder;
class FieldButton;
class FieldChoice;
class FieldSignature;
class FieldText;
class FieldsList;
class Fonts;
class FormData;
class FormField;
class FormFields;
class FormGroupNode;
class FormNode;
class IFormField;
class IFormNode;
class IPDFEvent;
class PDFActions;
class RawProps;
class Signature;
class SignatureReference;
class Signatures;
class Widget;

// The field kinds as they cross the boundary: the engine's kind codes.
enum FieldType : int32_t {
  FieldTypeUnknown = 0,
  FieldTypeButton = 0x1,
  FieldTypeText = 0x2,
  FieldTypeChoice = 0x4,
  FieldTypeSignature = 0x8,
};

// A new public field of the class its kind calls for (plain FormField for a kind outside the
// table), taking over `field`; null gives null. `doc` is the field's document.
Platform::CRuntimePtr<IFormField> WrapField(ISmartPtr<::TQ::PDF::IFormField> field, ::TQ::PDF::CDoc* doc);
// A field as WrapField makes it, a group node (the form itself among them) as a FormGroupNode.
Platform::CRuntimePtr<IFormNode> WrapFormNode(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);
// The engine objects behind public ones, no reference added; null for null. An object that is no
// node of this library raises ErrorInvalidParam, one whose document replaced its content since
// ErrorInvalidUse. UnwrapField also refuses a group node with ErrorInvalidParam.
::TQ::PDF::IFormField* UnwrapField(IFormField* field);
::TQ::PDF::IFormNode* UnwrapFormNode(IFormNode* node);

// The document's form and its views. Each keeps `doc` alive and asks it for its form at every
// call.
Platform::CRuntimePtr<FormFields> MakeFormFields(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<Signatures> MakeSignatures(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<FormData> MakeFormData(::TQ::PDF::CDoc* doc);
// A field list (of form data, or of a submit-form or reset-form action of `doc`); null gives null.
Platform::CRuntimePtr<FieldsList> MakeFieldsList(ISmartPtr<::TQ::PDF::IFieldsListEx> list,
                                                 ::TQ::PDF::CDoc* doc);
// The engine field list behind a public one, no reference added; null for null, ErrorInvalidParam
// for an object that is no field list of this library.
::TQ::PDF::IFieldsListEx* UnwrapFieldsList(FieldsList* list);
// A signature of `doc` (of a field or of the catalog's "Perms"); null gives null.
Platform::CRuntimePtr<Signature> MakeSignature(ISmartPtr<::TQ::PDF::CSignature> signature,
                                               ::TQ::PDF::CDoc* doc);

// The public object of an engine field event while it is raised; null gives null.
Platform::CRuntimePtr<DocFieldEvent> MakeDocFieldEvent(::TQ::CDocFieldEvent* event);

namespace Impl {

// What every node holds: the anchor on its document and one counted reference to the engine node.
class CFormNode : public IEngineHandle {
 public:
  CFormNode(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);
  ~CFormNode();
  CFormNode(const CFormNode&) = delete;
  CFormNode& operator=(const CFormNode&) = delete;

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::FormNode; }
  void* GetEnginePointer() const noexcept override;
  const void* GetEngineIdentity() const noexcept override;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IFormNode* GetNode() const noexcept { return m_node.Get(); }
  ::TQ::PDF::CDoc* GetDoc() const noexcept { return m_doc; }

  Platform::HString GetName();
  Platform::HString GetFullName();
  bool GetIsField();
  Platform::CRuntimePtr<FormGroupNode> GetParent();

 private:
  // Declared first so that the node goes before its document.
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IFormNode> m_node;
};

class CFormGroupNode : public CFormNode {
 public:
  CFormGroupNode(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  int32_t GetCount();
  Platform::CRuntimePtr<IFormNode> GetKid(int32_t index);
  int32_t IndexOf(const Platform::HString& name);
  void MoveKidUp(int32_t index);
  void MoveKidToGroup(int32_t index, const Platform::HString& groupName);
  void MoveKidTo(int32_t index, FormGroupNode* target);

 private:
  ::TQ::PDF::IFormGroupNodeEx* m_group;
};

// The operations of every field; the kinds add theirs.
class CFormField : public CFormNode {
 public:
  CFormField(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  ::TQ::PDF::IFormField* GetField() const noexcept { return m_field; }

  int32_t GetFieldType();
  Platform::HString GetAlternateName();
  void PutAlternateName(const Platform::HString& value);
  bool GetReadOnly();
  void PutReadOnly(bool value);
  bool GetRequired();
  void PutRequired(bool value);
  bool GetExport();
  void PutExport(bool value);
  Platform::CRuntimePtr<Widget> GetFirstWidget();
  Platform::CRuntimePtr<Widget> GetNextWidget(Widget* widget);
  void AddWidget(Widget* widget);
  // The chain of Keystroke, Format, Validate or Calculate (other triggers raise
  // ErrorInvalidParam); null when the field has no "AA" and `create` is false.
  Platform::CRuntimePtr<PDFActions> GetActions(int32_t trigger, bool create);
  void ResetValue();

 private:
  ::TQ::PDF::IFormField* m_field;
};

class CFieldButton : public CFormField {
 public:
  CFieldButton(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  int32_t GetButtonType();
  void PutButtonType(int32_t value);
  bool GetNoToggleToOff();
  void PutNoToggleToOff(bool value);
  bool GetRadiosInUnison();
  void PutRadiosInUnison(bool value);
  int32_t GetWidgetCount();
  bool IsChecked(int32_t index);
  void SetChecked(int32_t index, bool checked);
  bool IsCheckedByDefault(int32_t index);
  void SetCheckedByDefault(int32_t index, bool checked);
  Platform::HString GetExportValue(int32_t index, bool fromOptions);
  void SetExportValue(int32_t index, const Platform::HString& value, bool toOptions);

 private:
  ::TQ::PDF::IFieldButton* m_button;
};

class CFieldText : public CFormField {
 public:
  CFieldText(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  bool GetMultiline();
  void PutMultiline(bool value);
  bool GetPassword();
  void PutPassword(bool value);
  bool GetFileSelect();
  void PutFileSelect(bool value);
  bool GetRichText();
  void PutRichText(bool value);
  bool GetDoNotSpellCheck();
  void PutDoNotSpellCheck(bool value);
  bool GetDoNotScroll();
  void PutDoNotScroll(bool value);
  bool GetComb();
  void PutComb(bool value);
  int32_t GetMaxLen();
  void PutMaxLen(int32_t value);
  int32_t GetDataPrep();
  void PutDataPrep(int32_t value);
  Platform::HString GetValue();
  void PutValue(const Platform::HString& value);
  Platform::HString GetDefaultValue();
  void PutDefaultValue(const Platform::HString& value);
  bool IsDateField();
  // The zero date without a date node.
  Platform::DateTime GetDateValue();
  void SetDateValue(Platform::DateTime value);
  bool IsNumericField();
  double GetNumericValue();
  void PutNumericValue(double value);

 private:
  ::TQ::PDF::IFieldText* m_text;
};

class CFieldChoice : public CFormField {
 public:
  CFieldChoice(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  bool GetCombo();
  void PutCombo(bool value);
  bool GetEdit();
  void PutEdit(bool value);
  bool GetMultiSelect();
  void PutMultiSelect(bool value);
  bool GetSort();
  void PutSort(bool value);
  bool GetDoNotSpellCheck();
  void PutDoNotSpellCheck(bool value);
  bool GetCommitOnSelChange();
  void PutCommitOnSelChange(bool value);
  int32_t GetOptionCount();
  int32_t GetTopIndex();
  void PutTopIndex(int32_t value);
  int32_t GetSelectedIndex();
  Platform::HString GetDefaultValue();
  void PutDefaultValue(const Platform::HString& value);
  Platform::HString GetValue();
  void PutValue(const Platform::HString& value);
  bool IsSelected(int32_t index);
  void SetSelected(int32_t index, bool selected);
  Platform::HString GetOption(int32_t index, bool exportValue);
  void SetOption(int32_t index, const Platform::HString& text, bool exportValue);
  int32_t AddOption(const Platform::HString& text);
  void RemoveOption(int32_t index);
  void MoveOption(int32_t from, int32_t to);

 private:
  ::TQ::PDF::IFieldChoice* m_choice;
};

class CFieldSignature : public CFormField {
 public:
  CFieldSignature(ISmartPtr<::TQ::PDF::IFormNode> node, ::TQ::PDF::CDoc* doc);

  Platform::CRuntimePtr<Signature> GetSignature(bool create);
  void RemoveSignature();

 private:
  ::TQ::PDF::IFieldSignature* m_signature;
};

// What the views of the form share: the anchor on the document, whose form they ask for at
// every call (the form object lives as long as the document's content).
class CFormPart : public CDocPart {
 public:
  using CDocPart::CDocPart;

 protected:
  ::TQ::PDF::CFormFields* Form() const;
};

class CFormFields : public CFormPart {
 public:
  using CFormPart::CFormPart;

  int32_t GetCount();
  Platform::CRuntimePtr<FormGroupNode> GetRoot();
  bool GetNeedAppearances();
  void PutNeedAppearances(bool value);
  bool GetFieldEvents();
  void PutFieldEvents(bool value);
  bool GetDelay();
  void PutDelay(bool value);
  // A negative index counts as a huge one: ErrorOutOfRange.
  Platform::CRuntimePtr<IFormField> GetField(int32_t index);
  int32_t IndexOf(const Platform::HString& fullName);
  Platform::CRuntimePtr<IFormField> CreateField(int32_t type, const Platform::HString& fullName);
  void RemoveField(const Platform::HString& fullName);
  void RenameField(const Platform::HString& fullName, const Platform::HString& newName);
  Platform::CRuntimePtr<IFormField> CopyField(const Platform::HString& fullName,
                                              const Platform::HString& newFullName);
  void VerifySignatures();
  Platform::CRuntimePtr<CalculationOrder> GetCalculationOrder();
  void Calculate();
  Platform::CRuntimePtr<FormData> GetFormData();
  Platform::CRuntimePtr<Fonts> GetFonts();
  void ResetFields();
  void UpdateAppearances(bool reset);
  bool EmbedFonts(bool standardFonts, bool systemFonts);
  bool GetXFAPacket(int32_t index, SequentialStream* output);
  void SetXFAPacket(int32_t index, SequentialStream* input);
  int32_t GetXFAMode();
  void PutXFAMode(int32_t value);
  // Whether both stand for one engine field; null on either side gives false.
  static bool IsSameField(IFormField* a, IFormField* b);
};

class CCalculationOrder : public CFormPart {
 public:
  using CFormPart::CFormPart;

  Platform::CRuntimePtr<IFormField> GetFirst();
  Platform::CRuntimePtr<IFormField> GetNext(IFormField* field);
  void Insert(IFormField* field, IFormField* before);
  void Remove(IFormField* field);
};

class CFormData : public CFormPart {
 public:
  using CFormPart::CFormPart;

  void Import(SequentialStream* input, int32_t options);
  Platform::CRuntimePtr<FieldsList> GetFields(bool create);
  void SetFields(FieldsList* list);
  void Export(SequentialStream* output, int32_t format, int32_t flags, const Platform::HString& userName,
              const Platform::HString& fieldName);
  // Only to a URL that names http or https itself: form data never leaves in the clear unless the
  // app wrote "http://".
  void Submit(const Platform::HString& url, int32_t format, int32_t flags, const Platform::HString& fileName,
              const Platform::HString& name);
};

class CFieldsList {
 public:
  CFieldsList(ISmartPtr<::TQ::PDF::IFieldsListEx> list, ::TQ::PDF::CDoc* doc);
  ~CFieldsList();
  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IFieldsListEx* GetList() const noexcept { return m_list.Get(); }

  int32_t GetCount();
  Platform::CRuntimePtr<IFormNode> GetAt(int32_t index);
  void Add(IFormNode* node);
  void RemoveAt(int32_t index);
  bool GetAllFields();
  void PutAllFields(bool value);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IFieldsListEx> m_list;
};

class CSignatures : public CFormPart {
 public:
  using CFormPart::CFormPart;

  int32_t GetSigFlags();
  void PutSigFlags(int32_t value);
  Platform::CRuntimePtr<IFormField> GetFirst();
  Platform::CRuntimePtr<IFormField> GetNext(IFormField* field);
  Platform::CRuntimePtr<IFormField> CreateSignatureField(const Platform::HString& fullName);
};

class CSignature : public IEngineHandle {
 public:
  CSignature(ISmartPtr<::TQ::PDF::CSignature> signature, ::TQ::PDF::CDoc* doc);
  ~CSignature();
  CSignature(const CSignature&) = delete;
  CSignature& operator=(const CSignature&) = delete;

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Signature; }
  void* GetEnginePointer() const noexcept override;

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetStatus();
  Platform::HString GetReason();
  void PutReason(const Platform::HString& value);
  Platform::HString GetLocation();
  void PutLocation(const Platform::HString& value);
  Platform::HString GetContactInfo();
  void PutContactInfo(const Platform::HString& value);
  int32_t GetSubFilter();
  int32_t GetDigest();
  Platform::HString GetFilter();
  Platform::HString GetSignerName();
  Platform::CRuntimePtr<CryptoCert> GetSignerCertificate();
  // The zero date without "M".
  Platform::DateTime GetSigningTime();
  int32_t GetTimeStampStatus();
  Platform::CRuntimePtr<CryptoCert> GetTimeStampCertificate();
  Platform::CRuntimePtr<SignatureReference> GetReference(const Platform::HString& transformMethod,
                                                         bool create, bool replace);
  Platform::CRuntimePtr<RawProps> GetBuildProperties(bool create, bool reset);
  void Sign(CryptoCert* certificate, CryptoKey* key, int32_t type, int32_t digest, bool saveFirst,
            const Platform::HString& name);
  // The engine's rules stand as they are: credentials with an http URL raise ErrorInvalidParam
  // before anything is sent.
  void SetTimeStampServer(const Platform::HString& url, const Platform::HString& user,
                          const Platform::HString& password, bool secure, int32_t digest);
  bool IsSame(Signature* other);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CSignature> m_signature;
};

class CSignatureReference {
 public:
  CSignatureReference(ISmartPtr<::TQ::PDF::CSignatureReference> reference, ::TQ::PDF::CDoc* doc);
  ~CSignatureReference();
  const CAnchor& GetAnchor() const { return m_anchor; }

  Platform::HString GetTransformMethod();
  Platform::HString GetDigestMethod();
  void PutDigestMethod(const Platform::HString& value);
  Platform::CRuntimePtr<RawProps> GetTransformParams(bool create, bool reset);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CSignatureReference> m_reference;
};

// A field event while its raise runs: its values are the engine event's, and what the handler
// changes goes back to it. Once the raise ended the event keeps what it last saw, and the
// members that would change it raise ErrorInvalidUse.
class CDocFieldEvent {
 public:
  explicit CDocFieldEvent(::TQ::CDocFieldEvent* event);
  ~CDocFieldEvent();

  int32_t GetKind() const;
  bool GetHandled() const;
  void PutHandled(bool handled);
  Platform::CRuntimePtr<IBaseDocument> GetDocument() const;

  int32_t GetEventKind();
  Platform::CRuntimePtr<IFormField> GetField();
  Platform::HString GetValue();
  void PutValue(const Platform::HString& value);
  int32_t GetSelStart();
  int32_t GetSelEnd();
  // The trigger code of the event (the live one while the raise runs, the last one seen after).
  Platform::CRuntimePtr<IPDFEvent> GetPDFEvent();
  void Reject();
  int32_t Emulate();
  Platform::HString GetChange(bool first);

  void Detach();

 private:
  // The live event, under the lock; ErrorInvalidUse once the raise ended.
  ::TQ::CDocFieldEvent* Live();

  Platform::CRuntimePtr<DocEvent> m_inner;
  std::mutex m_lock;
  ::TQ::CDocFieldEvent* m_live;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IFormField> m_field;
  int32_t m_eventKind;
  int32_t m_selStart;
  int32_t m_selEnd;
  int32_t m_triggerCode;
  Platform::HString m_value;
};

// Objects over a form of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<FormNode> SampleFormNode();
Platform::CRuntimePtr<FormGroupNode> SampleFormGroupNode();
Platform::CRuntimePtr<FormField> SampleFormField();
Platform::CRuntimePtr<FieldButton> SampleFieldButton();
Platform::CRuntimePtr<FieldText> SampleFieldText();
Platform::CRuntimePtr<FieldChoice> SampleFieldChoice();
Platform::CRuntimePtr<FieldSignature> SampleFieldSignature();
Platform::CRuntimePtr<FormFields> SampleFormFields();
Platform::CRuntimePtr<FieldsList> SampleFieldsList();
Platform::CRuntimePtr<CalculationOrder> SampleCalculationOrder();
Platform::CRuntimePtr<FormData> SampleFormData();
Platform::CRuntimePtr<Signatures> SampleSignatures();
Platform::CRuntimePtr<Signature> SampleSignature();
Platform::CRuntimePtr<SignatureReference> SampleSignatureReference();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
