/*
 * Keeps two lists in step: the element children of a markup root and the objects made for them,
 * pages in a FixedDocument and documents in the sequence. An index means the same in both, so an
 * edit changes markup and vector together. CDocuments opens or creates the document parts and
 * hands format changes and flushing down to its CDocument objects, which hand them on to their
 * pages. Pages that load report to TouchPage, whose list of raw pointers decides which page to
 * unload next. Callers may still hold removed pages and documents, so these are detached from
 * their owner as they are dropped.
 */
#include "engine/xps/documents.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/signature_spot.h"
#include "engine/xps/viewable_xps.h"

namespace TQ::XPS {

namespace {

// Registered for a file extension when a new part is made and the package has no content type for
// its name yet.
constexpr char kFixedDocumentContentType[] = "application/vnd.ms-package.xps-fixeddocument+xml";
constexpr char kFixedPageContentType[] = "application/vnd.ms-package.xps-fixedpage+xml";
constexpr char kDocumentStructureContentType[] = "application/vnd.ms-package.xps-documentstructure+xml";

// Moves `element` so that it becomes the element child number `to`.
void MoveElementTo(XML::Node* parent, XML::Node* element, uint32_t to) {
  // The element is taken out first, so `to` counts positions in the list without it. With children
  // A, B, C and C moved to 0, the list is A, B after the removal and C goes in before A.
  parent->RemoveChild(element);
  parent->InsertChild(element, XML::XmlChildElementAt(parent, to));
}

// Puts a "/" in front of a name that lacks one: "a/b" becomes "/a/b", "/a/b" stays as it is, and
// null or empty gives "/". SetFormat uses the result as the base for relative sources.
AString Absolute(const char* name) {
  AString text(name ? name : "");
  if (text.empty() || text[0] != '/') text.insert(text.begin(), '/');
  return text;
}

// Renames the relationship types of one part, going through `rows` and replacing the name each row
// has in the other format by its name in `format`.
void ReplaceRelationshipTypes(CPackage* package, const char* partName, const uint32_t* rows, size_t count,
                              int32_t format) {
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart(partName, false);
  // The relationships part is asked for without creating it, so a part that has none is left
  // without one.
  if (!rels) return;
  for (size_t i = 0; i < count; ++i)
    rels->ReplaceRelationshipType(GetOtherFormatName(rows[i], format), GetFormatName(rows[i], format));
}

}  // namespace

// ---- CDocument ----

CDocument::CDocument(CPackage* package, OPC::XmlPart* part, uint32_t loadedPageLimit)
    : m_package(package), m_part(part), m_limit(loadedPageLimit) {
  // The initializers have only stored the pointers by now; the first use of either comes after
  // this check.
  if (!package || !part) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = part->GetDocument()->GetRoot();
  if (!root) return;
  const AString folder = Folder();
  // One page is made for each element child, with or without a usable Source, while text and
  // comments are skipped. This makes a page's index equal to the position XmlChildElementAt
  // counts, which the editing methods rely on.
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!XML::XmlIsElement(child)) continue;
    // A PageContent without a usable Source keeps its place as a page that fails to load.
    AString name;
    if (const char16_t* source = child->GetAttribute(u"Source"))
      TryResolvePartName(folder.c_str(), OPC::OpcNarrow(source).c_str(), name);
    m_pages.push_back(MakeRef<CPage>(this, std::move(name)));
  }
}

// References handed out by GetPage can outlive the document, so the pages are told to let go of it
// before it is gone.
CDocument::~CDocument() {
  for (auto& page : m_pages) page->Detach();
}

// Detach gives up the smart pointer's reference without releasing it, so the caller receives that
// reference and has to release it.
Viewer::IViewableDocument* CDocument::CreateViewable() {
  if (!m_package) ThrowEngineError(ErrorInvalidUse);
  return MakeRef<CViewableXPS>(m_package, this).Detach();
}

CSearchProvider* CDocument::CreateSearchProvider() { return CSearchProvider::CreateFor(this); }

CPrintProvider* CDocument::CreatePrintProvider() { return CPrintProvider::CreateFor(this, nullptr); }

