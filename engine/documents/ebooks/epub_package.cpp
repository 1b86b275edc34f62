/*
 * Opens a zipped book, finds its package document and answers metadata, cover, text search and
 * import from it. Open comes first: it leaves m_state at 1 or 2, and GetSpine, Import, GetCover
 * and FindText raise ErrorInvalidFormat otherwise. References are resolved to paths below
 * kVirtualRoot, which OpenPath turns back into archive entries. During Import the package is
 * itself the document's loader, so the layout calls back into Load, FindLoaded, OnLink and OnPage,
 * which share m_currentFolder, m_loaded and m_pending with the import loop. The outline comes last
 * because its entries may only point into documents in m_loaded.
 */
#include "engine/documents/ebooks/epub_package.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/documents/body_text.h"
#include "engine/documents/ebooks/book_thumbnail.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/css/load_provider_css.h"
#include "engine/xhtml/layout/xhtml_layouter.h"

namespace TQ {
namespace OCF {

namespace {

constexpr char16_t kContainerNamespace[] = u"urn:oasis:names:tc:opendocument:xmlns:container";
constexpr char16_t kPackageNamespace[] = u"http://www.idpf.org/2007/opf";
constexpr char16_t kNcxNamespace[] = u"http://www.daisy.org/z3986/2005/ncx/";
constexpr char kMimeType[] = "application/epub+zip";
// Outlines nest far less; a deeper table of contents is cut there rather than exhausting the stack.
constexpr uint32_t kMaxOutlineDepth = 256;

void LogAt(int32_t level, const char16_t* what, const WString& text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level))
    LogLine(log) << u"TQ: " << what << text << u"\n";
}

void LogItem(const char16_t* what, const WString& id, const WString& path) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5))
    LogLine(log) << u"TQ: " << what << id << u", " << path << u"\n";
}

// An empty text is answered before the converter is called, so that it never sees a zero length.
WString WideFromUtf8(const char* text, size_t count) {
  if (!count) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(text, static_cast<int32_t>(count), OS::CodePageUtf8);
}

// Never null: a missing node or a missing name gives the empty string, so the result can go
// straight into a string view.
const char16_t* LocalName(const XML::Node* node) {
  const char16_t* name = node ? node->GetLocalName() : nullptr;
  return name ? name : u"";
}

// An attribute's value; null when it is missing.
const char16_t* Attribute(const XML::Node* node, const char16_t* name) { return node->GetAttribute(name); }

bool NonEmpty(const char16_t* text) { return text && *text; }

// A missing attribute equals nothing, not even an empty expected text. Case and surrounding blanks
// count.
bool Equals(const char16_t* text, const char16_t* expected) {
  return text && std::u16string_view(text) == expected;
}

WString InnerText(const XML::Node* node) {
  WString text;
  XML::XmlNodeInnerText(text, node, nullptr);
  return text;
}

// The bytes of an entry name percent-decoded; the name itself when it holds no escape.
AString PercentDecoded(const AString& name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  AString out;
  for (size_t i = 0; i < name.size(); ++i) {
    // An escape needs both hex digits inside the name: "a%20b" becomes "a b", while "100%" and
    // "%zz" stay as written. Decoded output is not scanned again, so "%2541" gives "%41".
    if (name[i] == '%' && i + 2 < name.size() + 0 && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// The element children of an HTML node, text and CDATA passed over.
CHtmlNode* FirstHtmlElement(CHtmlNode* node) {
  // Kind 1 is an element, as kind 2 is a text node in CollectNavText. Null when the node has no
  // element child.
  CHtmlNode* child = node->FirstChild();
  while (child && child->GetKind() != 1) child = child->NextSibling();
  return child;
}

CHtmlNode* NextHtmlElement(CHtmlNode* node) {
  CHtmlNode* next = node->NextSibling();
  while (next && next->GetKind() != 1) next = next->NextSibling();
  return next;
}

// Depth-first, in document order: the first element whose "epub:type" is exactly "toc".
CHtmlNode* FindTocNav(CHtmlNode* root) {
  // The explicit stack keeps deeply nested markup from using up the call stack.
  tq_vector<CHtmlNode*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    CHtmlNode* node = stack.back();
    stack.pop_back();
    if (node->GetKind() != 1) continue;
    if (node->GetAttribute(u"epub:type") == u"toc") return node;
    tq_vector<CHtmlNode*> children;
    for (CHtmlNode* child = FirstHtmlElement(node); child; child = NextHtmlElement(child))
      children.push_back(child);
    // Pushed last to first, so that the first child is popped next and the walk stays in document
    // order.
    for (size_t i = children.size(); i-- > 0;) stack.push_back(children[i]);
  }
  return nullptr;
}

// The texts of every text node below the node, depth-first, joined without separators.
WString CollectNavText(CHtmlNode* node) {
  WString text;
  tq_vector<CHtmlNode*> stack;
  // The walk starts with the children; the node itself adds nothing.
  for (CHtmlNode* child = node->FirstChild(); child; child = child->NextSibling()) stack.push_back(child);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    CHtmlNode* at = stack.back();
    stack.pop_back();
    if (at->GetKind() == 2) {
      text += at->GetText();
    } else if (at->GetKind() == 1) {
      // Only the children pushed from here on are reversed; what lies below the mark are later
      // siblings still waiting. For "x", an element with "y" and "z", then "w", popping the
      // element leaves w, and its children end up as w, z, y, so the text reads "xyzw".
      const size_t mark = stack.size();
      for (CHtmlNode* child = at->FirstChild(); child; child = child->NextSibling()) stack.push_back(child);
      std::reverse(stack.begin() + static_cast<ptrdiff_t>(mark), stack.end());
    }
  }
  return text;
}

}  // namespace

