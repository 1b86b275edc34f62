/*
 * Keeps a layout document in a ZIP archive whose index lists the parts: provider, layout, source,
 * referenced documents and decorations. Savers build a part in memory, write it as an archive
 * entry and name it in the index; loaders ask the index first and then read the entry. Nothing
 * reaches the caller's stream until Save puts the index in and writes the whole archive out.
 * Layout and provider saving queue the decorations they meet, and SaveDecorations writes that
 * queue last. The map from referenced document to entry name is shared by loading and saving, so a
 * document keeps its entry name between the two.
 */
#include "engine/layout/package.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_ids.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/property_text.h"
#include "engine/layout/providers/provider.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"

namespace TQ {
namespace Layout {

namespace {

// Written as the default namespace of each new part's root. The readers here compare local names
// only, so a different namespace does not stop a part from loading.
constexpr const char16_t* kPackNamespace = u"http://schemas.orvane.org/2018/lay-pack";
constexpr const char16_t* kDocNamespace = u"http://schemas.orvane.org/2018/lay-doc";
constexpr const char16_t* kProvNamespace = u"http://schemas.orvane.org/2018/lay-prov";

// Archive entry names are plain ASCII: each other UTF-16 unit becomes an underscore, so u"é.pdf"
// turns into "_.pdf". Writing and looking up both go through here, which keeps the two names
// equal. Null gives an empty name.
AString Narrow(const char16_t* text) {
  AString narrow;
  for (; text && *text; ++text) narrow.push_back(*text < 0x80 ? static_cast<char>(*text) : '_');
  return narrow;
}

std::unique_ptr<XML::Document> NewXml(const char16_t* root, const char16_t* ns) {
  auto document = std::make_unique<XML::Document>();
  XML::Node* node = document->CreateRoot(root);
  node->SetAttribute(u"xmlns", ns);
  node->SetAttribute(u"version", u"1.0");
  return document;
}

// The stream comes back rewound, ready to be read from its start. The array's size counts its
// closing zero, hence the minus one, which keeps that byte out of the XML.
ISmartPtr<IStream> XmlBytes(XML::Document& document) {
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  static const char kDeclaration[] = "<?xml version='1.0' encoding='utf-8'?>\n";
  stream->Write(kDeclaration, sizeof kDeclaration - 1);
  document.SaveNode(stream.Get(), document.GetRoot(), true);
  stream->Rewind();
  return stream;
}

// Finds the first direct child element with this local name. A null node gives null, so calls can
// be nested, as GetTitle does, without testing each level.
XML::Node* Child(XML::Node* node, const char16_t* name) {
  for (XML::Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && std::u16string_view(child->GetLocalName()) == name)
      return child;
  return nullptr;
}

XML::Node* AddChild(XML::Node* node, const char16_t* name) {
  return node->AppendChild(name, XML::XmlElement);
}

bool IsElement(const XML::Node* node) { return node->GetType() == XML::XmlElement; }

// A node without a local name reads as an empty one, since a string view must not be built from
// null.
std::u16string_view LocalName(const XML::Node* node) {
  return node->GetLocalName() ? node->GetLocalName() : u"";
}

// Uses to_chars because the printf family follows the locale and could write a decimal comma.
// 595.3 becomes "595.30000".
void WriteFixed(XML::Node* node, const char16_t* name, double value) {
  // Five decimals, whatever the locale.
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5);
  WString wide(text, r.ptr);
  node->SetAttribute(name, wide.c_str());
}

void WriteNumbers(XML::Node* node, const char16_t* name, const double* values, uint32_t count) {
  CTextBuffer text;
  text.AppendNumbers(values, count, u',');
  node->SetAttribute(name, text.GetText());
}

// The order x, y, width, height is the one ReadRect expects back.
void WriteRect(XML::Node* node, const char16_t* name, const tq_rect& r) {
  const double values[] = {r.x, r.y, r.width, r.height};
  WriteNumbers(node, name, values, 4);
}

void WriteMatrix(XML::Node* node, const char16_t* name, const tq_matrix& m) {
  const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
  WriteNumbers(node, name, values, 6);
}

void WritePoint(XML::Node* node, const char16_t* name, const tq_point& p) {
  const double values[] = {p.x, p.y};
  WriteNumbers(node, name, values, 2);
}

void WriteInt(XML::Node* node, const char16_t* name, int32_t value) {
  const std::string digits = std::to_string(value);
  const WString wide(digits.begin(), digits.end());
  node->SetAttribute(name, wide.c_str());
}

// The link attributes of a link or an outline item.
void WriteLinkTarget(XML::Node* node, const CLink* link) {
  if (!link) return;
  if (link->GetKind() == LinkKindExternal) {
    node->SetAttribute(u"uri", link->GetURI().c_str());
  } else if (auto* named = dynamic_cast<const CLocalNamedLink*>(link)) {
    node->SetAttribute(u"dst", named->GetName().c_str());
  } else {
    tq_point point;
    const int32_t page = link->GetTarget(point);
    WritePoint(node, u"dst", point);
    WriteInt(node, u"pg", page);
  }
}

// Leaves the rectangle as it was when four numbers cannot be read, so the caller must test the
// result before using it.
bool ReadRect(const XML::Node* node, const char16_t* name, tq_rect& rect) {
  double v[4];
  if (!ReadNumbersAttribute(node, name, v, 4)) return false;
  rect = {v[0], v[1], v[2], v[3]};
  return true;
}

struct CPendingPage {
  ISmartPtr<CPage> page;
};

}  // namespace

// A new package starts with a usable index holding empty "properties" and "files" elements. An
// index loaded by Open may lack either one, which is why the other methods look for them and do
// not count on them.
CPackage::CPackage(CLayoutDocument* document)
    : m_archive(std::make_unique<ZIP::Archive>()),
      m_index(NewXml(u"package", kPackNamespace)),
      m_document(document) {
  XML::Node* root = m_index->GetRoot();
  AddChild(root, u"properties");
  AddChild(root, u"files");
}

CPackage::~CPackage() = default;

// Null means there is no title element; an element without text gives an empty string. The text is
// joined from all children because XML may split it over several nodes.
ISmartPtr<IStr> CPackage::GetTitle() {
  XML::Node* title = Child(Child(m_index->GetRoot(), u"properties"), u"title");
  if (!title) return nullptr;
  WString text;
  for (XML::Node* child = title->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetText()) text += child->GetText();
  return CRefString::CreateFromWide(text);
}

// Null is refused, while an empty title is stored as an empty element, which GetTitle then reports
// as an empty string and not as null.
void CPackage::SetTitle(const char16_t* title) {
  if (!title) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = m_index->GetRoot();
  XML::Node* properties = Child(root, u"properties");
  if (!properties) properties = AddChild(root, u"properties");
  XML::Node* node = Child(properties, u"title");
  if (!node) node = AddChild(properties, u"title");
  // Old text is dropped first; appending alone would leave both titles, and GetTitle would join
  // them.
  node->ClearChildren();
  if (*title) node->AppendText(title);
}

// Everything is loaded into locals and checked first, so a broken package throws before the
// archive, its data or the index held so far is replaced.
void CPackage::Open(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The archive reads from its stream for as long as it lives: keep a copy of our own.
  ISmartPtr<IStream> data(CMemoryStream::Create());
  stream->Rewind();
  stream->CopyTo(data.Get(), stream->GetSize());
  data->Rewind();
  auto archive = std::make_unique<ZIP::Archive>();
  archive->Load(data.Get());
  ZIP::ArchiveEntry* entry = archive->LookupEntry("package.xml");
  if (!entry) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IStream> bytes;
  archive->ReadEntry(entry, bytes);
  auto index = std::make_unique<XML::Document>();
  bytes->Rewind();
  index->Load(bytes.Get(), false);
  if (!index->IsWellFormed() || !index->GetRoot() || LocalName(index->GetRoot()) != u"package")
    ThrowEngineError(ErrorInvalidFormat);
  // The archive is replaced before its data: the old archive is destroyed while the stream it
  // reads from still exists.
  m_archive = std::move(archive);
  m_archiveData = std::move(data);
  m_index = std::move(index);
}

// The index is written into the archive at this point because each saver may have added elements
// to it. The archive is then built in memory, so if that fails the caller's stream has received
// nothing.
void CPackage::Save(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  WriteEntry(XmlBytes(*m_index).Get(), kPackageEntry);
  ISmartPtr<IStream> out(CMemoryStream::Create());
  m_archive->Save(out);
  out->Rewind();
  // The caller's stream is not rewound here, neither before nor after the copy.
  out->CopyTo(stream, out->GetSize());
}

// Finds the index element of a part, or adds it when `create` is set; otherwise a missing element
// gives null. Only "source" elements can occur several times and are matched by name as well. For
// the other kinds the first element counts, whatever name it carries.
XML::Node* CPackage::FilesEntry(const char16_t* element, const char16_t* file, bool create) {
  XML::Node* root = m_index->GetRoot();
  XML::Node* files = Child(root, u"files");
  if (!files) {
    if (!create) return nullptr;
    files = AddChild(root, u"files");
  }
  for (XML::Node* child = files->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!IsElement(child) || LocalName(child) != element) continue;
    // The source element is found by its name, so that a referenced document's element is
    // never taken for it.
    const char16_t* name = child->GetAttribute(u"name");
    if (std::u16string_view(element) == u"source" && (!name || std::u16string_view(name) != file)) continue;
    return child;
  }
  if (!create) return nullptr;
  XML::Node* node = AddChild(files, element);
  node->SetAttribute(u"name", file);
  return node;
}

