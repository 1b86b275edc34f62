#include "engine/pdf/forms/form_fields.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/fonts/pdf/font.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/security/signatures/signature.h"

namespace TQ {
namespace PDF {

namespace {

int32_t FindIn(IArray* array, IDictionary* item) {
  if (!array) return -1;
  for (uint32_t i = 0; i < array->GetCount(); ++i)
    if (array->GetDictionaryAt(i) == item) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

CFormFields::CFormFields(IDictionary* acroForm) : CDocObjectT(acroForm) {}
CFormFields::~CFormFields() = default;

IDictionary* GetFormNodeDictionary(IFormNode*) { ThrowEngineError(ErrorNotImplemented); }

uint32_t CFormFields::GetKidCount() { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormNode> CFormFields::GetKid(uint32_t) { ThrowEngineError(ErrorNotImplemented); }
int32_t CFormFields::FindKid(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::MoveKidUp(uint32_t) { ThrowEngineError(ErrorInvalidUse); }
void CFormFields::GroupKid(uint32_t, const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::MoveKidTo(uint32_t, IFormNode*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::RemoveKid(uint32_t) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormGroupNodeEx> CFormFields::GetRootNode() { return ISmartPtr<IFormGroupNodeEx>(this); }
ISmartPtr<IFormField> CFormFields::GetField(uint32_t) { ThrowEngineError(ErrorNotImplemented); }
int32_t CFormFields::FindFieldIndex(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormField> CFormFields::CreateField(int32_t, const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::RemoveField(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::RenameNode(const char16_t*, const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormField> CFormFields::CreateFieldLike(const char16_t*, const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::VerifySignatures() { m_signaturesVerified = true; }
ICalculationOrder* CFormFields::GetCalculationOrder() { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::Calculate() { ThrowEngineError(ErrorNotImplemented); }
IFormData* CFormFields::GetFormData() { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::ResetFields() { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::UpdateAppearances(bool) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFonts> CFormFields::GetResourceFonts() { ThrowEngineError(ErrorNotImplemented); }
bool CFormFields::EmbedResourceFonts(bool, bool) { ThrowEngineError(ErrorNotImplemented); }
bool CFormFields::GetXFAPacket(uint32_t, IStream*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::SetXFAPacket(uint32_t, IStream*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::SetXFAMode(uint32_t) { ThrowEngineError(ErrorNotImplemented); }
AString CFormFields::GetResourceFontName(IDictionary*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<CFont> CFormFields::GetResourceFont(const char*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<CFont> CFormFields::GetOrCreateResourceFont(const char*, CFont*, bool, bool) { ThrowEngineError(ErrorNotImplemented); }
AString CFormFields::AddResourceFont(CFont*) { ThrowEngineError(ErrorNotImplemented); }
IDictionary* CFormFields::GetResourceFontDictionary() { ThrowEngineError(ErrorNotImplemented); }
WString CFormFields::GenerateFieldName() { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::Unsupported() { ThrowEngineError(ErrorNotImplemented); }
uint32_t CFormFields::GetSignatureFlags() { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::SetSignatureFlags(uint32_t) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormField> CFormFields::GetFirstSignatureField() { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormField> CFormFields::GetNextSignatureField(IFormField*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormField> CFormFields::CreateSignatureField(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IFormNode> CFormFields::FindNode(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CFormFields::InitWidgetDefaults(IDictionary*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<CAnnotDesign> CFormFields::CreateDesign(IDictionary* dictionary) { return ISmartPtr<CAnnotDesign>::Adopt(new CAnnotDesign(dictionary)); }
void CFormFields::ConvertToPDFA(CConvert2PDFAContext*) { ThrowEngineError(ErrorNotImplemented); }
IDictionary* CFormFields::SplitField(IFormField*) { ThrowEngineError(ErrorNotImplemented); }
PDFXFA::CDocument* CFormFields::GetXFADocument() { return nullptr; }
void CFormFields::Flush() {}

CFormFields* CFormFields::FromCatalog(IDictionary* catalog) {
  IDictionary* form = catalog ? catalog->GetDictionary("AcroForm") : nullptr;
  return form ? FromDictionary(form) : nullptr;
}

void CFormFields::Load(bool force) {
  if (m_loaded && !force) return;
  m_fields.clear();
  m_loaded = true;
  // Depth-first with an explicit stack: a field tree that names itself or runs deep ends.
  tq_set<IDictionary*> seen;
  struct Frame {
    IArray* kids;
    uint32_t next;
  };
  tq_vector<Frame> stack;
  if (IArray* fields = GetDictionary()->GetArray("Fields")) stack.push_back({fields, 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.kids->GetCount()) {
      stack.pop_back();
      continue;
    }
    IDictionary* node = frame.kids->GetDictionaryAt(frame.next++);
    if (!node || !seen.insert(node).second) continue;
    IArray* kids = node->GetArray("Kids");
    // A node whose kids are all widgets without names of their own is a terminal field.
    bool terminal = !kids || kids->GetCount() == 0;
    if (!terminal) {
      terminal = true;
      for (uint32_t i = 0; i < kids->GetCount() && terminal; ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        if (kid && kid->Get("T")) terminal = false;
      }
    }
    if (terminal) {
      m_fields.push_back(node);
    } else if (stack.size() < CWalkGuard::kMaxDepth) {
      stack.push_back({kids, 0});
    }
  }
}

bool CFormFields::GetNeedAppearances() {
  IBoolean* value = GetDictionary()->GetBoolean("NeedAppearances");
  return value && value->GetValue();
}

void CFormFields::SetNeedAppearances(bool value) {
  IDictionary* form = GetDictionary();
  if (value == GetNeedAppearances()) return;
  if (value) {
    form->Set("NeedAppearances", form->GetObjectFactory()->CreateBoolean(true, true, false));
  } else {
    form->Remove("NeedAppearances");
  }
  SetModified(true);
}

bool CFormFields::IsEmpty() {
  Load(false);
  IDictionary* form = GetDictionary();
  return m_fields.empty() && !form->Get("DR") && !form->Get("XFA");
}

void CFormFields::RemoveWidgetDictionary(IDictionary* widget) {
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  IArray* fields = form->GetArray("Fields");
  tq_set<IDictionary*> seen;
  IDictionary* node = widget;
  while (node && seen.insert(node).second) {
    IDictionary* parent = node->GetDictionary("Parent");
    IArray* holder = parent ? parent->GetArray("Kids") : fields;
    const int32_t at = FindIn(holder, node);
    if (at >= 0) holder->RemoveAt(static_cast<uint32_t>(at));
    if (!parent || !holder || holder->GetCount() != 0 || parent->Get("V")) break;
    node = parent;
  }
  auto it = std::find(m_fields.begin(), m_fields.end(), widget);
  if (it != m_fields.end()) m_fields.erase(it);
  // A terminal field that lost one of several widgets stays in the list; Reload reads the
  // tree again for the others.
  SetModified(true);
}

}  // namespace PDF
}  // namespace TQ