CNamedDests* CDocument::GetNamedDests() {
  if (!m_namedDests) m_namedDests = std::make_unique<CNamedDests>(this);
  return m_namedDests.get();
}

// Looks for the structure in three steps: the object already read, then the document's
// relationship, then, with `create`, a new part. The result is kept, so later calls return the
// same object, even after the document was detached from its package.
CDocStructure* CDocument::WriteDocStructure(bool create) {
  if (m_structure) return m_structure.get();
  if (!m_package) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::RelsPart> rels = m_package->GetRelsPart(m_part->GetName(), create);
  // Without `create` a missing relationships part is not made, and its absence already answers
  // that there is no structure.
  if (!rels) return nullptr;
  const int32_t format = m_package->GetFormat();
  const char16_t* type = GetFormatName(NameDocumentStructure, format);
  WString target = rels->GetTargetByType(type);
  // A document whose format is being changed may still name the other format's type.
  if (target.empty()) target = rels->GetTargetByType(GetOtherFormatName(NameDocumentStructure, format));
  if (!target.empty()) {
    ISmartPtr<OPC::Part> part = m_package->OpenRelatedPart(Folder().c_str(), target.c_str());
    OPC::XmlPart* xml = part ? m_package->ReadMarkup(part.Get()) : nullptr;
    // The relationship exists but leads to nothing readable. That is an error and not a missing
    // structure, so no second part is created beside it; SetFormat catches this exception.
    if (!xml) ThrowEngineError(ErrorInvalidFormat);
    m_structure = std::make_unique<CDocStructure>(this, xml);
    return m_structure.get();
  }
  if (!create) return nullptr;
  OPC::Package* opc = m_package->GetOPCPackage();
  const AString folder = Folder();
  AString name, full;
  // The counter yields a name relative to the folder, so the joined name is tested against the
  // package and the next number is tried while it is taken.
  do {
    opc->MakeUniquePartName("Structure/DocStructure_#.struct", name);
    full = folder + name;
  } while (opc->HasPart(full.c_str()));
  // The target is the name relative to the document's folder, the same folder the lookup above
  // resolves it against.
  rels->AddRelationship(OPC::OpcWide(name.c_str()).c_str(), type);
  if (opc->GetContentType(full.c_str()).empty())
    opc->AddContentType("struct", kDocumentStructureContentType, true);
  ISmartPtr<OPC::XmlPart> part = opc->CreateXmlPart(full.c_str());
  // The relationship type also serves as the namespace of the root element, so both follow the
  // package's format.
  part->GetDocument()->CreateRoot(u"DocumentStructure")->SetAttribute(u"xmlns", type);
  m_structure = std::make_unique<CDocStructure>(this, part.Get());
  return m_structure.get();
}

CSignatureSpots* CDocument::GetSignatureSpots() {
  if (!m_spots) m_spots = std::make_unique<CSignatureSpots>(this);
  return m_spots.get();
}

const char* CDocument::GetPartName() const { return m_part->GetName(); }

AString CDocument::Folder() const { return GetFolderName(m_part->GetName()); }

ISmartPtr<CPage> CDocument::GetPage(uint32_t index) {
  if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  return m_pages[index];
}

// The page count is a valid index for AddPage, which accepts one past the last page and then
// leaves the new entry at the end.
CPage* CDocument::AppendPage() { return AddPage(GetPageCount()); }