void CPackage::WritePart(const char16_t* element, const char16_t* file, XML::Document& part) {
  // The name is set again because FilesEntry may return an element that was already there under
  // another file name; the index must point to the entry written next.
  FilesEntry(element, file, true)->SetAttribute(u"name", file);
  WriteEntry(XmlBytes(part).Get(), file);
}

// Null stands for an absent entry, and callers decide whether that is an error: ReadXml throws,
// LoadSource returns null.
ISmartPtr<IStream> CPackage::OpenEntry(const char16_t* name) {
  if (!name) return nullptr;
  ZIP::ArchiveEntry* entry = m_archive->LookupEntry(Narrow(name).c_str());
  if (!entry) return nullptr;
  ISmartPtr<IStream> stream;
  m_archive->ReadEntry(entry, stream);
  if (stream) stream->Rewind();
  return stream;
}

// The first name given to a document stays. A later call with another preferred name returns the
// old one, so one document never gets two entries through this path.
WString CPackage::RefEntryName(IBaseDocument* document, const WString& preferred) {
  auto found = m_refIds.find(document);
  if (found != m_refIds.end()) return found->second;
  m_refIds.emplace(document, preferred);
  // The map is keyed by address, so a reference is held as well: were the document freed, a new
  // one could get the same address and inherit its entry name.
  m_refDocuments.push_back(ISmartPtr<IBaseDocument>(document));
  return preferred;
}

