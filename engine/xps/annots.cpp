/*
 * Reads and writes the annotations of an XPS package (highlights, text notes and ink notes) as XML
 * nodes in one annotations part. CAnnots finds or creates that part, wraps each usable element in
 * an object of the matching class and keeps the objects in a list that follows the markup. The
 * annotation objects hold little themselves: getters read the element and setters write it at
 * once, with a colour, text range or ink image cached on the side. The CAnnots queries call Load
 * first, so the part is not read until an annotation is asked for.
 */
#include "engine/xps/annots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/media/ink/ink_image.h"
#include "engine/os/system_tools.h"
#include "engine/xps/documents.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/text_extractor.h"

namespace TQ::XPS {

namespace {

// Load picks the relationship by comparing its whole Type with this string, and writes the same
// string when it adds one, so a change here would hide annotations already stored.
constexpr char16_t kAnnotationsType[] = u"http://schemas.microsoft.com/xps/2005/06/annotations";
// Kept without a leading slash because it is passed as a part name; Load adds the slash when it
// writes the relationship target.
constexpr char kPartName[] = "Annotations.xml";
constexpr char kContentType[] = "application/vnd.ms-package.annotations+xml";
constexpr char16_t kCoreNamespace[] = u"http://schemas.microsoft.com/windows/annotations/2003/11/core";
constexpr char16_t kBaseNamespace[] = u"http://schemas.microsoft.com/windows/annotations/2003/11/base";
constexpr char16_t kAnnotation[] = u"anc:Annotation";
constexpr char16_t kCargos[] = u"anc:Cargos";
constexpr char16_t kResource[] = u"anc:Resource";

void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: XPS annotations: " << what << "\n";
}

// A null on either side gives false, even null against null, so a missing attribute matches
// nothing.
bool Equal(const char16_t* a, const char16_t* b) { return a && b && std::u16string_view(a) == b; }

// A null parent gives null, which lets callers nest these calls to walk a path: with create false,
// the first missing step makes the whole path null instead of failing.
XML::Node* Child(XML::Node* parent, const char16_t* name, bool create) {
  return parent ? XML::XmlFindChildByName(parent, name, create, 0) : nullptr;
}

WString NewGuid() { return OPC::OpcWide(OS::CSystemTools::Instance()->CreateGuidText().c_str()); }

WString Now() {
  const AString text = FormatW3CDTF(GetCurrentDate(), nullptr);
  return OPC::OpcWide(text.c_str());
}

const char16_t* TypeName(int32_t kind) {
  switch (kind) {
    case AnnotHighlight:
      return u"anb:Highlight";
    case AnnotTextNote:
      return u"anb:TextStickyNote";
    case AnnotInkNote:
      return u"anb:InkStickyNote";
    default:
      return nullptr;
  }
}

// The kind a Type names: "anb:" and the letter after it.
int32_t KindOfType(const char16_t* type) {
  // Reading type[4] stays in bounds because the prefix test before it proves four characters are
  // there, so at worst it is the terminator. Null, another prefix or a bare "anb:" gives 0, which
  // Load treats as a kind to skip.
  if (!type || std::u16string_view(type).substr(0, 4) != u"anb:" || !type[4]) return 0;
  switch (type[4]) {
    case u'H':
      return AnnotHighlight;
    case u'I':
      return AnnotInkNote;
    case u'T':
      return AnnotTextNote;
    default:
      return 0;
  }
}

// "anc:Anchors" / "anc:Resource" / "anc:ContentLocator"; the resource gets an Id when made.
XML::Node* Locator(XML::Node* element, bool create) {
  // With create true, an existing resource that lacks an Id is given one too; with create false
  // the markup is left untouched and any missing step gives null.
  XML::Node* resource = Child(Child(element, u"anc:Anchors", create), kResource, create);
  if (resource && create && !resource->GetAttribute(u"Id")) resource->SetAttribute(u"Id", NewGuid().c_str());
  return Child(resource, u"anc:ContentLocator", create);
}

// The cargo of that name, made with a new Id when asked.
XML::Node* Cargo(XML::Node* element, const char16_t* name, bool create) {
  XML::Node* cargos = Child(element, kCargos, create);
  // Cargos share one element name and differ by their Name attribute, so a plain lookup by element
  // name would return the wrong one when a note holds both "Meta Data" and "Text Data".
  for (XML::Node* child = cargos ? cargos->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
    if (XML::XmlIsNodeNamed(child, kResource, XML::XmlElement) && Equal(child->GetAttribute(u"Name"), name))
      return child;
  if (!create) return nullptr;
  XML::Node* cargo = cargos->AppendChild(kResource, XML::XmlElement);
  cargo->SetAttribute(u"Name", name);
  cargo->SetAttribute(u"Id", NewGuid().c_str());
  return cargo;
}

void RemoveCargo(XML::Node* element, const char16_t* name) {
  // Looks up with create false, so removing a cargo that is not there does nothing and adds no
  // empty elements.
  if (XML::Node* cargo = Cargo(element, name, false)) cargo->GetParent()->RemoveChild(cargo);
}

WString FirstText(XML::Node* node) {
  XML::Node* text = node ? node->GetFirstChild() : nullptr;
  const char16_t* value = text ? text->GetText() : nullptr;
  return value ? WString(value) : WString();
}

// The first child node's text replaced, or a text node appended.
void SetFirstText(XML::Node* node, const char16_t* text) {
  XML::Node* first = node->GetFirstChild();
  if (first && first->GetType() == XML::XmlText) {
    first->SetText(text);
  } else {
    node->AppendText(text);
  }
}

ISmartPtr<CMemoryStream> DecodeBase64(const WString& text) {
  const AString narrow = OPC::OpcNarrow(text.c_str());
  return Base64DecodeToMemoryStream(narrow.data(), narrow.size());
}

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x80 matches no pattern and gets 0, which fails.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!length || i + length > bytes.size()) return false;
    // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the mask 0x1F
    // and the start value 3; adding the six bits 0x29 gives 0xE9.
    uint32_t value = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. It rejects overlong forms: C0
    // 80 decodes to 0, below the 0x80 that two bytes must reach. The test below also rejects
    // surrogates and values past 0x10FFFF.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// --- CAnnot ---

template <class I>
CAnnot<I>::CAnnot(CPackage* package, XML::Node* element, CPage* page)
    : m_package(package), m_element(element), m_page(page) {}

template <class I>
CAnnot<I>::~CAnnot() = default;

template <class I>
ISmartPtr<CDocument> CAnnot<I>::GetDocument() {
  CDocument* document = m_page ? m_page->GetDocument() : nullptr;
  return ISmartPtr<CDocument>(document);
}

template <class I>
ISmartPtr<CPage> CAnnot<I>::GetPage() {
  return m_page;
}

template <class I>
ISmartPtr<IStr> CAnnot<I>::GetId() {
  const char16_t* id = m_element->GetAttribute(u"Id");
  return id ? CRefString::Create(id) : nullptr;
}

template <class I>
void CAnnot<I>::SetId(const char16_t* id) {
  // Null and empty are both refused, so an Id cannot be blanked through this call.
  if (!id || !*id) ThrowEngineError(ErrorInvalidParam);
  m_element->SetAttribute(u"Id", id);
}

template <class I>
bool CAnnot<I>::GetCreationTime(DateRecord& date) {
  // False means the attribute is missing or does not parse as a date; a caller must check it
  // before using the record.
  const char16_t* text = m_element->GetAttribute(u"CreationTime");
  return text && ParseW3CDTF(text, date);
}

template <class I>
bool CAnnot<I>::GetLastModificationTime(DateRecord& date) {
  const char16_t* text = m_element->GetAttribute(u"LastModificationTime");
  return text && ParseW3CDTF(text, date);
}

template <class I>
void CAnnot<I>::SetLastModificationTime(const DateRecord& date) {
  // The setters for text, colour, range, popup and ink do not touch this attribute, so a caller
  // that edits an annotation has to set the time itself.
  m_element->SetAttribute(u"LastModificationTime", OPC::OpcWide(FormatW3CDTF(date, nullptr).c_str()).c_str());
}

template <class I>
void CAnnot<I>::Initialize(uint32_t pageNumber) {
  m_element->SetAttribute(u"Id", NewGuid().c_str());
  // Taken once so that both times are identical on a new annotation.
  const WString now = Now();
  m_element->SetAttribute(u"CreationTime", now.c_str());
  m_element->SetAttribute(u"LastModificationTime", now.c_str());
  // The page is stored as an item with Name="Value" and the number in its Value attribute, the
  // same path that Load follows. The number is zero-based and counts across the whole package.
  XML::Node* item = Child(Child(Locator(m_element, true), u"anb:PageNumber", true), u"anc:Item", true);
  item->SetAttribute(u"Name", u"Value");
  item->SetAttributeInt(u"Value", static_cast<int32_t>(pageNumber));
}

template <class I>
void CAnnot<I>::SetTextRange(Graphics::IRegion* region) {
  if (!region) ThrowEngineError(ErrorInvalidParam);
  // The caller's own region is kept as the cached range, so GetTextRange returns it with its
  // character boxes, while the markup below gets the merged lines.
  m_range = ISmartPtr<Graphics::IRegion>(region);
  // Character boxes become one box per line of text.
  ISmartPtr<Graphics::IRegion> lines = ISmartPtr<Graphics::IRegion>::Adopt(region->Clone(nullptr, false));
  lines->Merge(0.5);
  XML::Node* locator = Locator(m_element, true);
  XML::Node* range = Child(locator, u"anb:FixedTextRange", false);
  if (range) {
    // Emptied first, or segments of a longer earlier range would stay behind the new ones.
    range->ClearChildren();
  } else {
    range = locator->AppendChild(u"anb:FixedTextRange", XML::XmlElement);
  }
  // The count has to be the first item, because GetTextRange skips the first child without looking
  // at its name.
  XML::Node* count = range->AppendChild(u"anc:Item", XML::XmlElement);
  count->SetAttribute(u"Name", u"Count");
  count->SetAttributeInt(u"Value", static_cast<int32_t>(lines->GetCount()));
  for (uint32_t i = 0; i < lines->GetCount(); ++i) {
    tq_quad quad{};
    lines->GetAt(i, quad);
    // Points 0 and 2 are one end of the line and 1 and 3 the other, so each pair's midpoint lies
    // on the line's middle. Corners (10,14), (110,14), (10,26), (110,26) are stored as the segment
    // (10,20) to (110,20).
    const tq_point ends[2] = {{(quad.p[0].x + quad.p[2].x) / 2, (quad.p[0].y + quad.p[2].y) / 2},
                              {(quad.p[1].x + quad.p[3].x) / 2, (quad.p[1].y + quad.p[3].y) / 2}};
    CTextBuffer value;
    value.AppendNumberList(ends, 2, false);
    char16_t name[24];
    const std::string label = "Segment" + std::to_string(i);
    std::copy(label.begin(), label.end(), name);
    name[label.size()] = 0;
    XML::Node* segment = range->AppendChild(u"anc:Item", XML::XmlElement);
    segment->SetAttribute(u"Name", name);
    segment->SetAttribute(u"Value", value.GetText());
  }
}

template <class I>
ISmartPtr<Graphics::IRegion> CAnnot<I>::GetTextRange() {
  if (m_range) return m_range;
  // The region is cached before the markup is examined, so an annotation with no stored range or
  // no page yields an empty region, not null, and later calls return it without searching again.
  // HitTest relies on this.
  m_range = MakeRef<Graphics::CRegion>();
  XML::Node* range = Child(Locator(m_element, false), u"anb:FixedTextRange", false);
  if (!range || !m_page) return m_range;
  tq_vector<tq_quad> boxes;
  m_page->GetTextRegion(TextSpaces, boxes);
  // The first item is the count, written before the segments.
  for (XML::Node* item = range->GetFirstChild() ? range->GetFirstChild()->GetNextSibling() : nullptr; item;
       item = item->GetNextSibling()) {
    // There is room for a fifth number so that a list that is too long is told apart from a proper
    // one of four; anything but four is skipped.
    double v[5];
    if (ParseNumberList(item->GetAttribute(u"Value"), v, 5) != 4) continue;
    // The characters whose centres lie between the segment's ends, on its line.
    const double left = std::min(v[0], v[2]), right = std::max(v[0], v[2]);
    for (const tq_quad& box : boxes) {
      const tq_rect bounds = box.GetBounds();
      const double cx = bounds.x + bounds.width / 2, cy = bounds.y + bounds.height / 2;
      // The segment's height at the character's centre, which allows for sloping text: from
      // (10,20) to (110,30), a centre at x 60 gives y 25. A segment of no width uses its first y,
      // which avoids dividing by zero. A character is taken if its centre lies within half its
      // height of that y, with 0.5 units of slack.
      const double y = v[1] + (v[3] - v[1]) * (right > left ? (cx - v[0]) / (v[2] - v[0]) : 0);
      // Page text runs round its boxes; regions take the two long sides in turn.
      if (cx >= left - 0.5 && cx <= right + 0.5 && std::fabs(cy - y) <= bounds.height / 2 + 0.5)
        m_range->Add(tq_quad{{box.p[0], box.p[1], box.p[3], box.p[2]}});
    }
  }
  return m_range;
}

template <class I>
bool CAnnot<I>::HitTest(const tq_point& point) {
  return GetTextRange()->Contains(point.x, point.y);
}

// --- CPopup ---

namespace {

// The popup rectangle and the open state share this element, so setting one keeps the other.
XML::Node* MetaData(XML::Node* element, bool create) {
  return Child(Cargo(element, u"Meta Data", create), u"anb:MetaData", create);
}

}  // namespace

template <class I>
bool CPopup<I>::GetPopupRect(tq_rect& rect) {
  XML::Node* data = MetaData(this->m_element, false);
  if (!data) return false;
  const tq_rect read{data->GetAttributeDouble(u"anb:Left"), data->GetAttributeDouble(u"anb:Top"),
                     data->GetAttributeDouble(u"anb:Width"), data->GetAttributeDouble(u"anb:Height")};
  // A zero width or height counts as no popup rectangle. The result is copied out after this test,
  // so on false the caller's rect keeps its old value.
  if (read.width == 0 || read.height == 0) return false;
  rect = read;
  return true;
}

template <class I>
void CPopup<I>::SetPopupRect(const tq_rect& rect) {
  XML::Node* data = MetaData(this->m_element, true);
  data->SetAttributeDouble(u"anb:Left", rect.x);
  data->SetAttributeDouble(u"anb:Top", rect.y);
  data->SetAttributeDouble(u"anb:Width", rect.width);
  data->SetAttributeDouble(u"anb:Height", rect.height);
}

template <class I>
bool CPopup<I>::IsOpen() {
  XML::Node* data = MetaData(this->m_element, false);
  // The comparison is exact, so "true" in lower case reads as closed; SetOpen writes "True" or
  // "False" to match.
  return data && Equal(data->GetAttribute(u"anb:IsExpanded"), u"True");
}

template <class I>
void CPopup<I>::SetOpen(bool open) {
  MetaData(this->m_element, true)->SetAttribute(u"anb:IsExpanded", open ? u"True" : u"False");
}

// The member templates are defined in this source file, so other sources can link to them just for
// the interfaces instantiated here. A new annotation interface needs its own line.
template class CAnnot<ITextMarkup>;
template class CAnnot<IStickyNote>;
template class CAnnot<IInkNote>;
template class CPopup<IStickyNote>;
template class CPopup<IInkNote>;

// --- the three kinds ---

ColorRecord CTextMarkup::GetColor() {
  if (m_colorRead) return m_color;
  m_colorRead = true;
  m_color = ColorRecord{};
  m_color.tag = ColorTagRGBAFloat;
  // The colour returned when no Background is stored: component 1, green, is set to full.
  m_color.SetFloat(1, 1);
  // The first resource is used whatever its Name, unlike the notes, which look up their cargo by
  // name. SetColor follows the same rule, so it rewrites the colour that is read here.
  XML::Node* colors = Child(Child(Child(m_element, kCargos, false), kResource, false), u"Colors", false);
  const char16_t* background = colors ? colors->GetAttribute(u"Background") : nullptr;
  if (!background) return m_color;
  const AString text = OPC::OpcNarrow(background);
  unsigned c[4] = {0, 0, 0, 0};
  // Fewer than nine characters means no alpha pair: "#FFCC00" has seven, so alpha is set to 255
  // and three pairs are read. "#80FFCC00" has nine and starts with alpha, giving 128/255, about
  // 0.5. Digits that do not parse leave their components at 0.
  if (text.size() < 9) {
    c[0] = 255;
    std::sscanf(text.c_str(), "#%02x%02x%02x", &c[1], &c[2], &c[3]);
  } else {
    std::sscanf(text.c_str(), "#%02x%02x%02x%02x", &c[0], &c[1], &c[2], &c[3]);
  }
  for (int i = 0; i < 3; ++i) m_color.SetFloat(i, std::min(1.0f, static_cast<float>(c[i + 1]) / 255));
  m_color.SetFloat(3, std::min(1.0f, static_cast<float>(c[0]) / 255));
  return m_color;
}

void CTextMarkup::SetColor(const ColorRecord& color) {
  // The cache keeps the clamped floats, while the markup gets bytes cut down to whole numbers: 0.5
  // * 255 is 127.5 and is stored as 7f, which reads back as about 0.498 after a reload.
  ColorToRGBAFloatClamped(color, m_color);
  m_colorRead = true;
  XML::Node* cargos = Child(m_element, kCargos, true);
  XML::Node* resource = Child(cargos, kResource, false);
  if (!resource) {
    resource = cargos->AppendChild(kResource, XML::XmlElement);
    resource->SetAttribute(u"Id", NewGuid().c_str());
  }
  const auto byte = [&](int i) { return static_cast<unsigned>(m_color.GetFloat(i) * 255) % 256; };
  char text[16];
  // Alpha, component 3, goes first, the order in which GetColor reads nine-character text.
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(3), byte(0), byte(1), byte(2));
  Child(resource, u"Colors", true)->SetAttribute(u"Background", OPC::OpcWide(text).c_str());
}

