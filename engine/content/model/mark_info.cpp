/*
 * Holds the tag and property list of a marked object and gives both list forms, PDF dictionary and
 * inline operands, one interface. CMarkInfo owns one reference to its list and passes each
 * exchange through ReplaceProperties; its edits then tell the content that it was modified. A list
 * is either plain, with keys such as MCID, or stands for a layer, and IsPlain decides which
 * operations are allowed. CMarkPropsDict finds its layer when it is built, while CMarkPropsInline
 * keeps its operands in a factory that its child views share.
 */
#include "engine/content/model/mark_info.h"

#include <cstring>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/operand_value.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace Content {
namespace {

// Operand dictionaries have UTF-8 byte keys. Callers keep the result in a local, since they pass
// on a pointer into it.
AString KeyBytes(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  return PDF::WideToUtf8(WString(key));
}

// The layer object of an optional-content dictionary, made on first request.
IRefObject* LayerOf(PDF::IDictionary* dictionary) {
  if (IRefObject* attached = dictionary->GetDocObject()) return attached;
  PDF::IDOMService* dom = dictionary->GetDOM();
  // Each step may be missing. The answer is then null, and a list built on this dictionary counts
  // as plain.
  PDF::IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  PDF::CLayers* layers = collections ? collections->GetLayers() : nullptr;
  return layers ? static_cast<PDF::ILayersEx*>(layers)->GetLayer(dictionary) : nullptr;
}

}  // namespace

// Tag and content are kept as bare pointers: the tag must be a string that outlives this object,
// such as an interned one, and the content must outlive it too.
CMarkInfo::CMarkInfo(const char16_t* tag, IRichContentEx* content, IMarkPropertiesEx* properties)
    : m_tag(tag), m_content(content), m_properties(properties) {}

// False has two meanings, no list at all or a layer's list. Code that must tell them apart tests
// m_properties as well.
bool CMarkInfo::IsPlain() const { return m_properties && !m_properties->GetOptionalContent(); }

// Takes over one reference from the caller and adds none. The new list is stored before the old
// one is released, so the member does not point to a released list.
void CMarkInfo::ReplaceProperties(IMarkPropertiesEx* properties) {
  IMarkPropertiesEx* old = m_properties;
  m_properties = properties;
  if (old) old->Release();
}

// Unlike ResetProperties(true, ...), this does not mark the content as modified.
void CMarkInfo::Clear() { ReplaceProperties(nullptr); }

ISmartPtr<IStr> CMarkInfo::GetTag() { return CRefString::Create(m_tag); }

ISmartPtr<IMarkPropertiesEx> CMarkInfo::GetProperties() {
  return IsPlain() ? ISmartPtr<IMarkPropertiesEx>(m_properties) : nullptr;
}

int32_t CMarkInfo::GetMCID() {
  if (!IsPlain()) return -1;
  double value = 0;
  try {
    // Dictionary views refuse a missing key where inline lists answer none.
    if (m_properties->GetKind(u"MCID") != PDF::RawPropNumber) return -1;
    value = m_properties->GetNumber(u"MCID");
  } catch (const IException&) {
    return -1;
  }
  // Written as a negated range test so that NaN is refused too. A value in range loses its
  // fraction: 7.9 gives 7.
  if (!(value > -2147483648.0 && value < 2147483648.0)) return -1;
  return static_cast<int32_t>(value);
}

void CMarkInfo::SetMCID(int32_t mcid) {
  // A mark without a list must first get one from ResetProperties.
  if (!IsPlain()) ThrowEngineError(ErrorInvalidUse);
  m_properties->SetNumber(u"MCID", mcid);
  m_content->SetModified();
}

ISmartPtr<IRefObject> CMarkInfo::GetOptionalContent() {
  return ISmartPtr<IRefObject>(m_properties ? m_properties->GetOptionalContent() : nullptr);
}

void CMarkInfo::SetOptionalContent(IRefObject* layer) {
  if (!layer) {
    if (!m_properties) return;
    // Taking away a layer must not discard a plain list and its MCID, so that case is an error;
    // without any list there is nothing to do.
    if (IsPlain()) ThrowEngineError(ErrorInvalidUse);
    ReplaceProperties(nullptr);
    m_content->SetModified();
    return;
  }
  // A plain list is not overwritten by a layer either. Only a missing list or another layer's list
  // may be replaced.
  if (IsPlain()) ThrowEngineError(ErrorInvalidUse);
  auto* object = dynamic_cast<PDF::IDocObject*>(layer);
  PDF::IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  // Built before any member changes: if the layer's dictionary is refused, tag and list stay as
  // they were.
  ISmartPtr<CMarkPropsDict> list = MakeRef<CMarkPropsDict>(dictionary);
  m_tag = m_content->InternString(u"OC");
  ReplaceProperties(list.Detach());
  m_content->SetModified();
}