CPage* CDocument::InsertPage(uint32_t index) {
  if (index > m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  return AddPage(index);
}

// Makes the part, then its PageContent entry, then the page object, and reports the insertion
// last, when markup and page list agree again. A document in Documents/1 gets a part such as
// Documents/1/Pages/1.fpage, while the entry's Source holds just Pages/1.fpage.
CPage* CDocument::AddPage(uint32_t index) {
  if (!m_package) ThrowEngineError(ErrorInvalidUse);
  if (index > m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  OPC::Package* opc = m_package->GetOPCPackage();
  const AString folder = Folder();
  AString name;
  // The counter is the package's; the name must be free inside this document's folder.
  AString full;
  do {
    opc->MakeUniquePartName("Pages/#.fpage", name);
    full = folder + name;
  } while (opc->HasPart(full.c_str()));
  // An empty type means that nothing covers the new name yet. The type is registered for the
  // extension, so further pages normally find it here and skip this.
  if (opc->GetContentType(full.c_str()).empty()) opc->AddContentType("fpage", kFixedPageContentType, true);
  ISmartPtr<OPC::XmlPart> part = opc->CreateXmlPart(full.c_str());
  XML::Node* page = part->GetDocument()->CreateRoot(u"FixedPage");
  page->SetAttribute(u"xmlns", GetFormatName(NameMarkup, m_package->GetFormat()));
  page->SetAttribute(u"xml:lang", u"en-US");
  // Width and Height are required of every FixedPage; readers refuse a page without them.
  page->SetAttributeDouble(u"Width", CPage::kDefaultWidth);
  page->SetAttributeDouble(u"Height", CPage::kDefaultHeight);
  XML::Node* root = m_part->GetDocument()->GetRoot();
  XML::Node* content = root->AppendChild(u"PageContent", XML::XmlElement);
  content->SetAttribute(u"Source", OPC::OpcWide(name.c_str()).c_str());
  // The entry was appended at the end and moves only when the page goes before an existing one.
  // The test needs the page count from before the insertion, so it must stay ahead of the insert
  // below.
  if (index < m_pages.size()) MoveElementTo(root, content, index);
  m_pages.insert(m_pages.begin() + index, MakeRef<CPage>(this, full));
  FireEvent(EventPageInserted, static_cast<int32_t>(index));
  return m_pages[index].Get();
}

// Writes the markup of `page` to memory and adds those bytes as a new part, so the source page may
// belong to another package. The caller makes the entry, for example by passing the returned name
// to InsertPageEntry.
AString CDocument::CreatePagePart(CPage* page) {
  if (!page || !m_package) ThrowEngineError(ErrorInvalidParam);
  OPC::Package* opc = m_package->GetOPCPackage();
  const AString folder = Folder();
  AString name, full;
  do {
    opc->MakeUniquePartName("Pages/#.fpage", name);
    full = folder + name;
  } while (opc->HasPart(full.c_str()));
  if (opc->GetContentType(full.c_str()).empty()) opc->AddContentType("fpage", kFixedPageContentType, true);
  ISmartPtr<CMemoryStream> markup = CMemoryStream::Create();
  page->GetPart()->GetDocument()->Save(markup.Get(), false, false);
  // Saving leaves the stream positioned at its end; AddPart has to read from the beginning.
  markup->Rewind();
  opc->AddPart(full.c_str(), markup.Get(), true);
  return full;
}

// Works like the second half of AddPage for a part that is already there. Source is written with
// the name as given, absolute by contract, where AddPage writes a relative one.
CPage* CDocument::InsertPageEntry(const char* partName, uint32_t index) {
  if (!partName || !IsValidPartName(partName)) ThrowEngineError(ErrorInvalidParam);
  if (index > m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  XML::Node* root = m_part->GetDocument()->GetRoot();
  XML::Node* content = root->AppendChild(u"PageContent", XML::XmlElement);
  content->SetAttribute(u"Source", OPC::OpcWide(partName).c_str());
  if (index < m_pages.size()) MoveElementTo(root, content, index);
  m_pages.insert(m_pages.begin() + index, MakeRef<CPage>(this, AString(partName)));
  CPage* page = m_pages[index].Get();
  // Puts the new page at the recent end of the loaded list, which can unload the oldest page when
  // the limit is exceeded.
  TouchPage(page);
  FireEvent(EventPageInserted, static_cast<int32_t>(index));
  return page;
}

void CDocument::MovePage(uint32_t from, uint32_t to) {
  if (from >= m_pages.size() || to >= m_pages.size() || from == to) ThrowEngineError(ErrorOutOfRange);
  // The page lands before the page that was at `to`.
  const uint32_t final = from < to ? to - 1 : to;
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (XML::Node* content = XML::XmlChildElementAt(root, from)) {
    root->RemoveChild(content);
    // The lookup runs after the removal, so `final` has the same meaning here as in the page
    // vector below.
    root->InsertChild(content, XML::XmlChildElementAt(root, final));
  }
  ISmartPtr<CPage> page = std::move(m_pages[from]);
  m_pages.erase(m_pages.begin() + from);
  m_pages.insert(m_pages.begin() + final, std::move(page));
  FireEvent(EventPageMoved, static_cast<int32_t>(final));
}

void CDocument::DeletePagePart(CPage* page) {
  // A page whose Source could not be resolved has an empty name and therefore no part to delete. A
  // detached document has no package to delete from.
  if (!m_package || !*page->GetPartName()) return;
  OPC::Package* opc = m_package->GetOPCPackage();
  if (opc->HasPart(page->GetPartName())) opc->DeletePart(page->GetPartName());
}

void CDocument::RemovePage(uint32_t index) {
  if (index >= m_pages.size()) ThrowEngineError(ErrorInvalidParam);
  // Fired before anything changes, so a listener can still get the page at this index.
  FireEvent(EventPageRemoving, static_cast<int32_t>(index));
  // This reference keeps the page alive after the vector drops its own, until Detach has been
  // called on it.
  ISmartPtr<CPage> page = m_pages[index];
  DeletePagePart(page.Get());
  // The loaded list holds raw pointers, so the page must leave it before its reference is
  // released.
  ForgetPage(page.Get());
  m_pages.erase(m_pages.begin() + index);
  page->Detach();
  XML::Node* root = m_part->GetDocument()->GetRoot();
  // The markup has not been touched yet, so `index` still names this page's entry although the
  // vector has already shrunk.
  if (XML::Node* content = XML::XmlChildElementAt(root, index)) root->RemoveChild(content);
}

void CDocument::RemoveAllPages() {
  // Unlike RemovePage this fires no event for the pages it drops. Parts are deleted first, while
  // the pages can still give their names.
  for (auto& page : m_pages) DeletePagePart(page.Get());
  m_loaded.clear();
  for (auto& page : m_pages) page->Detach();
  m_pages.clear();
  if (XML::Node* root = m_part->GetDocument()->GetRoot()) {
    root->ClearChildren();
    m_part->GetDocument()->MarkModified();
  }
}

int32_t CDocument::IndexOfPage(CPage* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i].Get() == page) return static_cast<int32_t>(i);
  return -1;
}

void CDocument::UnloadPage(CPage* page) { page->Unload(); }

void CDocument::UnloadAllPages() {
  for (auto& page : m_pages) page->Unload();
  m_loaded.clear();
}

// Lowering the limit unloads pages from the old end at once: with A, B, C loaded and a limit of 1,
// A and then B are unloaded. A limit of 0 means unlimited and leaves the loaded pages alone.
void CDocument::SetLoadedPageLimit(uint32_t count) {
  m_limit = count;
  if (count == 0) return;
  while (m_loaded.size() > count) {
    CPage* oldest = m_loaded.front();
    m_loaded.erase(m_loaded.begin());
    oldest->Unload();
  }
}

// Moves the page to the recent end of the list and unloads the oldest one if the list became too
// long. With a limit of 2 and A, B loaded, touching A gives B, A; touching C then unloads B and
// leaves A, C.
void CDocument::TouchPage(CPage* page) {
  // With a limit of 0 nothing is recorded. A page that is already the most recent needs no change,
  // which keeps repeated touches cheap.
  if (!page || m_limit == 0 || (!m_loaded.empty() && m_loaded.back() == page)) return;
  ForgetPage(page);
  m_loaded.push_back(page);
  // The limit is at least 1 here, so a list longer than it has two or more entries and the front
  // is never the page just added.
  if (m_loaded.size() > m_limit) {
    CPage* oldest = m_loaded.front();
    m_loaded.erase(m_loaded.begin());
    oldest->Unload();
  }
}

// Takes the page off the list without unloading it; a page that is not listed is ignored.
void CDocument::ForgetPage(CPage* page) {
  auto found = std::find(m_loaded.begin(), m_loaded.end(), page);
  if (found != m_loaded.end()) m_loaded.erase(found);
}

XML::Node* CDocument::GetPageContent(uint32_t index) {
  return XML::XmlChildElementAt(m_part->GetDocument()->GetRoot(), index);
}

// Adds the name without looking for an equal one, so adding it twice lists it twice. The enclosing
// element is created with the first target of a page.
void CDocument::AddLinkTarget(const char16_t* name, uint32_t pageIndex) {
  XML::Node* content = GetPageContent(pageIndex);
  if (!content) ThrowEngineError(ErrorOutOfRange);
  XML::Node* targets = XML::XmlChildElementAt(content, 0);
  if (!targets) targets = content->AppendChild(u"PageContent.LinkTargets", XML::XmlElement);
  targets->AppendChild(u"LinkTarget", XML::XmlElement)->SetAttribute(u"Name", name);
}

void CDocument::RemoveLinkTarget(const char16_t* name, uint32_t pageIndex) {
  XML::Node* content = GetPageContent(pageIndex);
  XML::Node* targets = XML::XmlChildElementAt(content, 0);
  if (!targets) return;
  for (XML::Node* child = targets->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!XML::XmlIsNodeNamed(child, u"LinkTarget", XML::XmlElement)) continue;
    const char16_t* have = child->GetAttribute(u"Name");
    // A null `name` matches a LinkTarget that has no Name attribute; otherwise the texts must be
    // equal, including case.
    const bool same = (!have && !name) || (have && name && std::u16string_view(have) == name);
    if (!same) continue;
    // One match is removed per call. The loop ends here because the removed node can no longer
    // lead to its next sibling.
    targets->RemoveChild(child);
    // The enclosing element goes away with its last target, so no empty list stays in the markup.
    if (!XML::XmlChildElementAt(targets, 0)) content->RemoveChild(targets);
    return;
  }
}

