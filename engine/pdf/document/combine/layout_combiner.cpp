/*
 * Turns the pages of a layout into PDF pages of the target in two phases. CombinePage has inner
 * combiners copy the source pages that placeholders show, takes those copies out of the page tree
 * and adds a page that holds only its box. Finish lets the inner combiners fill the copies, builds
 * the layers, writes the page content with the copies drawn as forms, and then adds destinations,
 * links and outline as the flags ask. The steps pass results on through shared maps: m_layerMap
 * tells the page writer which layer to mark, and m_destNames tells links and outline items under
 * which name a destination was written.
 */
#include "engine/pdf/document/combine/layout_combiner.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Named destinations, outline and links come from the layout, not from the documents it shows.
constexpr uint32_t kNavigationFlags = CombineNamedDests | CombineOutlines | CombineLinks;

void LogStep(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) {
    LogLine line(log);
    line << "TQ: " << text << "\n";
  }
}

// A number as content operators take it: no exponent, at most six decimals.
void AppendNumber(std::string& out, double value) {
  // Infinities and NaN have no form in a content stream and become 0, as does anything below half
  // of the last printed decimal, such as 0.0000004.
  if (!std::isfinite(value) || std::fabs(value) < 5e-7) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string digits(text);
  // Trailing zeros go first, then a point left bare: "12.500000" becomes "12.5", and "100.000000"
  // becomes "100." and then "100". The zeros before the point survive because the trimming stops
  // at the point.
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.back() == '.') digits.pop_back();
  if (digits == "-0") digits = "0";
  out += digits;
  out += ' ';
}

// The cm operator multiplies into the current matrix rather than replacing it, so callers write
// this between q and Q to keep it from reaching what is drawn later.
void AppendMatrix(std::string& out, const tq_matrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) AppendNumber(out, v);
  out += "cm\n";
}

// Serves forms, layers and outline items alike. Null, or an object that is not attached to a
// dictionary, gives null, which callers take as a reason to leave the step out.
IDictionary* DictionaryOf(IRefObject* object) {
  auto* attached = dynamic_cast<IDocObject*>(object);
  return attached ? attached->GetDictionary() : nullptr;
}

// The form's own Matrix, identity when it has none or a damaged one.
tq_matrix FormMatrix(IDictionary* form) {
  tq_matrix matrix;
  IArray* values = form ? form->GetArray("Matrix") : nullptr;
  if (!values || values->GetCount() != 6) return matrix;
  double v[6];
  for (uint32_t i = 0; i < 6; ++i) {
    INumeric* number = values->GetNumericAt(i);
    // One entry that is no number discards the whole matrix, including the values read before it.
    if (!number) return tq_matrix();
    v[i] = number->GetReal();
  }
  matrix = tq_matrix(v);
  // Callers invert this matrix without checking, so a singular one, such as a scale of 0, must not
  // get through.
  return IsFinite(matrix) && matrix.IsInvertible() ? matrix : tq_matrix();
}

// A new array is set under the key before it is returned, so callers can add to the result at once
// and need not store it themselves.
IArray* EnsureArray(IDictionary* owner, const char* key, IObjectFactory* factory) {
  if (IArray* array = owner->GetArray(key)) return array;
  IArray* array = factory->CreateArray(false);
  owner->Set(key, array);
  return array;
}

IDictionary* EnsureDictionary(IDictionary* owner, const char* key, IObjectFactory* factory) {
  if (IDictionary* dictionary = owner->GetDictionary(key)) return dictionary;
  IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
  owner->Set(key, dictionary);
  return dictionary;
}

// The streams among a dictionary's values: the states of an appearance.
class CStreamCollector final : public IDictEnumerator {
 public:
  explicit CStreamCollector(tq_vector<IStreamObject*>& streams) : m_streams(streams) {}
  bool OnEntry(std::string_view, IObject* value) override {
    // States are usually references to streams, so the type is tested on the resolved object; a
    // value that is null or of another type is passed over.
    IObject* resolved = ResolveObject(value);
    if (resolved && resolved->GetType() == ObjectStream)
      m_streams.push_back(static_cast<IStreamObject*>(resolved));
    return true;
  }

 private:
  // Refers to the caller's vector, which has to outlive the collector.
  tq_vector<IStreamObject*>& m_streams;
};

// A PDF action of type URI: "S" names the type and "URI" holds the address as a byte string, which
// is why the wide text is converted to UTF-8 first.
IDictionary* MakeURIAction(IObjectFactory* factory, const WString& uri) {
  IDictionary* action = factory->CreateDictionary(nullptr, false);
  action->Set("S", factory->CreateName("URI", true, false));
  const AString bytes = WideToUtf8(uri);
  action->Set("URI", factory->CreateString(std::string_view(bytes.data(), bytes.size()), true, false));
  return action;
}

}  // namespace