void CPackage::WriteEntry(IStream* stream, const char16_t* name) {
  if (!stream || !name) ThrowEngineError(ErrorInvalidParam);
  // A stream that has just been saved into stands at its end; without the rewind the entry would
  // be written from there.
  stream->Rewind();
  m_archive->WriteEntry(m_archive->FindEntry(Narrow(name).c_str(), true), stream, true);
}

// For parts the index promises: a missing entry, malformed XML or a missing root are all format
// errors, so callers can use the root without a test.
std::unique_ptr<XML::Document> CPackage::ReadXml(const char16_t* name) {
  ISmartPtr<IStream> stream = OpenEntry(name);
  if (!stream) ThrowEngineError(ErrorInvalidFormat);
  auto document = std::make_unique<XML::Document>();
  document->Load(stream.Get(), false);
  if (!document->IsWellFormed() || !document->GetRoot()) ThrowEngineError(ErrorInvalidFormat);
  return document;
}

// Answers from the index alone, without opening the provider part. Zero means no provider, and
// LoadProvider relies on that.
int32_t CPackage::GetProviderType() {
  XML::Node* node = FilesEntry(u"provider", kProviderEntry, false);
  return node ? ReadIntAttribute(node, u"type") : 0;
}

IProvider* CPackage::LoadProvider() {
  const int32_t type = GetProviderType();
  if (type == 0) return nullptr;
  std::unique_ptr<XML::Document> part = ReadXml(kProviderEntry);
  // The smart pointer takes over the reference CreateProvider returns, so the provider is released
  // if reading its properties throws. Detach then passes that reference to the caller, who must
  // release it.
  auto provider = ISmartPtr<IProvider>::Adopt(m_document->CreateProvider(type));
  provider->GetProviderEx()->LoadProperties(part->GetRoot(), this);
  return provider.Detach();
}

void CPackage::SaveProvider(IProvider* provider) {
  if (!provider) ThrowEngineError(ErrorInvalidParam);
  std::unique_ptr<XML::Document> part = NewXml(u"provider", kProvNamespace);
  // Elements left in the queue by an earlier save must not be written with this one. Those
  // registered while the properties are saved are written by SaveDecorations at the end.
  m_toSave.clear();
  provider->GetProviderEx()->SaveProperties(part->GetRoot(), this);
  WritePart(u"provider", kProviderEntry, *part);
  // The type goes into the index, not the part, so that it can be read before a provider of that
  // type exists to load the part.
  WriteInt(FilesEntry(u"provider", kProviderEntry, true), u"type", provider->GetProviderType());
  SaveDecorations();
}

bool CPackage::HasLayout() { return FilesEntry(u"layout", kLayoutEntry, false) != nullptr; }

bool CPackage::HasSource() { return FilesEntry(u"source", kSourceEntry, false) != nullptr; }

// Gives null when the index names no source, or its entry is absent or empty. It can open the
// entry as PDF without asking the type, because SaveSource stores the PDF form of whatever the
// source was.
ISmartPtr<IBaseDocument> CPackage::LoadSource() {
  if (!HasSource()) return nullptr;
  ISmartPtr<IStream> stream = OpenEntry(kSourceEntry);
  if (!stream || stream->GetSize() == 0) return nullptr;
  ISmartPtr<PDF::CDoc> pdf = PDF::CDoc::CreateNew();
  pdf->Open(stream.Get());
  return ISmartPtr<IBaseDocument>(pdf.Get());
}

// A PDF document is returned itself, not as a copy, so changes made to the result also change the
// argument. Other kinds are converted into a new document by combining all their pages. An object
// that reports the PDF kind but is no CDoc is refused.
ISmartPtr<PDF::CDoc> DocumentAsPDF(IBaseDocument* document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  if (document->GetType() == DocumentKindPDF) {
    auto* pdf = dynamic_cast<PDF::CDoc*>(document);
    if (!pdf) ThrowEngineError(ErrorInvalidUse);
    return ISmartPtr<PDF::CDoc>(pdf);
  }
  ISmartPtr<PDF::CDoc> converted = PDF::CDoc::CreateNew();
  converted->BeginCombine(document, 0);
  try {
    converted->CombineAllPages(0, 0, nullptr);
  } catch (...) {
    // Each BeginCombine needs its EndCombine, so the failing path closes the combination as well
    // before the error goes on.
    converted->EndCombine();
    throw;
  }
  converted->EndCombine();
  return converted;
}

// Gives the matrix to write for a placeholder. A placeholder without a document of its own shows
// the layout's source, so the source decides in that case. PDF documents, unknown documents and
// unusable resolutions leave the matrix unchanged.
tq_matrix CPackage::StoredMatrix(CPlaceholder* placeholder) {
  IBaseDocument* document = placeholder->GetRefDocument();
  Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
  ISmartPtr<IBaseDocument> source;
  if (!document) {
    source = m_document->GetSource();
    document = source.Get();
    viewable = m_document->GetSourceViewable();
  }
  if (!document || !viewable || document->GetType() == DocumentKindPDF) return placeholder->GetMatrix();
  // The package keeps such a document as its PDF form, whose pages measure in points; the
  // matrix starts from the units the document's own pages measure in.
  const double resolution = viewable->GetResolution();
  // At 72 units to the inch the scale would be 1. The negated comparison also turns away NaN,
  // which fails every comparison.
  if (!std::isfinite(resolution) || !(resolution > 0) || resolution == 72) return placeholder->GetMatrix();
  // With a resolution of 96 the scale is 96 / 72 = 1.333, so 72 points of the stored PDF page
  // count as the 96 units the placeholder's matrix was made for.
  tq_matrix stored = tq_matrix::MakeScale(resolution / 72, resolution / 72);
  stored.Multiply(placeholder->GetMatrix(), true);
  return stored;
}

