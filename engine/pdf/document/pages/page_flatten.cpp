// Burning annotation appearances into the page content: each chosen annotation's appearance is
// placed as a form XObject (q, clip, cm, Do, Q) after the old content, which is wrapped in q and
// enough Q to close whatever it left open, and the annotation leaves "Annots".

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/annot_placement.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Neither Popup nor reply: those are never flattened.
constexpr uint32_t kFlattenableKinds = 0xEFFF7FFFu;

void LogFlatten(int32_t level, const char* text, int32_t code) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << " " << code << "\n";
}

// A number as content syntax: no exponent, at most six decimals, no trailing zeros.
void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  if (std::fabs(value) < 5e-7) value = 0;
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  out += s;
  out += ' ';
}

bool IsEmptyBox(const tq_rect& r) {
  return !(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
         !std::isfinite(r.x) || !std::isfinite(r.y);
}

IStreamObject* FlateStream(IDOMService* dom, const std::string& text) {
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(text.data(), static_cast<uint32_t>(text.size()));
  bytes->Rewind();
  return CreateFlateStream(dom, bytes.Get());
}

}  // namespace

bool CPage::FlattenAnnotations(uint32_t kinds, uint32_t flags, IAnnot* annot) {
  if (annot) kinds = annot->GetSubtype();
  IArray* annots = GetDictionary()->GetArray("Annots");
  // Redactions are flattened with their overlay when they are applied, not here: burning the
  // mark in would lose the request and leave the content under it.
  const uint32_t mask = kinds & kFlattenableKinds & ~static_cast<uint32_t>(AnnotKindRedact);
  if (!annots || annots->GetCount() == 0 || mask == 0) return false;
  CommitRichContent();
  return FlattenAnnotationsCore(mask, flags, annot, 0);
}