// With `clear` the list is only dropped; otherwise a new empty one takes its place and the old
// entries are lost. `dictionary` is a wish, met only for content of a PDF provider that can reach
// an object factory.
void CMarkInfo::ResetProperties(bool clear, bool dictionary) {
  if (m_properties) {
    ReplaceProperties(nullptr);
    m_content->SetModified();
  }
  if (clear) return;
  IMarkPropertiesEx* list = nullptr;
  IRichContentProvider* provider = m_content->GetProvider();
  if (dictionary && provider && provider->GetType() == ProviderPDF) {
    // A new dictionary of the page's own document.
    auto* document = dynamic_cast<PDF::IDocumentEx*>(provider->GetDocument());
    PDF::IDOMService* dom = document ? document->GetDOMService() : nullptr;
    if (PDF::IObjectFactory* factory = dom ? dom->GetObjectStorage() : nullptr)
      list = new CMarkPropsDict(factory->CreateDictionary(nullptr, false));
  }
  // Reached when no dictionary was asked for and also when none could be made, so that callers
  // have a list in either case.
  if (!list) list = new CMarkPropsInline(nullptr);
  ReplaceProperties(list);
  m_content->SetModified();
}

IMarkInfoEx* CMarkInfo::CopyTo(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // With a null copy CopyMap looks up an earlier copy. Objects that share a mark here thus share
  // one mark in the target as well.
  if (auto* copy = static_cast<IMarkInfoEx*>(target->CopyMap(this, nullptr, false))) return copy;
  // An inline list is copied, so that the copy does not depend on this content; a dictionary
  // list is a view over its document's object and is shared.
  IMarkPropertiesEx* properties = nullptr;
  if (m_properties && m_properties->IsInline())
    properties = new CMarkPropsInline(m_properties->GetInlineDictionary());
  else if (m_properties)
    properties = m_properties, properties->AddRef();
  IMarkInfoEx* copy = nullptr;
  try {
    copy = target->CreateMarkInfo(m_tag, properties);
  } catch (...) {
    // CreateMarkInfo takes over the reference only when it succeeds; after a failure it still
    // belongs to this method.
    SafeRelease(properties);
    throw;
  }
  // Registered only once the copy exists, so a failed attempt leaves no entry behind.
  target->CopyMap(this, copy, false);
  return copy;
}

// The layer is settled here once, from a Type of OCG or OCMD; a later change of Type in the
// dictionary does not alter it. Other dictionaries stay plain.
CMarkPropsDict::CMarkPropsDict(PDF::IDictionary* dictionary) : CDictRawProps(dictionary) {
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  PDF::IObject* type = dictionary->Get("Type");
  if (type && type->GetType() == PDF::ObjectName) {
    const AString& name = static_cast<PDF::IName*>(type)->GetValue();
    if (name == "OCG" || name == "OCMD") m_layer = LayerOf(dictionary);
  }
}

ISmartPtr<IStream> CMarkPropsDict::GetStreamData(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }

void CMarkPropsDict::SetStreamData(const char16_t*, ISequentialStream*) { ThrowEngineError(ErrorInvalidUse); }

CMarkPropsInline::CMarkPropsInline(const PDF::COperandDict* source) {
  // m_factory holds the reference that keeps the operands alive, and m_view is the same object by
  // its own type, uncounted.
  ISmartPtr<PDF::Content::CContentFactory> factory = MakeRef<PDF::Content::CContentFactory>(nullptr, 1);
  m_view = factory.Get();
  m_factory = factory;
  m_dict = source ? m_view->CloneDictionary(source) : m_view->NewDictionary();
}

// The dictionary is not copied: a change made through the child view shows in the parent's list.
// The shared factory keeps it alive even after the parent view is gone.
CMarkPropsInline::CMarkPropsInline(const ISmartPtr<IRefObject>& factory, PDF::Content::CContentFactory* view,
                                   PDF::COperandDict* dict)
    : m_factory(factory), m_view(view), m_dict(dict) {}

const PDF::COperandValue* CMarkPropsInline::Find(const char16_t* key) {
  const AString bytes = KeyBytes(key);
  return PDF::OperandDictGetRaw(m_dict, bytes.c_str());
}

void CMarkPropsInline::Store(const char16_t* key, const PDF::COperandValue& value) {
  const AString bytes = KeyBytes(key);
  PDF::OperandDictInsert(m_dict, bytes.c_str(), value, *m_view);
}

uint32_t CMarkPropsInline::GetCount() { return m_dict->count; }

// Walks the chain from its start for each call, so reading 100 keys in turn takes 4950 steps.
ISmartPtr<IStr> CMarkPropsInline::GetKeyAt(uint32_t index) {
  if (index >= m_dict->count) ThrowEngineError(ErrorOutOfRange);
  PDF::COperandDictNode* node = m_dict->first;
  for (uint32_t i = 0; i < index && node; ++i) node = node->next;
  if (!node) ThrowEngineError(ErrorOutOfRange);
  return CRefString::CreateFromWide(PDF::Utf8ToWide(AString(node->key)));
}