int32_t CDocument::FindLinkTarget(const char16_t* name) {
  if (!name) return -1;
  // A name declared on several pages belongs to the last of them, as the named destinations and
  // other readers take it.
  int32_t found = -1;
  // Counts PageContent positions, advancing for elements alone, so the result can be passed to
  // GetPage. A name found under entries 0 and 2 gives 2.
  int32_t index = 0;
  for (XML::Node* content = XML::XmlChildElementAt(m_part->GetDocument()->GetRoot(), 0); content;
       content = content->GetNextSibling()) {
    if (!XML::XmlIsElement(content)) continue;
    for (XML::Node* targets = content->GetFirstChild(); targets; targets = targets->GetNextSibling()) {
      if (!XML::XmlIsNodeNamed(targets, u"PageContent.LinkTargets", XML::XmlElement)) continue;
      for (XML::Node* target = targets->GetFirstChild(); target; target = target->GetNextSibling()) {
        const char16_t* have = XML::XmlIsNodeNamed(target, u"LinkTarget", XML::XmlElement)
                                   ? target->GetAttribute(u"Name")
                                   : nullptr;
        if (have && std::u16string_view(have) == name) found = index;
      }
    }
    ++index;
  }
  return found;
}

// Converts the document from the top down: the root's namespace, the relationship types of its
// part, the sources of its entries, then the structure and the pages. Needs the package, so a
// detached document raises ErrorInvalidUse.
void CDocument::SetFormat(int32_t format) {
  if (!m_package) ThrowEngineError(ErrorInvalidUse);
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (root) root->SetAttribute(u"xmlns", GetFormatName(NameMarkup, format));
  const uint32_t rows[] = {NamePrintTicket, NameRestrictedFont, NameDocumentStructure,
                           NameSignatureDefinitions};
  ReplaceRelationshipTypes(m_package, m_part->GetName(), rows, std::size(rows), format);
  // The base is this part's own absolute name, since the sources are to be relative to the part
  // that holds them.
  const WString base = OPC::OpcWide(Absolute(m_part->GetName()).c_str());
  for (XML::Node* content = root ? root->GetFirstChild() : nullptr; content;
       content = content->GetNextSibling())
    if (XML::XmlIsElement(content)) MakeAttributeRelative(content, u"Source", base.c_str());
  CDocStructure* structure = m_structure.get();
  // The structure may not have been read yet but must be converted too, so it is looked up without
  // being created.
  if (!structure) {
    // A structure part that cannot be read is left as it is.
    try {
      structure = WriteDocStructure(false);
    } catch (const CException&) {
      structure = nullptr;
    }
  }
  if (structure) structure->SetFormat(format);
  // Pages are converted whether or not they are loaded.
  for (auto& page : m_pages) page->ConvertFormat(format);
}

