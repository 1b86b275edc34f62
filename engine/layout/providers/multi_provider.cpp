/*
 * Combines several providers into one, and supplies the member type that shows pages of another
 * document. CMultiProvider keeps an ordered list of members; inserting, saving and loading walk it
 * in that order and recurse into nested multi providers. CRefProvider holds the referenced
 * document and its entry name. It saves only its page set and decorations itself, while the multi
 * provider that contains it writes the document to the package and reads it back.
 */
#include "engine/layout/providers/multi_provider.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_ids.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/package.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/objects/dom/doc.h"

namespace TQ {
namespace Layout {

// Multi ---------------------------------------------------------------------------------------

CMultiProvider::CMultiProvider(CLayoutDocument* document, uint32_t depth)
    : CProvider(document), m_depth(depth) {
  // AddProvider passes m_depth + 1 to a nested multi provider, so this check bounds the nesting
  // however the tree is built.
  if (depth > kMaxProviderNesting) ThrowEngineError(ErrorInvalidParam);
}

CMultiProvider::CMember& CMultiProvider::Member(uint32_t index) {
  if (index >= m_members.size()) ThrowEngineError(ErrorOutOfRange);
  return m_members[index];
}

uint32_t CMultiProvider::InsertPages(uint32_t position) {
  position = ClampPosition(position);
  uint32_t total = 0;
  // Copies: a member may be removed by its owner while it inserts.
  const tq_vector<CMember> members = m_members;
  // Each member starts where the one before it ended. From position 5, members that add 3 and 2
  // pages insert at 5 and 8, and the result is 5.
  for (const CMember& member : members) {
    const uint32_t added = member.provider->InsertPages(position);
    position += added;
    total += added;
  }
  return total;
}

ISmartPtr<IProvider> CMultiProvider::GetProvider(uint32_t index) { return Member(index).provider; }

// A multi provider is made here because it needs the depth of its parent. The member joins the
// list last, with an empty name, so a type that throws on creation leaves the list as it was.
ISmartPtr<IProvider> CMultiProvider::AddProvider(int32_t type) {
  ISmartPtr<IProvider> made;
  if (type == LayoutProviderRef) {
    made = ISmartPtr<IProvider>::Adopt(new CRefProvider(GetDocument()));
  } else if (type == LayoutProviderMulti) {
    made = ISmartPtr<IProvider>::Adopt(new CMultiProvider(GetDocument(), m_depth + 1));
  } else {
    made = ISmartPtr<IProvider>::Adopt(GetDocument()->CreateProvider(type));
  }
  m_members.push_back({made, WString()});
  return made;
}

// `to` is a gap in the list as it stands before the move, from 0 to the member count, so `from`
// and `from + 1` both mean no change. Taking the member out shifts the later gaps down by one: in
// A B C D, moving 0 to 3 removes A, lowers the target to 2 and gives B C A D.
void CMultiProvider::MoveProvider(uint32_t from, uint32_t to) {
  if (from >= m_members.size() || to > m_members.size()) ThrowEngineError(ErrorOutOfRange);
  if (to == from || to == from + 1) return;
  CMember moved = std::move(m_members[from]);
  m_members.erase(m_members.begin() + from);
  if (to > from) --to;
  m_members.insert(m_members.begin() + to, std::move(moved));
}

void CMultiProvider::RemoveProvider(uint32_t index) {
  // Called only for its range check, which must come before the erase.
  Member(index);
  m_members.erase(m_members.begin() + index);
}

ISmartPtr<IStr> CMultiProvider::GetProviderName(uint32_t index) {
  return CRefString::Create(Member(index).name.c_str());
}

void CMultiProvider::SetProviderName(uint32_t index, const char16_t* name) {
  Member(index).name = name ? name : u"";
}

void CMultiProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  // Members go in after the children already present, each behind the previous one, so that
  // loading restores their order.
  XML::Node* last = providerElement->GetLastChild();
  for (const CMember& member : m_members) {
    XML::Node* element = providerElement->CreateChild(last, u"provider", XML::XmlElement);
    last = element;
    element->SetAttributeInt(u"type", member.provider->GetProviderType());
    member.provider->GetProviderEx()->SaveProperties(element, package);
    auto* ref = dynamic_cast<CRefProvider*>(member.provider.Get());
    // Only a reference member has a document to store, and only a package can take it. In the
    // other cases the element stays without a RefDoc attribute.
    if (!ref || !package) continue;
    ISmartPtr<IStream> bytes = ref->SaveRefDocument();
    if (!bytes) continue;
    ISmartPtr<IStr> name = ref->GetRefDocName();
    WString entry = name->GetText();
    // The placeholders that show the document write it under the same name.
    if (auto* own = dynamic_cast<CPackage*>(package))
      entry = own->StoreRefDocument(ref->GetRefDocument().Get(), entry, bytes.Get());
    else
      package->WriteEntry(bytes.Get(), entry.c_str());
    // The attribute takes the name the package returned, which need not be the one asked for,
    // since LoadProperties opens the entry by it.
    element->SetAttribute(u"RefDoc", entry.c_str());
  }
}

// Adds the stored members behind any that are already in the list. Children that are not elements
// or have no type are skipped.
void CMultiProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  for (XML::Node* child = providerElement->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement || !child->GetAttribute(u"type")) continue;
    const int32_t type = child->GetAttributeInt(u"type");
    // Tested ahead of AddProvider so that nesting that is too deep in a file is reported as a
    // format error and not as the constructor's ErrorInvalidParam.
    if (type == LayoutProviderMulti && m_depth + 1 > kMaxProviderNesting)
      ThrowEngineError(ErrorInvalidFormat);
    ISmartPtr<IProvider> member = AddProvider(type);
    member->GetProviderEx()->LoadProperties(child, package);
    if (type != LayoutProviderRef || !package) continue;
    const char16_t* name = child->GetAttribute(u"RefDoc");
    // A name that could not have been written is not followed: the member stays without a
    // document.
    if (!name || !IsValidEntryName(name)) continue;
    ISmartPtr<IStream> stream = package->OpenEntry(name);
    // A missing or empty entry is no error: the member keeps its page set and decorations but has
    // no document, and InsertPages adds nothing for it.
    if (!stream || stream->GetSize() == 0) continue;
    stream->Rewind();
    ISmartPtr<PDF::CDoc> document = PDF::CDoc::CreateNew();
    try {
      document->Open(stream.Get());
      // The cast holds because AddProvider makes a CRefProvider for this type, and other types
      // have left the loop by now.
      static_cast<CRefProvider*>(member.Get())->SetRefDocument(document.Get(), name);
    } catch (const IException& e) {
      // Damage in one document, or ErrorInvalidParam, costs only that member its document, and
      // loading goes on. Any other error ends the load.
      if (!IsDamageError(e) && e.GetCode() != ErrorInvalidParam) throw;
    }
  }
}

