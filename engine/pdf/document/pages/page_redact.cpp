// The page operations that take content out or rewrite it in place: applying redactions,
// replacing text, removing an image's use, turning text into outlines, and the page's text as
// a text region.

#include <cmath>
#include <string_view>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "engine/pdf/annotations/replies.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/text/text_lines.h"
#include "engine/pdf/content/text/text_replacer.h"
#include "engine/pdf/content/xobjects/page_content_undo.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

IDictionary* DictionaryOfAnnot(IAnnot* annot) {
  auto* object = dynamic_cast<IDocObject*>(annot);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

bool InArray(IArray* array, IDictionary* dictionary) {
  if (!array) return false;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    if (array->GetResolvedAt(i) == dictionary) return true;
  }
  return false;
}

bool IsFiniteRect(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The redaction's quadrilaterals, else its rectangle, added to `area`. Points that are not
// finite leave the annotation out: it marks no place on the page.
void AddRedactedArea(IDictionary* annot, Graphics::IRegion& area) {
  auto* redact = dynamic_cast<IRedact*>(CreateAnnotObject(annot, 0));
  ISmartPtr<Graphics::IRegion> quads = redact ? redact->GetQuadPoints() : nullptr;
  if (quads && quads->GetCount() > 0) {
    area.AddRegion(quads.Get());
    return;
  }
  IArray* stored = annot->GetArray("Rect");
  if (!stored || stored->GetCount() < 4) return;
  tq_rect rect;
  ArrayToRect(stored, rect);
  rect.Normalize();
  if (!IsFiniteRect(rect) || !(rect.width > 0) || !(rect.height > 0)) return;
  area.Add(tq_quad{{{rect.x, rect.y + rect.height},
                    {rect.x + rect.width, rect.y + rect.height},
                    {rect.x, rect.y},
                    {rect.x + rect.width, rect.y}}});
}

// Whether one axis-aligned quadrilateral of `area` holds the whole box.
bool CoversBox(Graphics::IRegion& area, const tq_rect& box) {
  for (uint32_t i = 0; i < area.GetCount(); ++i) {
    tq_quad quad;
    area.GetAt(i, quad);
    const tq_rect bounds = quad.GetBounds();
    bool corners = true;
    for (const tq_point& p : quad.p) {
      const bool onX = p.x == bounds.x || p.x == bounds.x + bounds.width;
      const bool onY = p.y == bounds.y || p.y == bounds.y + bounds.height;
      corners = corners && onX && onY;
    }
    if (corners && bounds.x <= box.x && bounds.y <= box.y && bounds.x + bounds.width >= box.x + box.width &&
        bounds.y + bounds.height >= box.y + box.height)
      return true;
  }
  return false;
}

// The overlay drawn in place of what was removed is the down appearance. A redaction made
// elsewhere with a normal appearance only would have its pending mark burnt in instead: it gets
// its overlay form (RO) as the down appearance, or else its appearances built from its own
// properties (interior colour, overlay text).
void PrepareOverlay(IDictionary* annot, IAnnot* object) {
  IDictionary* ap = annot->GetDictionary("AP");
  if (!ap || ap->GetCount() == 0 || ap->GetResolved("D")) return;
  if (IStreamObject* overlay = annot->GetStream("RO")) {
    ap->Set("D", annot->GetObjectFactory()->CreateReference(overlay));
    return;
  }
  if (auto* built = dynamic_cast<IAnnotEx*>(object)) built->GetAppearanceDict(true);
}

// Whether the annotation's Rect meets the area; a Rect that marks no place meets nothing.
bool AnnotMeetsArea(IDictionary* annot, Graphics::IRegion& area) {
  IArray* stored = annot->GetArray("Rect");
  if (!stored || stored->GetCount() < 4) return false;
  tq_rect rect;
  ArrayToRect(stored, rect);
  rect.Normalize();
  if (!IsFiniteRect(rect)) return false;
  return area.IntersectsQuad(tq_quad{{{rect.x, rect.y + rect.height},
                                      {rect.x + rect.width, rect.y + rect.height},
                                      {rect.x, rect.y},
                                      {rect.x + rect.width, rect.y}}});
}

struct RemovalStateGuard {
  Content::CContentProcessState state;
  ~RemovalStateGuard() { Content::DestroyContentProcessState(state); }
};

}  // namespace