// The content of one target page as it is written, with the names of what it draws.
struct CLayoutToPDFCombiner::PageWriter {
  IDictionary* page = nullptr;
  IDictionary* xobjects = nullptr;
  IDictionary* properties = nullptr;
  // Layout points (y downwards) to the page's PDF space.
  tq_matrix toPdf;
  // Operators gathered while the page is drawn; WritePage turns them into the "Contents" stream at
  // the end.
  std::string content;
  // One map for both XObjects and layer groups, so an object used several times on the page has
  // one name and one resource entry.
  tq_map<IDictionary*, std::string> names;
  uint32_t layoutIndex = 0;

  // The number comes from the size of the shared map, so it runs on across prefixes: a page that
  // first names a layer, then a decoration, then a source page gets OC1, Ly2 and Pg3. Entries are
  // never removed from the map, which keeps the names distinct.
  std::string NameOf(IDictionary* object, IDictionary* store, const char* prefix, IObjectFactory* factory) {
    auto found = names.find(object);
    if (found != names.end()) return found->second;
    const std::string name = prefix + std::to_string(names.size() + 1);
    store->Set(name, factory->CreateReference(object));
    names.emplace(object, name);
    return name;
  }
};

CLayoutToPDFCombiner::CLayoutToPDFCombiner(Layout::CLayoutDocument* layout, IDocumentEx* target,
                                           uint32_t flags)
    : m_target(target), m_flags(flags), m_layout(layout) {
  if (!layout || !target) ThrowEngineError(ErrorInvalidParam);
  m_dom = target->GetDOMService();
  IDocCollections* collections = m_dom ? m_dom->GetDocCollections() : nullptr;
  if (!collections) ThrowEngineError(ErrorInvalidParam);
  m_factory = m_dom->GetObjectStorage();
  m_pages = collections->GetPages();
  if (Viewer::IViewableDocument* source = layout->GetSourceViewable()) {
    const double resolution = source->GetResolution();
    // The range is tested before the cast because converting a double outside the range of
    // uint32_t is undefined. The fraction is cut off, so 96.5 gives 96; a value outside 1 to 65536
    // leaves the member as it was.
    if (std::isfinite(resolution) && resolution >= 1 && resolution <= 65536)
      m_resolution = static_cast<uint32_t>(resolution);
    m_sourcePageCount = source->GetPageCount();
  }
  LogStep("Init layout combine");
}

CLayoutToPDFCombiner::~CLayoutToPDFCombiner() = default;

// Layout page i goes to targetIndex + i. The status is asked before each page, so a false answer
// keeps the pages added so far, and Finish can still complete them.
void CLayoutToPDFCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                           ICombineStatus* status) {
  const uint32_t count = m_layout->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) break;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

// Finds or makes the record of the document a placeholder shows: its inner combiner and the map
// from source page to copied page. A placeholder without a document of its own falls back to the
// layout's source, which is kept in m_source; the others are kept by document in m_refDocs. The
// result is null when nothing can be copied, and it is borrowed from those members.
CRefDocInfo* CLayoutToPDFCombiner::InfoFor(Layout::CPlaceholder* placeholder) {
  IBaseDocument* document = placeholder->GetRefDocument();
  Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
  if (!document) {
    // The flag is separate from m_source so that a null result is remembered too and the source is
    // not asked for a combiner again.
    if (m_sourceChecked) return m_source.Get();
    m_sourceChecked = true;
    ISmartPtr<IBaseDocument> source = m_layout->GetSource();
    document = source.Get();
    viewable = m_layout->GetSourceViewable();
  } else {
    auto found = m_refDocs.find(document);
    // The entry may be null: a document that gave no combiner is stored as such and not tried a
    // second time.
    if (found != m_refDocs.end()) return found->second.Get();
  }
  ISmartPtr<CRefDocInfo> info;
  // A document that is the target itself (a layout that shows its own output) cannot be
  // copied into itself: its placeholders stay empty.
  auto* pdf = dynamic_cast<IDocumentEx*>(document);
  if (document && viewable && !(pdf && pdf->GetDOMService() == m_dom)) {
    // The navigation bits are masked out because the layout supplies these parts itself: flags of
    // 0x3F reach the inner combiner as 0x2C, which leaves form, layers and structure.
    auto combiner =
        ISmartPtr<ICombiner>::Adopt(viewable->CreatePDFCombiner(m_target, m_flags & ~kNavigationFlags));
    if (combiner) info = MakeRef<CRefDocInfo>(combiner.Get());
  }
  if (placeholder->GetRefDocument())
    m_refDocs.emplace(document, info);
  else
    m_source = info;
  return info.Get();
}

