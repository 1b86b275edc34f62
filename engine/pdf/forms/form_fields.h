#pragma once
// The interactive form of a document: the object over the catalog's "AcroForm" dictionary. It
// is the root of the field tree, keeps the ordered list of the document's terminal fields, owns
// the form-wide settings, runs the calculation of all fields and prepares the form for saving.

#include <cstdint>
#include <functional>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/form_node.h"

namespace TQ {
class IStream;
namespace PDFXFA {
class CDocument;
}
namespace PDF {

class IArray;
class IDictionary;
class IFormField;
class IFonts;
class CFont;
class CFieldBase;
class CAnnotDesign;
class CConvert2PDFAContext;
class CSignature;
class ICalculationOrder;
class IFormData;
class CCalculationOrder;
class CFormData;

// Field kind codes.
enum FieldKind : int32_t {
  FieldKindNone = 0,
  FieldKindButton = 1,
  FieldKindText = 2,
  FieldKindChoice = 4,
  FieldKindSignature = 8
};

class ISignatures {
 public:
  // "SigFlags"; 0 when absent or not a number.
  virtual uint32_t GetSignatureFlags() = 0;
  // 0 removes "SigFlags".
  virtual void SetSignatureFlags(uint32_t flags) = 0;
  virtual ISmartPtr<IFormField> GetFirstSignatureField() = 0;
  // The next signature field of the field list after `previous` (from the start for null).
  virtual ISmartPtr<IFormField> GetNextSignatureField(IFormField* previous) = 0;
  virtual ISmartPtr<IFormField> CreateSignatureField(const char16_t* fullName) = 0;

 protected:
  ~ISignatures() = default;
};

class IFormFields {
 public:
  virtual uint32_t GetFieldCount() = 0;
  virtual ISmartPtr<IFormGroupNodeEx> GetRootNode() = 0;
  virtual bool GetNeedAppearances() = 0;
  // False removes the entry.
  virtual void SetNeedAppearances(bool value) = 0;
  virtual bool GetAutoCalculate() = 0;
  virtual void SetAutoCalculate(bool value) = 0;
  // The field-events flag: set, field objects offer value changes to the document's event sink.
  virtual uint8_t GetFlagByte() = 0;
  virtual void SetFlagByte(uint8_t value) = 0;
  // Index not below the count: ErrorOutOfRange.
  virtual ISmartPtr<IFormField> GetField(uint32_t index) = 0;
  // The position of the terminal field of that full name in the field list; -1 when none.
  virtual int32_t FindFieldIndex(const char16_t* fullName) = 0;
  // `type` is a FieldKind; the groups on the way are made where missing.
  virtual ISmartPtr<IFormField> CreateField(int32_t type, const char16_t* fullName) = 0;
  virtual void RemoveField(const char16_t* fullName) = 0;
  virtual void RenameNode(const char16_t* fullName, const char16_t* partialName) = 0;
  // A new field without widgets carrying a copy of the source field's entries.
  virtual ISmartPtr<IFormField> CreateFieldLike(const char16_t* sourceFullName, const char16_t* fullName) = 0;
  virtual void VerifySignatures() = 0;
  // Owned by the form.
  virtual ICalculationOrder* GetCalculationOrder() = 0;
  virtual void Calculate() = 0;
  // Owned by the form.
  virtual IFormData* GetFormData() = 0;
  virtual void ResetFields() = 0;
  virtual void UpdateAppearances(bool remove) = 0;
  // The fonts of the default resources; the caller owns the collection.
  virtual ISmartPtr<IFonts> GetResourceFonts() = 0;
  virtual bool EmbedResourceFonts(bool embedAll, bool second) = 0;
  // Writes the decoded packet to `stream`; true when more packets follow.
  virtual bool GetXFAPacket(uint32_t index, IStream* stream) = 0;
  // Null `stream` with index 0 removes the XFA entry.
  virtual void SetXFAPacket(uint32_t index, IStream* stream) = 0;
  virtual uint32_t GetXFAMode() = 0;
  virtual void SetXFAMode(uint32_t flags) = 0;
  // The resource name of the font dictionary in "DR"; empty when none.
  virtual AString GetResourceFontName(IDictionary* font) = 0;
  virtual ISmartPtr<CFont> GetResourceFont(const char* name) = 0;
  virtual ISmartPtr<CFont> GetOrCreateResourceFont(const char* name, CFont* font, bool checkBox,
                                                   bool fallback) = 0;
  // The resource name under which the font is in "DR", added when missing.
  virtual AString AddResourceFont(CFont* font) = 0;
  virtual IDictionary* GetDictionary() const = 0;
  virtual IDictionary* GetResourceFontDictionary() = 0;
  // A top-level partial name not yet used.
  virtual WString GenerateFieldName() = 0;
  // True when no field is left and the form has neither "DR" nor "XFA".
  virtual bool IsEmpty() = 0;
  virtual void Unsupported() = 0;

