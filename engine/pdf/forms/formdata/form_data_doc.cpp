#include "engine/pdf/forms/formdata/form_data_doc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// The field dictionary and its ancestors, the top-level node first; empty when a node on the
// way has no partial name or the chain loops or runs too deep.
tq_vector<IDictionary*> NameChain(IDictionary* field) {
  tq_vector<IDictionary*> chain;
  for (IDictionary* node = field; node; node = node->GetDictionary("Parent")) {
    if (chain.size() > kMaxFieldDepth || !node->GetString("T")) return {};
    for (IDictionary* seen : chain)
      if (seen == node) return {};
    chain.push_back(node);
  }
  return tq_vector<IDictionary*>(chain.rbegin(), chain.rend());
}

WString TextKey(IString* name) {
  ISmartPtr<IStr> text = name->GetText();
  return WString(text->GetText());
}

IArray* EnsureArray(IDictionary* owner, std::string_view key) {
  if (IArray* array = owner->GetArray(key)) return array;
  IArray* array = owner->GetObjectFactory()->CreateArray(false);
  owner->Set(key, array);
  return array;
}

// An integral page index in [0, count), else -1.
int64_t PageIndex(IDictionary* annotation, uint32_t count) {
  INumeric* page = annotation->GetNumeric("Page");
  if (!page) return -1;
  const double value = page->GetReal();
  if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value >= count) return -1;
  return static_cast<int64_t>(value);
}

constexpr uint32_t kPopupKind = 0x8000;

// Copies the entries the cloner accepts into a new indirect dictionary of the target.
IDictionary* CopyAnnotation(CAnnotCloner& cloner, IDictionary* source) {
  IObjectFactory* factory = cloner.GetTargetFactory();
  IDictionary* copy = factory->CreateDictionary(nullptr, false);
  cloner.AddMapping(source, copy);
  for (uint32_t i = 0; i < source->GetCount(); ++i) {
    const DictEntry* entry = source->GetEntryAt(i);
    const std::string_view key(entry->first.data(), entry->first.size());
    if (!cloner.AcceptKey(key)) continue;
    if (IObject* value = cloner.Clone(entry->second)) copy->Set(key, value);
  }
  return copy;
}

IPagesEx* PagesOf(CFormFields* form) {
  IDOMService* dom = form->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetPages() : nullptr;
}

}  // namespace

CFormDataDoc::CFormDataDoc() = default;
CFormDataDoc::~CFormDataDoc() = default;

IDictionary* CFormDataDoc::FdfDictionary(bool create) {
  if (!m_fdf) return nullptr;
  IDictionary* catalog = nullptr;
  if (create) {
    catalog = m_fdf->GetDocCollections()->GetCatalog();
  } else if (IDictionary* trailer = m_fdf->GetTrailer()) {
    catalog = trailer->GetDictionary("Root");
  }
  if (!catalog) return nullptr;
  IDictionary* fdf = catalog->GetDictionary("FDF");
  if (!fdf && create) {
    fdf = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    catalog->Set("FDF", fdf);
  }
  return fdf;
}

void CFormDataDoc::ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags,
                              const char16_t* fileName, const char16_t* author, const char16_t* submitField) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  // Written as a PDF body with a classic cross-reference table under an FDF header, so that
  // readers find every object by its offset.
  m_fdf = std::make_unique<CDom>();
  m_index.clear();
  m_fdf->GetSaveOptions().m_classicXRef = true;
  IDictionary* fdf = FdfDictionary(true);
  IObjectFactory* factory = fdf->GetObjectFactory();
  if (fileName && !(flags & FormDataNoFileName))
    fdf->Set("F", factory->CreateTextString(std::u16string_view(fileName), false));
  m_target = EnsureArray(fdf, "Fields");
  ExportFields(*this, form->GetFieldDictionaries(), list, flags);
  if (submitField) {
    const int32_t index = form->FindFieldIndex(submitField);
    if (index >= 0) GetOrCreateFieldNode(form->GetFieldDictionaries()[static_cast<uint32_t>(index)]);
  }
  if (flags & FormDataAnnotations) {
    m_target = EnsureArray(fdf, "Annots");
    CAnnotCloner cloner(factory, {"AP", "P"});
    IDOMService* source = form->GetDictionary()->GetDOM();
    cloner.SetSource(source ? source->GetInstanceSerial() : 0);
    m_cloner = &cloner;
    try {
      ExportAnnotations(*this, PagesOf(form), flags, author, kFdfAnnotMask);
    } catch (...) {
      m_cloner = nullptr;
      throw;
    }
    m_cloner = nullptr;
  }
  m_target = nullptr;
}