// Answers false once a name is taken and true for every other entry. Only the text from the last
// dot counts, so "a.opf.bak" is passed over.
bool COPFinder::OnFile(const char* name) {
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  // Four characters are the dot and a three-letter extension, which also makes the fold below fit
  // its five-byte buffer with the terminating zero. ".OPF" folds to ".opf".
  if (!dot || std::strlen(dot) != 4) return true;
  char folded[5] = {};
  for (int i = 0; i < 4; ++i)
    folded[i] = (dot[i] >= 'A' && dot[i] <= 'Z') ? static_cast<char>(dot[i] + 32) : dot[i];
  if (std::strcmp(folded, ".opf") != 0) return true;
  m_name = name;
  return false;
}

COCFPackage::COCFPackage() = default;

COCFPackage::~COCFPackage() {
  m_stylesheets.clear();
  m_archive.reset();
  m_packageDocument.reset();
}

// Null, not an empty string, when the book names no title. The pointer leads into the package's
// own string, so it holds only while the package lives and its metadata is unchanged.
const char16_t* COCFPackage::GetTitle() {
  return m_metadata[MetaTitle].empty() ? nullptr : m_metadata[MetaTitle].c_str();
}

const char16_t* COCFPackage::GetAuthors() {
  return m_metadata[MetaAuthor].empty() ? nullptr : m_metadata[MetaAuthor].c_str();
}

// Turns a resolved path into the form archive entries are named in: kVirtualRoot followed by
// "\OEBPS\ch1.xhtml" gives "OEBPS/ch1.xhtml" in UTF-8. `name` is left alone when the answer is
// false.
bool COCFPackage::ToArchiveName(const WString& resolvedPath, AString& name) {
  constexpr size_t kRootLength = std::size(kVirtualRoot) - 1;
  // The separator is tested as well as the prefix, since a longer name that merely begins with the
  // root's text lies outside it. The size test must come first: it makes the index kRootLength
  // valid and refuses the bare root.
  if (resolvedPath.size() <= kRootLength || resolvedPath.compare(0, kRootLength, kVirtualRoot) != 0 ||
      resolvedPath[kRootLength] != u'\\')
    return false;
  WString rest = resolvedPath.substr(kRootLength + 1);
  for (char16_t& c : rest)
    if (c == u'\\') c = u'/';
  name = Utf16ToUtf8<AString>(std::u16string_view(rest.data(), rest.size()));
  return true;
}

// Null when no archive is open, when the entry does not exist or when reading it gave no stream.
// Callers treat all three as a missing resource.
ISmartPtr<IStream> COCFPackage::OpenEntryStream(const AString& name) {
  if (!m_archive) return nullptr;
  ZIP::ArchiveEntry* entry = m_archive->LookupEntry(name.c_str());
  if (!entry) return nullptr;
  ISmartPtr<IStream> data;
  m_archive->ReadEntry(entry, data);
  // The parsers and layouts that take this stream expect to begin at its first byte.
  if (data) data->Rewind();
  return data;
}

ISmartPtr<IStream> COCFPackage::OpenPath(const WString& resolvedPath) {
  AString name;
  if (!ToArchiveName(resolvedPath, name)) return nullptr;
  // The name as written goes first, so that an entry whose real name contains "%20" is still
  // found. Only after that miss is the decoded form tried, and not at all when decoding changed
  // nothing.
  if (ISmartPtr<IStream> data = OpenEntryStream(name)) return data;
  // References are URIs; archive names are not escaped.
  const AString decoded = PercentDecoded(name);
  return decoded == name ? nullptr : OpenEntryStream(decoded);
}

// Null means that the entry could not be opened. An error raised while parsing passes through to
// OpenViaContainer or FindPackageDocument, which both catch it and answer false.
std::unique_ptr<XML::Document> COCFPackage::ParseEntry(const AString& name) {
  ISmartPtr<IStream> data = OpenEntryStream(name);
  if (!data) return nullptr;
  auto document = std::make_unique<XML::Document>();
  document->Load(data.Get(), false);
  return document;
}