WString CPackage::StoreRefDocument(IBaseDocument* document, const WString& preferred, IStream* pdf) {
  // Asked before RefEntryName, which registers the document and would make the answer yes every
  // time. A document already known gets a "source" element, which is what LoadLayout goes by when
  // it opens referenced documents.
  const bool shown = m_refIds.count(document) != 0;
  WString entry = RefEntryName(document, preferred);
  WriteEntry(pdf, entry.c_str());
  if (shown) FilesEntry(u"source", entry.c_str(), true);
  return entry;
}

void CPackage::SaveSource() {
  ISmartPtr<IBaseDocument> source = m_document->GetSource();
  if (!source) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<PDF::CDoc> pdf = DocumentAsPDF(source.Get());
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  pdf->Save(stream.Get());
  FilesEntry(u"source", kSourceEntry, true);
  WriteEntry(stream.Get(), kSourceEntry);
}

// Queues an element for the next SaveDecorations and returns it unchanged, so the call can stand
// inside an expression. An element used by several pages or placeholders is queued once; null is
// passed through and not queued.
IDecoElement* CPackage::RegisterDecoElement(IDecoElement* element) {
  if (!element) return nullptr;
  for (auto& queued : m_toSave)
    if (queued.Get() == element) return element;
  m_toSave.push_back(ISmartPtr<IDecoElement>(element));
  return element;
}

// Decorations are watermark annotations on page 0 of one PDF document, found by annotation name.
// This returns that document with the stored part read in and page 0 present, which GetDecoElement
// and SaveDecorations both count on.
PDF::CDoc* CPackage::DecoDocument() {
  Content::CRCHolder& store = m_document->GetDecoStore();
  PDF::CDoc* deco = store.GetDocument();
  if (!m_decoLoaded) {
    // Set before the part is opened, so it is opened at most once and never again over decorations
    // that were added in the meantime.
    m_decoLoaded = true;
    if (FilesEntry(u"deco", kDecoEntry, false)) {
      ISmartPtr<IStream> stream = OpenEntry(kDecoEntry);
      if (stream && stream->GetSize() > 0) deco->Open(stream.Get());
    }
  }
  PDF::IPagesEx* pages = deco->GetPages();
  if (pages->GetCount() == 0) pages->AddNewPage()->SetMediaBox({0, 0, 595.3, 841.9});
  return deco;
}

// Looks a decoration up by name, first in the cache and then among the watermarks of the
// decoration page. Within one package the same name gives the same object, so pages that share a
// decoration go on sharing it.
ISmartPtr<IDecoElement> CPackage::GetDecoElement(const char16_t* name) {
  if (!name) return nullptr;
  const WString key(name);
  auto cached = m_decoCache.find(key);
  if (cached != m_decoCache.end()) return cached->second;
  ISmartPtr<IDecoElement> element;
  PDF::CDoc* deco = DecoDocument();
  ISmartPtr<PDF::IPageEx> page = deco->GetPages()->GetPage(0);
  auto annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  for (uint32_t i = 0, n = annots ? annots->GetCount() : 0; i < n; ++i) {
    ISmartPtr<PDF::IAnnot> annot = annots->GetAnnot(i);
    if (!annot || annot->GetSubtype() != PDF::AnnotKindWatermark) continue;
    ISmartPtr<IStr> annotName = annot->GetName();
    if (!annotName || key != annotName->GetText()) continue;
    ISmartPtr<PDF::IXOForm> form = annot->GetAppearance();
    // A watermark that has the name but no appearance ends the search; the result is null, as for
    // an unknown name.
    if (!form) break;
    Content::CRCHolder& store = m_document->GetDecoStore();
    ISmartPtr<Content::IRichContentEx> content = store.AddPageFrom(deco, form.Get(), 0);
    if (!content) break;
    auto made = MakeRef<CDecoElement>(content.Get(), &store);
    made->SetNameText(name);
    element = ISmartPtr<IDecoElement>(made.Get());
    break;
  }
  // A failed search is cached too, as null, so a missing name costs one scan. SaveDecorations
  // overwrites that entry when it writes an element of the name.
  m_decoCache[key] = element;
  return element;
}

