/*
 * Gives access to one fixed page of an XPS document: its size, language, text, links, matrix,
 * drawing and edits. Size and content box queries go through RootAttribute, which answers from a
 * scan of the part's first bytes while the page is unparsed, and from the parsed root otherwise.
 * Everything that needs the tree calls GetPart, which parses once and drops the scanned header, so
 * edits are never hidden by it. Edits change only the parsed tree until Commit hands a modified
 * part to the package; Unload flushes, commits and then lets the tree go.
 */
#include "engine/xps/page.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_region.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/xps/annots.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/documents.h"
#include "engine/xps/fixed_page_header.h"
#include "engine/xps/links.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page_rich_provider.h"
#include "engine/xps/part_names.h"
#include "engine/xps/resource_scope.h"
#include "engine/xps/text_extractor.h"

namespace TQ::XPS {

namespace {

// The start of a page is inflated in steps until its start tag closes: the first holds the tag of
// nearly every page producers write (and leaves the inflater room for its fast loop, which wants
// a few hundred bytes), the last is the most the scan takes before it leaves the page to the full
// parse. Each step inflates from the start again, which costs less than keeping the inflate state
// of every page between steps.
constexpr uint32_t kHeaderReads[] = {1024, 8192, 64 * 1024};

// Null text, meaning the attribute is absent, gives the fallback. Text that is present must be one
// positive finite number with nothing after it but blanks: "816 " reads as 816, while "", "0" and
// "816px" raise ErrorInvalidFormat.
double ReadSize(const char16_t* text, double fallback) {
  if (!text) return fallback;
  const std::u16string_view view(text);
  const char16_t* cursor = view.data();
  const double value = ParseNumberAt(cursor, view.data() + view.size());
  while (cursor < view.data() + view.size() && (*cursor == u' ' || *cursor == u'\t')) ++cursor;
  if (cursor == view.data() || cursor != view.data() + view.size() || !std::isfinite(value) || value <= 0)
    ThrowEngineError(ErrorInvalidFormat);
  return value;
}

// The page's part, null when its name is outside the packaging grammar or names no part: the
// name is normalised once, as the package's OpenPart would normalise it.
ISmartPtr<OPC::Part> OpenPagePart(CPackage* package, const AString& name) {
  AString key;
  if (!NormalizePartName(name.c_str(), key)) return nullptr;
  return package->GetOPCPackage()->OpenPart(key.c_str());
}

// The same range ReadSize accepts. Infinity would pass the comparison alone, hence the finite
// test.
bool IsPageSize(double value) { return std::isfinite(value) && value > 0; }

// Six numbers in the order a, b, c, d, e, f, joined by commas, as a RenderTransform attribute
// takes them: a move by 10 and 20 is 1,0,0,1,10,20.
WString MatrixMarkup(const tq_matrix& matrix) {
  const double values[] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  WString text;
  for (size_t i = 0; i < 6; ++i) {
    if (i) text += u',';
    AppendMarkupNumber(text, values[i]);
  }
  return text;
}

bool IsElement(const XML::Node* node, std::u16string_view name) {
  // The name is tested for null first, because a string view must not be built from a null
  // pointer.
  return node->GetType() == XML::XmlElement && node->GetName() &&
         std::u16string_view(node->GetName()) == name;
}

// The elements the renderer draws at the top of a page, each under its own RenderTransform.
bool IsDrawnElement(const XML::Node* node) {
  return IsElement(node, u"Canvas") || IsElement(node, u"Path") || IsElement(node, u"Glyphs");
}

}  // namespace

CPage::CPage(CDocument* document, AString partName) : m_document(document), m_name(std::move(partName)) {}

CPage::~CPage() { ReleaseRichContent(); }

// Parses on the first call and returns the held part afterwards. Raises ErrorInvalidUse without a
// document or package, and ErrorInvalidFormat when the part is missing, is not markup or has a
// root other than FixedPage. The member is set only after these checks, so a failed call leaves
// the page unparsed and the next call tries again.
OPC::XmlPart* CPage::GetPart() {
  if (m_part) return m_part.Get();
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::Part> part = OpenPagePart(package, m_name);
  OPC::XmlPart* xml = part ? package->ReadMarkup(part.Get()) : nullptr;
  if (!xml) ThrowEngineError(ErrorInvalidFormat);
  XML::Node* root = xml->GetDocument()->GetRoot();
  if (!root || !root->GetName() || std::u16string_view(root->GetName()) != u"FixedPage")
    ThrowEngineError(ErrorInvalidFormat);
  m_part = ISmartPtr<OPC::XmlPart>(xml);
  // The scanned copy shows the bytes as stored; from here on WriteSize may change the tree, so the
  // size must be read from there.
  m_header.reset();
  m_document->TouchPage(this);
  return m_part.Get();
}

XML::Node* CPage::GetMarkup() { return GetPart()->GetDocument()->GetRoot(); }

// Does nothing for a page that is unparsed, unmodified or without a package.
void CPage::Commit() {
  if (m_part && m_part->IsModified() && m_document && m_document->GetPackage())
    m_document->GetPackage()->SavePart(m_part.Get());
}

void CPage::Unload() {
  if (!m_part) return;
  // Edits of the rich content go into the markup before it is dropped.
  FlushRichContent();
  // Must run while the part is still held: after the reset this page has no tree left to save.
  Commit();
  m_part.Reset();
  m_header.reset();
  if (m_document) m_document->ForgetPage(this);
}

// Null means "read the parsed tree instead", not that an attribute is missing. A successful scan
// is kept until GetPart parses the page or Unload drops it, so repeated size queries inflate
// nothing more.
const FixedPageHeader* CPage::ScanHeader() {
  if (m_part) return nullptr;
  // A page that left its document or package is refused as GetPart refuses it, scanned or not.
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) return nullptr;
  if (m_header) return m_header.get();
  // The part is found, and refused, as GetPart finds and refuses it.
  ISmartPtr<OPC::Part> part = OpenPagePart(package, m_name);
  if (!part) ThrowEngineError(ErrorInvalidFormat);
  // A part already parsed (changed, perhaps, and not yet written back) is read as parsed.
  auto* xml = part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
  ZIP::ArchiveEntry* entry = xml && !xml->HasDocument() ? xml->GetEntry() : nullptr;
  if (!entry || !entry->Data) return nullptr;
  CPackage::CheckMarkupLimits(xml);
  OPC::Package* opc = package->GetOPCPackage();
  auto header = std::make_unique<FixedPageHeader>();
  // The first step uses the stack; the vector allocates only for a page whose start tag does not
  // close within 1024 bytes.
  uint8_t first[kHeaderReads[0]];
  tq_vector<uint8_t> more;
  HeaderScan scan = HeaderScan::NeedMore;
  for (const uint32_t size : kHeaderReads) {
    uint8_t* bytes = first;
    if (size > sizeof first) {
      more.resize(size);
      bytes = more.data();
    }
    const uint32_t got = opc->ReadEntryStart(entry, bytes, size);
    // Fewer bytes than asked for means the part has ended, and the scanner is told so. A 700-byte
    // part is known complete at the first step; one of exactly 1024 bytes is not, and would need
    // the 8192 step if its tag were still open.
    scan = ScanFixedPageHeader(bytes, got, got < size, *header);
    if (scan != HeaderScan::NeedMore) break;
  }
  // A start tag still open after the last step, or one the scan gives up on, is not cached.
  // RootAttribute then parses the page, which also stops further scans.
  if (scan != HeaderScan::Found) return nullptr;
  m_header = std::move(header);
  return m_header.get();
}