// Copies the source pages that this layout page shows, then adds the target page with nothing but
// its box. The content has to wait for Finish, since the copies are not filled before that.
void CLayoutToPDFCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  // A target index equal to the page count is allowed and appends the page.
  if (pageIndex >= m_layout->GetPageCount() || targetIndex > m_pages->GetCount())
    ThrowEngineError(ErrorOutOfRange);
  Layout::CPage* page = m_layout->GetPageAt(pageIndex);
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    Layout::CPlaceholder* placeholder = page->GetPlaceholderAt(i);
    const int32_t shown = placeholder->GetPageIndex();
    // A negative index means the placeholder shows no page.
    if (shown < 0) continue;
    CRefDocInfo* info = InfoFor(placeholder);
    if (!info) continue;
    auto& map = info->GetPageMap();
    // A source page shown by several placeholders, on this layout page or on another, is copied
    // once and shared.
    if (map.count(static_cast<uint32_t>(shown))) continue;
    // The copy is made in the tree, where the combiner expects its pages, and taken out at
    // once: it stays an object of the target, filled when that combiner finishes.
    info->GetCombiner()->CombinePage(static_cast<uint32_t>(shown), targetIndex, annotKinds);
    // The dictionary has to be picked up before the deletion, after which this index no longer
    // stands for the copy. Taking the copy out at once also keeps the index valid for the next
    // one: with 4 pages and index 2, each copy makes 5 and then 4 again, and only the layout page
    // inserted below stays.
    map[static_cast<uint32_t>(shown)] = m_pages->GetPageDictionaries()[targetIndex];
    m_pages->DeletePage(targetIndex);
  }
  IDictionary* added = m_pages->InsertNewPageDictionary(targetIndex);
  // The box starts at the origin with the layout page's size, which lets WritePage convert
  // coordinates with nothing but a flip by the height.
  added->Set("MediaBox", MakeRectArray(m_factory, tq_rect(0, 0, page->GetWidth(), page->GetHeight())));
  m_added.push_back({pageIndex, added});
}

// Runs once, in an order the steps depend on: copies before the forms made from them, layers
// before the pages that refer to them, destinations before the links and outline items that name
// them.
void CLayoutToPDFCombiner::Finish() {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  // Set before the work starts, so that after an exception neither a second Finish nor a further
  // CombinePage can run on a half-built target.
  m_finished = true;
  LogStep("Begin layout combine");
  // The copied pages get their content here; WritePage makes forms of them and would otherwise
  // find them unfilled.
  if (m_source) m_source->GetCombiner()->Finish();
  for (auto& [document, info] : m_refDocs)
    if (info) info->GetCombiner()->Finish();
  LogStep("Combine layers");
  // Fills m_layerMap, from which the page writer takes the group for each marked piece of content.
  CombineLayers();
  LogStep("Write pages");
  for (const AddedPage& added : m_added) WritePage(added);
  // This is the step that fills m_destNames. Without the flag the map stays empty, and links and
  // outline items that lead to a named destination find no target below.
  if (m_flags & PDF::CombineNamedDests) {
    LogStep("Combine named destinations");
    CombineNamedDests();
  }
  if (m_flags & PDF::CombineLinks) {
    LogStep("Combine links");
    CombineLinks();
  }
  if (m_flags & PDF::CombineOutlines) {
    LogStep("Combine outline");
    CombineOutlines();
  }
  m_dom->SetModified(ModifyReasonEdit);
}

// --- layers ---

void CLayoutToPDFCombiner::CombineLayers() {
  Layout::CLayoutLayer* root = m_layout->GetRootLayer();
  // The root only holds the top layers and gets no counterpart in the target.
  if (!root || !root->GetFirstChildLayer()) return;
  CombineLayer(root, nullptr, 0);
}