void CDocument::CommitPages() {
  for (auto& page : m_pages) {
    // A page whose edits cannot be written keeps its last markup; the rest is saved.
    page->FlushRichContent();
    page->Commit();
  }
}

IBaseDocEvents* CDocument::GetEvents() {
  if (m_observer || !m_package) return this;
  return m_package->GetEvents();
}

// An observer on the document takes the event. Without one it goes to the package, and a detached
// document without an observer raises it on itself.
bool CDocument::FireEvent(int32_t code, int32_t value) {
  if (!m_observer && m_package) return m_package->FireEvent(code, value);
  CDocPageEvent event(code, static_cast<IDocumentEx*>(this), value);
  return RaiseEvent(event);
}

bool CDocument::FireCodeEvent(int32_t code) {
  if (!m_observer && m_package) return m_package->FireCodeEvent(code);
  CDocPlainEvent event(code, static_cast<IDocumentEx*>(this));
  return RaiseEvent(event);
}

// ---- CDocuments ----

CDocuments::CDocuments(CPackage* package, OPC::XmlPart* part, int32_t format)
    : m_package(package), m_part(part) {
  if (!package || !part) ThrowEngineError(ErrorInvalidParam);
  XML::Document* document = part->GetDocument();
  XML::Node* root = document->GetRoot();
  // A part without a root is a new sequence: it gets its root element in `format` and holds no
  // documents.
  if (!root) {
    root = document->CreateRoot(u"FixedDocumentSequence");
    root->SetAttribute(u"xmlns", GetFormatName(NameMarkup, format));
    return;
  }
  const AString folder = GetFolderName(part->GetName());
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!XML::XmlIsElement(child)) continue;
    const char16_t* source = child->GetAttribute(u"Source");
    AString name;
    // Stricter than the page list: a reference that cannot be resolved or read fails the whole
    // sequence, where a bad PageContent merely keeps its place. So each reference has a document
    // at the same index.
    if (!source || !TryResolvePartName(folder.c_str(), OPC::OpcNarrow(source).c_str(), name))
      ThrowEngineError(ErrorInvalidFormat);
    ISmartPtr<OPC::Part> target = package->OpenPart(name.c_str());
    OPC::XmlPart* xml = target ? package->ReadMarkup(target.Get()) : nullptr;
    if (!xml || !xml->GetDocument()->GetRoot()) ThrowEngineError(ErrorInvalidFormat);
    m_documents.push_back(MakeRef<CDocument>(package, xml));
  }
}