// Call it with Width, Height or ContentBox only: the scanned branch answers any other name with
// the content box. The pointer belongs to the header or the tree, so use it before a call that may
// parse, edit or unload the page.
const char16_t* CPage::RootAttribute(const char16_t* name) {
  if (const FixedPageHeader* header = ScanHeader()) {
    const std::u16string_view wanted(name);
    if (wanted == u"Width") return header->hasWidth ? header->width.c_str() : nullptr;
    if (wanted == u"Height") return header->hasHeight ? header->height.c_str() : nullptr;
    return header->hasContentBox ? header->contentBox.c_str() : nullptr;
  }
  return GetMarkup()->GetAttribute(name);
}

XML::Node* CPage::EditableMarkup() {
  // GetPart returns a part it already holds without looking at the document, so this test is what
  // refuses edits on a parsed page that has lost its document or package.
  if (!m_document || !m_document->GetPackage()) ThrowEngineError(ErrorInvalidUse);
  return GetMarkup();
}

void CPage::NotifyChanged() {
  if (m_document) m_document->FireEvent(EventPageChanged, m_document->IndexOfPage(this));
}

void CPage::WriteSize(const char16_t* attribute, double value) {
  // Checked before the markup is touched: a refused size changes nothing and fires no event.
  if (!IsPageSize(value)) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = EditableMarkup();
  WString text;
  AppendMarkupNumber(text, value);
  root->SetAttribute(attribute, text.c_str());
  NotifyChanged();
}