// Writes the queued elements as named watermarks, replacing those with the same name and leaving
// the rest. Elements that cannot give a name or have no content are passed over.
void CPackage::SaveDecorations() {
  if (m_toSave.empty()) return;
  // The queue is taken over before the work starts. A moved-from container has no guaranteed
  // content, so the clear makes sure that it is empty.
  tq_vector<ISmartPtr<IDecoElement>> elements = std::move(m_toSave);
  m_toSave.clear();
  PDF::CDoc* deco = DecoDocument();
  ISmartPtr<PDF::IPageEx> page = deco->GetPages()->GetPage(0);
  auto annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  if (!annots) ThrowEngineError(ErrorInvalidUse);
  uint32_t written = 0;
  for (auto& element : elements) {
    auto* extended = dynamic_cast<IDecoElementEx*>(element.Get());
    Content::IRichContentEx* content = element->GetContent();
    if (!extended || !content) continue;
    ISmartPtr<IStr> name = extended->GetName();
    // Names identify decorations, so an older watermark of this name goes before the new one is
    // added. The loop ends right after the removal, so the shift of the remaining indexes does no
    // harm.
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      ISmartPtr<PDF::IAnnot> old = annots->GetAnnot(i);
      ISmartPtr<IStr> oldName = old ? old->GetName() : nullptr;
      if (old && old->GetSubtype() == PDF::AnnotKindWatermark && oldName &&
          std::u16string_view(oldName->GetText()) == name->GetText()) {
        annots->RemoveAnnot(old.Get());
        break;
      }
    }
    // Content taken over from a form keeps that form (copied here when it lives elsewhere); own
    // content is turned into one.
    ISmartPtr<PDF::IXOFormEx> form;
    Content::IRichContentProvider* provider = content->GetProvider();
    if (provider && provider->GetType() == Content::ProviderGeneratedForm) {
      auto* backing = dynamic_cast<PDF::IXOFormEx*>(provider->GetBackingObject());
      if (backing) {
        // The comparison is by address, and an object with several bases can have several; the
        // casts fix which base the address is taken from.
        const bool here =
            provider->GetBackingDocument() == static_cast<IRefObject*>(static_cast<PDF::IDocumentEx*>(deco));
        form = here ? ISmartPtr<PDF::IXOFormEx>(backing)
                    : ISmartPtr<PDF::IXOFormEx>(backing->CopyTo(deco->GetDOMService(), true));
      }
    }
    // Reached for own content and also when a backing object turned out not to be a form.
    if (!form) form = PDF::RichObjectToFormXObject(deco->GetDOMService(), content);
    if (!form) continue;
    ISmartPtr<PDF::IAnnot> annot = annots->CreateAnnot(PDF::AnnotKindWatermark, nullptr);
    annot->SetName(name->GetText());
    tq_rect box{0, 0, 0, 0};
    if (form->GetBBox(box)) annot->SetRect(box);
    annot->SetAppearance(form.Get(), false);
    // Later lookups of this name get the element just saved, not one built earlier from the
    // replaced watermark.
    m_decoCache[WString(name->GetText())] = element;
    ++written;
  }
  // When nothing was written, neither the stored decoration entry nor the index is touched.
  if (written == 0) return;
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  deco->Save(stream.Get());
  FilesEntry(u"deco", kDecoEntry, true);
  WriteEntry(stream.Get(), kDecoEntry);
}