// Merges the children of a layout layer into the target by name: a layer of the same name under
// the same parent is reused, otherwise one is added. Each layer is handled before its children,
// because the children need it as their parent.
void CLayoutToPDFCombiner::CombineLayer(Layout::CLayoutLayer* layer, INamedLayer* parent, uint32_t depth) {
  // Deeper trees keep their upper levels. The layer order is written as arrays nested one level
  // per layer level, and readers stop parsing arrays nested much past 200 levels: half the walk's
  // depth stays within what they read.
  constexpr uint32_t kMaxLayerDepth = CWalkGuard::kMaxDepth / 2;
  if (depth >= kMaxLayerDepth) return;
  CLayers* layers = m_dom->GetDocCollections()->GetLayers();
  for (Layout::CLayoutLayer* child = layer->GetFirstChildLayer(); child; child = child->GetNextSibling()) {
    const WString name = child->GetNameText();
    // A layer without a name is left out together with its sublayers. Content on them has no entry
    // in m_layerMap and is drawn unmarked, so it always shows.
    if (name.empty()) continue;
    auto target = ISmartPtr<INamedLayer>::Adopt(layers->FindChildByName(name.c_str(), parent));
    if (!target) {
      target = ISmartPtr<INamedLayer>::Adopt(layers->AddLayer(name.c_str()));
      // AddLayer is given only the name, so the place below the parent is set in this second call;
      // a null parent stands for the top level.
      layers->MoveInOrder(target.Get(), nullptr, parent);
    }
    // This applies to a reused layer as well, so the layout's visibility replaces the one the
    // target had.
    target->SetVisible(child->IsVisible());
    m_layerMap[child] = target;
    CombineLayer(child, target.Get(), depth + 1);
  }
}

// --- pages ---

IXOFormEx* CLayoutToPDFCombiner::PageForm(IDictionary* copied) {
  // One form for each copied page, so that repeated placements draw the same XObject instead of
  // copying its data.
  auto found = m_pageForms.find(copied);
  if (found != m_pageForms.end()) return found->second.Get();
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(copied);
  // The copy left the page tree: its content stream can become the form itself, unless another
  // copied page shares that stream and made it a form of its own box already.
  IObject* contents = copied->GetResolved("Contents");
  // Only a single stream can be taken over; "Contents" given as an array of streams leads to a
  // form with a stream of its own. The insert comes last in the condition so that only a stream
  // that can be reused is claimed.
  const bool reuse = contents && contents->GetType() == ObjectStream && m_formStreams.insert(contents).second;
  auto form = ISmartPtr<IXOFormEx>::Adopt(page->MakeFormXObject(m_dom, reuse));
  // The map holds the reference; the returned pointer is borrowed from it.
  m_pageForms.emplace(copied, form);
  return form.Get();
}

// Writes content in painting order: the page's back decoration, the placeholders by index, then
// the over decoration, so later parts cover earlier ones.
void CLayoutToPDFCombiner::WritePage(const AddedPage& added) {
  Layout::CPage* layoutPage = m_layout->GetPageAt(added.layoutIndex);
  PageWriter writer;
  writer.page = added.page;
  writer.layoutIndex = added.layoutIndex;
  const double height = layoutPage->GetHeight();
  // Maps y to height - y: on a page 842 high the layout point (100, 42) becomes (100, 800).
  writer.toPdf = tq_matrix(1, 0, 0, -1, 0, height);
  IDictionary* resources = EnsureDictionary(added.page, "Resources", m_factory);
  writer.xobjects = EnsureDictionary(resources, "XObject", m_factory);
  writer.properties = EnsureDictionary(resources, "Properties", m_factory);

  // The index -1 tells that this decoration belongs to the page and not to a placeholder.
  DrawDecoration(writer, layoutPage->GetBack().Get(), layoutPage->GetDecoLayer(false), 0, 0, -1);
  for (uint32_t i = 0; i < layoutPage->GetPlaceholderCount(); ++i)
    DrawPlaceholder(writer, layoutPage->GetPlaceholderAt(i), i);
  DrawDecoration(writer, layoutPage->GetOver().Get(), layoutPage->GetDecoLayer(true), 0, 0, -1);

  // The dictionaries were created ahead so that names could be entered while drawing; those that
  // stayed empty are taken out again.
  if (writer.xobjects->GetCount() == 0) resources->Remove("XObject");
  if (writer.properties->GetCount() == 0) resources->Remove("Properties");
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  // A page without any content still gets a stream, only an empty one.
  if (!writer.content.empty())
    data->Write(writer.content.data(), static_cast<uint32_t>(writer.content.size()));
  // Writing left the position at the end, and the data has to be read from its start.
  data->Rewind();
  IStreamObject* stream = CreateFlateStream(m_dom, data.Get());
  added.page->Set("Contents", m_factory->CreateReference(stream));
}

namespace {

// Opens optional-content marked content for `group` (nothing without one); true when opened.
bool BeginLayer(std::string& content, const std::string& name) {
  // The result tells the caller whether to write EMC afterwards: each BDC needs exactly one, and
  // an EMC without a BDC would break the content stream.
  if (name.empty()) return false;
  content += "/OC /" + name + " BDC\n";
  return true;
}

}  // namespace