void CPage::SetWidth(double width) { WriteSize(u"Width", width); }
void CPage::SetHeight(double height) { WriteSize(u"Height", height); }

WString CPage::GetLanguage() {
  const char16_t* language = GetMarkup()->GetAttribute(u"xml:lang");
  return language ? WString(language) : WString();
}

// Null is passed on as an empty string.
void CPage::SetLanguage(const char16_t* language) {
  EditableMarkup()->SetAttribute(u"xml:lang", language ? language : u"");
}

// With a name, the page's content moves into one new canvas that carries the matrix. Without one,
// the matrix is combined into the transform of each top-level Canvas, Path and Glyphs. The matrix
// and the new size are checked before the first edit, so a refused call leaves the markup as it
// was.
void CPage::WrapContent(const tq_matrix& matrix, bool resize, const char16_t* name) {
  const double values[] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  for (const double value : values)
    if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = EditableMarkup();
  tq_rect resized;
  if (resize) {
    // Only the width and height of the transformed box are used later. Doubling a box of 816 by
    // 1056 makes the page 1632 by 2112.
    const PageBox box = GetContentBox();
    resized = tq_rect(box.x, box.y, box.width, box.height);
    matrix.TransformRect(resized);
    if (!IsPageSize(resized.width) || !IsPageSize(resized.height)) ThrowEngineError(ErrorInvalidParam);
  }
  // The resources stay a direct child of the page in both branches, since they serve the page as a
  // whole.
  XML::Node* resources = FindPropertyElement(root, u"Resources", 0);
  if (name && *name) {
    // The canvas starts at the front, so that each node moved into it is at most third in the
    // page: the moves cost the same however many elements the page has.
    XML::Node* canvas = root->CreateChild(nullptr, u"Canvas", XML::XmlElement);
    canvas->SetAttribute(u"Name", name);
    canvas->SetAttribute(u"RenderTransform", MatrixMarkup(matrix).c_str());
    for (XML::Node* node = canvas->GetNextSibling(); node;) {
      // Taken before the move, because the node's sibling link changes once it sits in the canvas.
      XML::Node* next = node->GetNextSibling();
      if (node != resources) {
        root->RemoveChild(node);
        canvas->InsertChild(node, nullptr);
      }
      node = next;
    }
    if (resources) {
      root->RemoveChild(resources);
      root->InsertChild(resources, canvas);
    }
  } else {
    // Each element's transform is read as the renderer reads it, static resources included.
    CPackage* package = m_document ? m_document->GetPackage() : nullptr;
    ResourceScope scope(package, GetFolder());
    // The page's own dictionary has to be in scope, or a transform given as a reference into it
    // could not be resolved.
    if (XML::Node* dictionary = resources ? resources->FindChild(u"ResourceDictionary", UINT32_MAX) : nullptr)
      scope.PushDictionary(dictionary);
    for (XML::Node* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
      if (!IsDrawnElement(node)) continue;
      tq_matrix own;
      // Read before the attribute is overwritten below. With an own scale of 2 and a page move of
      // 10, x = 5 goes to 10 and then to 20, not to 30.
      const bool has = ReadTransformProperty(&scope, node, own, u"RenderTransform");
      // The element's own transform applies first, then the page's.
      const tq_matrix combined = has ? own.Multiplied(matrix) : matrix;
      // The property element's value is already part of the combined matrix; left in place, it
      // would set the same property a second time beside the attribute.
      if (XML::Node* property = FindPropertyElement(node, u"RenderTransform", 0)) node->RemoveChild(property);
      node->SetAttribute(u"RenderTransform", MatrixMarkup(combined).c_str());
    }
  }
  if (resize) {
    // Both values passed the size check above, so neither call refuses them. Each one fires its
    // own page-changed event.
    SetWidth(resized.width);
    SetHeight(resized.height);
  }
}

