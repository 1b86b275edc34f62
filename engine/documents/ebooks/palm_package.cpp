/*
 * Opens an e-book through m_reader and serves it as a cover, a text search, imported pages or a
 * ZIP export. For MOBI and KF8 books, ReadBookParts fills the shared pages, flows, resources and
 * positions, and the operations work from these. During an import the package is also the
 * document's loader, and Load and PartStream turn a path into one of those streams. Import lays
 * out the parts, rewrites position links, adds the outline, then restores the former loader and
 * drops the parts. Open must come first, as RequireBook refuses a package without a book.
 */
#include "engine/documents/ebooks/palm_package.h"

#include <cstdio>

#include "engine/documents/body_text.h"
#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/load_provider_css.h"
#include "engine/xhtml/import_props.h"

namespace TQ {
namespace PALM {

namespace {

// The share form with its separator: a root alone would not parse as one.
constexpr const char16_t* kBase = u"\\\\tq\\mobi\\";
// A cover record this short holds no image.
constexpr uint64_t kMinCoverSize = 33;
constexpr uint32_t kMinThumbnailSize = 21;
constexpr const char16_t* kPalmDocPath = u"\\\\tq\\palm\\text";
constexpr const char16_t* kPalmDocName = u"palm";
// The layouter records where named elements start in their source: KF8 position links count
// bytes from there.
constexpr uint32_t kLayoutSourceOffsets = XHTML::LayoutOptionSourceOffsets;
// Import flag of the cover: the image is scaled to the content area.
constexpr uint32_t kCoverScaleToFit = 0x40;

WString Decimal(uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 characters hold it with its terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return WString(text, text + std::char_traits<char>::length(text));
}

// The value of a text of decimal digits; false for anything else or a value past 32 bits.
bool ParseDecimal(const WString& text, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Checked after each digit, so v never comes near the 64-bit limit however long the text is:
    // 4294967295 passes, 4294967296 fails. On failure `value` keeps what it held.
    if (v > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// The archive of an export writes its entries in the order they were added: the book's order.
class COrderedArchive final : public ZIP::Archive {
 public:
  void Add(const char* name, IStream* data) {
    ZIP::ArchiveEntry* entry = FindEntry(name, true);
    WriteEntry(entry, data, true);
    m_order.emplace_back(name);
  }
  // Hands out pointers into m_entries in the order of the Add calls; a name that has no entry is
  // left out.
  void GetWriteOrder(WriteOrder& order) override {
    order.clear();
    for (const AString& name : m_order) {
      auto found = m_entries.find(name);
      if (found != m_entries.end()) order.emplace_back(&found->first, &found->second);
    }
  }

 private:
  tq_vector<AString> m_order;
};

// Returns the same stream, not a copy, so everyone who holds it sees the position move. Null
// passes through.
ISmartPtr<IStream> Rewound(ISmartPtr<IStream> stream) {
  if (stream) stream->Rewind();
  return stream;
}

}  // namespace

ISmartPtr<CPackage> CPackage::Create() { return ISmartPtr<CPackage>::Adopt(new CPackage()); }

CPackage::CPackage() : m_base(WString(kBase), nullptr) {}

CPackage::~CPackage() = default;

// The kind stays BookNone until the reader accepts a book, so Open can be called again after a
// refused one. A null source fails the cast and raises ErrorInvalidParam too.
void CPackage::Open(ISequentialStream* source) {
  if (m_reader.GetKind() != BookNone) ThrowEngineError(ErrorInvalidUse);
  if (!dynamic_cast<IStream*>(source)) ThrowEngineError(ErrorInvalidParam);
  m_reader.Open(source);
}

// `palmDoc` tells whether the caller can handle a plain PalmDOC text as well. An encrypted book is
// refused with the same error as an unopened package.
void CPackage::RequireBook(bool palmDoc) const {
  const int32_t kind = m_reader.GetKind();
  const bool accepted = kind == BookMobi || kind == BookKF8 || (palmDoc && kind == BookPalmDoc);
  if (!accepted || m_reader.GetEncryption() != 0) ThrowEngineError(ErrorInvalidFormat);
}

ISmartPtr<Graphics::IBitmapData> CPackage::GetCover(bool render, uint32_t size) {
  RequireBook(true);
  if (!render) {
    ISmartPtr<IStream> cover = m_reader.GetCoverRecord();
    if (!cover || cover->GetSize() < kMinCoverSize) return nullptr;
    cover->Rewind();
    try {
      // JPEG, GIF, PNG and BMP covers alike.
      ISmartPtr<Graphics::IBitmapDataEx> image =
          OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(cover.Get(), nullptr);
      return ISmartPtr<Graphics::IBitmapData>(image.Get());
    } catch (const IException& e) {
      // A damaged image costs the cover only.
      if (e.GetCode() != ErrorInvalidFormat) throw;
      MobiLog(2, "mobi cover: damaged image");
      return nullptr;
    }
  }
  // `size` matters for the rendered thumbnail alone, so the path above neither reads nor checks
  // it.
  if (size < kMinThumbnailSize) ThrowEngineError(ErrorInvalidParam);

  ISmartPtr<IStream> source;
  if (m_reader.GetKind() == BookPalmDoc) {
    source = m_reader.ReadText(false);
  } else {
    // The page's stylesheets and images are served from the parts while it is laid out.
    ReadBookParts(m_reader.GetKind() == BookKF8);
    if (m_flows.empty()) return nullptr;
    // A book without separate pages has its whole markup in flow 0. The path set below names the
    // same part, as the loader reports it for the document being laid out.
    source = m_pages.empty() ? m_flows[0] : m_pages[0];
    m_documentName = u"p0";
    m_documentPath = CUrlParts(WString(m_pages.empty() ? u"f?0" : u"p?0"), &m_base).ToString(false);
  }
  if (!source || source->GetSize() == 0) return nullptr;

  ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
  XHTML::CSinglePageLoader onePage(this);
  document->SetLoader(&onePage);
  // A4 is 210 x 297 mm, given in points: 210 / 25.4 * 72 = 595.2756 and 297 / 25.4 * 72 =
  // 841.8898.
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2755905511812, 841.8897637795276};
  document->SetPageLayout(a4, -1);
  source->Rewind();
  document->Load(source.Get(), 0, XHTML::SourceMarkup);
  if (document->GetPageCount() == 0) return nullptr;
  ISmartPtr<Graphics::IBitmapDataEx> thumbnail = document->CreateThumbnail(0, size);
  return ISmartPtr<Graphics::IBitmapData>(thumbnail.Get());
}

bool CPackage::FindText(const char16_t* text, uint32_t flags) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  RequireBook(true);
  const WString phrase(text);
  // Each markup stream is loaded and searched by itself, so a phrase that starts on one page of
  // the book and ends on the next is not found.
  auto holds = [&](IStream* markup) {
    if (!markup || markup->GetSize() == 0) return false;
    markup->Rewind();
    WString body;
    try {
      body = MarkupTextWalker::Init(false).LoadBodyText(markup);
    } catch (const IException& e) {
      // A document the parser cannot read holds no text; the others are still searched.
      if (e.GetCode() != ErrorInvalidFormat) throw;
      return false;
    }
    return CSearchProvider::TextContainsMatch(body, phrase, flags);
  };
  if (m_reader.GetKind() == BookPalmDoc) return holds(m_reader.ReadText(false).Get());

