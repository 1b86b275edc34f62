#include "engine/pdf/document/pages/page_annots.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/replies.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Kinds that may have a popup and replies.
constexpr uint32_t kMarkupKinds = 0x6037FFDu;
// Nesting of the values copied with an annotation.
constexpr int32_t kMaxCopyDepth = 64;

IDictionary* DictionaryOf(IAnnot* annot) {
  auto* object = dynamic_cast<IDocObject*>(annot);
  return object ? object->GetDictionary() : nullptr;
}

bool HasType(IDictionary* dictionary, std::string_view type) {
  IName* name = dictionary ? dictionary->GetName("Type") : nullptr;
  return name && std::string_view(name->GetValue().data(), name->GetValue().size()) == type;
}

// Objects a copied annotation refers to as they are: pages, the page tree, layers and structure
// elements belong to the document, not to the annotation.
bool IsSharedObject(IObject* object) {
  auto* dictionary = dynamic_cast<IDictionary*>(object);
  if (!dictionary || dynamic_cast<IStreamObject*>(object)) return false;
  return HasType(dictionary, "Page") || HasType(dictionary, "Pages") || HasType(dictionary, "OCG") ||
         HasType(dictionary, "OCMD") || HasType(dictionary, "StructElem") ||
         dictionary->Get("Kids") != nullptr || dictionary->Get("MediaBox") != nullptr;
}

class CCopier {
 public:
  explicit CCopier(IObjectFactory* factory) : m_factory(factory) {}

  IObject* Copy(IObject* value, int32_t depth) {
    if (!value) return nullptr;
    if (depth > kMaxCopyDepth) ThrowEngineError(ErrorInvalidFormat);
    if (auto* reference = dynamic_cast<IIndirect*>(value)) {
      IObject* target = reference->Resolve();
      if (!target) return m_factory->CreateReferenceByNumber(0, 0);
      if (IsSharedObject(target)) return m_factory->CreateReference(target);
      auto found = m_copies.find(target);
      if (found != m_copies.end()) return m_factory->CreateReference(found->second);
      IObject* copy = CopyDirect(target, depth, true);
      return m_factory->CreateReference(copy);
    }
    return CopyDirect(value, depth, false);
  }

 private:
  IObject* CopyDirect(IObject* value, int32_t depth, bool indirect) {
    if (dynamic_cast<IStreamObject*>(value)) {
      IObject* copy = value->Clone(m_factory, nullptr);
      if (indirect) m_copies[value] = copy;
      return copy;
    }
    if (auto* dictionary = dynamic_cast<IDictionary*>(value)) {
      IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
      if (indirect) m_copies[value] = copy;
      for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
        const DictEntry* entry = dictionary->GetEntryAt(i);
        if (entry)
          copy->Set(std::string_view(entry->first.data(), entry->first.size()),
                    Copy(entry->second, depth + 1));
      }
      return copy;
    }
    if (auto* array = dynamic_cast<IArray*>(value)) {
      IArray* copy = m_factory->CreateArray(false);
      if (indirect) m_copies[value] = copy;
      for (uint32_t i = 0; i < array->GetCount(); ++i) copy->Add(Copy(array->GetAt(i), depth + 1));
      return copy;
    }
    return value->Clone(m_factory, nullptr);
  }

  IObjectFactory* m_factory;
  std::map<IObject*, IObject*> m_copies;
};

bool InQuad(const tq_point& p, const double* q) {
  // QuadPoints order: (x1 y1) (x2 y2) (x3 y3) (x4 y4) with 1-2 the top edge, 3-4 the bottom;
  // walked as 1, 2, 4, 3 the corners go round.
  const double xs[4] = {q[0], q[2], q[6], q[4]};
  const double ys[4] = {q[1], q[3], q[7], q[5]};
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if ((ys[i] > p.y) != (ys[j] > p.y) && p.x < (xs[j] - xs[i]) * (p.y - ys[i]) / (ys[j] - ys[i]) + xs[i])
      inside = !inside;
  }
  return inside;
}

bool InQuadPoints(const tq_point& p, IArray* points) {
  if (!points) return false;
  const uint32_t count = points->GetCount() / 8;
  for (uint32_t k = 0; k < count; ++k) {
    double q[8];
    for (uint32_t i = 0; i < 8; ++i) {
      INumeric* n = points->GetNumericAt(k * 8 + i);
      q[i] = n ? n->GetReal() : 0;
    }
    if (InQuad(p, q)) return true;
  }
  return false;
}