ISmartPtr<IStr> CTextStickyNote::GetText() {
  XML::Node* text = Child(Cargo(m_element, u"Text Data", false), u"anb:Text", false);
  if (!text) return nullptr;
  ISmartPtr<CMemoryStream> bytes = DecodeBase64(FirstText(text));
  AString data(static_cast<size_t>(bytes->GetSize()), '\0');
  // The size is read and the stream rewound so that the read below covers all the decoded bytes.
  bytes->Rewind();
  if (!data.empty()) bytes->Read(data.data(), static_cast<uint32_t>(data.size()));
  // Written here as UTF-8; other producers wrote their ANSI code page.
  const WString wide = IsUtf8(data) ? OPC::OpcWide(data.c_str())
                                    : OS::CSystemTools::Instance()->MultiByteToWide(
                                          data.data(), static_cast<int32_t>(data.size()), 1252);
  return CRefString::CreateFromWide(wide);
}

void CTextStickyNote::SetText(const char16_t* text) {
  // Empty text removes the whole cargo, so GetText then returns null and not an empty string.
  if (!text || !*text) {
    RemoveCargo(m_element, u"Text Data");
    return;
  }
  const AString utf8 = OPC::OpcNarrow(text);
  const AString encoded = Base64Encode(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  XML::Node* node = Child(Cargo(m_element, u"Text Data", true), u"anb:Text", true);
  SetFirstText(node, OPC::OpcWide(encoded.c_str()).c_str());
}

CInkStickyNote::~CInkStickyNote() = default;

ISmartPtr<IStream> CInkStickyNote::GetInkStream() {
  // Unsaved edits are returned as a fresh copy of the image, so the stream matches what GetInk
  // shows. The markup is not updated here; that is left to UpdateInk.
  if (m_ink && m_ink->IsModified()) {
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    m_ink->Save(saved.Get());
    saved->Rewind();
    return ISmartPtr<IStream>(saved.Get());
  }
  XML::Node* ink = Child(Cargo(m_element, u"Ink Data", false), u"anb:Ink", false);
  const WString text = FirstText(ink);
  if (text.empty()) return nullptr;
  return ISmartPtr<IStream>(DecodeBase64(text).Get());
}

void CInkStickyNote::SetInkStream(IStream* stream) {
  // The cached image is dropped before the new data is stored, so the next GetInk parses the new
  // ink. An image handed out earlier is no longer tied to this note, and later edits to it are not
  // saved by UpdateInk.
  m_ink.Reset();
  if (!stream) {
    RemoveCargo(m_element, u"Ink Data");
    return;
  }
  stream->Rewind();
  const AString encoded = Base64EncodeStream(stream);
  XML::Node* node = Child(Cargo(m_element, u"Ink Data", true), u"anb:Ink", true);
  SetFirstText(node, OPC::OpcWide(encoded.c_str()).c_str());
}

ISmartPtr<ISF::CInkImage> CInkStickyNote::GetInk() {
  // The image is shared: callers get the same object until SetInkStream or UpdateInk drops it, and
  // edits made to it reach the markup through UpdateInk.
  if (m_ink) return m_ink;
  ISmartPtr<IStream> stream = GetInkStream();
  m_ink = ISF::CreateInkImage(stream.Get());
  return m_ink;
}

// Writes the edited image back to the markup, or with discard removes the stored ink along with
// the cached image. If GetInk has not loaded an image there is nothing to write.
void CInkStickyNote::UpdateInk(bool discard) {
  if (discard) {
    m_ink.Reset();
    RemoveCargo(m_element, u"Ink Data");
    return;
  }
  if (!m_ink) return;
  ISmartPtr<ISF::CInkImage> ink = m_ink;
  // An image without strokes is stored as no ink at all, so GetInkStream returns null afterwards.
  if (ink->GetStrokeCount() == 0) {
    m_ink.Reset();
    RemoveCargo(m_element, u"Ink Data");
    return;
  }
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ink->Save(saved.Get());
  // The stream is at its end after saving; SetInkStream rewinds it before encoding. It also drops
  // m_ink, so the next GetInk parses the saved data.
  SetInkStream(saved.Get());
}

IAnnot* CAnnotsList::GetAt(uint32_t index) const {
  if (index >= m_annots.size()) ThrowEngineError(ErrorOutOfRange);
  // The pointer is borrowed from the list; a caller that outlives the list must take its own
  // reference.
  return m_annots[index].Get();
}

// --- CAnnots ---

CAnnots::CAnnots(CPackage* package) : m_package(package) {}

CAnnots::~CAnnots() = default;

// Turns a page number counted across the package into a document and a page number within it. The
// page objects are later compared by pointer, so the same number has to give the same object while
// annotations refer to it.
ISmartPtr<CPage> CAnnots::PageAt(uint32_t pageNumber) {
  uint32_t local = 0;
  CDocument* document = m_package->FindPageDocument(pageNumber, local);
  return document->GetPage(local);
}

namespace {

ISmartPtr<IAnnot> MakeAnnot(int32_t kind, CPackage* package, XML::Node* element, CPage* page) {
  switch (kind) {
    case AnnotHighlight:
      return ISmartPtr<IAnnot>(MakeRef<CTextMarkup>(package, element, page).Get());
    case AnnotTextNote:
      return ISmartPtr<IAnnot>(MakeRef<CTextStickyNote>(package, element, page).Get());
    case AnnotInkNote:
      return ISmartPtr<IAnnot>(MakeRef<CInkStickyNote>(package, element, page).Get());
    default:
      return nullptr;
  }
}

XML::Node* RootOf(OPC::XmlPart* part) {
  XML::Document* document = part ? part->GetDocument() : nullptr;
  return document ? document->GetRoot() : nullptr;
}

}  // namespace

void CAnnots::Load(bool create) {
  // A first Load(false) that found no part still lets a later Load(true) run again and create one.
  // Repeating the search adds no duplicates, since the list is filled only from a part that was
  // found.
  if (m_loaded && (m_part || !create)) return;
  m_loaded = true;
  CDocuments* sequence = m_package->OpenDocumentSequence();
  const char* sequenceName = sequence->GetPartName();
  ISmartPtr<OPC::RelsPart> rels = m_package->GetRelsPart(sequenceName, create);
  WString target;
  XML::Document* relsDocument = rels ? rels->GetDocument() : nullptr;
  XML::Node* relsRoot = relsDocument ? relsDocument->GetRoot() : nullptr;
  for (XML::Node* child = relsRoot ? relsRoot->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement || !Equal(child->GetAttribute(u"Type"), kAnnotationsType))
      continue;
    // Annotations live in the package: an external target names nothing to read.
    if (Equal(child->GetAttribute(u"TargetMode"), u"External")) continue;
    if (const char16_t* value = child->GetAttribute(u"Target")) target = value;
    // The search ends at the first internal relationship of this type, even if it has no Target;
    // any further ones are ignored.
    break;
  }
  if (!target.empty()) {
    AString folder(sequenceName);
    // Targets are relative to the folder of the document sequence part: "Documents/Seq.fdseq"
    // gives "/Documents/", and a name with no slash gives "/".
    folder = "/" + folder.substr(0, folder.rfind('/') == AString::npos ? 0 : folder.rfind('/') + 1);
    ISmartPtr<OPC::Part> part = m_package->OpenRelatedPart(folder.c_str(), target.c_str());
    if (part && part->IsXml()) m_part = ISmartPtr<OPC::XmlPart>(m_package->ReadMarkup(part.Get()));
  }
  if (XML::Node* root = RootOf(m_part.Get())) {
    const uint32_t pages = m_package->GetPageCount();
    for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!XML::XmlIsNodeNamed(child, kAnnotation, XML::XmlElement)) continue;
      const int32_t kind = KindOfType(child->GetAttribute(u"Type"));
      if (!kind) continue;
      XML::Node* item = Child(Child(Locator(child, false), u"anb:PageNumber", false), u"anc:Item", false);
      // An annotation without a page item is placed on page 0. Those of unknown kind or with a
      // page out of range are left out of the list, but their elements stay in the markup.
      const int32_t number = item ? item->GetAttributeInt(u"Value") : 0;
      if (number < 0 || static_cast<uint32_t>(number) >= pages) {
        LogSkipped("an annotation anchored past the last page is left out");
        continue;
      }
      ISmartPtr<CPage> page = PageAt(static_cast<uint32_t>(number));
      m_annots.push_back(MakeAnnot(kind, m_package, child, page.Get()));
    }
    return;
  }
  if (!create) return;
  OPC::Package* opc = m_package->GetOPCPackage();
  if (target.empty()) {
    // rels was requested with create, which is true on this path, so a package without
    // relationships for the sequence has them by now.
    rels->AddRelationship(OPC::OpcWide((AString("/") + kPartName).c_str()).c_str(), kAnnotationsType);
    m_part = opc->CreateXmlPart(kPartName);
  } else if (!m_part) {
    AString name;
    // The relationship exists but its part could not be read from the sequence's folder, so the
    // target is tried again from the package root, with the default name if it does not resolve.
    // The relationship itself is kept as it was.
    if (!TryResolvePartName("/", OPC::OpcNarrow(target.c_str()).c_str(), name)) name = kPartName;
    m_part = opc->HasPart(name.c_str())
                 ? ISmartPtr<OPC::XmlPart>(m_package->ReadMarkup(opc->OpenPart(name.c_str()).Get()))
                 : opc->CreateXmlPart(name.c_str());
  }
  XML::Node* root = m_part->GetDocument()->CreateRoot(u"anc:Annotations");
  // The element and attribute names used throughout carry the anc and anb prefixes, so the root
  // must declare both for the part to be well formed under XML namespaces.
  root->SetAttribute(u"xmlns:anc", kCoreNamespace);
  root->SetAttribute(u"xmlns:anb", kBaseNamespace);
  opc->AddContentType(m_part->GetName(), kContentType, false);
}