  ReadBookParts(m_reader.GetKind() == BookKF8);
  if (m_flows.empty()) return false;
  if (m_pages.empty()) return holds(m_flows[0].Get());
  for (const ISmartPtr<IStream>& page : m_pages)
    if (holds(page.Get())) return true;
  return false;
}

uint32_t CPackage::Import(XHTML::IRichTextDocumentEx* document, uint32_t flags, uint32_t options) {
  RequireBook(true);
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ILoadProvider* saved = document->GetLoader();
  // Null when the document had no loader or one that is no IDocLoader; OnPage then has nobody to
  // ask and lets the import run on.
  m_outerLoader = saved ? dynamic_cast<IDocLoader*>(saved) : nullptr;
  document->SetLoader(static_cast<IDocLoader*>(this));
  document->SetLayoutOptions(kLayoutSourceOffsets);
  // Taken before anything is loaded, so the result counts the pages added here and not those the
  // document already had.
  const uint32_t before = document->GetPageCount();
  try {
    if (m_reader.GetKind() == BookPalmDoc) {
      ISmartPtr<IStream> text = m_reader.ReadText(false);
      if (!text || text->GetSize() == 0) ThrowEngineError(ErrorInvalidFormat);
      m_documentName = kPalmDocName;
      m_documentPath = kPalmDocPath;
      text->Rewind();
      document->Load(text.Get(), flags, XHTML::SourceMarkup);
    } else {
      // Without bit 0 of the options a KF8 book is imported from its MOBI part, just like a plain
      // MOBI book.
      const bool kf8 = (options & 1) && m_reader.GetKind() == BookKF8;
      LoadBookParts(kf8);
      ImportBook(document, flags, kf8);
    }
  } catch (const IException&) {
    MobiLog(2, "Import mobi is failed");
  } catch (const std::bad_alloc&) {
    MobiLog(2, "Import mobi is failed");
  }
  // Both handlers above fall through to here, so a failed import also gives the document its
  // former loader back and releases the parts. Author and title are set in that case too.
  document->SetLoader(saved);
  m_outerLoader = nullptr;
  ClearBookParts();
  document->SetInfo(u"Author", GetAuthor());
  document->SetInfo(u"Title", GetTitle());
  return document->GetPageCount() - before;
}

void CPackage::ImportBook(XHTML::IRichTextDocumentEx* document, uint32_t flags, bool kf8) {
  // Taken before the cover is loaded, so that FixKindleLinks later covers what this import adds
  // and nothing older.
  const uint32_t firstPage = document->GetPageCount();
  tq_vector<WString> paths;
  if (m_pages.empty()) {
    paths.push_back(CUrlParts(WString(u"f?0"), &m_base).ToString(false));
  } else {
    for (size_t i = 0; i < m_pages.size(); ++i)
      paths.push_back(CUrlParts(u"p?" + Decimal(i), &m_base).ToString(false));
  }
  if (ISmartPtr<IStream> cover = m_reader.GetCoverRecord()) {
    cover->Rewind();
    document->Load(cover.Get(), flags | kCoverScaleToFit, XHTML::SourceRaster);
  }
  // m_cancelled is set by OnPage while a part is being loaded, so a cancelled import ends before
  // the next part.
  for (size_t i = 0; i < paths.size() && !m_cancelled; ++i) {
    MobiLog(5, "mobi html: ", paths[i]);
    // The page goes through the same lookup as the references inside it, which also rewinds it. A
    // missing page is skipped, and the numbering of the others does not shift.
    ISmartPtr<IStream> part = PartStream(CUrlParts(paths[i], &m_base));
    if (!part) continue;
    // Name and path are set before Load because the document can ask this loader for them while it
    // lays the part out.
    m_documentName = u"p" + Decimal(i);
    m_documentPath = paths[i];
    document->Load(part.Get(), flags, XHTML::SourceMarkup);
  }
  // A cancelled import keeps its pages, but their links stay as they were and no outline is added.
  if (m_cancelled) return;
  auto* extension = dynamic_cast<Content::IRCDocExtension*>(document);
  Content::CRCDocProvider* store = extension ? extension->GetPageProvider() : nullptr;
  // Links and outline live in the page provider; a document that offers none gets the pages alone.
  if (!store) return;
  FixKindleLinks(store, firstPage);
  MobiNavTree tree = m_reader.ReadNavigation(kf8);
  if (tree) AddOutlineItems(tree.get(), store->GetOutlineRoot().Get());
}

// Run this once per page. A rewritten link has the same form as an unrewritten one, so a second
// pass would take the page number for a fragment number and map it again. That is why the loop
// starts at `firstPage`.
void CPackage::FixKindleLinks(Content::CRCDocProvider* pages, uint32_t firstPage) {
  const WString baseText = m_base.ToString(false);
  for (uint32_t page = firstPage; page < pages->GetPageCount(); ++page) {
    for (const ISmartPtr<Viewer::IHotSpot>& link : pages->GetPageLinks(page)) {
      auto* ext = dynamic_cast<Content::CRCExtLink*>(link.Get());
      if (!ext) continue;
      const WString rewritten = RewriteKindleLink(ext->GetTargetText(), baseText, m_positions);
      if (rewritten != ext->GetTargetText()) ext->SetTargetText(rewritten);
    }
  }
}

void CPackage::AddOutlineItems(const MobiNavNode* first, Content::CRCOutline* parent) {
  const WString baseText = m_base.ToString(false);
  // Depth first without recursion; a node's following siblings wait below its children.
  struct Pending {
    const MobiNavNode* node;
    Content::CRCOutline* parent;
  };
  tq_vector<Pending> pending{{first, parent}};
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    if (!at.node) continue;
    // The sibling goes on the stack before the child, so the child comes off first and items are
    // added in reading order. For A with children A1 and A2, followed by B, the order is A, A1,
    // A2, B. Null links are pushed as well and dropped by the check above.
    pending.push_back({at.node->NextSibling, at.parent});
    // A node without a label gets no item of its own; its children are attached to the parent
    // instead.
    Content::CRCOutline* item = at.parent;
    if (!at.node->Label.empty()) {
      item = at.parent->AddChild(at.node->Label.c_str());
      const WString destination = OutlineDestination(*at.node, baseText, m_positions);
      // An entry whose target is not in the position map still appears in the outline, without a
      // link.
      if (!destination.empty()) {
        const tq_rect none{};
        item->SetLink(MakeRef<Content::CRCExtLink>(none, destination.c_str()).Get());
      }
    }
    pending.push_back({at.node->FirstChild, item});
  }
}

ISmartPtr<IStream> CPackage::GetTextStream() { ThrowEngineError(ErrorInvalidFormat); }

void CPackage::LoadBookParts(bool kf8) {
  ReadBookParts(kf8);
  if (m_flows.empty()) ThrowEngineError(ErrorInvalidFormat);
}

void CPackage::ReadBookParts(bool kf8) {
  // A book found to have no flows counts as read too, so it is not read again at each call.
  if (m_partsRead && m_partsKf8 == kf8) return;
  // This also resets m_partsRead. If a read below throws, the flag stays false and the next call
  // starts over instead of using half-filled parts.
  ClearBookParts();
  m_reader.ReadFlows(kf8, m_flows);
  if (!m_flows.empty()) {
    // The pages are made from flow 0, so the flows have to be read first.
    m_reader.ReadParts(m_flows[0].Get(), kf8, m_pages, m_positions);
    m_reader.ReadResources(m_resources);
  }
  m_partsRead = true;
  m_partsKf8 = kf8;
}

// m_partsKf8 keeps its value, as it means nothing while m_partsRead is false.
void CPackage::ClearBookParts() {
  m_partsRead = false;
  m_pages.clear();
  m_flows.clear();
  m_resources.clear();
  m_positions.clear();
}

ISmartPtr<IStream> CPackage::ExportArchive(bool allParts) {
  RequireBook(false);
  ISmartPtr<IStream> source = m_reader.GetSource();
  if (!allParts) {
    if (!source) return nullptr;
    // The caller gets a copy with a position of its own, so reading it does not move the reader's
    // stream.
    ISmartPtr<IStream> copy(CSmartStream::Create().Get());
    AppendWholeStream(source.Get(), copy.Get(), ErrorInvalidFormat);
    copy->Rewind();
    return copy;
  }
  ReadBookParts(m_reader.GetKind() == BookKF8);
  if (m_flows.empty()) return nullptr;
  const MobiStreams& pages = m_pages;
  const MobiStreams& flows = m_flows;
  const MobiStreams& resources = m_resources;

  COrderedArchive archive;
  char name[32];
  auto add = [&](const MobiStreams& streams, const char* format) {
    for (size_t i = 0; i < streams.size(); ++i) {
      // A missing stream leaves a gap in the numbers, so a file keeps the number the book's markup
      // uses: "e?12" is always "00012.bmp".
      if (!streams[i]) continue;
      std::snprintf(name, sizeof name, format, static_cast<unsigned>(i));
      streams[i]->Rewind();
      archive.Add(name, streams[i].Get());
    }
  };
  add(pages, "%05u.html");
  // Flow 0 is exported here as well, as "00000.css", although it holds the markup. For a book
  // without pages that entry is the text.
  add(flows, "%05u.css");
  add(resources, "%05u.bmp");
  if (source) archive.Add("source.zip", Rewound(source).Get());
  ISmartPtr<IStream> out(CSmartStream::Create().Get());
  archive.Save(out);
  out->Rewind();
  return out;
}

// The last segment picks the list and the query the index: a path ending in "e?12" gives
// m_resources[12]. An unknown letter, a query that is no number or an index past the end gives
// null. The stream is the stored one, rewound, so two loads of one path share a position.
ISmartPtr<IStream> CPackage::PartStream(const CUrlParts& path) {
  const auto& segments = path.GetSegments();
  uint32_t n = 0;
  if (segments.empty() || segments.back().size() != 1 || !ParseDecimal(path.GetQuery(), n)) return nullptr;
  const MobiStreams* streams = nullptr;
  switch (segments.back()[0]) {
    case u'p':
      streams = &m_pages;
      break;
    case u'f':
      streams = &m_flows;
      break;
    case u'e':
      streams = &m_resources;
      break;
    default:
      return nullptr;
  }
  if (n >= streams->size()) return nullptr;
  return Rewound((*streams)[n]);
}

ISmartPtr<IStream> CPackage::Load(const char16_t* path, const char16_t* mediaType) {
  if (!path) return nullptr;
  const CUrlParts resolved(WString(path), &m_base);
  const WString text = resolved.ToString(false);
  const WString type = mediaType ? WString(mediaType) : WString();
  // Anything not asked for as a stylesheet, including a null media type, is served as it is and
  // never cached.
  if (type != u"text/css") {
    MobiLog(5, "mobi img: ", text, " = ", type);
    return PartStream(resolved);
  }
  MobiLog(5, "mobi css: ", text);
  auto cached = m_stylesheets.find(text);
  // From the second request on, the parsed provider answers in place of the stored part.
  if (cached != m_stylesheets.end()) return cached->second->Load(path, mediaType);
  ISmartPtr<IStream> stream = PartStream(resolved);
  if (!stream) return nullptr;
  ISmartPtr<XHTML::CLoadProviderCss> provider =
      ISmartPtr<XHTML::CLoadProviderCss>::Adopt(XHTML::CLoadProviderCss::Parse(stream.Get()));
  // Stored under the resolved path, the key FindLoaded looks up. If parsing gives nothing, the
  // stream is still returned, but the next request parses it again.
  if (provider) m_stylesheets[text] = provider;
  // Parsing has read from the stream, so it is rewound for the caller.
  return Rewound(stream);
}

// Finds parsed stylesheets only, and only after Load has seen them. The pointer is borrowed from
// m_stylesheets.
ILoadProvider* CPackage::FindLoaded(const char16_t* path) {
  if (!path) return nullptr;
  const CUrlParts resolved(WString(path), &m_base);
  auto cached = m_stylesheets.find(resolved.ToString(false));
  return cached == m_stylesheets.end() ? nullptr : cached->second.Get();
}

// Links are merely logged here; ImportBook rewrites their targets once the pages are laid out.
bool CPackage::OnLink(const char16_t* target) {
  MobiLog(5, "mobi link: ", target ? target : u"");
  return true;
}

bool CPackage::OnPage(uint32_t pageCount) {
  if (m_outerLoader && !m_outerLoader->OnPage(pageCount)) {
    // Kept in a member because the return value reaches only the document, while ImportBook has to
    // know that it must not load further parts.
    m_cancelled = true;
    return false;
  }
  return true;
}

// With fragment 3 mapped to page 1 and offset 200, a link ending in "p?3#40" becomes "p?1#240",
// and "p?3" becomes "p?1".
WString CPackage::RewriteKindleLink(const WString& target, const WString& baseText,
                                    const MobiPositionMap& positions) {
  if (target.size() <= baseText.size() || target.compare(0, baseText.size(), baseText) != 0) return target;
  CUrlParts parts(target, nullptr);
  uint32_t fragment = 0;
  if (!ParseDecimal(parts.GetQuery(), fragment)) return target;
  auto found = positions.find(fragment);
  if (found == positions.end()) return target;
  parts.SetQuery(Decimal(found->second.first));
  uint32_t offset = 0;
  if (!parts.GetFragment().empty()) {
    // `parts` already has the new query here, but the untouched `target` is returned, so a link is
    // rewritten as a whole or not at all.
    if (!ParseDecimal(parts.GetFragment(), offset)) return target;
    parts.SetFragment(Decimal(uint64_t{offset} + found->second.second));
  }
  return parts.ToString(false);
}

WString CPackage::OutlineDestination(const MobiNavNode& node, const WString& baseText,
                                     const MobiPositionMap& positions) {
  auto found = positions.find(node.Target1);
  if (found == positions.end()) return WString();
  // The separator is added here, so `baseText` must not end in one. With target 1 mapped to page 1
  // and offset 200, a target 2 of 40 gives "\p?1#240"; a target 2 of 0 gives "\p?1".
  WString destination = baseText + u"\\p?" + Decimal(found->second.first);
  if (node.Target2 != 0) destination += u"#" + Decimal(uint64_t{found->second.second} + node.Target2);
  return destination;
}

}  // namespace PALM
}  // namespace TQ