class CPageAnnots final : public CRefCounter<IAnnotsEx> {
 public:
  explicit CPageAnnots(CPage* page) : m_page(page) {}

  uint32_t GetCount() override {
    IArray* annots = Array();
    return annots ? annots->GetCount() : 0;
  }
  IReplies* GetReplies() override { return m_page->GetReplies(); }
  ISmartPtr<IAnnot> GetAnnot(uint32_t index) override { return GetAnnotAt(index); }

  ISmartPtr<IAnnot> GetAnnotAt(uint32_t index) override {
    if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
    IDictionary* dictionary = Array()->GetDictionaryAt(index);
    if (!dictionary) ThrowEngineError(ErrorInvalidFormat);
    return ISmartPtr<IAnnot>(CreateAnnotObject(dictionary, 0));
  }

  int32_t IndexOf(IAnnot* annot) override {
    if (!annot) ThrowEngineError(ErrorInvalidParam);
    return IndexOfDictionary(DictionaryOf(annot));
  }

  IArray* GetAnnotsArray() override { return Array(); }

  void InsertAnnot(IDictionary* annot, uint32_t index, bool setPage) override {
    if (!annot) ThrowEngineError(ErrorInvalidParam);
    IDictionary* page = m_page->GetDictionary();
    IObjectFactory* factory = page->GetObjectFactory();
    if (!factory) ThrowEngineError(ErrorInvalidUse);
    IArray* annots = Array();
    if (!annots) {
      annots = factory->CreateArray(false);
      page->Set("Annots", annots);
      annots = page->GetArray("Annots");
    }
    if (index > annots->GetCount()) index = annots->GetCount();
    annots->Insert(factory->CreateReference(annot), index);
    if (setPage) annot->Set("P", factory->CreateReference(page));
  }

  bool HasAnnotName(const char16_t* name) override {
    if (!name) return false;
    for (uint32_t i = 0; i < GetCount(); ++i) {
      IDictionary* dictionary = Array()->GetDictionaryAt(i);
      IString* nm = dictionary ? dictionary->GetString("NM") : nullptr;
      if (nm && nm->EqualsText(name)) return true;
    }
    return false;
  }

  ISmartPtr<IAnnot> HitTest(const tq_point& point, uint32_t mask, IAnnot* start) override {
    IArray* annots = Array();
    if (!annots) return nullptr;
    int32_t from = static_cast<int32_t>(annots->GetCount()) - 1;
    if (start) {
      const int32_t at = IndexOf(start);
      if (at < 0) return nullptr;
      from = at - 1;
    }
    const int32_t rotation = ((m_page->GetRotate() % 360) + 360) % 360;
    for (int32_t i = from; i >= 0; --i) {
      IDictionary* dictionary = annots->GetDictionaryAt(static_cast<uint32_t>(i));
      if (!dictionary) continue;
      AnnotInfo info;
      AnnotInfoInit(info, dictionary);
      if (!(info.kind & mask)) continue;
      IArray* quads = dictionary->GetArray("QuadPoints");
      bool hit = false;
      if (info.kind == AnnotKindHighlight || info.kind == AnnotKindUnderline ||
          info.kind == AnnotKindSquiggly || info.kind == AnnotKindStrikeOut ||
          (info.kind == AnnotKindRedact && quads && quads->GetCount() >= 8)) {
        hit = InQuadPoints(point, quads);
      } else {
        tq_rect r;
        ArrayToRect(dictionary->GetArray("Rect"), r);
        if ((info.flags & AnnotFlagNoRotate) && rotation != 0) {
          // Turned with the page's rotation about its upper-left corner, as it is shown.
          const double px = r.x, py = r.y + r.height, w = r.width, h = r.height;
          switch (rotation) {
            case 90:
              r = {px, py, h, w};
              break;
            case 180:
              r = {px - w, py, w, h};
              break;
            case 270:
              r = {px - h, py - w, h, w};
              break;
            default:
              break;
          }
        }
        hit = point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height;
      }
      if (hit) return ISmartPtr<IAnnot>(CreateAnnotObject(dictionary, 0));
    }
    return nullptr;
  }

