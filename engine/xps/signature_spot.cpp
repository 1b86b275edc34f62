/*
 * Reads and edits the signature requests of one document directly in the markup of its definitions
 * part. CSignatureSpots finds that part through the document's relationships on first use and
 * wraps its child elements as spots, in markup order. A CSignatureSpot keeps no copy of its
 * values: getters and setters go straight to the XML element. Adding a spot creates the part and
 * its relationship when they are missing, and removing the last one takes both away. The spot list
 * and the markup tree are changed together, so their order stays the same.
 */
#include "engine/xps/signature_spot.h"

#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

namespace {

constexpr char16_t kSpotId[] = u"SpotID";
constexpr char16_t kLocation[] = u"SpotLocation";

// A null on either side compares unequal, even null with null, so a definition without a SpotID is
// not matched by any lookup.
bool Equal(const char16_t* a, const char16_t* b) { return a && b && std::u16string_view(a) == b; }

XML::Node* Child(XML::Node* parent, const char16_t* name, bool create) {
  return parent ? XML::XmlFindChildByName(parent, name, create, 0) : nullptr;
}

// Reads the first child node of the named element. An element that is present but has no content
// gives null, just like a missing one.
ISmartPtr<IStr> ChildText(XML::Node* element, const char16_t* name) {
  XML::Node* child = Child(element, name, false);
  XML::Node* text = child ? child->GetFirstChild() : nullptr;
  const char16_t* value = text ? text->GetText() : nullptr;
  return value ? CRefString::Create(value) : nullptr;
}

// Creates the element on demand. An existing leading text node is overwritten, so setting a value
// twice replaces it instead of joining both texts. Null is written as empty text and the element
// stays.
void SetChildText(XML::Node* element, const char16_t* name, const char16_t* text) {
  XML::Node* child = Child(element, name, true);
  XML::Node* first = child->GetFirstChild();
  if (first && first->GetType() == XML::XmlText) {
    first->SetText(text ? text : u"");
  } else {
    child->AppendText(text ? text : u"");
  }
}

}  // namespace

// --- CSignatureSpot ---

ISmartPtr<IStr> CSignatureSpot::GetSpotId() {
  const char16_t* id = m_element->GetAttribute(kSpotId);
  return id ? CRefString::Create(id) : nullptr;
}

ISmartPtr<IStr> CSignatureSpot::GetIntent() { return ChildText(m_element, u"Intent"); }
void CSignatureSpot::SetIntent(const char16_t* text) { SetChildText(m_element, u"Intent", text); }
ISmartPtr<IStr> CSignatureSpot::GetSigningLocation() { return ChildText(m_element, u"SigningLocation"); }
void CSignatureSpot::SetSigningLocation(const char16_t* text) {
  SetChildText(m_element, u"SigningLocation", text);
}

// False for a missing or empty element as well as for text that does not parse as a W3CDTF date.
bool CSignatureSpot::GetSignBy(DateRecord& date) {
  ISmartPtr<IStr> text = ChildText(m_element, u"SignBy");
  return text && ParseW3CDTF(text->GetText(), date);
}

void CSignatureSpot::SetSignBy(const DateRecord& date) {
  SetChildText(m_element, u"SignBy", OPC::OpcWide(FormatW3CDTF(date, nullptr).c_str()).c_str());
}

// The page is stored by part name, not by number, so its index is searched for again on each call
// and follows the document's present page order. The point is left untouched when the result is
// -1.
int32_t CSignatureSpot::GetLocation(tq_point& point) {
  XML::Node* location = Child(m_element, kLocation, false);
  const char16_t* uri = location ? location->GetAttribute(u"PageURI") : nullptr;
  if (!uri || !*uri || !m_document) return -1;
  // PageURI starts with a slash, while the page's part name is compared without one:
  // "/Pages/2.fpage" is looked up as "Pages/2.fpage".
  const AString name = OPC::OpcNarrow(uri + 1);
  int32_t found = -1;
  for (uint32_t i = 0; i < m_document->GetPageCount() && found < 0; ++i)
    if (name == m_document->GetPage(i)->GetPartName()) found = static_cast<int32_t>(i);
  if (found < 0) return -1;
  if (location->GetAttribute(u"StartX")) point.x = location->GetAttributeDouble(u"StartX");
  if (location->GetAttribute(u"StartY")) point.y = location->GetAttributeDouble(u"StartY");
  return found;
}

void CSignatureSpot::SetLocation(uint32_t pageIndex, const tq_point& point) {
  // Checked before the location element is created, so a bad index leaves the markup as it was.
  if (!m_document || pageIndex >= m_document->GetPageCount()) ThrowEngineError(ErrorInvalidParam);
  XML::Node* location = Child(m_element, kLocation, true);
  location->SetAttributeDouble(u"StartX", point.x);
  location->SetAttributeDouble(u"StartY", point.y);
  // Puts back the leading slash that GetLocation skips.
  const AString uri = AString("/") + m_document->GetPage(pageIndex)->GetPartName();
  location->SetAttribute(u"PageURI", OPC::OpcWide(uri.c_str()).c_str());
}

void CSignatureSpot::RemoveLocation() {
  if (XML::Node* location = Child(m_element, kLocation, false)) m_element->RemoveChild(location);
}

// --- CSignatureSpots ---

CSignatureSpots::~CSignatureSpots() = default;