double CPage::GetWidth() { return ReadSize(RootAttribute(u"Width"), kDefaultWidth); }
double CPage::GetHeight() { return ReadSize(RootAttribute(u"Height"), kDefaultHeight); }

// A content box that is absent, malformed or reaches outside the page gives the whole page instead
// of an error; a bad Width or Height still raises. On a page of 816 by 1056, "10,10,800,1000" is
// accepted, as 810 and 1010 fit, while "10,10,816,1000" ends at 826 and gives the page.
PageBox CPage::GetContentBox() {
  const PageBox page{0, 0, GetWidth(), GetHeight()};
  const char16_t* text = RootAttribute(u"ContentBox");
  if (!text) return page;
  const std::u16string_view view(text);
  const char16_t* cursor = view.data();
  const char16_t* const end = view.data() + view.size();
  double values[4];
  for (int i = 0; i < 4; ++i) {
    while (cursor < end && (*cursor == u',' || *cursor == u' ')) ++cursor;
    const char16_t* before = cursor;
    values[i] = ParseNumberAt(cursor, end);
    // A cursor that did not move found no number, so "10,20" falls back to the page on the third
    // pass. Text after the fourth number is ignored.
    if (cursor == before || !std::isfinite(values[i])) return page;
  }
  const PageBox box{values[0], values[1], values[2], values[3]};
  if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || box.x + box.width > page.width ||
      box.y + box.height > page.height)
    return page;
  return box;
}

// Ends in a slash, and a missing leading slash is added first, so the search for the last one
// always succeeds: "/Documents/1/Pages/1.fpage" gives "/Documents/1/Pages/", and "1.fpage" gives
// "/".
AString CPage::GetFolder() const {
  AString folder(m_name);
  if (folder.empty() || folder[0] != '/') folder.insert(folder.begin(), '/');
  return folder.substr(0, folder.rfind('/') + 1);
}

// Null without a package; the text methods then run their extractor with no measure.
ISmartPtr<Graphics::IGlyphsMeasure> CPage::CreateMeasure() {
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) return nullptr;
  return ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(
      Graphics::CreateXPSGlyphsMeasure(package->GetResources(), GetFolder().c_str()));
}

WString CPage::GetText(uint32_t flags) {
  // Layout mode places separators from the measured runs, as the quads of GetTextRegion do.
  ISmartPtr<Graphics::IGlyphsMeasure> measure = flags ? CreateMeasure() : nullptr;
  CTextExtractor extractor(this, flags, measure.Get());
  return extractor.ExtractPage();
}

WString CPage::GetTextRegion(uint32_t flags, tq_vector<tq_quad>& quads) {
  // Declared before the extractor, which gets a plain pointer to it, so that it is destroyed after
  // the extractor.
  ISmartPtr<Graphics::IGlyphsMeasure> measure = flags ? CreateMeasure() : nullptr;
  CTextExtractor extractor(this, flags, measure.Get());
  extractor.SetRange(0, UINT32_MAX, true);
  return extractor.ExtractPage(quads);
}

IRefObject* CPage::CreateTextRegion(uint32_t flags) {
  tq_vector<tq_quad> quads;
  const WString text = GetTextRegion(flags, quads);
  ISmartPtr<Graphics::IRegionEx> region = CApp::Instance()->GetFactory()->CreateRegion();
  for (const tq_quad& quad : quads) region->Add(quad);
  // Pads the region to at least one quad per character: five characters with three quads get the
  // last quad twice more. With no quads at all, empty ones are added.
  for (size_t i = quads.size(); i < text.size(); ++i) region->Add(quads.empty() ? tq_quad{} : quads.back());
  return MakeRef<Content::CTextRegion>(region.Get(), std::u16string_view(text)).Detach();
}