// Ref -----------------------------------------------------------------------------------------

void CRefProvider::SetRefDocument(IBaseDocument* document) {
  // The cycle check comes before the assignment, so a refused document leaves the current one in
  // place. This form keeps the entry name.
  GetDocument()->CheckNoCycle(document);
  m_refDocument.Assign(document);
}

void CRefProvider::SetRefDocument(IBaseDocument* document, const char16_t* name) {
  // Entry names meet the archive: one that is not a plain file name of its own is refused.
  if (name && *name && !IsValidEntryName(name)) ThrowEngineError(ErrorInvalidParam);
  GetDocument()->CheckNoCycle(document);
  m_refDocument.Assign(document);
  m_refName = name ? name : u"";
}

ISmartPtr<IStr> CRefProvider::GetRefDocName() {
  // The name is made at the first request and then kept, so later saves use the same entry.
  if (m_refName.empty()) m_refName = NewLayoutId() + u".pdf";
  return CRefString::Create(m_refName.c_str());
}

uint32_t CRefProvider::InsertPages(uint32_t position) {
  if (!m_refDocument) return 0;
  // Placeholders show the referenced pages through the document's cache of viewables.
  ISmartPtr<Viewer::IViewableDocument> viewable = GetDocument()->GetViewableFor(m_refDocument.Get());
  if (!viewable || viewable->GetPageCount() == 0) return 0;
  position = ClampPosition(position);
  const tq_vector<uint32_t> pages = GetSet().PageList(viewable->GetPageCount());
  CheckListLength(pages.size(), viewable->GetPageCount());
  // Converts the document's units to points. At a resolution of 144, k is 0.5, so a page box of
  // 1224 by 1584 makes a layout page of 612 by 792, and the placeholder scales its content by the
  // same 0.5.
  const double k = 72.0 / viewable->GetResolution();
  for (size_t i = 0; i < pages.size(); ++i) {
    double w = 0, h = 0;
    viewable->GetPageBox(pages[i], w, h);
    IPageEx* page = GetDocument()->InsertPage(position + static_cast<uint32_t>(i), w * k, h * k);
    IPlaceholderEx* placeholder =
        page->AddPlaceholderRef(m_refDocument.Get(), static_cast<int32_t>(pages[i]));
    placeholder->SetRect({0, 0, w * k, h * k});
    placeholder->SetMatrix(tq_matrix::MakeScale(k, k));
    // The decorations go on the page and not on its placeholder, and all inserted pages are given
    // the same two elements.
    page->SetBack(m_back.Get());
    page->SetOver(m_over.Get());
  }
  return static_cast<uint32_t>(pages.size());
}

// Gives the referenced document as PDF bytes, or null without one. The stream is rewound because
// saving leaves it at the end, and the package reads it from the start.
ISmartPtr<IStream> CRefProvider::SaveRefDocument() {
  if (!m_refDocument) return nullptr;
  ISmartPtr<PDF::CDoc> pdf = DocumentAsPDF(m_refDocument.Get());
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  pdf->Save(stream.Get());
  stream->Rewind();
  return stream;
}

void CRefProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = SavePageSet(providerElement);
  SaveDecoName(properties, u"BCD", m_back.Get(), package);
  SaveDecoName(properties, u"OVD", m_over.Get(), package);
}

void CRefProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  LoadDecoName(properties, u"BCD", m_back, package);
  LoadDecoName(properties, u"OVD", m_over, package);
}

}  // namespace Layout
}  // namespace TQ