// Misuse raises: a second Open after a successful one, or a source that is no IStream. Trouble
// with the book itself does not: the package falls back to state 0 and Open returns normally, so
// the failure shows when a later call such as GetSpine or Import raises ErrorInvalidFormat.
void COCFPackage::Open(ISequentialStream* source) {
  if (m_state != 0) ThrowEngineError(ErrorInvalidUse);
  auto* stream = dynamic_cast<IStream*>(source);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  try {
    m_archive = std::make_unique<ZIP::Archive>();
    m_archive->Load(stream);
    // The search by extension runs only when the container route answers false. Either one must
    // have set the package document and its path before the metadata is read, since the cover
    // lookup in ReadMetadata needs both.
    if (!OpenViaContainer() && !FindPackageDocument()) ThrowEngineError(ErrorInvalidFormat);
    if (XML::Node* metadata =
            XML::XmlFirstChildByLocalName(m_packageDocument->GetRoot(), u"metadata", nullptr))
      ReadMetadata(metadata);
  } catch (const IException&) {
    // Everything a half-finished Open may have written is taken back, so that no stale title or
    // cover path remains and Open can be called again.
    m_archive.reset();
    m_packageDocument.reset();
    m_packagePath.clear();
    for (WString& text : m_metadata) text.clear();
    m_coverPath.clear();
    m_state = 0;
  }
}

// Follows the mimetype entry, then the container, to the package document. Every mismatch answers
// false instead of raising, and the members are written only after the last check, so
// FindPackageDocument starts from an untouched package.
bool COCFPackage::OpenViaContainer() {
  try {
    AString mimeType;
    // A book without this entry leaves mimeType empty; the comparison below then fails and the
    // container is not looked at.
    if (ISmartPtr<IStream> data = OpenEntryStream("mimetype")) {
      // The expected type is 20 characters long, so 64 bytes leave room for 44 blanks around it. A
      // longer entry is compared by its first 64 bytes only.
      char buffer[64];
      const uint32_t got = data->Read(buffer, sizeof buffer);
      mimeType.assign(buffer, got);
    }
    // Blanks and line ends around the type are forgiven: "application/epub+zip" followed by a line
    // break is cut back to its 20 characters. A tab is not a blank here.
    auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    while (!mimeType.empty() && blank(mimeType.back())) mimeType.pop_back();
    size_t start = 0;
    while (start < mimeType.size() && blank(mimeType[start])) ++start;
    if (mimeType.compare(start, AString::npos, kMimeType) != 0) return false;

    std::unique_ptr<XML::Document> container = ParseEntry("META-INF/container.xml");
    if (!container) return false;
    XML::Node* root = container->GetRoot();
    if (!XML::XmlIsElementNamed(root, u"container", kContainerNamespace, XML::XmlElement)) return false;
    // Only the first child element counts at each level, so a container whose first rootfile has
    // another media type fails here even when a fitting one follows.
    XML::Node* rootfiles = XML::XmlFirstChildElement(root);
    if (!XML::XmlHasLocalName(rootfiles, u"rootfiles")) return false;
    XML::Node* rootfile = XML::XmlFirstChildElement(rootfiles);
    if (!XML::XmlHasLocalName(rootfile, u"rootfile")) return false;
    if (!Equals(Attribute(rootfile, u"media-type"), u"application/oebps-package+xml")) return false;
    const char16_t* fullPath = Attribute(rootfile, u"full-path");
    if (!NonEmpty(fullPath)) return false;
    const WString path = fullPath;
    // The path is looked up exactly as the container writes it; unlike OpenPath, this route does
    // not try a percent-decoded name.
    const AString name = Utf16ToUtf8<AString>(std::u16string_view(path.data(), path.size()));
    std::unique_ptr<XML::Document> package = ParseEntry(name);
    if (!package ||
        !XML::XmlIsElementNamed(package->GetRoot(), u"package", kPackageNamespace, XML::XmlElement))
      return false;
    m_packageDocument = std::move(package);
    m_packagePath = path;
    m_state = 1;
    return true;
  } catch (const IException&) {
    return false;
  }
}

// The route for books whose mimetype or container does not fit: takes the name COPFinder stopped
// at. The root must still be called "package", but its namespace is not tested here.
bool COCFPackage::FindPackageDocument() {
  try {
    COPFinder finder;
    m_archive->EnumEntries(&finder);
    if (finder.GetName().empty()) return false;
    std::unique_ptr<XML::Document> package = ParseEntry(finder.GetName());
    if (!package || !XML::XmlIsNodeNamed(package->GetRoot(), u"package", XML::XmlElement)) return false;
    m_packageDocument = std::move(package);
    m_packagePath = WideFromUtf8(finder.GetName().data(), finder.GetName().size());
    // State 2 records that the package was found by search, state 1 that the container named it.
    // The other methods treat both alike.
    m_state = 2;
    return true;
  } catch (const IException&) {
    return false;
  }
}

// For the package path "OEBPS/content.opf" this is the folder OEBPS below the virtual root,
// against which the manifest's and guide's references are resolved.
CUrlParts COCFPackage::PackageBase() const {
  return CUrlParts(WString(kVirtualRoot) + u"\\" + m_packagePath, nullptr).GetFolder();
}