int64_t CAnnots::IndexOf(IAnnot* annot) const {
  for (size_t i = 0; i < m_annots.size(); ++i)
    if (m_annots[i].Get() == annot) return static_cast<int64_t>(i);
  return -1;
}

uint32_t CAnnots::GetCount() {
  Load(false);
  return static_cast<uint32_t>(m_annots.size());
}

ISmartPtr<IAnnot> CAnnots::GetAt(uint32_t index) {
  Load(false);
  if (index >= m_annots.size()) ThrowEngineError(ErrorOutOfRange);
  return m_annots[index];
}

// Returns the first annotation on the page after the given one, or from the start when after is
// null. An annotation that is not in the list, such as one already removed, throws instead of
// restarting the search.
ISmartPtr<IAnnot> CAnnots::FindNext(uint32_t pageNumber, IAnnot* after) {
  Load(false);
  size_t start = 0;
  if (after) {
    const int64_t at = IndexOf(after);
    if (at < 0) ThrowEngineError(ErrorInvalidParam);
    start = static_cast<size_t>(at) + 1;
  }
  ISmartPtr<CPage> page = PageAt(pageNumber);
  for (size_t i = start; i < m_annots.size(); ++i)
    if (m_annots[i]->GetPage().Get() == page.Get()) return m_annots[i];
  return nullptr;
}