// Builds the layout part from pages, bookmarks, outline and layers, and stores the referenced PDF
// documents beside it. A document without pages is refused before anything is changed. LoadLayout
// reads the same structure, so names and attributes must be changed in both.
void CPackage::SaveLayout() {
  const uint32_t count = m_document->GetPageCount();
  if (count == 0) ThrowEngineError(ErrorInvalidUse);
  std::unique_ptr<XML::Document> part = NewXml(u"layout", kDocNamespace);
  m_toSave.clear();
  XML::Node* root = part->GetRoot();
  XML::Node* pages = AddChild(root, u"pages");
  // Does two things at once: it queues the element for SaveDecorations and returns the name to
  // write. An element that has no name to give yields an empty string.
  auto decoName = [&](IDecoElement* element) -> WString {
    auto* extended = dynamic_cast<IDecoElementEx*>(RegisterDecoElement(element));
    ISmartPtr<IStr> name = extended ? extended->GetName() : nullptr;
    return name ? WString(name->GetText()) : WString();
  };
  // Documents in order of first use, each listed once, so one shown by many placeholders is saved
  // a single time.
  tq_vector<IBaseDocument*> referenced;
  for (uint32_t i = 0; i < count; ++i) {
    CPage* page = m_document->GetPageAt(i);
    XML::Node* pg = AddChild(pages, u"pg");
    WriteFixed(pg, u"width", page->GetWidth());
    WriteFixed(pg, u"height", page->GetHeight());
    if (ISmartPtr<IDecoElement> over = page->GetOver())
      pg->SetAttribute(u"over", decoName(over.Get()).c_str());
    if (ISmartPtr<IDecoElement> back = page->GetBack())
      pg->SetAttribute(u"back", decoName(back.Get()).c_str());
    for (uint32_t j = 0; j < page->GetPlaceholderCount(); ++j) {
      CPlaceholder* placeholder = page->GetPlaceholderAt(j);
      XML::Node* ph = AddChild(pg, u"ph");
      WriteInt(ph, u"pg", placeholder->GetPageIndex());
      WriteRect(ph, u"rc", placeholder->GetRect());
      WriteMatrix(ph, u"mx", StoredMatrix(placeholder));
      if (ISmartPtr<IDecoElement> over = placeholder->GetOver())
        ph->SetAttribute(u"over", decoName(over.Get()).c_str());
      if (ISmartPtr<IDecoElement> back = placeholder->GetBack())
        ph->SetAttribute(u"back", decoName(back.Get()).c_str());
      // Only a placeholder with its own document gets an "id"; without it LoadLayout makes a
      // placeholder that has no document of its own.
      if (IBaseDocument* document = placeholder->GetRefDocument()) {
        auto found = m_refIds.find(document);
        // A document loaded from this package, or met at an earlier placeholder, already has a
        // name and keeps it; a new id is made only at first sight.
        if (found == m_refIds.end()) {
          found = m_refIds.emplace(document, NewLayoutId()).first;
          m_refDocuments.push_back(ISmartPtr<IBaseDocument>(document));
        }
        ph->SetAttribute(u"id", found->second.c_str());
        if (std::find(referenced.begin(), referenced.end(), document) == referenced.end())
          referenced.push_back(document);
      }
    }
    auto& links = page->GetLinks();
    if (!links.empty()) {
      XML::Node* list = AddChild(pg, u"links");
      for (auto& link : links) {
        XML::Node* node = AddChild(list, u"link");
        WriteLinkTarget(node, link.Get());
        WriteRect(node, u"rc", link->GetRect());
      }
    }
  }
  for (IBaseDocument* document : referenced) {
    if (document->GetType() != DocumentKindPDF) continue;
    auto* pdf = dynamic_cast<PDF::IDocument*>(document);
    if (!pdf) continue;
    const WString& id = m_refIds[document];
    FilesEntry(u"source", id.c_str(), true);
    ISmartPtr<IStream> stream(CMemoryStream::Create());
    pdf->Save(stream.Get());
    WriteEntry(stream.Get(), id.c_str());
  }
  auto& bookmarks = m_document->GetBookmarks();
  if (!bookmarks.empty()) {
    XML::Node* list = AddChild(root, u"bookmarks");
    for (auto& [name, bookmark] : bookmarks) {
      XML::Node* bm = AddChild(list, u"bm");
      bm->SetAttribute(u"name", name.c_str());
      WriteRect(bm, u"dst", bookmark->GetRect());
      WriteInt(bm, u"pg", bookmark->GetPage());
    }
  }
  ISmartPtr<COutlineItem> outline = m_document->GetOutline();
  // The root item is only a holder: the list is written from its children, and nothing is written
  // for an outline without items.
  if (outline && outline->GetFirstChild()) {
    XML::Node* list = AddChild(root, u"outlines");
    // Depth first with an explicit stack: a deep outline costs no stack of its own.
    struct Step {
      COutlineItem* item;
      XML::Node* parent;
    };
    tq_vector<Step> stack;
    tq_vector<COutlineItem*> siblings;
    for (COutlineItem* item = outline->GetFirstChild().Get(); item; item = item->GetNextSibling())
      siblings.push_back(item);
    // Pushed in reverse because the last one pushed is taken first. Siblings A, B, C go on as C,
    // B, A; A is taken, its children land above B, and the elements come out in reading order.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) stack.push_back({*it, list});
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      XML::Node* ol = AddChild(step.parent, u"ol");
      if (step.item->GetTitle().empty()) continue;
      ol->SetAttribute(u"name", step.item->GetTitle().c_str());
      WriteLinkTarget(ol, step.item->GetLink());
      siblings.clear();
      for (COutlineItem* child = step.item->GetFirstChild().Get(); child; child = child->GetNextSibling())
        siblings.push_back(child);
      for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) stack.push_back({*it, ol});
    }
  }
  m_document->GetLayers(kLayersFromSource);
  CLayoutLayer* rootLayer = m_document->GetRootLayer();
  if (rootLayer && rootLayer->GetFirstChildLayer()) {
    XML::Node* list = AddChild(root, u"layers");
    struct Step {
      CLayoutLayer* layer;
      XML::Node* parent;
    };
    tq_vector<Step> stack;
    tq_vector<CLayoutLayer*> children;
    auto pushChildren = [&](CLayoutLayer* parent, XML::Node* node) {
      children.clear();
      for (CLayoutLayer* child = parent->GetFirstChildLayer(); child; child = child->GetNextSibling())
        children.push_back(child);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, node});
    };
    pushChildren(rootLayer, list);
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      const WString name = step.layer->GetNameText();
      if (name.empty()) continue;
      // A layer bound to a group is written as "alias" and looked up again by name on loading; any
      // other is a "layer" that loading creates.
      XML::Node* node = AddChild(step.parent, step.layer->GetGroup() ? u"alias" : u"layer");
      node->SetAttribute(u"name", name.c_str());
      // "off" is written only for unbound layers that are switched off, so its absence means on.
      if (!step.layer->GetGroup() && !step.layer->IsOn()) WriteInt(node, u"off", 1);
      pushChildren(step.layer, node);
    }
  }
  WritePart(u"layout", kLayoutEntry, *part);
  // Comes after the pages, since writing them is what filled the queue.
  SaveDecorations();
}