  ISmartPtr<IAnnot> CreateAnnot(uint32_t kind, IAnnot* before) override {
    if (kind == 0 || kind == AnnotKindWidget || kind == AnnotKindPopup || kind == AnnotKindReply ||
        (kind & (kind - 1)) != 0)
      ThrowEngineError(ErrorInvalidParam);
    const uint32_t index = InsertionIndex(before);
    IObjectFactory* factory = m_page->GetDictionary()->GetObjectFactory();
    if (!factory) ThrowEngineError(ErrorInvalidUse);
    IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
    // Indirect, so that "Annots" and the object share it.
    factory->CreateReference(dictionary);
    const char* subtype = AnnotKindSubtypeName(kind);
    if (!subtype) ThrowEngineError(ErrorInvalidParam);
    dictionary->Set("Type", factory->CreateName("Annot", true, false));
    dictionary->Set("Subtype", factory->CreateName(subtype, true, false));
    IAnnot* annot = CreateAnnotObject(dictionary, kind);
    if (!annot) ThrowEngineError(ErrorInvalidParam);
    uint32_t flags = AnnotFlagPrint;
    if (kind == AnnotKindText || kind == AnnotKindFileAttachment || kind == AnnotKindSound)
      flags = AnnotFlagPrint | AnnotFlagNoZoom | AnnotFlagNoRotate;
    else if (kind == AnnotKindLink)
      flags = 0;
    dictionary->Set("F", factory->CreateInteger(flags));
    InsertAnnot(dictionary, index, true);
    return ISmartPtr<IAnnot>(annot);
  }

  // A new widget of the field, made through the form's field collection.
  ISmartPtr<IAnnot> AddWidget(IFormField* field, IAnnot* before) override {
    IDictionary* fieldDictionary = FieldDictionaryOf(field);
    IDictionary* page = m_page->GetDictionary();
    if (!fieldDictionary || fieldDictionary->GetDOM() != page->GetDOM()) ThrowEngineError(ErrorInvalidParam);
    // A signature field signs with its one widget.
    if (FieldTypeCode(fieldDictionary) == FieldKindSignature && field->GetFirstWidget())
      ThrowEngineError(ErrorInvalidUse);
    const uint32_t index = InsertionIndex(before);
    CFormFields* form = FormFieldsOf(page);
    if (!form) ThrowEngineError(ErrorInvalidUse);
    IObjectFactory* factory = page->GetObjectFactory();
    IDictionary* widget = factory->CreateDictionary(nullptr, false);
    factory->CreateReference(widget);
    widget->Set("Type", factory->CreateName("Annot", true, false));
    widget->Set("Subtype", factory->CreateName("Widget", true, false));
    widget->Set("Rect", RectArray(factory, {0, 0, 0, 0}));
    return AttachWidget(form, field, widget, index, true);
  }

  void AddAnnot(IAnnot* annot, IAnnot* before) override {
    IDictionary* dictionary = DictionaryOf(annot);
    if (!dictionary || dictionary->GetDOM() != m_page->GetDictionary()->GetDOM() ||
        IndexOfDictionary(dictionary) >= 0)
      ThrowEngineError(ErrorInvalidParam);
    InsertAnnot(dictionary, InsertionIndex(before), false);
  }

  void MoveAnnot(IAnnot* annot, IAnnot* before) override {
    IDictionary* dictionary = DictionaryOf(annot);
    const int32_t from = dictionary ? IndexOfDictionary(dictionary) : -1;
    if (from < 0 || (before && DictionaryOf(before) == dictionary)) ThrowEngineError(ErrorInvalidParam);
    const uint32_t to = InsertionIndex(before);
    IArray* annots = Array();
    annots->Insert(m_page->GetDictionary()->GetObjectFactory()->CreateReference(dictionary), to);
    annots->RemoveAt(static_cast<uint32_t>(from) + (to <= static_cast<uint32_t>(from) ? 1 : 0));
  }

  void RemoveAnnot(IAnnot* annot) override {
    IDictionary* dictionary = DictionaryOf(annot);
    if (!dictionary || IndexOfDictionary(dictionary) < 0) ThrowEngineError(ErrorInvalidParam);
    AnnotInfo info;
    AnnotInfoInit(info, dictionary);
    if (info.kind == AnnotKindPopup) ThrowEngineError(ErrorInvalidParam);
    RemoveWithBookkeeping(annot, dictionary, info.kind);
  }

  void RemoveAnnotAt(uint32_t index) override {
    ISmartPtr<IAnnot> annot = GetAnnotAt(index);
    RemoveAnnot(annot.Get());
  }

