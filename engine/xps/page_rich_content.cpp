// The rich-content side of an XPS page: the provider through which the page's content fills
// itself from the markup, and the commit that writes an edited content back as markup.

#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/convert/xps_to_rich.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/import/page_rels.h"
#include "engine/xps/import/rc_to_xps_writer.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/page_rich_provider.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

using namespace ::TQ::Content;

namespace {

// The creation flags of a page's content and the resolution it is given with its provider.
constexpr uint32_t kPageContentFlags = 4096;
constexpr int32_t kPageContentResolution = 72;
// The side of the invisible target written for a named destination.
constexpr double kTargetSize = 10;

}  // namespace

CPageRichProvider::CPageRichProvider(CPage* page) : m_page(page), m_inUse(MakeRef<CVisualsInUse>()) {
  // The content lives inside the package; forms holding the package would keep both alive.
  m_inUse->SetHoldsPackage(false);
}

CPageRichProvider::~CPageRichProvider() = default;

CPackage* CPageRichProvider::GetPackage() const {
  CDocument* document = m_page ? m_page->GetDocument() : nullptr;
  return document ? document->GetPackage() : nullptr;
}

bool CPageRichProvider::GetPageBox(tq_rect& box) {
  if (!m_page) return false;
  const PageBox content = m_page->GetContentBox();
  box = tq_rect(content.x, content.y, content.width, content.height);
  return box.width > 0 && box.height > 0;
}

void CPageRichProvider::GetMatrix(tq_matrix& matrix) {
  matrix = tq_matrix();
  if (m_page) m_page->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
}

void CPageRichProvider::Load(IRichContentEx* content) {
  if (m_page) m_page->LoadRichContent(content);
}

bool CPageRichProvider::Accepts(IRichContentProvider* other) {
  return other && other->GetType() == ProviderXPS && other->GetDocument() == GetDocument();
}

ISmartPtr<IRefObject> CPageRichProvider::AddPageFrom(IRefObject*, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<IRefObject> CPageRichProvider::AddPage(double width, double height, uint32_t formatFlags) {
  if (!(width > 0) || !(height > 0)) return nullptr;
  CPackage* package = GetPackage();
  if (!m_page || !package) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRichContentEx> content = m_page->PeekRichContent();
  return AddForm(content.Get(), package, AString(m_page->GetPartName()), ResourceScope(package, AString("/")),
                 m_inUse.Get(), width, height, formatFlags);
}

IRefObject* CPageRichProvider::GetDocument() { return GetPackage(); }

int32_t CPageRichProvider::GetPageIndex() {
  CDocument* document = m_page ? m_page->GetDocument() : nullptr;
  return document ? document->IndexOfPage(m_page) : -1;
}

IRefObject* CPageRichProvider::GetBackingObject() { return GetPackage(); }

void CPageRichProvider::Commit(uint32_t) {
  if (m_page) m_page->CommitRichContent();
}

void CPage::ReleaseRichContent() {
  if (m_richProvider) m_richProvider->Detach();
  if (m_rich) {
    m_rich->SetProvider(nullptr, kPageContentResolution);
    // Forms of the content may place each other; they let go of each other here.
    m_rich->ReleasePlacedContents();
  }
  m_rich.Reset();
  m_richProvider.Reset();
  m_richFilled = false;
}

ISmartPtr<IRichContentEx> CPage::GetRichContent() {
  if (m_rich) return m_rich;
  if (!m_document || !m_document->GetPackage()) ThrowEngineError(ErrorInvalidUse);
  m_richProvider = MakeRef<CPageRichProvider>(this);
  m_rich = ISmartPtr<IRichContentEx>::Adopt(new CRichContent(kPageContentFlags, nullptr));
  m_rich->SetProvider(m_richProvider.Get(), kPageContentResolution);
  m_committedGeneration = m_rich->GetEditGeneration();
  m_document->FireEvent(EventRichContentCreated, m_document->IndexOfPage(this));
  return m_rich;
}

ISmartPtr<IRichContentEx> CPage::PeekRichContent() const { return m_rich; }

IRichContentProvider* CPage::GetRichContentProvider() { return m_richProvider.Get(); }

void CPage::LoadRichContent(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidUse);
  CXPStoRC importer(GetMarkup(), package, m_name);
  if (m_richProvider) importer.SetVisualsInUse(m_richProvider->GetVisualsInUse());
  importer.Import(target);
  if (target == m_rich.Get()) m_richFilled = true;
}