// Draws the source page as a form clipped to the placeholder's rectangle, with the placeholder's
// own decorations behind and in front of it. It only looks up what CombinePage prepared and makes
// no combiner or copy; a placeholder without a copied page is skipped together with its
// decorations.
void CLayoutToPDFCombiner::DrawPlaceholder(PageWriter& writer, Layout::CPlaceholder* placeholder,
                                           uint32_t index) {
  const int32_t shown = placeholder->GetPageIndex();
  if (shown < 0) return;
  CRefDocInfo* info = placeholder->GetRefDocument() ? nullptr : m_source.Get();
  if (placeholder->GetRefDocument()) {
    auto found = m_refDocs.find(placeholder->GetRefDocument());
    if (found != m_refDocs.end()) info = found->second.Get();
  }
  if (!info) return;
  auto copied = info->GetPageMap().find(static_cast<uint32_t>(shown));
  if (copied == info->GetPageMap().end()) return;
  IXOFormEx* form = PageForm(copied->second);
  IDictionary* formDictionary = DictionaryOf(static_cast<IRefObject*>(form));
  if (!formDictionary) return;

  // Placeholders show a page as the viewer draws it: the page's own matrix at the resolution of
  // its document's viewable form, then the placeholder's matrix, then the rectangle's origin.
  Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
  if (!viewable) viewable = m_layout->GetSourceViewable();
  const double resolution = viewable ? viewable->GetResolution() : 72;
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(copied->second);
  tq_matrix pageMatrix;
  page->GetPageMatrix(pageMatrix, 0, std::isfinite(resolution) && resolution > 0 ? resolution : 72, 1, 0, 0);
  const tq_rect rect = placeholder->GetRect();
  // The steps below are each applied after the ones before, from page space through layout space
  // to the target page, so their order cannot be changed.
  tq_matrix placement = pageMatrix;
  placement.Multiply(placeholder->GetMatrix(), true);
  placement.Translate(rect.x, rect.y, true);
  placement.Multiply(writer.toPdf, true);
  // Do applies the form's Matrix first: the cm takes it back out.
  tq_matrix inverse = FormMatrix(formDictionary);
  inverse.Invert();
  // The inverse comes first: if the form's Matrix moves by (10, 0), the cm starts by moving (-10,
  // 0), the two cancel out, and the content ends up where the placement puts it.
  tq_matrix drawing = inverse;
  drawing.Multiply(placement, true);
  if (!IsFinite(drawing)) return;

  // Annotations lie in page space and are not drawn through Do, so they take the placement itself,
  // without the inverse of the form's Matrix.
  ImportAnnotations(writer, copied->second, placement);

  std::string layer;
  // A placeholder on no layer, or on one that was not carried over, is drawn without marks.
  auto mapped = m_layerMap.find(placeholder->GetLayer());
  if (placeholder->GetLayer() && mapped != m_layerMap.end()) {
    IDictionary* group = DictionaryOf(mapped->second.Get());
    if (group) layer = writer.NameOf(group, writer.properties, "OC", m_factory);
  }
  const bool marked = BeginLayer(writer.content, layer);
  // Drawn inside the marked content, so decorations are switched on and off with the layer of
  // their placeholder, and before the clip, so they may reach beyond its rectangle.
  DrawDecoration(writer, placeholder->GetBack().Get(), placeholder->GetDecoLayer(false), rect.x, rect.y,
                 static_cast<int32_t>(index));
  // The clip is given in page space because it is written before the cm. A rectangle at (50, 100)
  // of 200 × 300 on a page 842 high covers y from 442 to 742.
  tq_rect clip = rect;
  writer.toPdf.TransformRect(clip);
  // The q and Q pair confines both the clip and the matrix to this form.
  writer.content += "q\n";
  for (double v : {clip.x, clip.y, clip.width, clip.height}) AppendNumber(writer.content, v);
  writer.content += "re W n\n";
  AppendMatrix(writer.content, drawing);
  writer.content += "/" + writer.NameOf(formDictionary, writer.xobjects, "Pg", m_factory) + " Do\nQ\n";
  DrawDecoration(writer, placeholder->GetOver().Get(), placeholder->GetDecoLayer(true), rect.x, rect.y,
                 static_cast<int32_t>(index));
  if (marked) writer.content += "EMC\n";
}