 protected:
  ~IFormFields() = default;
};

class IFormFieldsEx : public IFormFields, public ISignatures {
 public:
  virtual ISmartPtr<IFormNode> FindNode(const char16_t* fullName) = 0;
  virtual void InitWidgetDefaults(IDictionary* widget) = 0;
  // Takes the widget out of the field tree; fields left without widgets go with it.
  virtual void RemoveWidgetDictionary(IDictionary* widget) = 0;
  virtual ISmartPtr<CAnnotDesign> CreateDesign(IDictionary* dictionary) = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  // Separates a merged field/widget; the field dictionary after the split.
  virtual IDictionary* SplitField(IFormField* field) = 0;
  virtual PDFXFA::CDocument* GetXFADocument() = 0;
  // The terminal fields in tree order; every one once, however often the tree names it.
  virtual tq_vector<IDictionary*>& GetFieldDictionaries() = 0;
  // The signature dictionaries queued for signing at the next save; filled by the signing code.
  virtual tq_vector<ISmartPtr<CSignature>>& GetPendingSignatures() = 0;
  // Builds the field list once (again when `force`), repairing the tree first.
  virtual void Load(bool force) = 0;

 protected:
  ~IFormFieldsEx() = default;
};

class CFormFields final : public CDocObjectT<IFormGroupNodeEx>, public IFormFieldsEx {
 public:
  static constexpr int32_t kKind = 4100;

  explicit CFormFields(IDictionary* acroForm);
  static CFormFields* FromDictionary(IDictionary* acroForm) {
    return DocObjectFromDictionary<CFormFields>(acroForm);
  }
  // The form of the document of `catalog`, or null when it has no "AcroForm".
  static CFormFields* FromCatalog(IDictionary* catalog);

  // The form as the root node.
  int32_t GetType() const override { return kKind; }
  ISmartPtr<IStr> GetPartialName() override { return nullptr; }
  ISmartPtr<IStr> GetFullName() override { return nullptr; }
  ISmartPtr<IFormNode> GetParent() override { return nullptr; }
  int32_t IsTerminal() override { return 0; }
  uint32_t GetKidCount() override;
  ISmartPtr<IFormNode> GetKid(uint32_t index) override;
  int32_t FindKid(const char16_t* name) override;
  void MoveKidUp(uint32_t index) override;
  void GroupKid(uint32_t index, const char16_t* name) override;
  void MoveKidTo(uint32_t index, IFormNode* target) override;
  void RemoveKid(uint32_t index) override;

  // IFormFields
  uint32_t GetFieldCount() override { return static_cast<uint32_t>(m_fields.size()); }
  ISmartPtr<IFormGroupNodeEx> GetRootNode() override;
  bool GetNeedAppearances() override;
  void SetNeedAppearances(bool value) override;
  bool GetAutoCalculate() override { return m_autoCalculate; }
  void SetAutoCalculate(bool value) override { m_autoCalculate = value; }
  uint8_t GetFlagByte() override { return m_fieldEvents; }
  void SetFlagByte(uint8_t value) override { m_fieldEvents = value; }
  ISmartPtr<IFormField> GetField(uint32_t index) override;
  int32_t FindFieldIndex(const char16_t* fullName) override;
  ISmartPtr<IFormField> CreateField(int32_t type, const char16_t* fullName) override;
  void RemoveField(const char16_t* fullName) override;
  void RenameNode(const char16_t* fullName, const char16_t* partialName) override;
  ISmartPtr<IFormField> CreateFieldLike(const char16_t* sourceFullName, const char16_t* fullName) override;
  void VerifySignatures() override;
  ICalculationOrder* GetCalculationOrder() override;
  void Calculate() override;
  IFormData* GetFormData() override;
  void ResetFields() override;
  void UpdateAppearances(bool remove) override;
  ISmartPtr<IFonts> GetResourceFonts() override;
  bool EmbedResourceFonts(bool embedAll, bool second) override;
  bool GetXFAPacket(uint32_t index, IStream* stream) override;
  void SetXFAPacket(uint32_t index, IStream* stream) override;
  uint32_t GetXFAMode() override { return m_xfaMode; }
  void SetXFAMode(uint32_t flags) override;
  AString GetResourceFontName(IDictionary* font) override;
  ISmartPtr<CFont> GetResourceFont(const char* name) override;
  ISmartPtr<CFont> GetOrCreateResourceFont(const char* name, CFont* font, bool checkBox,
                                           bool fallback) override;
  AString AddResourceFont(CFont* font) override;
  IDictionary* GetDictionary() const override { return CDocObjectT::GetDictionary(); }
  IDictionary* GetResourceFontDictionary() override;
  WString GenerateFieldName() override;
  bool IsEmpty() override;
  void Unsupported() override;