XML::Node* COCFPackage::PackageChild(const char16_t* name) const {
  return m_packageDocument ? XML::XmlFirstChildByName(m_packageDocument->GetRoot(), name) : nullptr;
}

// Fields are filled by three rules when an element repeats: title and description keep the last
// one, creator and subject are joined, and the rest keep the first that is not empty.
void COCFPackage::ReadMetadata(XML::Node* metadata) {
  // Creators "A" and "B" become "A, B"; subjects are separated by a blank only.
  const auto join = [](WString& field, const WString& text, const char16_t* separator) {
    if (!field.empty()) field += separator;
    field += text;
  };
  const auto first = [](WString& field, const WString& text) {
    if (field.empty()) field = text;
  };
  for (XML::Node* child = XML::XmlFirstChildElement(metadata); child;
       child = XML::XmlNextSiblingElement(child)) {
    // Comparing local names leaves the prefix out, so "dc:title" and "title" fill the same field.
    const std::u16string_view local = LocalName(child);
    if (local == u"meta") {
      if (!Equals(Attribute(child, u"name"), u"cover")) continue;
      const char16_t* content = Attribute(child, u"content");
      if (!content) continue;
      // The meta element's content is a manifest id, not a path, so the item with that id supplies
      // the reference. The first item with the id ends the search, even when it has no href.
      for (XML::Node* item = XML::XmlFirstChildElement(PackageChild(u"manifest")); item;
           item = XML::XmlNextSiblingElement(item)) {
        if (!Equals(Attribute(item, u"id"), content)) continue;
        if (const char16_t* href = Attribute(item, u"href")) {
          const CUrlParts base = PackageBase();
          // Kept in the same ToString(true) form that Load builds for a request, because Load
          // recognises the cover by comparing the two texts.
          m_coverPath = CUrlParts(href, &base).ToString(true);
        }
        break;
      }
      continue;
    }
    const WString text = InnerText(child);
    if (local == u"title") {
      m_metadata[MetaTitle] = text;
    } else if (local == u"description") {
      m_metadata[MetaSubject] = text;
    } else if (local == u"creator") {
      join(m_metadata[MetaAuthor], text, u", ");
    } else if (local == u"subject") {
      join(m_metadata[MetaKeywords], text, u" ");
    } else if (local == u"date") {
      first(m_metadata[MetaCDate], text);
    } else if (local == u"contributor") {
      first(m_metadata[MetaContributor], text);
    } else if (local == u"publisher") {
      first(m_metadata[MetaPublisher], text);
    } else if (local == u"rights") {
      first(m_metadata[MetaCopyright], text);
    } else if (local == u"language") {
      first(m_metadata[MetaLanguage], text);
    } else if (local == u"identifier") {
      first(m_metadata[MetaIdentifier], text);
    }
  }
}

// Rebuilds the map from item id to resolved path, and the path of the navigation document with it.
// When an id appears twice the later item replaces the earlier one; items without an id or href
// are left out.
void COCFPackage::BuildManifestMap(XML::Node* manifest, const CUrlParts& base) {
  m_manifest.clear();
  m_navPath = CUrlParts();
  for (XML::Node* item = XML::XmlFirstChildElement(manifest); item; item = XML::XmlNextSiblingElement(item)) {
    const char16_t* href = Attribute(item, u"href");
    const char16_t* id = Attribute(item, u"id");
    if (!NonEmpty(href) || !NonEmpty(id)) continue;
    CUrlParts path(href, &base);
    // Copied before the path is moved into the map on the next line.
    if (Equals(Attribute(item, u"properties"), u"nav")) m_navPath = path;
    m_manifest.insert_or_assign(WString(id), std::move(path));
  }
}

// Gives id and resolved path of each linear spine item in reading order. It also rebuilds
// m_manifest and m_navPath. A package without a manifest or spine gives an empty list, not an
// error.
void COCFPackage::GetSpine(tq_vector<std::pair<WString, WString>>& items) {
  items.clear();
  if (m_state != 1 && m_state != 2) ThrowEngineError(ErrorInvalidFormat);
  XML::Node* manifest = PackageChild(u"manifest");
  XML::Node* spine = PackageChild(u"spine");
  if (!manifest || !spine) return;
  BuildManifestMap(manifest, PackageBase());
  for (XML::Node* item = XML::XmlFirstChildElement(spine); item; item = XML::XmlNextSiblingElement(item)) {
    if (Equals(Attribute(item, u"linear"), u"no")) continue;
    const char16_t* idref = Attribute(item, u"idref");
    // A missing idref is mapped to end() so that the lookup never gets a null key; it is then
    // skipped like an id the manifest does not know.
    auto found = idref ? m_manifest.find(idref) : m_manifest.end();
    if (found != m_manifest.end()) items.emplace_back(found->first, found->second.ToString(true));
  }
}

// Uses the same ToString(true) text that LoadContentDocument stores, so both sides must keep the
// same form.
bool COCFPackage::IsLoaded(const CUrlParts& path) const { return m_loaded.count(path.ToString(true)) != 0; }

