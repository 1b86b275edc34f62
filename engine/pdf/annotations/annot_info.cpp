#include "engine/pdf/annotations/annot_info.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// The appearance entry of an appearance dictionary for `mode`, a state chosen by "AS".
IStreamObject* AppearanceEntry(IDictionary* annot, IDictionary* ap, int32_t mode) {
  IObject* entry = nullptr;
  if (mode == AppearanceDown) entry = ap->GetResolved("D");
  if (mode == AppearanceRollover) entry = ap->GetResolved("R");
  if (!entry) entry = ap->GetResolved("N");
  if (!entry) return nullptr;
  if (entry->GetType() == ObjectDictionary) {
    IName* state = annot ? annot->GetName("AS") : nullptr;
    if (!state) return nullptr;
    entry = static_cast<IDictionary*>(entry)->GetResolved(state->GetValue());
    if (!entry) return nullptr;
  }
  return entry->GetType() == ObjectStream ? static_cast<IStreamObject*>(entry) : nullptr;
}

// The entries of an annotation dictionary as stored, given back once an appearance was built for
// viewing: the builders of some kinds (widgets) store what they build in the dictionary itself,
// while a view keeps it in the annotation object's cache only.
class CStoredEntries {
 public:
  explicit CStoredEntries(IDictionary* dictionary) : m_dictionary(dictionary) {
    if (!m_dictionary) return;
    m_flags = m_dictionary->GetFlags();
    const uint32_t count = m_dictionary->GetCount();
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const DictEntry* entry = m_dictionary->GetEntryAt(i);
      m_entries.emplace_back(entry->first, entry->second);
    }
  }
  ~CStoredEntries() {
    try {
      Restore();
    } catch (const CException&) {
      // The dictionary keeps what the builder stored; the view is drawn all the same.
    }
  }
  CStoredEntries(const CStoredEntries&) = delete;
  CStoredEntries& operator=(const CStoredEntries&) = delete;

  void Restore() {
    if (!m_dictionary || Unchanged()) return;
    std::vector<AString> added;
    for (uint32_t i = 0; i < m_dictionary->GetCount(); ++i) {
      const DictEntry* entry = m_dictionary->GetEntryAt(i);
      if (!Find(entry->first)) added.push_back(entry->first);
    }
    for (const AString& key : added) m_dictionary->Remove(std::string_view(key.data(), key.size()));
    for (const auto& [key, value] : m_entries) {
      const std::string_view name(key.data(), key.size());
      if (m_dictionary->Get(name) != value) m_dictionary->Set(name, value);
    }
    m_dictionary->SetFlags(m_flags);
  }

 private:
  const std::pair<AString, IObject*>* Find(const AString& key) const {
    for (const auto& entry : m_entries)
      if (entry.first == key) return &entry;
    return nullptr;
  }
  bool Unchanged() const {
    if (m_dictionary->GetCount() != m_entries.size()) return false;
    for (const auto& [key, value] : m_entries)
      if (m_dictionary->Get(std::string_view(key.data(), key.size())) != value) return false;
    return m_dictionary->GetFlags() == m_flags;
  }

  IDictionary* m_dictionary;
  uint8_t m_flags = 0;
  std::vector<std::pair<AString, IObject*>> m_entries;
};

// The flags of an object as they were, given back at the end of the scope: the indirect object
// that holds changed direct dictionaries is marked modified with them.
class CStoredFlags {
 public:
  explicit CStoredFlags(IObject* object) : m_object(object), m_flags(object ? object->GetFlags() : 0) {}
  ~CStoredFlags() {
    if (m_object) m_object->SetFlags(m_flags);
  }
  CStoredFlags(const CStoredFlags&) = delete;
  CStoredFlags& operator=(const CStoredFlags&) = delete;

 private:
  IObject* m_object;
  uint8_t m_flags;
};

// The form object of an appearance stream; null for an image or no stream.
IXOForm* FormOf(IStreamObject* stream) {
  if (!stream) return nullptr;
  return dynamic_cast<IXOForm*>(GetXObject(stream));
}

}  // namespace