  void RemoveAnnots(uint32_t mask) override {
    mask &= ~static_cast<uint32_t>(AnnotKindPopup | AnnotKindReply);
    IArray* annots = Array();
    if (!annots || mask == 0) return;
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      // Popups and replies removed with an annotation shorten the array below i.
      if (i >= annots->GetCount()) {
        if (annots->GetCount() == 0) break;
        i = annots->GetCount() - 1;
      }
      IDictionary* dictionary = annots->GetDictionaryAt(i);
      if (!dictionary) continue;
      const uint32_t kind = AnnotSubtypeCode(dictionary);
      if (!(kind & mask)) continue;
      IAnnot* annot = CreateAnnotObject(dictionary, 0);
      if (!annot) continue;
      RemoveWithBookkeeping(annot, dictionary, kind);
    }
  }

  ISmartPtr<IAnnot> CopyAnnot(IAnnot* source, IAnnot* before) override {
    IDictionary* from = DictionaryOf(source);
    if (!from) ThrowEngineError(ErrorInvalidParam);
    AnnotInfo info;
    AnnotInfoInit(info, from);
    if (info.kind == 0 || info.kind == AnnotKindWidget || info.kind == AnnotKindPopup ||
        info.kind == AnnotKindReply || from->GetDOM() != m_page->GetDictionary()->GetDOM())
      ThrowEngineError(ErrorInvalidParam);
    const uint32_t index = InsertionIndex(before);
    IDictionary* page = m_page->GetDictionary();
    IObjectFactory* factory = page->GetObjectFactory();
    CCopier copier(factory);
    IDictionary* copy = factory->CreateDictionary(nullptr, false);
    factory->CreateReference(copy);
    for (uint32_t i = 0; i < from->GetCount(); ++i) {
      const DictEntry* entry = from->GetEntryAt(i);
      if (!entry) continue;
      const std::string_view key(entry->first.data(), entry->first.size());
      if (key == "P" || key == "Popup") continue;
      copy->Set(key, copier.Copy(entry->second, 0));
    }
    MoveRectFromPage(from, copy);
    InsertAnnot(copy, index, true);
    return ISmartPtr<IAnnot>(CreateAnnotObject(copy, 0));
  }

  // A copy of a widget of this document as a new widget of a field of the same kind.
  ISmartPtr<IAnnot> CopyWidget(IAnnot* source, IFormField* field, IAnnot* before) override {
    IDictionary* from = DictionaryOf(source);
    IDictionary* fieldDictionary = FieldDictionaryOf(field);
    IDictionary* page = m_page->GetDictionary();
    if (!from || !fieldDictionary || AnnotSubtypeCode(from) != AnnotKindWidget)
      ThrowEngineError(ErrorInvalidParam);
    const int32_t kind = FieldTypeCode(fieldDictionary);
    if (kind == FieldKindSignature || kind != FieldTypeCode(from) || from->GetDOM() != page->GetDOM() ||
        fieldDictionary->GetDOM() != page->GetDOM())
      ThrowEngineError(ErrorInvalidParam);
    const uint32_t index = InsertionIndex(before);
    CFormFields* form = FormFieldsOf(page);
    if (!form) ThrowEngineError(ErrorInvalidUse);
    IObjectFactory* factory = page->GetObjectFactory();
    CCopier copier(factory);
    IDictionary* copy = factory->CreateDictionary(nullptr, false);
    factory->CreateReference(copy);
    // The widget part only: the value, name, kind and actions are the field's.
    for (uint32_t i = 0; i < from->GetCount(); ++i) {
      const DictEntry* entry = from->GetEntryAt(i);
      if (!entry) continue;
      const std::string_view key(entry->first.data(), entry->first.size());
      if (key == "P" || IsFieldKey(key)) continue;
      copy->Set(key, copier.Copy(entry->second, 0));
    }
    MoveRectFromPage(from, copy);
    return AttachWidget(form, field, copy, index, false);
  }

  ISmartPtr<IAnnot> ReplacePopup(IAnnot* annot, bool removeOnly) override {
    IDictionary* dictionary = DictionaryOf(annot);
    if (!dictionary || IndexOfDictionary(dictionary) < 0) ThrowEngineError(ErrorInvalidParam);
    const uint32_t kind = AnnotSubtypeCode(dictionary);
    if (!(kind & (kMarkupKinds | AnnotKindReply))) ThrowEngineError(ErrorInvalidParam);
    if (IDictionary* popup = dictionary->GetDictionary("Popup")) {
      RemoveDictionary(popup);
      dictionary->Remove("Popup");
    }
    if (removeOnly) return nullptr;
    IObjectFactory* factory = m_page->GetDictionary()->GetObjectFactory();
    IDictionary* popup = factory->CreateDictionary(nullptr, false);
    factory->CreateReference(popup);
    popup->Set("Type", factory->CreateName("Annot", true, false));
    popup->Set("Subtype", factory->CreateName("Popup", true, false));
    IAnnot* object = CreateAnnotObject(popup, AnnotKindPopup);
    popup->Set("Parent", factory->CreateReference(dictionary));
    dictionary->Set("Popup", factory->CreateReference(popup));
    // The window sits just before its annotation in the page's list; its "P" stays unset.
    InsertAnnot(popup, static_cast<uint32_t>(IndexOfDictionary(dictionary)), false);
    return ISmartPtr<IAnnot>(object);
  }

 private:
  IArray* Array() { return m_page->GetDictionary()->GetArray("Annots"); }

  static IArray* RectArray(IObjectFactory* factory, std::initializer_list<double> values) {
    IArray* array = factory->CreateArray(false);
    for (double v : values) array->Add(factory->CreateNumeric(v, true, false));
    return array;
  }

  static CFormFields* FormFieldsOf(IDictionary* page) {
    IDOMService* dom = page->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    return collections ? collections->GetFormFields() : nullptr;
  }

  // A copy is placed as on its own page: the upper-left corners of the two pages' boxes meet.
  void MoveRectFromPage(IDictionary* from, IDictionary* copy) {
    IDictionary* page = m_page->GetDictionary();
    IDictionary* sourcePage = from->GetDictionary("P");
    IArray* rect = copy->GetArray("Rect");
    if (!sourcePage || sourcePage == page || !rect) return;
    tq_rect a, b, r;
    ArrayToRect(sourcePage->GetArray("MediaBox"), a);
    ArrayToRect(page->GetArray("MediaBox"), b);
    ArrayToRect(rect, r);
    const double dx = b.x - a.x, dy = (b.y + b.height) - (a.y + a.height);
    copy->Set("Rect", RectArray(page->GetObjectFactory(),
                                {r.x + dx, r.y + dy, r.x + r.width + dx, r.y + r.height + dy}));
  }

  // Makes `widget` a widget of the field (a merged field/widget is split first, so that the
  // field gets a second kid) and puts it on the page at `index`; a new one gets the defaults of
  // its field's kind.
  ISmartPtr<IAnnot> AttachWidget(CFormFields* form, IFormField* field, IDictionary* widget, uint32_t index,
                                 bool fresh) {
    IDictionary* parent = form->SplitField(field);
    IFormField* object = CreateFieldObject(widget, parent);
    IWidget* face = object ? WidgetOf(object) : nullptr;
    auto* annot = dynamic_cast<IAnnot*>(face);
    if (!annot) ThrowEngineError(ErrorInvalidFormat);
    InsertAnnot(widget, index, true);
    if (fresh) form->InitWidgetDefaults(widget);
    return ISmartPtr<IAnnot>(annot);
  }

  int32_t IndexOfDictionary(IDictionary* dictionary) {
    IArray* annots = Array();
    if (!annots || !dictionary) return -1;
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      if (annots->GetResolvedAt(i) == dictionary) return static_cast<int32_t>(i);
    }
    return -1;
  }

  uint32_t InsertionIndex(IAnnot* before) {
    if (!before) return GetCount();
    const int32_t at = IndexOf(before);
    if (at < 0) ThrowEngineError(ErrorInvalidParam);
    return static_cast<uint32_t>(at);
  }

  void RemoveDictionary(IDictionary* dictionary) {
    const int32_t at = IndexOfDictionary(dictionary);
    if (at >= 0) Array()->RemoveAt(static_cast<uint32_t>(at));
  }

  void RemoveWithBookkeeping(IAnnot* annot, IDictionary* dictionary, uint32_t kind) {
    if (kind & kMarkupKinds) {
      m_page->GetReplies()->RemoveReplies(annot);
      if (IDictionary* popup = dictionary->GetDictionary("Popup")) RemoveDictionary(popup);
    }
    RemoveDictionary(dictionary);
    if (kind == AnnotKindWidget) {
      IDOMService* dom = dictionary->GetDOM();
      IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
      IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
      if (catalog && catalog->GetDictionary("AcroForm")) {
        if (CFormFields* form = collections->GetFormFields()) form->RemoveWidgetDictionary(dictionary);
      }
    }
  }

  ISmartPtr<CPage> m_page;
};

}  // namespace

ISmartPtr<IAnnotsEx> CreatePageAnnots(CPage* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CPageAnnots>(page);
}

}  // namespace PDF
}  // namespace TQ