ISmartPtr<IAnnot> CAnnots::FindAt(uint32_t pageNumber, const tq_point& point, IAnnot* after) {
  // Each miss becomes the new starting point. Passing the returned annotation back as after steps
  // through overlapping annotations in list order.
  for (ISmartPtr<IAnnot> at = FindNext(pageNumber, after); at; at = FindNext(pageNumber, at.Get()))
    if (auto* ex = dynamic_cast<IAnnotEx*>(at.Get()); ex && ex->HitTest(point)) return at;
  return nullptr;
}

ISmartPtr<IAnnot> CAnnots::Add(uint32_t pageNumber, int32_t kind) {
  if (kind == 0) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CPage> page = PageAt(pageNumber);
  Load(true);
  XML::Node* root = RootOf(m_part.Get());
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  XML::Node* element = root->AppendChild(kAnnotation, XML::XmlElement);
  const char16_t* type = TypeName(kind);
  if (!type) return nullptr;
  element->SetAttribute(u"Type", type);
  ISmartPtr<IAnnot> annot = MakeAnnot(kind, m_package, element, page.Get());
  // Initialize writes the Id, the times and the page number; without the page number, Load would
  // put the annotation on page 0 the next time the package is opened.
  if (auto* markup = dynamic_cast<CTextMarkup*>(annot.Get())) markup->Initialize(pageNumber);
  if (auto* note = dynamic_cast<CTextStickyNote*>(annot.Get())) note->Initialize(pageNumber);
  if (auto* ink = dynamic_cast<CInkStickyNote*>(annot.Get())) ink->Initialize(pageNumber);
  m_annots.push_back(annot);
  return annot;
}