  // ISignatures
  uint32_t GetSignatureFlags() override;
  void SetSignatureFlags(uint32_t flags) override;
  ISmartPtr<IFormField> GetFirstSignatureField() override;
  ISmartPtr<IFormField> GetNextSignatureField(IFormField* previous) override;
  ISmartPtr<IFormField> CreateSignatureField(const char16_t* fullName) override;

  // IFormFieldsEx
  ISmartPtr<IFormNode> FindNode(const char16_t* fullName) override;
  void InitWidgetDefaults(IDictionary* widget) override;
  void RemoveWidgetDictionary(IDictionary* widget) override;
  ISmartPtr<CAnnotDesign> CreateDesign(IDictionary* dictionary) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;
  IDictionary* SplitField(IFormField* field) override;
  PDFXFA::CDocument* GetXFADocument() override;
  tq_vector<IDictionary*>& GetFieldDictionaries() override { return m_fields; }
  tq_vector<ISmartPtr<CSignature>>& GetPendingSignatures() override { return m_pendingSignatures; }
  void Load(bool force) override;
  void Reload() { Load(true); }

  // The document-object flush: run when the document is written.
  void Flush() override;

  // Takes the field at `index` out of the list, the calculation order and the tree (groups
  // left empty go too); with `removeWidgets` its widgets leave their pages.
  void RemoveFieldAt(uint32_t index, bool removeWidgets);
  // Sets up DR with its Font dictionary and, without a DA, the default DA with Helv and ZaDb.
  void EnsureDefaultResources();
  // The repair step of Load: every widget on a page is reachable from Fields, and nodes that
  // lead to no page are dropped.
  void RepairFieldTree();
  // Makes a widget on a page reachable from Fields, with a name and a type.
  // `topNames` counts the names of the entries of Fields.
  void RepairWidget(IDictionary* widget, tq_set<IDictionary*>& onPages, tq_set<IDictionary*>& listed,
                    const tq_map<IDictionary*, IDictionary*>& listedBy, tq_map<WString, uint32_t>& topNames);
  // Whether the node leads to no page: a widget on no page, or a node all of whose kids do.
  bool RemoveBlindNodes(IDictionary* node, const tq_set<IDictionary*>& onPages, CWalkGuard& guard);
  // Lists the terminal fields below `node`, merging sibling fields of one name and type.
  void CollectFields(IDictionary* node, CWalkGuard& guard);

 private:
  struct CSiblings;
  // GenerateFieldName, with the names `isFree` accepts.
  WString GenerateFieldName(const std::function<bool(const WString&)>& isFree);
  // Joins the later siblings that CollectFields found to the first of their name, and takes
  // them out of `kids` in one pass.
  void JoinSiblings(IArray* kids, tq_vector<CSiblings>& siblings);
  // SplitField of a field whose positions in its holder array and in the field list the caller
  // knows (CFieldBase::kUnknownPosition when it does not); null when nothing was split.
  IDictionary* SplitFieldAt(CFieldBase* field, uint32_t holderIndex, size_t listIndex);
  void AppendCreatedField(IDictionary* field);
  void WriteBackXFA();
  // Every field object of the list lets its XFA binding go.
  void ReleaseXFABindings();
  // Bindings and the XFA document go; the next GetXFADocument builds it again.
  void DropXFADocument();

  ~CFormFields() override;

  tq_vector<IDictionary*> m_fields;
  tq_vector<ISmartPtr<CSignature>> m_pendingSignatures;
  CCalculationOrder* m_calculationOrder = nullptr;
  CFormData* m_formData = nullptr;
  tq_map<WString, ISmartPtr<CFont>> m_fontCache;
  uint32_t m_xfaMode = 0;
  // Counted; built by GetXFADocument.
  PDFXFA::CDocument* m_xfaDocument = nullptr;
  // The packets did not load: not tried again until XFA changes.
  bool m_xfaFailed = false;
  bool m_loaded = false;
  bool m_signaturesVerified = false;
  bool m_autoCalculate = false;
  uint8_t m_fieldEvents = 0;
  bool m_calculating = false;
};

}  // namespace PDF
}  // namespace TQ