// Made on first use and owned by the page; the caller must not delete it.
CLinks* CPage::GetLinks() {
  if (!m_links) m_links = std::make_unique<CLinks>(this);
  return m_links.get();
}

// Moves the centre of the content box to the origin, scales and turns it there, then shifts it so
// that its top left corner lands on the offset. At resolution 192 and zoom 1 the scale is 2: a box
// of 816 by 1056 turned by 90 has half sizes 1056 and 816 after the swap and fills 2112 by 1632.
// The fit is exact for quarter turns.
void CPage::GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double offsetX,
                          double offsetY) {
  const PageBox box = GetContentBox();
  const double scale = resolution / 96 * zoom;
  // The remainder keeps the sign of a negative angle, so a full turn is added before the second
  // one: -90 becomes 270, and 450 becomes 90.
  const int32_t turn = ((rotation % 360) + 360) % 360;
  matrix.SetIdentity();
  matrix.Translate(-(box.x + box.width / 2), -(box.y + box.height / 2), true);
  matrix.Scale(scale, scale, true);
  if (turn != 0) matrix.Rotate(turn, true);
  double halfWidth = scale * box.width / 2, halfHeight = scale * box.height / 2;
  if (turn % 180 != 0) std::swap(halfWidth, halfHeight);
  matrix.Translate(halfWidth + offsetX, halfHeight + offsetY, true);
}

// The context must also be an IDrawingContextEx, otherwise ErrorInvalidUse is raised. A filter of
// 0 leaves the annotation store unread.
bool CPage::DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                     uint32_t annotationFilter) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  // Edits of the rich content show in the drawing.
  FlushRichContent();
  OPC::XmlPart* part = GetPart();
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  const WString name = OPC::OpcWide(m_name.c_str());
  ISmartPtr<CAnnotsList> annotations;
  if (annotationFilter != 0 && package) {
    // A store that cannot be read costs the notes only: the page is drawn without them.
    try {
      annotations = package->GetAnnots()->GetPageList(this);
    } catch (const CException& e) {
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
        LogLine(log) << "TQ: XPS page " << m_name << ": its annotations could not be read (error "
                     << static_cast<int32_t>(e.GetCode()) << ")\n";
    }
  }
  Graphics::IRenderer* renderer = drawing->CreateXPSRenderer(part, package, name.c_str(), annotations.Get());
  // The renderer gets the whole page from its origin, not the content box.
  const tq_rect box(0, 0, GetWidth(), GetHeight());
  return drawing->StartRendering(renderer, &matrix, &box, flags);
}

// The bitmap covers the content box as the matrix places it, while DrawPage still renders the
// whole page through the same matrix. The drawing flags are those RenderBoxToBitmap hands to the
// callback, not the caller's directly.
Graphics::IBitmapDataEx* CPage::RenderToBitmap(const ColorRecord& background, const tq_matrix& matrix,
                                               uint32_t flags, uint32_t annotationFilter) {
  const PageBox content = GetContentBox();
  tq_rect device(content.x, content.y, content.width, content.height);
  matrix.TransformRect(device);
  return PDF::RenderBoxToBitmap(device, background, flags,
                                [&](Graphics::CD2DBitmapContext* context, uint32_t drawFlags) {
                                  return DrawPage(context, matrix, drawFlags, annotationFilter);
                                });
}

// Works on the parsed tree, so the part itself is written only by a later Commit or Unload.
void CPage::ConvertFormat(int32_t format) {
  const WString base = OPC::OpcWide(m_name.c_str());
  ConvertMarkupFormat(GetMarkup(), base.c_str(), format);
  GetMarkup()->SetAttribute(u"xmlns", GetFormatName(NameMarkup, format));
}

}  // namespace TQ::XPS