AnnotInfo& AnnotInfoInit(AnnotInfo& info, IDictionary* dictionary) {
  info.dictionary = dictionary;
  info.kind = AnnotSubtypeCode(dictionary);
  INumeric* flags = dictionary ? dictionary->GetNumeric("F") : nullptr;
  info.flags = flags ? flags->GetUInt() : 0;
  return info;
}

void AnnotInfoGetRect(const AnnotInfo& info, tq_rect& rect, const tq_rect& pageBox, bool printing) {
  ArrayToRect(info.dictionary ? info.dictionary->GetArray("Rect") : nullptr, rect);
  if (!printing || info.kind != AnnotKindWatermark) return;
  IDictionary* fixed = info.dictionary->GetDictionary("FixedPrint");
  if (!fixed) return;
  tq_matrix matrix;
  ArrayToMatrix(fixed->GetArray("Matrix"), matrix);
  tq_rect size(0, 0, rect.width, rect.height);
  matrix.TransformRect(size);
  INumeric* h = fixed->GetNumeric("H");
  INumeric* v = fixed->GetNumeric("V");
  rect.x = pageBox.x + pageBox.width * (h ? h->GetReal() : 0);
  rect.y = pageBox.y + pageBox.height * (v ? v->GetReal() : 0);
  rect.width = size.width;
  rect.height = size.height;
}

ILayer* AnnotInfoGetOptionalContent(const AnnotInfo& info) {
  IDictionary* oc = info.dictionary ? info.dictionary->GetDictionary("OC") : nullptr;
  if (!oc) return nullptr;
  if (auto* attached = dynamic_cast<ILayer*>(oc->GetDocObject())) return attached;
  IDOMService* dom = info.dictionary->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CLayers* layers = collections ? collections->GetLayers() : nullptr;
  return layers ? layers->GetLayer(oc) : nullptr;
}

double AnnotInfoGetPageRotation(const AnnotInfo& info) {
  IDictionary* page = info.dictionary ? info.dictionary->GetDictionary("P") : nullptr;
  if (!page) return 0;
  // "P" of a damaged file may name any dictionary (the annotation itself): only a page's own
  // object, or a dictionary typed as a page, is asked.
  CPage* object = dynamic_cast<CPage*>(page->GetDocObject());
  if (!object) {
    IName* type = page->GetName("Type");
    if (page->GetDocObject() || !type || type->GetValue() != "Page") return 0;
    object = CPage::FromDictionary(page);
  }
  return object ? object->GetRotate() : 0;
}

bool AnnotInfoHasPrivateData(const AnnotInfo& info) {
  IObject* pmd = info.dictionary ? info.dictionary->GetResolved("PMD") : nullptr;
  return pmd && pmd->GetType() != ObjectNull;
}

bool AnnotInfoIsVisible(const AnnotInfo& info, bool ignoreToggle) {
  if ((info.flags & AnnotFlagInvisible) && info.kind == AnnotKindUnknown) return false;
  if (info.flags & AnnotFlagHidden) return false;
  const bool visible = !(info.flags & AnnotFlagNoView);
  if (!ignoreToggle && (info.flags & AnnotFlagToggleNoView)) return !visible;
  return visible;
}

bool AnnotInfoIsHighlight(const AnnotInfo& info) { return info.kind == AnnotKindHighlight; }

bool AnnotInfoIsPrintable(const AnnotInfo& info) {
  if (info.kind == AnnotKindPopup || info.kind == AnnotKindReply) return false;
  return !(info.flags & AnnotFlagHidden) && (info.flags & AnnotFlagPrint);
}

bool AnnotInfoIsReadOnly(const AnnotInfo& info) { return (info.flags & AnnotFlagReadOnly) != 0; }