// Draws one decoration as a form, shifted by (x, y) in layout points: the origin of the
// placeholder's rectangle, or zero for the page's own. Unlike a source page it is not clipped. A
// missing or empty element writes nothing.
void CLayoutToPDFCombiner::DrawDecoration(PageWriter& writer, Layout::IDecoElement* element,
                                          Layout::ILayer* layer, double x, double y,
                                          int32_t placeholderIndex) {
  if (!element) return;
  ::TQ::Content::IRichContentEx* content = element->GetContent();
  ::TQ::Content::IRichCollectionEx* root = element->GetRootCollection();
  if (!content || !root || root->GetCount() == 0) return;
  // An element with auto text shows something of its own on every page; one without draws alike
  // everywhere and is written once.
  const bool perPage =
      m_layout->ExpandDecoAutoText(element, static_cast<int32_t>(writer.layoutIndex), placeholderIndex);
  ISmartPtr<IXOFormEx> form;
  if (!perPage) {
    // Keyed by element, so a decoration shared by many pages is stored once and each page only
    // refers to it.
    auto found = m_layerForms.find(element);
    if (found != m_layerForms.end()) form = found->second;
  }
  if (!form) {
    form = RichObjectToFormXObject(m_dom, content, m_flags & kFlagSkipAutoTextMarks);
    if (!perPage) m_layerForms.emplace(element, form);
  }
  IDictionary* formDictionary = DictionaryOf(static_cast<IRefObject*>(form.Get()));
  if (!formDictionary) return;
  tq_rect box{0, 0, 0, 0};
  tq_matrix matrix;
  // Only an extended element brings a matrix of its own; for others the identity stays, and the
  // content is placed unscaled at (x, y).
  if (auto* extended = dynamic_cast<Layout::IDecoElementEx*>(element)) {
    extended->GetFitMatrix(box, matrix);
  } else {
    element->GetContentBox(box);
  }
  matrix.Translate(x, y, true);
  matrix.Multiply(writer.toPdf, true);
  // Generated content is written upside down into its box, for PDF's upward y: that flip
  // comes out again so that the form stands as the content does.
  tq_matrix drawing;
  ::TQ::Content::IRichContentProvider* provider = content->GetProvider();
  if (provider && provider->GetType() == ::TQ::Content::ProviderGenerated) {
    tq_rect page{};
    if (!content->GetPageBox(page)) page = tq_rect(0, 0, 0, 0);
    // Mirrors y within the box, which maps onto itself: with a box from y = 10 and a height of
    // 100, 10 becomes 110 and 110 becomes 10.
    drawing = tq_matrix(1, 0, 0, -1, 0, 2 * page.y + page.height);
  }
  // The parts apply in this order: the form's Matrix taken out, the flip for generated content,
  // the fit and shift in layout space, and last the change to PDF space.
  tq_matrix inverse = FormMatrix(formDictionary);
  inverse.Invert();
  inverse.Multiply(drawing, true);
  inverse.Multiply(matrix, true);
  if (!IsFinite(inverse)) return;

  std::string name;
  auto mapped = m_layerMap.find(layer);
  if (layer && mapped != m_layerMap.end()) {
    if (IDictionary* group = DictionaryOf(mapped->second.Get()))
      name = writer.NameOf(group, writer.properties, "OC", m_factory);
  }
  const bool marked = BeginLayer(writer.content, name);
  writer.content += "q\n";
  AppendMatrix(writer.content, inverse);
  writer.content += "/" + writer.NameOf(formDictionary, writer.xobjects, "Ly", m_factory) + " Do\nQ\n";
  if (marked) writer.content += "EMC\n";
}