// A held m_part marks the definitions as loaded; after a failure it stays null and the next call
// tries again. With `create` false nothing is made and a missing part gives false. With `create`
// true a missing relationships part and a missing definitions part are both made.
bool CSignatureSpots::Load(bool create) {
  if (m_part) return true;
  CPackage* package = m_document->GetPackage();
  if (!package) return false;
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart(m_document->GetPartName(), create);
  if (!rels) return false;
  const int32_t format = package->GetFormat();
  const char16_t* type = GetFormatName(NameSignatureDefinitions, format);
  // The relationship type depends on the package's format, so lookup, creation and removal all ask
  // for it with that format.
  const WString target = rels->GetTargetByType(type);
  const AString folder = GetFolderName(m_document->GetPartName());
  if (!target.empty()) {
    ISmartPtr<OPC::Part> part = package->OpenRelatedPart(folder.c_str(), target.c_str());
    OPC::XmlPart* xml = part ? package->ReadMarkup(part.Get()) : nullptr;
    XML::Node* root = xml ? xml->GetDocument()->GetRoot() : nullptr;
    // A relationship whose part cannot be read fails even with `create`, so an existing entry is
    // not replaced; AddSpot then raises ErrorInvalidUse.
    if (!root) return false;
    // The spots hold plain pointers into this part's tree, so the reference kept here must last as
    // long as they are used.
    m_part = ISmartPtr<OPC::XmlPart>(xml);
    // Text and other non-element nodes are skipped, but the element's name is not checked.
    for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling())
      if (child->GetType() == XML::XmlElement) m_spots.push_back(MakeRef<CSignatureSpot>(m_document, child));
    return true;
  }
  if (!create) return false;
  OPC::Package* opc = package->GetOPCPackage();
  // The folder loses its leading slash because the part is created under a name without one; the
  // relationship target below gets the slash back. A folder "/Docs/1/" gives the part
  // "Docs/1/SignatureDefinitions.xml".
  const AString name = folder.substr(1) + "SignatureDefinitions.xml";
  m_part = opc->CreateXmlPart(name.c_str());
  // The root's namespace is the same string as the relationship type.
  m_part->GetDocument()->CreateRoot(u"SignatureDefinitions")->SetAttribute(u"xmlns", type);
  rels->WriteRelationship(type, OPC::OpcWide(("/" + name).c_str()).c_str());
  opc->AddContentType(name.c_str(),
                      OPC::OpcNarrow(GetFormatName(NameSignatureDefinitionsContentType, format)).c_str(),
                      false);
  return true;
}

ISmartPtr<CSignatureSpot> CSignatureSpots::GetFirstSpot() {
  // The result can be ignored: a failed load leaves the list empty, which gives null.
  Load(false);
  return m_spots.empty() ? nullptr : m_spots.front();
}

ISmartPtr<CSignatureSpot> CSignatureSpots::GetNextSpot(CSignatureSpot* spot) {
  if (!spot) return nullptr;
  Load(false);
  // Stops one short of the end, so the last spot has no successor. A spot that is no longer in the
  // list also gives null.
  for (size_t i = 0; i + 1 < m_spots.size(); ++i)
    if (m_spots[i].Get() == spot) return m_spots[i + 1];
  return nullptr;
}

ISmartPtr<CSignatureSpot> CSignatureSpots::FindSpot(const char16_t* spotId) {
  if (!spotId || !*spotId || !Load(false)) return nullptr;
  for (ISmartPtr<CSignatureSpot>& spot : m_spots)
    if (Equal(spot->GetElement()->GetAttribute(kSpotId), spotId)) return spot;
  return nullptr;
}

ISmartPtr<CSignatureSpot> CSignatureSpots::AddSpot(const char16_t* spotId) {
  if (!spotId || !*spotId) return nullptr;
  // Loading comes before the duplicate check, which needs the existing spots in the list.
  if (!Load(true)) ThrowEngineError(ErrorInvalidUse);
  if (FindSpot(spotId)) ThrowEngineError(ErrorInvalidParam);
  XML::Node* element = m_part->GetDocument()->GetRoot()->AppendChild(u"SignatureDefinition", XML::XmlElement);
  element->SetAttribute(kSpotId, spotId);
  m_spots.push_back(MakeRef<CSignatureSpot>(m_document, element));
  return m_spots.back();
}

void CSignatureSpots::RemoveSpot(const char16_t* spotId) {
  if (!spotId || !*spotId || !Load(false)) return;
  for (size_t i = 0; i < m_spots.size(); ++i) {
    if (!Equal(m_spots[i]->GetElement()->GetAttribute(kSpotId), spotId)) continue;
    // The element is reached through the spot, so it leaves the tree before the list entry is
    // erased.
    m_part->GetDocument()->GetRoot()->RemoveChild(m_spots[i]->GetElement());
    m_spots.erase(m_spots.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  // From here on no spot is left, so the relationship and the part go too.
  if (!m_spots.empty()) return;
  CPackage* package = m_document->GetPackage();
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart(m_document->GetPartName(), false);
  // The name is copied while the part is still held, because the deletion needs it after the
  // reset. Clearing m_part also lets a later AddSpot build a fresh part.
  const AString name = m_part->GetName();
  if (rels) rels->RemoveByType(GetFormatName(NameSignatureDefinitions, package->GetFormat()));
  m_part.Reset();
  package->GetOPCPackage()->DeletePart(name.c_str());
}

}  // namespace TQ::XPS