IStreamObject* AnnotInfoSelectAppearance(const AnnotInfo& info, IAnnot* annot, int32_t mode,
                                         bool regenerate) {
  IDictionary* ap = nullptr;
  if (annot) {
    if (IAnnotEx* ex = GetAnnotEx(annot)) ap = ex->GetAppearanceDict(regenerate);
  } else {
    annot = CreateAnnotObject(info.dictionary, 0);
    if (IAnnotEx* ex = GetAnnotEx(annot)) ap = ex->GetAppearanceDict(false);
    if (!ap && info.dictionary) ap = info.dictionary->GetDictionary("AP");
  }
  if (IAnnotEx* ex = GetAnnotEx(annot); ex && (!ap || ap->GetCount() == 0)) ap = ex->GetAppearanceDict(true);
  if (!ap) return nullptr;
  return AppearanceEntry(info.dictionary, ap, mode);
}

IStreamObject* AnnotInfoStoredAppearance(const AnnotInfo& info, int32_t mode) {
  IDictionary* ap = info.dictionary ? info.dictionary->GetDictionary("AP") : nullptr;
  return ap ? AppearanceEntry(info.dictionary, ap, mode) : nullptr;
}

ISmartPtr<IXOForm> AnnotInfoGetAppearance(const AnnotInfo& info, bool keepAttached, int32_t mode,
                                          bool validate) {
  // An appearance built here from the annotation's properties stays in the annotation object's
  // cache: it is no edit of the document, and drawing never marks it modified.
  CQuietEditScope quiet(info.dictionary ? info.dictionary->GetDOM() : nullptr);
  // Only an annotation without a stored appearance, or one asked to be checked, is built.
  IDictionary* stored = info.dictionary ? info.dictionary->GetDictionary("AP") : nullptr;
  const bool mayBuild = info.dictionary && (validate || !stored || stored->GetCount() == 0);
  std::optional<CDrawingOnlyAppearances> drawingOnly;
  std::optional<CStoredFlags> catalogFlags;
  std::optional<CStoredEntries> annotation, formEntries, resources, fonts;
  if (mayBuild) {
    drawingOnly.emplace();
    annotation.emplace(info.dictionary);
    // Widget builders also add the fonts they draw with to the form's default resources.
    if (info.kind == AnnotKindWidget) {
      IDOMService* dom = info.dictionary->GetDOM();
      IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
      IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
      IDictionary* acroForm = catalog ? catalog->GetDictionary("AcroForm") : nullptr;
      catalogFlags.emplace(catalog);
      IDictionary* dr = acroForm ? acroForm->GetDictionary("DR") : nullptr;
      formEntries.emplace(acroForm);
      resources.emplace(dr);
      fonts.emplace(dr ? dr->GetDictionary("Font") : nullptr);
    }
  }
  IXOForm* form = FormOf(AnnotInfoSelectAppearance(info, nullptr, mode, false));
  bool regenerate = validate;
  if (form && validate) {
    Content::AppearanceResources state;
    state.resources = form->GetResources(false);
    auto* content = dynamic_cast<Content::CContentStream*>(form->GetContentStream());
    if (Content::ResourcesUsableForAppearance(state, content))
      regenerate = false;
    else
      form = nullptr;
  }
  if (!form) {
    IAnnot* annot = CreateAnnotObject(info.dictionary, 0);
    if (!annot) return nullptr;
    form = FormOf(AnnotInfoSelectAppearance(info, annot, mode, regenerate));
    if (!form) return nullptr;
  }
  form->GetResources(true);
  ISmartPtr<IXOForm> held(form);
  if (!keepAttached) {
    // The stream lets go of its object; the caller's reference is then the only one.
    if (IDictionary* stream = form->GetDictionary()) stream->SetDocObject(nullptr);
  }
  return held;
}

IStreamObject* AnnotGetNormalAppearance(IDictionary* dictionary) {
  AnnotInfo info;
  AnnotInfoInit(info, dictionary);
  if (IStreamObject* stream = AnnotInfoSelectAppearance(info, nullptr, AppearanceNormal, false))
    return stream;
  IAnnot* annot = CreateAnnotObject(dictionary, 0);
  return annot ? AnnotInfoSelectAppearance(info, annot, AppearanceNormal, false) : nullptr;
}

IAnnot* AnnotInfoGetObject(const AnnotInfo& info) { return CreateAnnotObject(info.dictionary, 0); }

}  // namespace PDF
}  // namespace TQ