// Puts the annotations of a copied page onto the target page, since drawing the page as a form
// shows its content only.
void CLayoutToPDFCombiner::ImportAnnotations(PageWriter& writer, IDictionary* copied,
                                             const tq_matrix& placement) {
  IArray* annots = copied->GetArray("Annots");
  if (!annots || annots->GetCount() == 0) return;
  // The annotations follow the page as it is drawn: from its own space onto the target page.
  const tq_matrix& transform = placement;
  // The shift is dropped for appearances because a viewer fits the transformed appearance box into
  // "Rect" and so supplies the position itself; scale and rotation have to be in the appearance's
  // Matrix.
  tq_matrix linear = transform;
  linear.e = linear.f = 0;
  const bool copy = !m_annotsTaken.insert(copied).second;
  IArray* target = EnsureArray(writer.page, "Annots", m_factory);
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    IDictionary* annot = annots->GetDictionaryAt(i);
    if (!annot) continue;
    IName* subtype = annot->GetName("Subtype");
    // A widget belongs to one field: only its first placement takes it.
    if (copy && subtype && subtype->GetValue() == "Widget") continue;
    if (copy) annot = static_cast<IDictionary*>(annot->Clone(m_factory, nullptr));
    if (!transform.IsIdentity()) {
      tq_rect rect = ReadRectArray(annot->GetArray("Rect"));
      transform.TransformRect(rect);
      annot->Set("Rect", MakeRectArray(m_factory, rect));
    }
    if (!linear.IsIdentity()) {
      if (IDictionary* appearances = annot->GetDictionary("AP")) {
        for (const char* key : {"N", "R", "D"}) {
          IObject* entry = appearances->GetResolved(key);
          tq_vector<IStreamObject*> streams;
          // An appearance entry is either one stream or a dictionary of streams by state, as check
          // boxes have for on and off; both end up in the same list.
          if (entry && entry->GetType() == ObjectStream) {
            streams.push_back(static_cast<IStreamObject*>(entry));
          } else if (entry && entry->GetType() == ObjectDictionary) {
            CStreamCollector collector(streams);
            ForEachDictEntry(&collector, static_cast<IDictionary*>(entry));
          }
          for (IStreamObject* stream : streams) {
            tq_matrix matrix = FormMatrix(stream);
            matrix.Multiply(linear, true);
            IArray* values = m_factory->CreateArray(false);
            for (double v : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
              values->Add(MakeNumber(m_factory, v));
            stream->Set("Matrix", values);
          }
        }
      }
    }
    // Replaces the reference to the copied page, which is not in the page tree.
    annot->Set("P", m_factory->CreateReference(writer.page));
    target->Add(m_factory->CreateReference(annot));
  }
}

// --- navigation ---

IDictionary* CLayoutToPDFCombiner::TargetPage(int32_t layoutIndex) const {
  if (layoutIndex < 0) return nullptr;
  // The first match wins: if a layout page was added more than once, destinations lead to the one
  // added first. A page that was not added gives null, and callers then drop the destination.
  for (const AddedPage& added : m_added)
    if (added.layoutIndex == static_cast<uint32_t>(layoutIndex)) return added.page;
  return nullptr;
}

// An explicit destination from a point in layout coordinates, or null when the page is not among
// those added. The y value is turned over as in the page content: 42 on a page 842 high becomes
// 800.
IArray* CLayoutToPDFCombiner::MakeDest(int32_t layoutIndex, double x, double y) {
  IDictionary* page = TargetPage(layoutIndex);
  if (!page) return nullptr;
  const double height = m_layout->GetPageAt(static_cast<uint32_t>(layoutIndex))->GetHeight();
  IArray* dest = m_factory->CreateArray(false);
  dest->Add(m_factory->CreateReference(page));
  dest->Add(m_factory->CreateName("XYZ", true, false));
  dest->Add(MakeNumber(m_factory, x));
  dest->Add(MakeNumber(m_factory, height - y));
  // A null zoom makes the viewer keep its current one.
  dest->Add(m_factory->CreateNull(false));
  return dest;
}

bool CLayoutToPDFCombiner::HasNamedDest(const WString& name) {
  return m_dom->GetDocCollections()->GetNamedDests()->GetDest(name.c_str()) != nullptr;
}

// Writes the layout's bookmarks as named destinations and records in m_destNames the name each one
// got.
void CLayoutToPDFCombiner::CombineNamedDests() {
  CNamedDests* dests = m_dom->GetDocCollections()->GetNamedDests();
  for (auto& [name, bookmark] : m_layout->GetBookmarks()) {
    if (name.empty() || !bookmark) continue;
    IDictionary* page = TargetPage(bookmark->GetPage());
    if (!page) continue;
    // A name the target has already is kept for its own destination; the layout's takes the
    // first free "name (n)", and its links and outline items follow.
    WString unique = name;
    // With "Intro" taken, the name becomes "Intro (2)", and "Intro (3)" if that is taken as well;
    // each try starts again from the original name.
    for (uint32_t n = 2; HasNamedDest(unique); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      unique = name + WString(suffix.begin(), suffix.end());
    }
    const tq_rect& rect = bookmark->GetRect();
    const double height = m_layout->GetPageAt(static_cast<uint32_t>(bookmark->GetPage()))->GetHeight();
    ISmartPtr<CDest> dest = dests->AddDest(unique.c_str());
    dest->SetPage(CPage::GetOrCreatePage(page).Get());
    dest->SetFitType(DestFitXYZ);
    dest->SetParams(DestNoRight | DestNoBottom, rect.x, height - rect.y, 0, 0);
    // Recorded even when the name did not change, because links and outline items treat a name
    // missing here as one without a destination.
    m_destNames[name] = unique;
  }
}

