// The page's text queries: its text as one string and its text with a quadrilateral per
// character.
#include "engine/pdf/document/pages/page_text.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/annot_placement.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/text/text_lines.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// The page's content followed by the appearances drawing shows over it, each placed as drawing
// places it, read with resources of the walk's own: the page's, and a name for each appearance.
// Nothing of it is stored in the document.
class CAnnotatedContent final : public Content::IContentStream {
 public:
  CAnnotatedContent(CPage& page, Content::IContentStream* content, IResources* pageResources,
                    uint32_t kinds) {
    m_resources = pageResources;
    m_content = content;
    IDictionary* dictionary = page.GetDictionary();
    IArray* annots = dictionary->GetArray("Annots");
    IDOMService* dom = dictionary->GetDOM();
    if (!annots || !dom) return;
    tq_rect pageBox;
    page.GetPageBox(pageBox);
    tq_matrix view;
    page.GetPageMatrix(view, 0, 72, 1, 0, 0);
    // Drawing order: the other kinds as listed, widgets last.
    std::vector<IDictionary*> order, widgets;
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      try {
        IDictionary* annot = annots->GetDictionaryAt(i);
        const uint32_t kind = annot ? AnnotSubtypeCode(annot) : 0;
        if (!(kind & kinds)) continue;
        (kind == AnnotKindWidget ? widgets : order).push_back(annot);
      } catch (const CException&) {
        // An element that cannot be read is no annotation.
      }
    }
    order.insert(order.end(), widgets.begin(), widgets.end());
    IObjectFactory* factory = dictionary->GetObjectFactory();
    std::string placed;
    for (IDictionary* annot : order) {
      try {
        Place(annot, dom, factory, pageBox, view, placed);
      } catch (const CException&) {
        // An appearance that cannot be had costs its own text only.
      }
    }
    if (placed.empty()) return;
    // The page content runs inside q and is closed, whatever it leaves open or restores beyond.
    tq_array<Content::IOperator*>* ops = content ? content->GetOperators() : nullptr;
    const Content::ContentNesting nesting =
        ops ? Content::MeasureContentNesting(*ops) : Content::ContentNesting{};
    m_before = Parsed(dom, Content::WrapOpeningText(nesting));
    m_after = Parsed(dom, Content::WrapClosingText(nesting) + placed);
    Append(m_before->GetOperators());
    if (ops) Append(ops);
    Append(m_after->GetOperators());
    m_resources = CContentResources::FromDictionary(m_dictionary, nullptr);
  }

  // False when there is nothing to read but the content.
  bool HasAppearances() const { return m_after != nullptr; }
  IResources* GetResources() { return m_resources; }

  tq_array<Content::IOperator*>* GetOperators() override { return &m_operators; }
  Content::IContentFactory* GetFactory() override { return m_after->GetFactory(); }
  bool IsValid() override { return !m_content || m_content->IsValid(); }
  void SetModified() override {}

 private:
  void Place(IDictionary* annot, IDOMService* dom, IObjectFactory* factory, const tq_rect& pageBox,
             const tq_matrix& view, std::string& placed) {
    AnnotInfo info;
    AnnotInfoInit(info, annot);
    if (!AnnotInfoIsVisible(info, true)) return;
    if (IObject* oc = annot->GetResolved("OC"); oc && !IsOptionalContentVisible(dom, oc)) return;
    IStreamObject* const stored = AnnotInfoStoredAppearance(info, AppearanceNormal);
    ISmartPtr<IXOForm> form = AnnotInfoGetAppearance(info, true, AppearanceNormal, false);
    if (!form) return;
    AnnotPlacementRequest request;
    AnnotInfoGetRect(info, request.rect, pageBox, false);
    if (!form->GetBBox(request.bbox)) return;
    form->GetMatrix(request.formMatrix);
    request.inPageSpace = form->GetDictionary() != stored && AnnotKindBuildsInPageSpace(info.kind);
    if (info.flags & AnnotFlagNoRotate) request.turn = AnnotUprightTurn(view.c, view.d);
    AnnotPlacement placement;
    auto* stream = dynamic_cast<IStreamObject*>(form->GetDictionary());
    if (!stream || !PlaceAnnotAppearance(request, placement)) return;
    if (!m_dictionary) StartResources(factory);
    std::string name;
    do {
      name = "TQAnnot" + std::to_string(m_names++);
    } while (m_xobjects->Get(name));
    m_xobjects->Set(name, stream);
    m_forms.push_back(form);
    char text[64];
    placed += "q ";
    for (double v : {placement.matrix.a, placement.matrix.b, placement.matrix.c, placement.matrix.d,
                     placement.matrix.e, placement.matrix.f}) {
      std::snprintf(text, sizeof text, "%.6f ", std::isfinite(v) ? v : 0.0);
      placed += text;
    }
    placed += "cm /" + name + " Do Q\n";
  }

  // The page's resources copied entry by entry, with an XObject dictionary of their own.
  void StartResources(IObjectFactory* factory) {
    m_dictionary = factory->CreateDictionary(nullptr, false);
    m_xobjects = factory->CreateDictionary(nullptr, false);
    if (IDictionary* page = m_resources ? m_resources->GetDictionary() : nullptr) {
      for (uint32_t i = 0; i < page->GetCount(); ++i) {
        const DictEntry* entry = page->GetEntryAt(i);
        if (entry->first != "XObject")
          m_dictionary->Set(std::string_view(entry->first.data(), entry->first.size()), entry->second);
      }
      if (IDictionary* xobjects = page->GetDictionary("XObject")) {
        for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
          const DictEntry* entry = xobjects->GetEntryAt(i);
          m_xobjects->Set(std::string_view(entry->first.data(), entry->first.size()), entry->second);
        }
      }
    }
    m_dictionary->Set("XObject", m_xobjects);
  }

  static ISmartPtr<Content::CContentStream> Parsed(IDOMService* dom, const std::string& text) {
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    bytes->Write(text.data(), static_cast<uint32_t>(text.size()));
    bytes->Rewind();
    IStreamObject* stream = CreateFlateStream(dom, bytes.Get(), nullptr, FlateEffort::Stored);
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(1u);
    content->Parse(stream, nullptr);
    return content;
  }

  void Append(tq_array<Content::IOperator*>* ops) {
    for (uint32_t k = 0; k < ops->Count(); ++k) m_operators.Append((*ops)[k]);
  }

  Content::IContentStream* m_content = nullptr;
  IResources* m_resources = nullptr;
  IDictionary* m_dictionary = nullptr;
  IDictionary* m_xobjects = nullptr;
  uint32_t m_names = 0;
  std::vector<ISmartPtr<IXOForm>> m_forms;
  ISmartPtr<Content::CContentStream> m_before, m_after;
  tq_array<Content::IOperator*> m_operators;
};

}  // namespace