bool CPage::FlattenAnnotationsCore(uint32_t kinds, uint32_t flags, IAnnot* annot, int32_t appearance) {
  IDictionary* page = GetDictionary();
  IArray* annots = page->GetArray("Annots");
  if (!annots || annots->GetCount() == 0) return false;
  IDictionary* only = nullptr;
  if (annot) {
    auto* object = dynamic_cast<IDocObject*>(annot);
    only = object ? object->GetDictionary() : nullptr;
    if (!only) ThrowEngineError(ErrorInvalidParam);
  }
  IDOMService* dom = page->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);

  tq_rect pageBox;
  GetPageBox(pageBox);
  tq_matrix view;
  GetPageMatrix(view, 0, 72, 1, 0, 0);
  const int32_t choice = appearance ? AppearanceDown : AppearanceNormal;

  struct Placed {
    IStreamObject* appearance;
    tq_rect clip;
    tq_matrix matrix;
  };
  std::vector<Placed> placed;
  std::vector<IDictionary*> removed;
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    try {
      IDictionary* dictionary = annots->GetDictionaryAt(i);
      if (!dictionary) continue;
      AnnotInfo info;
      AnnotInfoInit(info, dictionary);
      if (only ? dictionary != only : (info.kind & kinds) == 0) continue;
      if ((flags & 2) && !AnnotInfoIsPrintable(info)) continue;
      if ((flags & 1) && !AnnotInfoIsVisible(info, false)) continue;
      if (flags & 4) {
        if (IObject* oc = dictionary->GetResolved("OC"); oc && !IsOptionalContentVisible(dom, oc)) continue;
      }
      tq_rect rect;
      AnnotInfoGetRect(info, rect, pageBox, (flags & 2) != 0);
      IStreamObject* stream = nullptr;
      // What the file stores, told apart from an appearance built here from the geometry.
      IStreamObject* const stored = AnnotInfoStoredAppearance(info, choice);
      if (!IsEmptyBox(rect)) {
        stream = AnnotInfoSelectAppearance(info, nullptr, choice, false);
        if (!stream) {
          IAnnot* object = AnnotInfoGetObject(info);
          if (object) stream = AnnotInfoSelectAppearance(info, object, choice, false);
        }
      }
      if (stream) {
        AnnotPlacementRequest request;
        request.rect = rect;
        ArrayToRect(stream->GetArray("BBox"), request.bbox);
        ArrayToMatrix(stream->GetArray("Matrix"), request.formMatrix);
        request.inPageSpace = stream != stored && AnnotKindBuildsInPageSpace(info.kind);
        if (info.flags & AnnotFlagNoRotate) request.turn = AnnotUprightTurn(view.c, view.d);
        AnnotPlacement placement;
        if (PlaceAnnotAppearance(request, placement)) {
          if (!stream->GetName("Subtype"))
            stream->Set("Subtype", page->GetObjectFactory()->CreateName("Form", true, false));
          placed.push_back({stream, placement.clip, placement.matrix});
        }
      }
      removed.push_back(dictionary);
    } catch (const CException& error) {
      // An annotation whose appearance cannot be had stays on the page; the others are flattened.
      LogFlatten(2, "Annotation not flattened", static_cast<int32_t>(error.GetCode()));
    }
  }

  bool drawn = false;
  if (!placed.empty()) {
    // Open q left by the old content are closed before the wrapper's own Q.
    Content::ContentNesting nesting;
    const bool hasContents = page->GetResolved("Contents") != nullptr;
    if (hasContents) {
      Content::IContentStream* content = GetContentStream();
      if (tq_array<Content::IOperator*>* ops = content ? content->GetOperators() : nullptr)
        nesting = Content::MeasureContentNesting(*ops);
    }
    // The parsed content is written back first and read again from the new streams next time.
    Compact(1);
    IResources* resources = GetResources(true, false);
    if (page->GetResolved("Resources") != resources->GetDictionary()) {
      resources->MakePrivate();
      resources = GetResources(true, true);
    }
    std::string text;
    if (hasContents) text = Content::WrapClosingText(nesting);
    int32_t counter = 0;
    for (const Placed& p : placed) {
      const AString name = resources->AddResource(ResourceXObject, p.appearance, counter);
      text += "q ";
      AppendNumber(text, p.clip.x);
      AppendNumber(text, p.clip.y);
      AppendNumber(text, p.clip.width);
      AppendNumber(text, p.clip.height);
      text += "re W n ";
      for (double v : {p.matrix.a, p.matrix.b, p.matrix.c, p.matrix.d, p.matrix.e, p.matrix.f})
        AppendNumber(text, v);
      text += "cm /";
      text.append(name.data(), name.size());
      text += " Do Q\n";
    }
    IObjectFactory* factory = page->GetObjectFactory();
    IStreamObject* appended = FlateStream(dom, text);
    IObject* contents = page->GetResolved("Contents");
    if (auto* array = dynamic_cast<IArray*>(contents)) {
      array->Insert(factory->CreateReference(FlateStream(dom, Content::WrapOpeningText(nesting))), 0);
      array->Add(factory->CreateReference(appended));
    } else if (dynamic_cast<IStreamObject*>(contents)) {
      IArray* array = factory->CreateArray(false);
      array->Add(factory->CreateReference(FlateStream(dom, Content::WrapOpeningText(nesting))));
      array->Add(factory->CreateReference(contents));
      array->Add(factory->CreateReference(appended));
      page->Set("Contents", array);
    } else {
      page->Set("Contents", factory->CreateReference(appended));
    }
    drawn = true;
  }

  // Removed after drawing, so that a failure above leaves the page as it was.
  if (!removed.empty()) {
    // One pass over "Annots", however many leave: the others keep their order.
    const std::unordered_set<const IObject*> gone(removed.begin(), removed.end());
    std::vector<IObject*> kept;
    kept.reserve(annots->GetCount());
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      const IObject* target = nullptr;
      try {
        target = annots->GetResolvedAt(i);
      } catch (const CException&) {
        // An element that cannot be read was not flattened: it stays as it is.
      }
      if (!target || !gone.contains(target)) kept.push_back(annots->GetAt(i));
    }
    if (kept.size() != annots->GetCount()) {
      annots->Clear();
      for (IObject* item : kept) annots->Insert(item, 0xFFFFFFFFu);
    }
  }
  for (IDictionary* dictionary : removed) {
    // A flattened widget leaves its field too.
    if (AnnotSubtypeCode(dictionary) == AnnotKindWidget) {
      IDocCollections* collections = dom->GetDocCollections();
      IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
      if (catalog && catalog->GetDictionary("AcroForm")) {
        if (CFormFields* form = collections->GetFormFields()) form->RemoveWidgetDictionary(dictionary);
      }
    }
  }
  if (drawn) m_content = nullptr;
  return drawn;
}

}  // namespace PDF
}  // namespace TQ