// Makes a link annotation on each added page for the links of its layout page. A link inside the
// document whose target was not carried over is left out rather than written without a
// destination.
void CLayoutToPDFCombiner::CombineLinks() {
  for (const AddedPage& added : m_added) {
    Layout::CPage* page = m_layout->GetPageAt(added.layoutIndex);
    const tq_matrix toPdf(1, 0, 0, -1, 0, page->GetHeight());
    for (const ISmartPtr<Layout::CLink>& link : page->GetLinks()) {
      if (!link) continue;
      IDictionary* annot = m_factory->CreateDictionary(nullptr, false);
      if (auto* named = dynamic_cast<Layout::CLocalNamedLink*>(link.Get())) {
        auto found = m_destNames.find(named->GetName());
        if (found == m_destNames.end() || !HasNamedDest(found->second)) continue;
        annot->Set("Dest", m_factory->CreateTextString(found->second, false));
      } else if (link->GetKind() == Layout::LinkKindLocal) {
        tq_point point;
        const int32_t target = link->GetTarget(point);
        IArray* dest = MakeDest(target, point.x, point.y);
        if (!dest) continue;
        annot->Set("Dest", dest);
      } else {
        // Links of every remaining kind are written by their URI.
        annot->Set("A", MakeURIAction(m_factory, link->GetURI()));
      }
      tq_rect rect = link->GetRect();
      toPdf.TransformRect(rect);
      annot->Set("Type", m_factory->CreateName("Annot", true, false));
      annot->Set("Subtype", m_factory->CreateName("Link", true, false));
      annot->Set("Rect", MakeRectArray(m_factory, rect));
      IArray* border = m_factory->CreateArray(false);
      for (int i = 0; i < 3; ++i) border->Add(m_factory->CreateInteger(0));
      annot->Set("Border", border);
      annot->Set("P", m_factory->CreateReference(added.page));
      // WritePage has run already, so links are placed after the annotations imported from source
      // pages.
      EnsureArray(added.page, "Annots", m_factory)->Add(m_factory->CreateReference(annot));
    }
  }
}

void CLayoutToPDFCombiner::CombineOutlines() {
  ISmartPtr<Layout::COutlineItem> root = m_layout->GetOutline();
  // The root itself is not copied; its children become children of the target's outline root, next
  // to the items already there.
  if (!root || !root->GetFirstChild()) return;
  COutlineItem* target = m_dom->GetDocCollections()->GetOutlines();
  CopyOutline(root.Get(), target, 0);
}

// Copies the children of a layout item below a target item. Each copy is made first, then given
// its destination, then its own children, and removed at the end if it turned out to be of no use.
void CLayoutToPDFCombiner::CopyOutline(Layout::COutlineItem* item, IOutlineItemEx* parent, uint32_t depth) {
  // Deeper outlines than a walk may go keep their upper levels.
  if (depth >= CWalkGuard::kMaxDepth) return;
  for (Layout::COutlineItem* child = item->GetFirstChild().Get(); child; child = child->GetNextSibling()) {
    if (child->GetTitle().empty()) {
      // An item without a title gives its children to its parent.
      CopyOutline(child, parent, depth + 1);
      continue;
    }
    ISmartPtr<IOutlineItemEx> copy = parent->InsertChild(child->GetTitle().c_str(), nullptr);
    bool leads = false;
    Layout::CLink* link = child->GetLink();
    if (auto* named = dynamic_cast<Layout::CLocalNamedLink*>(link)) {
      auto found = m_destNames.find(named->GetName());
      // The name is looked up as it was written, so an item whose "Intro" became "Intro (2)"
      // follows it there.
      if (found != m_destNames.end() && HasNamedDest(found->second)) {
        copy->SetDestName(found->second.c_str());
        leads = true;
      }
    } else if (link && link->GetKind() == Layout::LinkKindLocal) {
      tq_point point;
      const int32_t target = link->GetTarget(point);
      if (IArray* dest = MakeDest(target, point.x, point.y)) {
        if (IDictionary* dictionary = DictionaryOf(copy.Get())) {
          dictionary->Set("Dest", dest);
          leads = true;
        }
      }
    } else if (link) {
      if (IDictionary* dictionary = DictionaryOf(copy.Get())) {
        dictionary->Set("A", MakeURIAction(m_factory, link->GetURI()));
        leads = true;
      }
    }
    CopyOutline(child, copy.Get(), depth + 1);
    // Decided only after the recursion, when it is known which children stayed. A heading that
    // leads nowhere is kept as long as it has a child; once all its children have been removed, it
    // goes too.
    if (!leads && !copy->GetFirstChild()) parent->RemoveChild(copy.Get());
  }
}

}  // namespace PDF
}  // namespace TQ