// Makes `path` the current content document. Path and name are set even when the entry cannot be
// opened; the folder changes only on success. It has to change before the layout starts, because
// Load, FindLoaded and OnLink resolve against it.
ISmartPtr<IStream> COCFPackage::EnterContentDocument(const WString& id, const CUrlParts& path) {
  m_currentPath = path.ToString(true);
  m_currentName = id;
  ISmartPtr<IStream> data = OpenPath(m_currentPath);
  // Its stylesheets, images and links are relative to its own folder.
  if (data) m_currentFolder = path.GetFolder();
  return data;
}

void COCFPackage::LoadContentDocument(XHTML::IRichTextDocumentEx& document, const WString& id,
                                      const CUrlParts& path, uint32_t importFlags) {
  ISmartPtr<IStream> data = EnterContentDocument(id, path);
  if (!data) return;
  // Entered before the layout, so that a link from the document to itself is not queued by OnLink
  // as a further document.
  m_loaded.insert(m_currentPath);
  document.Load(data.Get(), importFlags, XHTML::SourceMarkup);
}

void COCFPackage::SetDocumentInfo(XHTML::IRichTextDocumentEx& document) {
  // The key at position i names the field at position i of m_metadata, so a change to the order of
  // the fields must be made here too.
  static constexpr const char16_t* kKeys[MetaFieldCount] = {
      u"Title",       u"Subject",   u"Author",    u"Keywords", u"CDate",
      u"Contributor", u"Publisher", u"Copyright", u"Language", u"Identifier"};
  for (uint32_t i = 0; i < MetaFieldCount; ++i) document.SetInfo(kKeys[i], m_metadata[i].c_str());
}

// Lays out the cover, the linear spine items and then documents that were only linked to;
// information keys and outline follow unless the load was cancelled. Errors raised on the way are
// logged and swallowed, so the answer is the number of pages added, which after a failure counts
// those made until then.
uint32_t COCFPackage::Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) {
  if (m_state != 1 && m_state != 2) ThrowEngineError(ErrorInvalidFormat);
  if (!document) ThrowEngineError(ErrorInvalidParam);
  XHTML::IRichTextDocumentEx& target = *document;
  // Optional: without the page provider only the removal of the cover in a two-column layout is
  // skipped.
  auto* extension = dynamic_cast<Content::IRCDocExtension*>(document);
  Content::CRCDocProvider* pages = extension ? extension->GetPageProvider() : nullptr;
  m_cancelled = false;
  m_coverReferenced = false;
  m_outerLoader = target.GetLoader();
  target.SetLoader(this);
  target.SetLayoutOptions(2);
  // The index of the first page this import adds. The document may already hold pages, so the
  // cover and the answer are both reckoned from here.
  const uint32_t start = target.GetPageCount();
  // The document gets its own loader back however the import ends.
  struct Restore {
    XHTML::IRichTextDocumentEx& target;
    ILoadProvider* loader;
    ~Restore() { target.SetLoader(loader); }
  };
  {
    // This block ends before the cover is cleaned up, so the document has its own loader back by
    // the time a page is removed.
    Restore restore{target, m_outerLoader};
    try {
      LogAt(4, u"Import OPF: ", m_packagePath);
      m_packageBase = PackageBase();
      if (!m_coverPath.empty())
        if (ISmartPtr<IStream> cover = OpenPath(m_coverPath))
          target.Load(cover.Get(), importFlags | XHTML::LayoutScaleToFit, XHTML::SourceRaster);
      XML::Node* manifest = PackageChild(u"manifest");
      XML::Node* spine = PackageChild(u"spine");
      // Checked after the cover was laid out, so a package without a spine still yields its cover
      // page.
      if (!manifest || !spine) ThrowEngineError(ErrorInvalidFormat);
      BuildManifestMap(manifest, m_packageBase);
      for (XML::Node* item = XML::XmlFirstChildElement(spine); item && !m_cancelled;
           item = XML::XmlNextSiblingElement(item)) {
        if (Equals(Attribute(item, u"linear"), u"no")) continue;
        const char16_t* idref = Attribute(item, u"idref");
        auto found = idref ? m_manifest.find(idref) : m_manifest.end();
        if (found == m_manifest.end()) continue;
        LogItem(u"OPF item: ", found->first, found->second.ToString(true));
        LoadContentDocument(target, found->first, found->second, importFlags);
      }
      // The count is fixed before the loop: links found in these extra documents are queued by
      // OnLink but not followed in this pass.
      const size_t reported = m_pending.size();
      for (size_t i = 0; i < reported && !m_cancelled; ++i) {
        // A copy, because laying a document out may push onto m_pending and move its elements.
        const WString pending = m_pending[i];
        // A link queued early may since have been loaded in its turn: chapter 1 links to chapter
        // 2, which the spine then reaches.
        if (m_loaded.count(pending)) continue;
        const CUrlParts path(pending, nullptr);
        // Only documents listed in the manifest are laid out. Items the spine marks as not linear
        // come in this way when something links to them.
        for (const auto& [id, itemPath] : m_manifest) {
          if (!itemPath.Equals(path)) continue;
          LogItem(u"OPF subitem: ", id, itemPath.ToString(true));
          LoadContentDocument(target, id, itemPath, importFlags);
          break;
        }
      }
      if (!m_cancelled) {
        SetDocumentInfo(target);
        ISmartPtr<Content::CRCOutline> outline = target.GetOutlineRoot();
        Content::CRCOutline* root = outline.Get();
        // The first source that can be read wins: the NCX, then the navigation document, then the
        // guide. One that reads well but yields no entries still counts as read.
        if (root && !ReadNcx(root, Attribute(spine, u"toc")) && !ReadNavDocument(root, m_navPath))
          AddGuideReferences(root, PackageChild(u"guide"));
      }
    } catch (const IException&) {
      LogAt(2, u"Import OPF is failed: ", m_packagePath);
    }
  }
  const uint32_t now = target.GetPageCount();
  // The book shows its cover image itself, so the one laid out up front would appear twice. With 5
  // pages before and 15 now, page 5 is deleted and the answer is 9.
  if (m_coverReferenced && now > start) {
    if (target.IsTwoColumnLayout()) {
      // In two columns the page stays and only its first object is removed, provided that some
      // object on the page is a group.
      ISmartPtr<Content::IRichContentEx> content = pages ? pages->GetPageContent(start) : nullptr;
      Content::IRichCollectionEx* objects = content ? content->GetRootCollection() : nullptr;
      bool group = false;
      for (uint32_t i = 0; objects && i < objects->GetCount() && !group; ++i)
        group = objects->GetAt(i) && objects->GetAt(i)->GetType() == Content::RichObjectGroup;
      if (group) objects->RemoveAt(0);
    } else {
      target.DeletePage(start);
    }
  }
  // Counted anew, since `now` was taken before a cover page may have been deleted.
  return target.GetPageCount() - start;
}