void CFormDataDoc::Save(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  if (!m_fdf || m_fdf->IsFDF()) ThrowEngineError(ErrorInvalidUse);
  if (!m_fdf->GetDocCollections()->GetCatalog()->GetDictionary("FDF")) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CMemoryStream> body = CMemoryStream::Create();
  ISmartPtr<IStream> output(body.Get());
  m_fdf->Save(output, true);
  uint64_t size = 0;
  uint8_t* bytes = body->GetBuffer(size, 0);
  // The header keeps its length, so every offset of the table stays right.
  // FDF readers expect version 1.2, the version of the format itself.
  if (size < 8 || std::memcmp(bytes, "%PDF-1.", 7) != 0 || bytes[7] < '0' || bytes[7] > '9')
    ThrowEngineError(ErrorInvalidFormat);
  std::memcpy(bytes, "%FDF-1.2", 8);
  for (uint64_t done = 0; done < size;) {
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(size - done, 1u << 30));
    if (stream->Write(bytes + done, chunk) != chunk) ThrowEngineError(ErrorOutOfSpace);
    done += chunk;
  }
}

void CFormDataDoc::Load(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  m_fdf = std::make_unique<CDom>();
  m_index.clear();
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  m_fdf->LoadFDF(source);
  if (!FdfDictionary(false)) ThrowEngineError(ErrorInvalidUse);
}

void CFormDataDoc::ExportField(IFormField* field) {
  auto* own = dynamic_cast<IFormFieldEx*>(field);
  if (!own) return;
  IDictionary* node = GetOrCreateFieldNode(own->GetFieldDictionary());
  if (node) own->CopyValueAndFlags(node);
}

void CFormDataDoc::ExportAnnotation(IDictionary* annotation, uint32_t page, uint32_t) {
  if (!m_cloner || !m_target) return;
  IDictionary* copy = CopyAnnotation(*m_cloner, annotation);
  IObjectFactory* factory = m_cloner->GetTargetFactory();
  copy->Set("Page", factory->CreateInteger(page));
  m_target->Add(factory->CreateReference(copy));
}

// The first kid of each name, indexed once per array: a form of many fields is matched in
// linear time.
IDictionary* CFormDataDoc::FindKidByPartialName(IArray* array, IString* name) {
  if (!array || !name) return nullptr;
  auto [entry, fresh] = m_index.try_emplace(array);
  if (fresh) {
    for (uint32_t i = 0; i < array->GetCount(); ++i) {
      IDictionary* kid = array->GetDictionaryAt(i);
      IString* t = kid ? kid->GetString("T") : nullptr;
      if (t) entry->second.try_emplace(TextKey(t), kid);
    }
  }
  const auto found = entry->second.find(TextKey(name));
  return found == entry->second.end() ? nullptr : found->second;
}

IDictionary* CFormDataDoc::GetOrCreateFieldNode(IDictionary* field) {
  IDictionary* fdf = FdfDictionary(true);
  const tq_vector<IDictionary*> chain = NameChain(field);
  if (chain.empty()) return nullptr;
  IArray* array = EnsureArray(fdf, "Fields");
  IDictionary* node = nullptr;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) array = EnsureArray(node, "Kids");
    IString* name = chain[i]->GetString("T");
    node = FindKidByPartialName(array, name);
    if (!node) {
      node = fdf->GetObjectFactory()->CreateDictionary(nullptr, false);
      node->Set("T", name->Clone(fdf->GetObjectFactory(), nullptr));
      array->Add(node);
      node = array->GetDictionaryAt(array->GetCount() - 1);
      m_index[array].try_emplace(TextKey(name), node);
    }
  }
  return node;
}