// Documents that callers still hold lose their package pointer here; their methods that need one
// then raise an error or do nothing.
CDocuments::~CDocuments() {
  for (auto& document : m_documents) document->Detach();
}

ISmartPtr<CDocument> CDocuments::GetAt(uint32_t index) {
  if (index >= m_documents.size()) ThrowEngineError(ErrorInvalidParam);
  return m_documents[index];
}

// Creates an empty FixedDocument, lists it at the end of the sequence and then fires the event
// with its index. The pattern spans the complete part name, so no folder is joined and no retry
// loop is needed as for pages.
CDocument* CDocuments::AddDocument() {
  OPC::Package* opc = m_package->GetOPCPackage();
  AString name;
  opc->MakeUniquePartName("Documents/#/FixedDoc.fdoc", name);
  if (opc->GetContentType(name.c_str()).empty()) opc->AddContentType("fdoc", kFixedDocumentContentType, true);
  ISmartPtr<OPC::XmlPart> part = opc->CreateXmlPart(name.c_str());
  XML::Node* root = part->GetDocument()->CreateRoot(u"FixedDocument");
  root->SetAttribute(u"xmlns", GetFormatName(NameMarkup, m_package->GetFormat()));
  XML::Node* reference = m_part->GetDocument()->GetRoot()->AppendChild(u"DocumentReference", XML::XmlElement);
  reference->SetAttribute(u"Source", OPC::OpcWide(name.c_str()).c_str());
  m_documents.push_back(MakeRef<CDocument>(m_package, part.Get()));
  m_package->FireEvent(EventDocumentAdded, static_cast<int32_t>(m_documents.size() - 1));
  return m_documents.back().Get();
}