// Serves a resource named relative to the current document's folder. The first request for a
// stylesheet returns its raw stream and stores the parsed sheet, which FindLoaded can hand out
// from then on; later requests go to that sheet's own Load.
ISmartPtr<IStream> COCFPackage::Load(const char16_t* path, const char16_t* mediaType) {
  if (!path) return nullptr;
  const WString resolved = CUrlParts(path, &m_currentFolder).ToString(true);
  ISmartPtr<IStream> data;
  if (Equals(mediaType, u"text/css")) {
    auto cached = m_stylesheets.find(resolved);
    if (cached != m_stylesheets.end() && cached->second) {
      data = cached->second->Load(path, mediaType);
    } else {
      data = OpenPath(resolved);
      if (data && cached == m_stylesheets.end()) {
        ISmartPtr<XHTML::CLoadProviderCss> sheet;
        try {
          sheet = ISmartPtr<XHTML::CLoadProviderCss>::Adopt(XHTML::CLoadProviderCss::Parse(data.Get()));
        } catch (const IException&) {
          // A stylesheet that cannot be read is left to the caller as its raw stream.
        }
        // A failed parse is stored as null. Later requests then skip the parse and get the raw
        // stream, and FindLoaded answers null for the path.
        m_stylesheets.emplace(resolved, sheet);
        // The parser has read from this stream, and the caller needs it from the start.
        data->Rewind();
      }
    }
  } else {
    data = OpenPath(resolved);
  }
  // Tells Import that the book's own content shows the cover. A request that found no data does
  // not count.
  if (data && !m_coverPath.empty() && resolved == m_coverPath) m_coverReferenced = true;
  return data;
}

ILoadProvider* COCFPackage::FindLoaded(const char16_t* path) {
  if (!path) return nullptr;
  // Resolved just as in Load, so documents in different folders that write different relative
  // paths to one stylesheet share one parsed copy.
  auto cached = m_stylesheets.find(CUrlParts(path, &m_currentFolder).ToString(true));
  return cached == m_stylesheets.end() ? nullptr : cached->second.Get();
}

// Queues a linked document for Import's second pass. Targets outside the archive, those already
// loaded and those already queued are passed over, so each path is queued at most once. The answer
// is true in every case.
bool COCFPackage::OnLink(const char16_t* target) {
  if (!target) return true;
  const CUrlParts resolved(target, &m_currentFolder);
  if (resolved.HasScheme() || resolved.GetRoot() != kVirtualRoot) return true;
  WString text = resolved.ToString(true);
  if (m_loaded.count(text)) return true;
  for (const WString& pending : m_pending)
    if (pending == text) return true;
  m_pending.push_back(std::move(text));
  return true;
}

bool COCFPackage::OnPage(uint32_t pageCount) {
  // An outer loader that is null or no IDocLoader has no say over pages, and the load goes on. A
  // refusal is also kept in m_cancelled, because that flag is what ends the loops in Import.
  if (auto* outer = dynamic_cast<IDocLoader*>(m_outerLoader); outer && !outer->OnPage(pageCount)) {
    m_cancelled = true;
    return false;
  }
  return true;
}

