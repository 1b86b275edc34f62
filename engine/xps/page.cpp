#include "engine/xps/page.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/graphics/drawing_context.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/documents.h"
#include "engine/xps/fixed_page_header.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/part_names.h"
#include "engine/xps/text_extractor.h"

namespace TQ::XPS {

namespace {

// The start of a page is inflated in steps until its start tag closes: the first holds the tag of
// nearly every page producers write (and leaves the inflater room for its fast loop, which wants
// a few hundred bytes), the last is the most the scan takes before it leaves the page to the full
// parse. Each step inflates from the start again, which costs less than keeping the inflate state
// of every page between steps.
constexpr uint32_t kHeaderReads[] = {1024, 8192, 64 * 1024};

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

}  // namespace

CPage::CPage(CDocument* document, AString partName) : m_document(document), m_name(std::move(partName)) {}

CPage::~CPage() = default;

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
  m_header.reset();
  m_document->TouchPage(this);
  return m_part.Get();
}

XML::Node* CPage::GetMarkup() { return GetPart()->GetDocument()->GetRoot(); }

void CPage::Commit() {
  if (m_part && m_part->IsModified() && m_document && m_document->GetPackage())
    m_document->GetPackage()->SavePart(m_part.Get());
}

void CPage::Unload() {
  if (!m_part) return;
  Commit();
  m_part.Reset();
  m_header.reset();
  if (m_document) m_document->ForgetPage(this);
}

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
    scan = ScanFixedPageHeader(bytes, got, got < size, *header);
    if (scan != HeaderScan::NeedMore) break;
  }
  if (scan != HeaderScan::Found) return nullptr;
  m_header = std::move(header);
  return m_header.get();
}

const char16_t* CPage::RootAttribute(const char16_t* name) {
  if (const FixedPageHeader* header = ScanHeader()) {
    const std::u16string_view wanted(name);
    if (wanted == u"Width") return header->hasWidth ? header->width.c_str() : nullptr;
    if (wanted == u"Height") return header->hasHeight ? header->height.c_str() : nullptr;
    return header->hasContentBox ? header->contentBox.c_str() : nullptr;
  }
  return GetMarkup()->GetAttribute(name);
}

double CPage::GetWidth() { return ReadSize(RootAttribute(u"Width"), kDefaultWidth); }
double CPage::GetHeight() { return ReadSize(RootAttribute(u"Height"), kDefaultHeight); }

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
    if (cursor == before || !std::isfinite(values[i])) return page;
  }
  const PageBox box{values[0], values[1], values[2], values[3]};
  if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || box.x + box.width > page.width ||
      box.y + box.height > page.height)
    return page;
  return box;
}

AString CPage::GetFolder() const {
  AString folder(m_name);
  if (folder.empty() || folder[0] != '/') folder.insert(folder.begin(), '/');
  return folder.substr(0, folder.rfind('/') + 1);
}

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
  ISmartPtr<Graphics::IGlyphsMeasure> measure = flags ? CreateMeasure() : nullptr;
  CTextExtractor extractor(this, flags, measure.Get());
  extractor.SetRange(0, UINT32_MAX, true);
  return extractor.ExtractPage(quads);
}

CLinks* CPage::GetLinks() {
  if (!m_links) m_links = std::make_unique<CLinks>(this);
  return m_links.get();
}

void CPage::GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double offsetX,
                          double offsetY) {
  const PageBox box = GetContentBox();
  const double scale = resolution / 96 * zoom;
  const int32_t turn = ((rotation % 360) + 360) % 360;
  matrix.SetIdentity();
  matrix.Translate(-(box.x + box.width / 2), -(box.y + box.height / 2), true);
  matrix.Scale(scale, scale, true);
  if (turn != 0) matrix.Rotate(turn, true);
  double halfWidth = scale * box.width / 2, halfHeight = scale * box.height / 2;
  if (turn % 180 != 0) std::swap(halfWidth, halfHeight);
  matrix.Translate(halfWidth + offsetX, halfHeight + offsetY, true);
}

bool CPage::DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  OPC::XmlPart* part = GetPart();
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  const WString name = OPC::OpcWide(m_name.c_str());
  Graphics::IRenderer* renderer = drawing->CreateXPSRenderer(part, package, name.c_str(), nullptr);
  const tq_rect box(0, 0, GetWidth(), GetHeight());
  return drawing->StartRendering(renderer, &matrix, &box, flags);
}

void CPage::ConvertFormat(int32_t format) {
  const WString base = OPC::OpcWide(m_name.c_str());
  ConvertMarkupFormat(GetMarkup(), base.c_str(), format);
  GetMarkup()->SetAttribute(u"xmlns", GetFormatName(NameMarkup, format));
}

}  // namespace TQ::XPS