ISmartPtr<IStr> CPage::ExtractText(const TextOptions& options) {
  Content::IContentStream* content = GetContentStream();
  IResources* resources = GetResources(false, false);
  // Kept while the text is read: the appearances it reads after the content.
  std::optional<CAnnotatedContent> annotated;
  if (options.annotations) {
    annotated.emplace(*this, content, resources, options.annotations);
    if (annotated->HasAppearances()) {
      content = &*annotated;
      resources = annotated->GetResources();
    }
  }
  if (!(options.flags & Content::kTextGeometryFlags)) {
    Content::CTextExtractor extractor(options.flags);
    return CRefString::CreateFromWide(extractor.ExtractPlain(content, resources));
  }
  tq_matrix matrix;
  GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  Content::CTextGeometryExtractor extractor(options.flags);
  tq_rect crop;
  GetPageBox(crop);
  extractor.SetCropBox(crop);
  return CRefString::CreateFromWide(extractor.ExtractWithGeometry(content, resources, matrix));
}

IRefObject* CPage::GetTextRegions(const TextOptions& options) {
  // Content parsed only to read the text goes again: a search through a long document would
  // otherwise keep every page's operators. Content parsed before, or changed, stays.
  const bool parsed = m_content != nullptr;
  IRefObject* regions = Content::BuildTextRegions(this, options.flags).Detach();
  if (!parsed && m_content && !m_content->IsModified()) m_content = nullptr;
  return regions;
}

}  // namespace PDF
}  // namespace TQ