// False sends Import on to the next outline source: no toc attribute, an id the manifest lacks, or
// an NCX that cannot be opened or has the wrong root. The errors raised inside do not leave the
// method.
bool COCFPackage::ReadNcx(Content::CRCOutline* root, const char16_t* tocId) {
  try {
    if (!tocId) return false;
    auto found = m_manifest.find(tocId);
    if (found == m_manifest.end()) return false;
    const WString path = found->second.ToString(true);
    ISmartPtr<IStream> data = OpenPath(path);
    if (!data) ThrowEngineError(ErrorInvalidFormat);
    LogAt(5, u"OPF NCX: ", path);
    XML::Document ncx;
    ncx.Load(data.Get(), false);
    XML::Node* ncxRoot = ncx.GetRoot();
    if (!XML::XmlIsElementNamed(ncxRoot, u"ncx", kNcxNamespace, XML::XmlElement))
      ThrowEngineError(ErrorInvalidFormat);
    if (XML::Node* navMap = XML::XmlFirstChildByName(ncxRoot, u"navMap"))
      AddNcxNavPoints(navMap, root, found->second.GetFolder());
    return true;
  } catch (const IException&) {
    return false;
  }
}

void COCFPackage::AddNcxNavPoints(XML::Node* top, Content::CRCOutline* topParent, const CUrlParts& folder) {
  // Depth-first in document order, without recursion: each entry is a navPoint or navMap and the
  // item its entries go under.
  struct Step {
    XML::Node* node;
    Content::CRCOutline* parent;
    uint32_t depth;
  };
  tq_vector<Step> stack{{top, topParent, 0}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    Content::CRCOutline* parent = step.parent;
    if (XML::XmlHasLocalName(step.node, u"navPoint")) {
      XML::Node* text = XML::XmlFirstChildByName(XML::XmlFirstChildByName(step.node, u"navLabel"), u"text");
      const WString label = text ? InnerText(text) : WString();
      XML::Node* content = XML::XmlFirstChildByName(step.node, u"content");
      const char16_t* src = content ? Attribute(content, u"src") : nullptr;
      // An entry without label or target, or whose document was not loaded, adds no item. Its
      // children then go under the nearest ancestor that did: chapters below a skipped part become
      // children of the part's parent.
      if (!label.empty() && src) {
        const CUrlParts target(src, &folder);
        if (IsLoaded(target)) {
          parent = parent->AddChild(label.c_str());
          parent->SetURI(target.ToString(false).c_str());
        }
      }
    }
    // A node at depth 256 still gets its own item; only what is nested below it is dropped.
    if (step.depth >= kMaxOutlineDepth) continue;
    const size_t mark = stack.size();
    for (XML::Node* child = XML::XmlFirstChildElement(step.node); child;
         child = XML::XmlNextSiblingElement(child))
      if (XML::XmlHasLocalName(child, u"navPoint") || XML::XmlHasLocalName(child, u"navMap"))
        stack.push_back({child, parent, step.depth + 1});
    // Reverses just this node's children, so the first is handled next while entries below the
    // mark keep their order.
    std::reverse(stack.begin() + static_cast<ptrdiff_t>(mark), stack.end());
  }
}

// Builds the outline from the nested lists of the navigation document. False means that there is
// none, that it cannot be opened or that it has no toc element; Import then falls back to the
// guide.
bool COCFPackage::ReadNavDocument(Content::CRCOutline* root, const CUrlParts& navPath) {
  try {
    if (navPath.IsEmpty()) return false;
    ISmartPtr<IStream> data = OpenPath(navPath.ToString(true));
    if (!data) ThrowEngineError(ErrorInvalidFormat);
    CHtmlDocument html;
    html.Parse(data.Get());
    CHtmlNode* toc = FindTocNav(html.GetRoot());
    if (!toc) ThrowEngineError(ErrorInvalidFormat);
    const CUrlParts folder = navPath.GetFolder();
    // Each step is a node with the item its links go under and whether it is the toc element.
    struct Step {
      CHtmlNode* node;
      Content::CRCOutline* parent;
      bool top;
      uint32_t depth;
    };
    // For a list item with link "One" and an inner list, the item pushes only the link. The link's
    // step adds "One", moves on to the inner list and pushes its items with "One" as their parent.
    tq_vector<Step> stack{{toc, root, true, 0}};
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      CHtmlNode* node = step.node;
      Content::CRCOutline* parent = step.parent;
      if (node->GetTagName() == u"a") {
        const WString href = node->GetAttribute(u"href");
        if (!href.empty()) {
          const CUrlParts target(href, &folder);
          // A link into a document that was not loaded adds nothing, and the entries below it go
          // to the current parent instead.
          if (IsLoaded(target)) {
            parent = parent->AddChild(CollectNavText(node).c_str());
            parent->SetURI(target.ToString(false).c_str());
          }
        }
        // The element after the link holds the entries below it.
        node = NextHtmlElement(node);
        // A link with no element after it is a leaf.
        if (!node) continue;
      }
      const WString tag = node->GetTagName();
      // Only lists, their items and the toc element itself are entered, so a heading or a span is
      // passed over with everything in it.
      if (tag != u"ol" && tag != u"li" && !step.top) continue;
      if (step.depth >= kMaxOutlineDepth) continue;
      // The children in order, up to and with the first link, which takes the rest itself.
      const size_t mark = stack.size();
      for (CHtmlNode* child = FirstHtmlElement(node); child; child = NextHtmlElement(child)) {
        stack.push_back({child, parent, false, step.depth + 1});
        // Without this stop the list after a link would be walked twice: once under the old parent
        // as a sibling, and once under the new item by the link's own step.
        if (child->GetTagName() == u"a") break;
      }
      std::reverse(stack.begin() + static_cast<ptrdiff_t>(mark), stack.end());
    }
    return true;
  } catch (const IException&) {
    return false;
  }
}