int32_t CMarkPropsInline::GetKind(const char16_t* key) {
  const PDF::COperandValue* value = Find(key);
  // A missing key is an answer here, not an error as in dictionary views. Code that handles both
  // forms has to expect either.
  if (!value) return PDF::RawPropNone;
  switch (value->kind) {
    case PDF::OperandFalse:
    case PDF::OperandTrue:
      return PDF::RawPropBoolean;
    case PDF::OperandNumber:
      return PDF::RawPropNumber;
    case PDF::OperandString:
      return PDF::RawPropString;
    case PDF::OperandName:
      return PDF::RawPropName;
    case PDF::OperandArray:
      return PDF::RawPropArray;
    case PDF::OperandDict:
      return PDF::RawPropDictionary;
    default:
      return PDF::RawPropNone;
  }
}

ISmartPtr<IStr> CMarkPropsInline::GetText(const char16_t* key) {
  const PDF::COperandValue* value = Find(key);
  if (value && (value->kind == PDF::OperandString || value->kind == PDF::OperandName)) {
    // Built with the stored length, because UTF-16 text strings contain zero bytes: "A" is 00 41.
    const AString bytes(value->text.bytes ? value->text.bytes : "", value->text.length);
    return CRefString::CreateFromWide(value->kind == PDF::OperandString ? PDF::PdfTextToWide(bytes)
                                                                        : PDF::Utf8ToWide(bytes));
  }
  // A missing key and a value of another kind both end here, so callers ask GetKind first.
  ThrowEngineError(ErrorInvalidUse);
}

void CMarkPropsInline::SetText(const char16_t* key, const char16_t* text, bool asName) {
  const WString wide(text ? text : u"");
  // The counterpart of GetText: names are UTF-8, strings use the PDF text encoding. Null text is
  // stored as an empty value.
  const AString bytes = asName ? PDF::WideToUtf8(wide) : PDF::WideToPdfText(wide, false);
  Store(key, asName ? m_view->NewNameOperand(bytes) : m_view->NewStringOperand(bytes));
}

double CMarkPropsInline::GetNumber(const char16_t* key) {
  const PDF::COperandValue* value = Find(key);
  if (!value || value->kind != PDF::OperandNumber) ThrowEngineError(ErrorInvalidUse);
  return value->number;
}

void CMarkPropsInline::SetNumber(const char16_t* key, double value) {
  // Operand numbers are floats. Whole numbers are exact up to 16777216; 16777217 is stored as
  // 16777216.
  Store(key, m_view->NewNumber(static_cast<float>(value)));
}

bool CMarkPropsInline::GetBoolean(const char16_t* key) {
  const PDF::COperandValue* value = Find(key);
  if (!value || (value->kind != PDF::OperandTrue && value->kind != PDF::OperandFalse))
    ThrowEngineError(ErrorInvalidUse);
  // Operands have no separate boolean value: the kind itself is true or false.
  return value->kind == PDF::OperandTrue;
}

void CMarkPropsInline::SetBoolean(const char16_t* key, bool value) { Store(key, m_view->NewBoolean(value)); }

ISmartPtr<PDF::IRawProps> CMarkPropsInline::GetChild(const char16_t* key) {
  const PDF::COperandValue* value = Find(key);
  if (!value || value->kind != PDF::OperandDict || !value->dict) ThrowEngineError(ErrorInvalidUse);
  // Adopt takes the reference that comes with new, without counting another. Only dictionaries
  // open as children; an array is refused above.
  return ISmartPtr<PDF::IRawProps>::Adopt(new CMarkPropsInline(m_factory, m_view, value->dict));
}

// Nothing is returned: a new dictionary is filled by asking GetChild for the same key afterwards.
void CMarkPropsInline::CreateChild(const char16_t* key, bool asDictionary) {
  if (asDictionary)
    Store(key, PDF::COperandValue(m_view->NewDictionary()));
  else
    Store(key, PDF::COperandValue(m_view->NewArray()));
}

ISmartPtr<IStream> CMarkPropsInline::GetStreamData(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }

void CMarkPropsInline::SetStreamData(const char16_t*, ISequentialStream*) {
  ThrowEngineError(ErrorInvalidUse);
}

void CMarkPropsInline::Remove(const char16_t* key) {
  const AString bytes = KeyBytes(key);
  // Points at the link rather than the node, so the first entry is unlinked like the others. An
  // unknown key leaves the list as it is.
  PDF::COperandDictNode** link = &m_dict->first;
  while (*link) {
    if (std::strcmp((*link)->key, bytes.c_str()) == 0) {
      *link = (*link)->next;
      // GetCount and GetKeyAt rely on this number, so it must follow each unlinking.
      --m_dict->count;
      return;
    }
    link = &(*link)->next;
  }
}

}  // namespace Content
}  // namespace TQ