// Adds the stored layout to the document: its pages follow those already there, and its outline
// items join the existing outline. Layers come last, once the pages, bookmarks and outline have
// been taken over.
void CPackage::LoadLayout() {
  if (!HasLayout()) ThrowEngineError(ErrorInvalidUse);
  std::unique_ptr<XML::Document> part = ReadXml(kLayoutEntry);
  XML::Node* root = part->GetRoot();
  XML::Node* pages = Child(root, u"pages");
  if (!pages) ThrowEngineError(ErrorInvalidFormat);

  // Trees read from the file are bounded before anything is built from them.
  for (const char16_t* tree : {u"outlines", u"layers"}) {
    XML::Node* top = Child(root, tree);
    tq_vector<std::pair<XML::Node*, uint32_t>> pending;
    if (top) pending.push_back({top, 0});
    while (!pending.empty()) {
      auto [node, depth] = pending.back();
      pending.pop_back();
      // The list element itself has depth 0 and its direct items depth 1, so an item at exactly
      // kMaxTreeDepth still passes. The walk uses its own stack, so checking a very deep file
      // cannot exhaust the call stack.
      if (depth > kMaxTreeDepth) ThrowEngineError(ErrorInvalidFormat);
      for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsElement(child)) pending.push_back({child, depth + 1});
    }
  }

  // Referenced documents named by the index; names that could not have been written are passed
  // over, and their placeholders show no document.
  tq_map<WString, std::pair<ISmartPtr<IBaseDocument>, ISmartPtr<Viewer::IViewableDocument>>> opened;
  if (XML::Node* files = Child(m_index->GetRoot(), u"files")) {
    for (XML::Node* child = files->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!IsElement(child) || LocalName(child) != u"source") continue;
      const char16_t* name = child->GetAttribute(u"name");
      // The layout's own source is stored under a "source" element as well; LoadSource handles it,
      // so it is left out here.
      if (!name || std::u16string_view(name) == kSourceEntry || !IsValidEntryName(name)) continue;
      ISmartPtr<IStream> stream = OpenEntry(name);
      if (!stream || stream->GetSize() == 0) continue;
      ISmartPtr<PDF::CDoc> pdf = PDF::CDoc::CreateNew();
      pdf->Open(stream.Get());
      ISmartPtr<IBaseDocument> document(pdf.Get());
      auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
      opened[WString(name)] = {document, viewable};
    }
  }

  // Pages, bookmarks and outline are read aside and added only when the whole file has read.
  tq_vector<ISmartPtr<CPage>> newPages;
  const uint32_t firstPage = m_document->GetPageCount();
  for (XML::Node* pg = pages->GetFirstChild(); pg; pg = pg->GetNextSibling()) {
    if (!IsElement(pg)) continue;
    double size[2];
    // Each attribute holds one number: the width goes to the first slot and the height to the
    // second. A page without a valid size makes the whole file invalid.
    if (!ReadNumbersAttribute(pg, u"width", size, 1) || !ReadNumbersAttribute(pg, u"height", size + 1, 1) ||
        !IsValidPageSize(size[0]) || !IsValidPageSize(size[1]))
      ThrowEngineError(ErrorInvalidFormat);
    auto page = MakeRef<CPage>(m_document.Get(), size[0], size[1]);
    page->SetOver(GetDecoElement(pg->GetAttribute(u"over")).Get());
    page->SetBack(GetDecoElement(pg->GetAttribute(u"back")).Get());
    for (XML::Node* ph = pg->GetFirstChild(); ph; ph = ph->GetNextSibling()) {
      if (!IsElement(ph) || LocalName(ph) != u"ph") continue;
      const int32_t index = ReadIntAttribute(ph, u"pg");
      IPlaceholderEx* placeholder = nullptr;
      const char16_t* id = ph->GetAttribute(u"id");
      // A missing id and an unknown one end the same way, as a placeholder without a document of
      // its own.
      auto found = id ? opened.find(WString(id)) : opened.end();
      if (found != opened.end()) {
        placeholder = page->AddPlaceholderFor(found->second.first.Get(), found->second.second.Get(), index);
        // Recorded so that a later SaveLayout writes the document back under the entry name it was
        // read from. Several placeholders may show it; emplace keeps the first record.
        m_refIds.emplace(found->second.first.Get(), found->first);
        m_refDocuments.push_back(found->second.first);
      } else {
        placeholder = page->AddPlaceholder();
        placeholder->SetPageIndex(index);
      }
      tq_rect rect;
      if (ReadRect(ph, u"rc", rect)) {
        // Written as negated comparisons so that NaN is refused too: NaN >= 1 is false. A plain
        // test for less than 1 would let it pass.
        if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !(rect.width >= 1) || !(rect.height >= 1))
          ThrowEngineError(ErrorInvalidFormat);
        placeholder->SetRect(rect);
      }
      double m[6];
      // Without six readable numbers the placeholder keeps the matrix it was created with.
      if (ReadNumbersAttribute(ph, u"mx", m, 6)) placeholder->SetMatrix(tq_matrix(m));
      placeholder->SetOver(GetDecoElement(ph->GetAttribute(u"over")).Get());
      placeholder->SetBack(GetDecoElement(ph->GetAttribute(u"back")).Get());
    }
    if (XML::Node* links = Child(pg, u"links")) {
      for (XML::Node* link = links->GetFirstChild(); link; link = link->GetNextSibling()) {
        if (!IsElement(link)) continue;
        tq_rect rect;
        // A link needs an area on the page, so one without a readable rectangle is dropped and the
        // rest of the file is still read.
        if (!ReadRect(link, u"rc", rect)) continue;
        if (const char16_t* uri = link->GetAttribute(u"uri")) {
          page->GetLinks().push_back(MakeRef<CExtLink>(rect, uri));
          continue;
        }
        const char16_t* dst = link->GetAttribute(u"dst");
        if (!dst) continue;
        if (link->GetAttribute(u"pg")) {
          double point[2];
          if (!ReadNumbersAttribute(link, u"dst", point, 2)) continue;
          // A stored point becomes a target rectangle of size 1 by 1: dst="72,700" with pg="2"
          // gives {72, 700, 1, 1} on page 2.
          page->GetLinks().push_back(
              MakeRef<CLocalLink>(rect, ReadIntAttribute(link, u"pg"), tq_rect{point[0], point[1], 1, 1}));
        } else {
          auto& bookmarks = m_document->GetBookmarks();
          auto bookmark = bookmarks.find(WString(dst));
          if (bookmark != bookmarks.end())
            page->GetLinks().push_back(MakeRef<CLocalNamedLink>(rect, WString(dst), bookmark->second.Get()));
        }
      }
    }
    newPages.push_back(std::move(page));
  }
  (void)firstPage;

  tq_map<WString, ISmartPtr<CBookmark>> newBookmarks;
  if (XML::Node* list = Child(root, u"bookmarks")) {
    for (XML::Node* bm = list->GetFirstChild(); bm; bm = bm->GetNextSibling()) {
      if (!IsElement(bm)) continue;
      const char16_t* name = bm->GetAttribute(u"name");
      tq_rect rect;
      if (!name || !ReadRect(bm, u"dst", rect)) continue;
      // When a name occurs twice in the file, the later bookmark wins.
      newBookmarks[WString(name)] = MakeRef<CBookmark>(ReadIntAttribute(bm, u"pg"), rect);
    }
  }
  // The file's bookmarks come before the document's own, matching the takeover below, where a new
  // bookmark replaces an existing one of the same name.
  auto findBookmark = [&](const WString& name) -> CBookmark* {
    auto it = newBookmarks.find(name);
    if (it != newBookmarks.end()) return it->second.Get();
    auto& existing = m_document->GetBookmarks();
    auto old = existing.find(name);
    return old != existing.end() ? old->second.Get() : nullptr;
  };

  // A detached root collects the items, so an error while reading leaves the document's outline as
  // it was.
  auto newOutline = MakeRef<COutlineItem>(u"", nullptr);
  if (XML::Node* list = Child(root, u"outlines")) {
    struct Step {
      XML::Node* node;
      COutlineItem* parent;
    };
    tq_vector<Step> stack;
    tq_vector<XML::Node*> children;
    auto pushChildren = [&](XML::Node* node, COutlineItem* parent) {
      children.clear();
      for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsElement(child)) children.push_back(child);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, parent});
    };
    pushChildren(list, newOutline.Get());
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      const char16_t* name = step.node->GetAttribute(u"name");
      // An item without a name is not created, but its children are kept and move up to its
      // parent. They are pushed above its remaining siblings, so the order holds.
      if (!name) {
        pushChildren(step.node, step.parent);
        continue;
      }
      ISmartPtr<CLink> link;
      const tq_rect none{0, 0, 0, 0};
      if (const char16_t* uri = step.node->GetAttribute(u"uri")) {
        link = MakeRef<CExtLink>(none, uri);
      } else if (const char16_t* dst = step.node->GetAttribute(u"dst")) {
        double point[2];
        if (step.node->GetAttribute(u"pg")) {
          if (ReadNumbersAttribute(step.node, u"dst", point, 2))
            link = MakeRef<CLocalLink>(none, ReadIntAttribute(step.node, u"pg"),
                                       tq_rect{point[0], point[1], 1, 1});
        } else if (CBookmark* bookmark = findBookmark(WString(dst))) {
          link = MakeRef<CLocalNamedLink>(none, WString(dst), bookmark);
        }
      }
      pushChildren(step.node, step.parent->AddChild(name, link.Get()));
    }
  }

  // Everything read: the document takes it over.
  for (auto& page : newPages) m_document->AppendPage(std::move(page));
  for (auto& [name, bookmark] : newBookmarks) m_document->GetBookmarks()[name] = bookmark;
  // Only the children move over; the temporary root is just their holder.
  m_document->GetOutline()->TakeChildren(newOutline.Get());

  if (XML::Node* list = Child(root, u"layers"); list && list->GetFirstChild()) {
    ILayer* rootLayer = m_document->GetLayers(0);
    // Null when there is no source or it is no PDF document; aliases can then match only layers
    // that already exist.
    auto* pdf = dynamic_cast<PDF::IDocument*>(m_document->GetSource().Get());
    struct Step {
      XML::Node* node;
      CLayoutLayer* parent;
    };
    tq_vector<Step> stack;
    tq_vector<XML::Node*> children;
    auto pushChildren = [&](XML::Node* node, CLayoutLayer* parent) {
      children.clear();
      for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsElement(child)) children.push_back(child);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, parent});
    };
    pushChildren(list, static_cast<CLayoutLayer*>(rootLayer));
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      const char16_t* name = step.node->GetAttribute(u"name");
      // A nameless layer is skipped together with everything below it, unlike a nameless outline
      // item, whose children are kept.
      if (!name || !*name) continue;
      CLayoutLayer* layer = nullptr;
      if (LocalName(step.node) == u"alias") {
        // An existing child of that name is reused, so the same alias does not appear twice under
        // one parent. Otherwise the name is looked up among the layers of the source PDF.
        if (auto* existing = static_cast<CLayoutLayer*>(step.parent->FindChild(name))) {
          layer = existing;
        } else if (pdf && m_document->GetSource()->GetType() == DocumentKindPDF) {
          if (PDF::CLayers* groups = pdf->GetLayers()) {
            auto group =
                ISmartPtr<PDF::INamedLayer>::Adopt(static_cast<PDF::ILayersEx*>(groups)->FindLayer(name));
            if (group) layer = step.parent->AddBoundChild(group.Get());
          }
        }
        // An alias that matches nothing is dropped with its subtree, since its children would have
        // no parent to be added to.
        if (!layer) continue;
      } else {
        layer = static_cast<CLayoutLayer*>(step.parent->AddChild(name));
        if (ReadIntAttribute(step.node, u"off") != 0) layer->SetOn(false);
      }
      pushChildren(step.node, layer);
    }
  }
}

}  // namespace Layout
}  // namespace TQ