// Adds a flat list of items directly under the root. References without title or href, or into
// documents that were not loaded, are left out. Relies on m_packageBase, which Import sets.
void COCFPackage::AddGuideReferences(Content::CRCOutline* root, XML::Node* guide) {
  if (!guide) return;
  for (XML::Node* reference = XML::XmlFirstChildElement(guide); reference;
       reference = XML::XmlNextSiblingElement(reference)) {
    const char16_t* title = Attribute(reference, u"title");
    const char16_t* href = Attribute(reference, u"href");
    if (!title || !href) continue;
    const CUrlParts target(href, &m_packageBase);
    if (!IsLoaded(target)) continue;
    root->AddChild(title)->SetURI(target.ToString(false).c_str());
  }
}

// With `render`, lays out the start of the first linear spine document and draws its first page;
// otherwise decodes the cover image the metadata names. Null when there is no page, no cover path
// or no such entry. A rendered size of 20 or less raises ErrorInvalidParam.
ISmartPtr<Graphics::IBitmapDataEx> COCFPackage::GetCover(bool render, uint32_t size) {
  if (m_state != 1 && m_state != 2) ThrowEngineError(ErrorInvalidFormat);
  if (render) {
    // Set even though a content document replaces it: when none can be opened, the loader must not
    // resolve against a folder left by an earlier call.
    m_currentFolder = PackageBase();
    if (size <= 20) ThrowEngineError(ErrorInvalidParam);
    ISmartPtr<IStream> first;
    const CUrlParts folder = m_currentFolder;
    XML::Node* manifest = PackageChild(u"manifest");
    for (XML::Node* item = XML::XmlFirstChildElement(PackageChild(u"spine")); item;
         item = XML::XmlNextSiblingElement(item)) {
      if (Equals(Attribute(item, u"linear"), u"no")) continue;
      const char16_t* idref = Attribute(item, u"idref");
      const char16_t* href = nullptr;
      // Searches the manifest directly and leaves m_manifest as it is. The first item with the id
      // is taken.
      for (XML::Node* entry = XML::XmlFirstChildElement(manifest); idref && entry;
           entry = XML::XmlNextSiblingElement(entry))
        if (Equals(Attribute(entry, u"id"), idref)) {
          href = Attribute(entry, u"href");
          break;
        }
      if (!href) continue;
      first = EnterContentDocument(idref, CUrlParts(href, &folder));
      // The first item with an href decides, even when its entry cannot be opened; `first` is then
      // null and no later item is tried.
      break;
    }
    // The package serves the resources, but the single-page loader keeps page and link reports to
    // itself, so m_cancelled and m_pending do not change.
    return RenderFirstPageThumbnail(this, first.Get(), XHTML::SourceMarkup, size);
  }
  if (m_coverPath.empty()) return nullptr;
  ISmartPtr<IStream> data = OpenPath(m_coverPath);
  if (!data) return nullptr;
  return OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(data.Get(), nullptr);
}

// Searches the body text of the linear spine documents without laying them out, and stops at the
// first match. Each document is searched alone, so a phrase that runs from one into the next is
// not found.
bool COCFPackage::FindText(const char16_t* text, uint32_t flags) {
  if (m_state != 1 && m_state != 2) ThrowEngineError(ErrorInvalidFormat);
  if (!NonEmpty(text)) ThrowEngineError(ErrorInvalidParam);
  m_currentFolder = PackageBase();
  tq_vector<std::pair<WString, WString>> parts;
  GetSpine(parts);
  const WString pattern = text;
  for (const auto& part : parts) {
    ISmartPtr<IStream> data = OpenPath(part.second);
    // A document that cannot be opened is skipped; the others still decide the answer.
    if (!data) continue;
    MarkupTextWalker walker = MarkupTextWalker::Init(false);
    if (CSearchProvider::TextContainsMatch(walker.LoadBodyText(data.Get()), pattern, flags)) return true;
  }
  return false;
}

}  // namespace OCF
}  // namespace TQ