IResources* CPage::GetOwnResources() {
  IResources* resources = GetResources(true, true);
  // Inherited, or named by other pages or forms as well: the page gets a dictionary of its own
  // (its categories copied too), so that what leaves it leaves it for this page only. Copying
  // always costs one small dictionary; learning whether the page owns them alone would cost a
  // walk of the whole document for every page.
  resources->MakePrivate();
  return GetResources(true, true);
}

bool CPage::RemoveAnnotsInArea(Graphics::IRegion* area) {
  IArray* annots = GetDictionary()->GetArray("Annots");
  if (!annots || !area || area->GetCount() == 0) return false;
  std::vector<IDictionary*> hit;
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    IDictionary* dictionary = annots->GetDictionaryAt(i);
    // Redactions stay: they mark what is still to be taken out.
    if (dictionary && AnnotSubtypeCode(dictionary) != AnnotKindRedact && AnnotMeetsArea(dictionary, *area))
      hit.push_back(dictionary);
  }
  if (hit.empty()) return false;
  ISmartPtr<IAnnotsEx> list = ISmartPtr<IAnnotsEx>::Adopt(GetAnnots());
  for (IDictionary* dictionary : hit) {
    if (!InArray(annots, dictionary)) continue;  // gone with an annotation removed before it
    if (AnnotSubtypeCode(dictionary) == AnnotKindPopup) {
      // A popup alone: its annotation stays and no longer shows it.
      if (IDictionary* parent = dictionary->GetDictionary("Parent"); parent && parent->GetDictionary("Popup"))
        parent->Remove("Popup");
      for (uint32_t i = annots->GetCount(); i-- > 0;)
        if (annots->GetResolvedAt(i) == dictionary) annots->RemoveAt(i);
      continue;
    }
    // The annotation goes with its popup and replies, a widget also from its field.
    if (IAnnot* object = CreateAnnotObject(dictionary, 0)) list->RemoveAnnot(object);
  }
  SetModified(true);
  return true;
}

bool CPage::ApplyRedaction(IAnnot* redaction) {
  IDictionary* page = GetDictionary();
  IArray* annots = page->GetArray("Annots");
  std::vector<IDictionary*> involved;
  if (redaction) {
    IDictionary* dictionary = DictionaryOfAnnot(redaction);
    if (AnnotSubtypeCode(dictionary) != AnnotKindRedact) ThrowEngineError(ErrorInvalidParam);
    if (!InArray(annots, dictionary)) return false;
    involved.push_back(dictionary);
  } else if (annots) {
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      IDictionary* dictionary = annots->GetDictionaryAt(i);
      if (dictionary && AnnotSubtypeCode(dictionary) == AnnotKindRedact) involved.push_back(dictionary);
    }
  }
  ISmartPtr<Graphics::CRegion> area = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  std::vector<IDictionary*> marked;
  for (IDictionary* dictionary : involved) {
    const uint32_t before = area->GetCount();
    AddRedactedArea(dictionary, *area);
    if (area->GetCount() > before) marked.push_back(dictionary);
  }
  if (area->GetCount() == 0) return false;

  CommitRichContent();
  bool changed = false;
  if (page->GetResolved("Contents")) {
    auto* content = static_cast<Content::CContentStream*>(GetContentStream());
    // Content read only in part may draw what lies under the area beyond the point where the
    // reading stopped: it is neither rewritten nor declared redacted.
    if (content && !content->IsValid()) ThrowEngineError(ErrorInvalidFormat);
    if (content) {
      IResources* resources = GetOwnResources();
      tq_rect box;
      GetPageBox(box);
      RemovalStateGuard guard;
      Content::InitContentRemovalState(guard.state, area.Get());
      changed = CoversBox(*area, box)
                    ? Content::CheckContentNotEmpty(guard.state, *content, resources, false)
                    : Content::ProcessContentOperators(guard.state, *content, resources, false);
      if (changed) {
        content->SetModified();
        ReleaseRichContent();
      }
    }
  }

  // What annotations show under the area goes with them.
  if (RemoveAnnotsInArea(area.Get())) changed = true;

  // The redactions go with their popups and replies, which would otherwise keep them (and the
  // text they hold) in the file; what they mark is drawn over with their overlay.
  CReplies* replies = GetReplies();
  for (IDictionary* dictionary : marked) {
    IAnnot* object = CreateAnnotObject(dictionary, 0);
    if (!object) continue;
    replies->RemoveReplies(object);
    if (IDictionary* popup = dictionary->GetDictionary("Popup")) {
      for (uint32_t i = annots->GetCount(); i-- > 0;) {
        if (annots->GetResolvedAt(i) == popup) annots->RemoveAt(i);
      }
      dictionary->Remove("Popup");
    }
    PrepareOverlay(dictionary, object);
  }
  bool flattened = false;
  if (redaction) {
    flattened = FlattenAnnotationsCore(AnnotKindRedact, 0, redaction, 1);
  } else if (!marked.empty()) {
    flattened = FlattenAnnotationsCore(AnnotKindRedact, 0, nullptr, 1);
  }
  // A redaction whose overlay could not be drawn has still done its work: it leaves the page.
  for (IDictionary* dictionary : marked) {
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      if (annots->GetResolvedAt(i) == dictionary) {
        annots->RemoveAt(i);
        flattened = true;
      }
    }
  }
  if (flattened) SetModified(true);
  return changed || flattened;
}