void CAnnots::Remove(IAnnot* annot) {
  Load(false);
  const int64_t at = IndexOf(annot);
  // An annotation that is not in the list, or null, is ignored, so removing one twice does no
  // harm. Passing this test also means that annot is an object from the list before it is used
  // below.
  if (at < 0) return;
  XML::Node* element = dynamic_cast<IAnnotEx*>(annot)->GetElement();
  if (XML::Node* root = RootOf(m_part.Get())) root->RemoveChild(element);
  m_annots.erase(m_annots.begin() + at);
}

void CAnnots::RemoveAllOnPage(uint32_t pageNumber) {
  Load(false);
  ISmartPtr<CPage> page = PageAt(pageNumber);
  XML::Node* root = RootOf(m_part.Get());
  for (size_t i = 0; i < m_annots.size();) {
    if (m_annots[i]->GetPage().Get() != page.Get()) {
      ++i;
      continue;
    }
    // The element is fetched before the erase, since the list may hold the last reference to the
    // annotation. The index then stays put, because the next annotation moves into the freed
    // place.
    if (root) root->RemoveChild(dynamic_cast<IAnnotEx*>(m_annots[i].Get())->GetElement());
    m_annots.erase(m_annots.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void CAnnots::Clear() {
  Load(false);
  m_annots.clear();
  // Every child of the root goes, including annotations that Load left out of the list. The part,
  // its root and its relationship remain, so a later Add reuses them.
  if (XML::Node* root = RootOf(m_part.Get()))
    while (XML::Node* child = root->GetFirstChild()) root->RemoveChild(child);
}

ISmartPtr<CAnnotsList> CAnnots::GetPageList(uint32_t pageNumber) {
  Load(false);
  return GetPageList(PageAt(pageNumber).Get());
}

ISmartPtr<CAnnotsList> CAnnots::GetPageList(const CPage* page) {
  Load(false);
  // The list is a snapshot: annotations added or removed afterwards do not change it. A page
  // without annotations gives an empty list, not null.
  ISmartPtr<CAnnotsList> list = MakeRef<CAnnotsList>();
  for (const ISmartPtr<IAnnot>& annot : m_annots)
    if (annot->GetPage().Get() == page) list->Append(annot.Get());
  return list;
}

}  // namespace TQ::XPS