IDictionary* CFormDataDoc::FindFieldNode(IArray* fields, IDictionary* field) {
  const tq_vector<IDictionary*> chain = NameChain(field);
  IArray* array = fields;
  IDictionary* node = nullptr;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) array = node->GetArray("Kids");
    node = FindKidByPartialName(array, chain[i]->GetString("T"));
    if (!node) return nullptr;
  }
  return node;
}

void CFormDataDoc::ImportForm(CFormFields* form, uint32_t flags) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  IDictionary* fdf = FdfDictionary(false);
  if (!fdf) ThrowEngineError(ErrorInvalidUse);
  IDOMService* dom = form->GetDictionary()->GetDOM();
  IPagesEx* pages = PagesOf(form);

  // Everything is checked before the document changes.
  struct Accepted {
    IDictionary* annotation;
    IDictionary* popup;
    uint32_t page;
  };
  tq_vector<Accepted> accepted;
  if (IArray* annots = fdf->GetArray("Annots")) {
    const uint32_t count = pages ? pages->GetCount() : 0;
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      IDictionary* annotation = annots->GetDictionaryAt(i);
      if (!annotation || !(AnnotSubtypeCode(annotation) & kFdfAnnotMask)) continue;
      const int64_t page = PageIndex(annotation, count);
      if (page < 0 || !annotation->GetString("NM")) continue;
      IDictionary* popup = annotation->GetDictionary("Popup");
      if (popup && (popup == annotation || AnnotSubtypeCode(popup) != kPopupKind)) popup = nullptr;
      accepted.push_back({annotation, popup, static_cast<uint32_t>(page)});
    }
  }
  tq_vector<std::pair<IFormFieldEx*, IDictionary*>> matches;
  if (IArray* fields = fdf->GetArray("Fields")) {
    for (IDictionary* dictionary : form->GetFieldDictionaries()) {
      IDictionary* node = FindFieldNode(fields, dictionary);
      if (!node) continue;
      auto* field = dynamic_cast<IFormFieldEx*>(CreateFieldObject(dictionary));
      if (field) matches.emplace_back(field, node);
    }
  }

  for (auto& [field, node] : matches) field->ApplyFlagChanges(node);
  if (accepted.empty()) return;
  IObjectFactory* factory = form->GetDictionary()->GetObjectFactory();
  // Actions, the page and the tree links of the file are not taken: the page is the target
  // page, and a popup is linked to its own annotation.
  CAnnotCloner cloner(factory, {"A", "AA", "P", "Parent", "Page", "Popup"});
  cloner.SetSource(m_fdf->GetInstanceSerial());
  const tq_vector<IDictionary*>& pageDictionaries = pages->GetPageDictionaries();
  for (const Accepted& item : accepted) {
    IDictionary* page = pageDictionaries[item.page];
    IDictionary* copy = CopyAnnotation(cloner, item.annotation);
    copy->Set("P", factory->CreateReference(page));
    if (flags & kImportNewNames) {
      const AString guid = OS::CSystemTools::Instance()->CreateGuidText();
      copy->Set("NM", factory->CreateString(std::string_view(guid.data(), guid.size()), false, false));
    }
    IArray* annots = EnsureArray(page, "Annots");
    annots->Add(factory->CreateReference(copy));
    if (item.popup) {
      IDictionary* popup = CopyAnnotation(cloner, item.popup);
      popup->Set("Parent", factory->CreateReference(copy));
      popup->Set("P", factory->CreateReference(page));
      copy->Set("Popup", factory->CreateReference(popup));
      annots->Add(factory->CreateReference(popup));
    }
  }
  cloner.Finish();
  if (dom) dom->SetModified(ModifyReasonEdit);
}

}  // namespace PDF
}  // namespace TQ
