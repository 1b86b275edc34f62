/*
 * Reads a FictionBook file into a title, authors and a cover reference, and serves covers, text
 * searches and document pages from the same file. Open has to succeed first: it keeps the source
 * stream and sets the state that the other operations check through RequireOpened. They share that
 * one stream and its position, so each rewinds it before reading. The cover is held as a reference
 * string, which FindBinary later matches against the ids of the embedded images. The outline
 * functions stand apart from the package and work on a tree the caller has parsed.
 */
#include "engine/documents/ebooks/fb2_package.h"

#include "engine/documents/body_text.h"
#include "engine/documents/ebooks/book_thumbnail.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/layout/xhtml_layouter.h"

namespace TQ {
namespace FB {

namespace {

constexpr char16_t kXLinkNamespace[] = u"http://www.w3.org/1999/xlink";
// Sections nest far less; deeper ones are left out of the outline rather than exhausting the stack.
constexpr int32_t kMaxSectionDepth = 256;

// 0xA0, the no-break space, counts as blank too, so a title made of nothing else trims to empty.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

WString Trimmed(const WString& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// A null node yields an empty string, so callers can pass the result of a child lookup untested.
WString TrimmedInnerText(const XML::Node* node, const char16_t* separator) {
  WString text;
  if (node) XML::XmlNodeInnerText(text, node, separator);
  return Trimmed(text);
}

void AddSectionEntries(XML::Node* element, Content::CRCOutline* item, uint32_t& counter, int32_t depth,
                       int32_t level) {
  const auto addEntry = [&](XML::Node* section, XML::Node* title) -> Content::CRCOutline* {
    // A section without title text gets no entry, and its subsections then hang under the parent's
    // entry. Returning before the id step leaves the section's attributes and the counter
    // untouched.
    const WString text = TrimmedInnerText(title, u". ");
    if (text.empty()) return nullptr;
    WString id = section->GetAttribute(u"id") ? WString(section->GetAttribute(u"id")) : WString();
    if (id.empty()) {
      ++counter;
      const std::string number = std::to_string(counter);
      // With the counter raised to 5, a section gets the id "section5". It is written into the
      // tree as well, so that the link "#section5" has an element to lead to.
      id = WString(section->GetName()) + WString(number.begin(), number.end());
      section->SetAttribute(u"id", id.c_str());
    }
    Content::CRCOutline* entry = item->AddChild(text.c_str());
    entry->SetURI((u"#" + id).c_str());
    return entry;
  };
  if (XML::XmlIsNodeNamed(element, u"body", XML::XmlElement))
    if (XML::Node* title = XML::XmlFirstChildByName(element, u"title")) addEntry(title, title);
  // Producers write a section's own paragraphs before its subsections, so a paragraph ends
  // nothing: every section child yields its entry.
  for (XML::Node* child = XML::XmlFirstChildElement(element); child;
       child = XML::XmlNextSiblingElement(child)) {
    if (!XML::XmlIsNodeNamed(child, u"section", XML::XmlElement)) continue;
    Content::CRCOutline* entry = addEntry(child, XML::XmlFirstChildByName(child, u"title"));
    // Depth counts the levels below the direct sections: 0 lists those alone, 1 adds their
    // subsections, and a negative value is passed down unchanged.
    if (depth != 0 && level < kMaxSectionDepth)
      AddSectionEntries(child, entry ? entry : item, counter, depth < 0 ? depth : depth - 1, level + 1);
  }
}

}  // namespace

void BuildSectionOutline(XML::Node* element, Content::CRCOutline* item, uint32_t& counter, int32_t depth) {
  if (!element || !item) return;
  AddSectionEntries(element, item, counter, depth, 0);
}

WString GetXLinkHref(const XML::Node* element) {
  // The prefix is looked up from the namespace because each book may declare its own: xmlns:l
  // gives "l:href".
  const char16_t* prefix = element ? XML::XmlLookupPrefix(element, kXLinkNamespace) : nullptr;
  if (prefix && *prefix) return WString(prefix) + u":href";
  return u"href";
}

ISmartPtr<IStream> FindBinary(const WString& href, const XML::Node* root) {
  for (XML::Node* child = XML::XmlFirstChildElement(root); child; child = XML::XmlNextSiblingElement(child)) {
    if (!XML::XmlIsNodeNamed(child, u"binary", XML::XmlElement)) continue;
    const char16_t* id = child->GetAttribute(u"id");
    // The reference carries a "#" that the id lacks: "#cover.jpg" matches the id "cover.jpg".
    if (!id || u"#" + WString(id) != href) continue;
    ISmartPtr<IStream> data;
    XML::XmlDecodeBase64Text(data, child);
    // Callers decode or load the stream as they get it, so it is handed out at its start.
    if (data) data->Rewind();
    return data;
  }
  return nullptr;
}

CFBPackage::~CFBPackage() = default;

void CFBPackage::RequireOpened() const {
  if (m_state != 1) ThrowEngineError(ErrorInvalidFormat);
}

// The returned root belongs to the caller's document and must not be used after that document is
// gone.
XML::Node* CFBPackage::ParseBook(XML::Document& document) {
  m_source->Rewind();
  document.Load(m_source.Get(), false);
  return document.GetRoot();
}

void CFBPackage::Open(ISequentialStream* source) {
  auto* stream = dynamic_cast<IStream*>(source);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  XML::Document document;
  document.Load(stream, false);
  XML::Node* root = document.GetRoot();
  if (!XML::XmlIsNodeNamed(root, u"FictionBook", XML::XmlElement)) ThrowEngineError(ErrorInvalidFormat);
  // Taken over after the root check, so an Open that fails before this leaves the former source
  // and state in place.
  m_source = ISmartPtr<IStream>(stream);
  XML::Node* info = XML::XmlFirstChildByName(XML::XmlFirstChildByName(root, u"description"), u"title-info");
  for (XML::Node* child = XML::XmlFirstChildElement(info); child; child = XML::XmlNextSiblingElement(child)) {
    if (XML::XmlIsNodeNamed(child, u"book-title", XML::XmlElement)) {
      const WString title = TrimmedInnerText(child, nullptr);
      // A blank title does not clear one found earlier; of several filled ones the last wins.
      if (!title.empty()) m_title = title;
    } else if (XML::XmlIsNodeNamed(child, u"author", XML::XmlElement)) {
      WString name;
      // The parts are joined in this order whatever their order in the file, and blank ones are
      // skipped, so no double spaces arise.
      for (const char16_t* part : {u"first-name", u"middle-name", u"last-name"}) {
        const WString text = TrimmedInnerText(XML::XmlFirstChildByName(child, part), nullptr);
        if (text.empty()) continue;
        if (!name.empty()) name += u' ';
        name += text;
      }
      if (name.empty()) continue;
      if (!m_authors.empty()) m_authors += u", ";
      m_authors += name;
    } else if (XML::XmlIsNodeNamed(child, u"coverpage", XML::XmlElement)) {
      XML::Node* image = XML::XmlFirstChildByName(child, u"image");
      const char16_t* href = image ? image->GetAttribute(GetXLinkHref(image).c_str()) : nullptr;
      if (href && *href) m_coverReference = href;
    }
  }
  // Set last, so that an exception during the first Open leaves the package unopened.
  m_state = 1;
}

ISmartPtr<Graphics::IBitmapDataEx> CFBPackage::GetCover(bool render, uint32_t size) {
  RequireOpened();
  XML::Document document;
  XML::Node* root = ParseBook(document);
  if (!root) return nullptr;
  if (render) {
    if (size <= 20) ThrowEngineError(ErrorInvalidParam);
    // ParseBook has just read the stream, so it goes back to the start for the renderer.
    m_source->Rewind();
    return RenderFirstPageThumbnail(nullptr, m_source.Get(), XHTML::SourceFictionBook, size);
  }
  if (m_coverReference.empty()) return nullptr;
  ISmartPtr<IStream> image = FindBinary(m_coverReference, root);
  if (!image) return nullptr;
  return OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(image.Get(), nullptr);
}

bool CFBPackage::FindText(const char16_t* text, uint32_t flags) {
  RequireOpened();
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  m_source->Rewind();
  MarkupTextWalker walker = MarkupTextWalker::Init(true);
  return CSearchProvider::TextContainsMatch(walker.LoadBodyText(m_source.Get()), WString(text), flags);
}

uint32_t CFBPackage::Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) {
  RequireOpened();
  if (!document) ThrowEngineError(ErrorInvalidParam);
  XHTML::IRichTextDocumentEx& target = *document;
  // Taken before the cover is loaded, so the result counts the cover's pages as well as those of
  // the text.
  const uint32_t start = target.GetPageCount();
  // The cover goes in ahead of the text. A reference that matches no binary is passed over, and
  // the text is imported all the same.
  if (!m_coverReference.empty()) {
    XML::Document book;
    if (XML::Node* root = ParseBook(book))
      if (ISmartPtr<IStream> cover = FindBinary(m_coverReference, root))
        target.Load(cover.Get(), importFlags | XHTML::LayoutScaleToFit, XHTML::SourceRaster);
  }
  m_source->Rewind();
  target.Load(m_source.Get(), importFlags, XHTML::SourceFictionBook);
  // Empty values are not set, so they do not overwrite what the document already holds under these
  // names.
  if (!m_authors.empty()) target.SetInfo(u"Author", m_authors.c_str());
  if (!m_title.empty()) target.SetInfo(u"Title", m_title.c_str());
  return target.GetPageCount() - start;
}

}  // namespace FB
}  // namespace TQ