bool CPage::ReplaceText(uint32_t first, uint32_t last, const char16_t* replacement, uint32_t extractorFlags,
                        uint32_t options) {
  if (!replacement) ThrowEngineError(ErrorInvalidParam);
  CommitRichContent();
  Content::IContentStream* content = GetContentStream();
  if (!content) return false;
  tq_matrix matrix;
  GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  Content::CTextReplacer replacer(extractorFlags, options, std::u16string_view(replacement),
                                  GetDictionary()->GetDOM());
  const bool replaced = replacer.Run(first, last, content, GetResources(true, true), matrix);
  if (replaced) {
    static_cast<Content::CContentStream*>(content)->SetModified();
    ReleaseRichContent();
  }
  return replaced;
}

bool CPage::RemoveImage(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  CommitRichContent();
  // Resource names are bytes; the caller names them in UTF-8 terms.
  const AString key = WideToUtf8(WString(name));
  IResources* resources = GetResources(false, false);
  IDictionary* dictionary = resources ? resources->GetDictionary() : nullptr;
  IDictionary* xobjects = dictionary ? dictionary->GetDictionary("XObject") : nullptr;
  IStreamObject* image = xobjects ? xobjects->GetStream(std::string_view(key.data(), key.size())) : nullptr;
  if (!image || !HasName(image, "Subtype", "Image")) return false;
  IDOMService* dom = GetDictionary()->GetDOM();
  IUndoPDFTransaction* undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr;
  // With undo recording the stored content is the state undo returns to.
  if (undo) Compact(15);
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  if (!content) return false;
  resources = GetOwnResources();
  if (!Content::RemoveImageFromContent(resources, content, image, false)) return false;
  content->SetModified();
  ReleaseRichContent();
  if (undo) {
    Compact(1);
    undo->AddOperation(MakeRef<CUndoPageContent>(this).Get());
  }
  return true;
}

bool CPage::ConvertTextToOutlines(uint32_t options, bool includeAnnots, CFont* font) {
  CommitRichContent();
  ISmartPtr<Content::OutlineConversion> conversion =
      MakeRef<Content::OutlineConversion>(font, options & 0xFFFF, (options & Content::kOutlineNested) != 0);
  bool changed = false;
  IDictionary* page = GetDictionary();
  if (page->GetResolved("Contents")) {
    Content::IContentStream* content = GetContentStream();
    // The converted fonts leave the resources afterwards: other pages naming the same
    // dictionary keep theirs.
    IResources* resources = GetOwnResources();
    if (content && Content::ConvertContentTextToOutlines(*conversion, content, resources)) {
      changed = true;
      ReleaseRichContent();
    }
  }
  if (includeAnnots) {
    if (IArray* annots = page->GetArray("Annots")) {
      Content::CCompositeVectorizer vectorizer(*conversion);
      for (uint32_t i = 0; i < annots->GetCount(); ++i) {
        IDictionary* dictionary = annots->GetDictionaryAt(i);
        if (!dictionary) continue;
        auto* annot = dynamic_cast<IAnnotEx*>(CreateAnnotObject(dictionary, 0));
        if (annot && annot->VectorizeAppearances(&vectorizer) > 0) changed = true;
      }
    }
  }
  Content::CFontRemover::Run(*conversion);
  return changed;
}

IRefObject* CPage::ExtractTextObject(const TextOptions& options) {
  return Content::BuildTextRegions(this, options.flags).Detach();
}

}  // namespace PDF
}  // namespace TQ