// Here `to` is the final index, unlike in CDocument::MovePage: with documents A B C, moving 0 to 2
// gives B C A. Both lists remove first and insert afterwards, so they end in the same order.
void CDocuments::MoveDocument(uint32_t from, uint32_t to) {
  if (from >= m_documents.size() || to >= m_documents.size() || from == to)
    ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (XML::Node* reference = XML::XmlChildElementAt(root, from)) {
    root->RemoveChild(reference);
    root->InsertChild(reference, XML::XmlChildElementAt(root, to));
  }
  ISmartPtr<CDocument> document = std::move(m_documents[from]);
  m_documents.erase(m_documents.begin() + from);
  m_documents.insert(m_documents.begin() + to, std::move(document));
}

// Deletes the pages' parts, then the document's own part, and drops the entry from both lists. The
// event comes last and carries the index the document had.
void CDocuments::RemoveDocument(uint32_t index) {
  if (index >= m_documents.size()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CDocument> document = m_documents[index];
  OPC::Package* opc = m_package->GetOPCPackage();
  // Must run before Detach, because deleting page parts does nothing once the document has lost
  // its package.
  document->RemoveAllPages();
  if (opc->HasPart(document->GetPartName())) opc->DeletePart(document->GetPartName());
  m_documents.erase(m_documents.begin() + index);
  document->Detach();
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (XML::Node* reference = XML::XmlChildElementAt(root, index)) root->RemoveChild(reference);
  m_package->FireEvent(EventDocumentRemoved, static_cast<int32_t>(index));
}

CDocument* CDocuments::FindDocument(const char* partName) {
  if (!partName) return nullptr;
  // The slash is dropped from both names, so "/Documents/1/FixedDoc.fdoc" and
  // "Documents/1/FixedDoc.fdoc" find the same document.
  const std::string_view wanted(*partName == '/' ? partName + 1 : partName);
  for (auto& document : m_documents) {
    const char* name = document->GetPartName();
    const std::string_view have(name && *name == '/' ? name + 1 : (name ? name : ""));
    if (have == wanted) return document.Get();
  }
  return nullptr;
}

const char* CDocuments::GetPartName() const { return m_part->GetName(); }

// Converts the sequence's own markup first, then each document, which in turn converts its
// structure and pages.
void CDocuments::SetFormat(int32_t format) {
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (root) root->SetAttribute(u"xmlns", GetFormatName(NameMarkup, format));
  const uint32_t rows[] = {NamePrintTicket};
  ReplaceRelationshipTypes(m_package, m_part->GetName(), rows, std::size(rows), format);
  const WString base = OPC::OpcWide(Absolute(m_part->GetName()).c_str());
  for (XML::Node* reference = root ? root->GetFirstChild() : nullptr; reference;
       reference = reference->GetNextSibling())
    if (XML::XmlIsElement(reference)) MakeAttributeRelative(reference, u"Source", base.c_str());
  for (auto& document : m_documents) document->SetFormat(format);
}

void CDocuments::FlushPages() {
  for (auto& document : m_documents) document->CommitPages();
}

uint32_t CDocuments::GetPageCount() const {
  uint32_t count = 0;
  for (const auto& document : m_documents) count += document->GetPageCount();
  return count;
}

}  // namespace TQ::XPS