bool CPage::FlushRichContent() {
  try {
    CommitRichContent();
    return true;
  } catch (const CException& e) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
      LogLine(log) << "TQ: XPS page " << m_name << ": its rich content was not written (error "
                   << static_cast<int32_t>(e.GetCode()) << ")\n";
    return false;
  }
}

void CPage::CommitRichContent() {
  if (!m_rich || !m_rich->IsModified() || m_rich->GetEditGeneration() == m_committedGeneration) return;
  // A content never filled from the markup holds none of it: writing it would empty the page.
  if (!m_richFilled) return;
  CPackage* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidUse);
  XML::Node* root = EditableMarkup();
  const int32_t index = m_document->IndexOfPage(this);

  // 1. Links and named targets are known before the markup that holds them goes.
  struct Target {
    WString name;
    tq_rect area;
  };
  std::vector<Target> links, targets;
  CLinks* list = GetLinks();
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    ISmartPtr<CLink> link = list->GetAt(i);
    if (!link->GetTarget().empty()) links.push_back(Target{link->GetTarget(), link->GetRect()});
  }
  if (index >= 0) {
    tq_vector<PageTarget> named;
    m_document->GetNamedDests()->GetPageTargets(static_cast<uint32_t>(index), named);
    for (const PageTarget& target : named)
      if (target.name && target.x > CNamedDests::kUnknown)
        targets.push_back(
            Target{WString(target.name), tq_rect(target.x, target.y, kTargetSize, kTargetSize)});
  }

  // 2. The page's required resources are written again for the parts the new markup uses; its
  // other relationships (print ticket, story fragments) stay.
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart(m_name.c_str(), true);
  if (!rels) ThrowEngineError(ErrorInvalidUse);
  const WString type(GetFormatName(NameRequiredResource, package->GetFormat()));
  std::vector<WString> oldResources;
  if (XML::Node* relsRoot = rels->GetDocument()->GetRoot()) {
    std::vector<XML::Node*> removed;
    for (XML::Node* node = relsRoot->GetFirstChild(); node; node = node->GetNextSibling()) {
      const char16_t* kind = node->GetType() == XML::XmlElement ? node->GetAttribute(u"Type") : nullptr;
      if (!kind || type != kind) continue;
      const char16_t* target = node->GetAttribute(u"Target");
      if (target) oldResources.emplace_back(target);
      removed.push_back(node);
    }
    for (XML::Node* node : removed) relsRoot->RemoveChild(node);
  }

  // The old content is set aside, so that a failed write can put it back.
  std::vector<XML::Node*> oldContent;
  while (XML::Node* child = root->GetFirstChild()) {
    root->RemoveChild(child);
    oldContent.push_back(child);
  }
  try {
    // 3. The content.
    Import::CPageRels pageRels(this);
    ISmartPtr<Import::CCanvas> canvas = MakeRef<Import::CCanvas>(root, &pageRels, package->GetResources());
    RCToXPSWriter writer(canvas.Get(), 0);
    writer.SetFormKeyPrefix((OPC::OpcWide(m_name.c_str()) + u"/").c_str());
    writer.WriteContent(m_rich.Get());
    // 4. Links and named targets over it.
    CPageNav nav(this, nullptr);
    for (const Target& link : links) nav.AddTargetPath(link.area, nullptr, link.name.c_str());
    for (const Target& target : targets) nav.AddTargetPath(target.area, target.name.c_str(), nullptr);
    // References in the spelling of the package's format (relative ones in OpenXPS).
    ConvertMarkupFormat(root, OPC::OpcWide(m_name.c_str()).c_str(), package->GetFormat());
  } catch (...) {
    while (XML::Node* child = root->GetFirstChild()) root->RemoveChild(child);
    for (XML::Node* child : oldContent) root->InsertChild(child, nullptr);
    for (const WString& target : oldResources) rels->AddRelationship(target.c_str(), type.c_str());
    throw;
  }
  // 5. The content is committed; 6. the document hears of it.
  m_committedGeneration = m_rich->GetEditGeneration();
  m_document->FireEvent(EventPageContentChanged, index);
}

}  // namespace TQ::XPS
