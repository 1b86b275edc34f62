/*
 * Copies pages of one XPS document into another: each page gets a new part and a page entry in the
 * target, and a cloner then fills it. The same cloner serves the copied pages and then Finish,
 * which uses it to rewrite links and outline targets, so Finish belongs after the last page.
 * Outline entries are copied directly between the two documents' structure trees.
 */
#include "engine/xps/convert/xps_to_xps_combiner.h"

#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/xps/convert/page_clonner.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

CXPStoXPSCombiner::CXPStoXPSCombiner(CDocument* source, CDocument* target, uint32_t options)
    : m_source(source),
      m_target(target),
      m_options(options),
      m_clonner(std::make_unique<CResourcePageClonner>(options)) {
  // Neither document may be null, which lets the other methods use both without a check.
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
}

CXPStoXPSCombiner::~CXPStoXPSCombiner() = default;

// The status is asked before each page. A false answer stops the run but leaves the pages already
// copied in the target, and Finish is not called from here.
void CXPStoXPSCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                        PDF::ICombineStatus* status) {
  const uint32_t count = m_source->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) return;
    // Both indexes advance together, so the source order is kept: with targetIndex 3, source pages
    // 0, 1 and 2 land at 3, 4 and 5.
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CXPStoXPSCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  if (m_source.Get() == m_target.Get()) ThrowEngineError(ErrorInvalidUse);
  // An index equal to the page count is allowed and appends the page.
  if (targetIndex > m_target->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<CPage> source = m_source->GetPage(pageIndex);
  const AString part = m_target->CreatePagePart(source.Get());
  ISmartPtr<CPage> page(m_target->InsertPageEntry(part.c_str(), targetIndex));
  m_clonner->ClonePage(source.Get(), page.Get(), targetIndex);
}

void CXPStoXPSCombiner::Finish() {
  m_clonner->RewriteLinks();
  if (m_options & CloneOutline) CopyOutlines();
}

void CXPStoXPSCombiner::CopyOutlines() {
  CDocStructure* from = m_source->WriteDocStructure(false);
  COutlineItem* source = from ? from->GetOutline(nullptr) : nullptr;
  XML::Node* entries = source ? source->GetElement() : nullptr;
  // Checked before the target's structure is requested, so a source without outline entries leaves
  // the target alone.
  if (!entries || !XML::XmlFirstChildElement(entries)) return;
  CDocStructure* into = m_target->WriteDocStructure(true);
  if (!into) return;
  COutlineItem* target = into->GetOutline(nullptr);
  if (!target) {
    ISmartPtr<IStr> language = from->GetLanguage();
    // A non-null language makes GetOutline create the outline, where null would only look it up.
    // If the source names no language, the attribute written here is removed again.
    target = into->GetOutline(language && language->GetText() ? language->GetText() : u"");
    if (!language || !language->GetText()) target->GetElement()->RemoveAttribute(u"xml:lang");
  }
  XML::Node* outline = target->GetElement();
  const auto named = [](OPC::Part* part) {
    AString name = part ? part->GetName() : "";
    if (name.empty() || name[0] != '/') name.insert(0, "/");
    return OPC::OpcWide(name.c_str());
  };
  const WString base = named(from->GetPart());
  const WString structure = named(into->GetPart());
  AString document = m_target->GetPartName();
  if (document.empty() || document[0] != '/') document.insert(0, "/");
  const WString prefix = MakeRelativeName(structure.c_str(), OPC::OpcWide(document.c_str()).c_str());
  for (XML::Node* entry = XML::XmlFirstChildElement(entries); entry;
       entry = XML::XmlNextSiblingElement(entry)) {
    const char16_t* name = entry->GetName();
    if (!name || std::u16string_view(name) != u"OutlineEntry") continue;
    XML::Node* copy = outline->AppendChild(u"OutlineEntry", XML::XmlElement);
    // Levels are copied unchanged, since the order of the flat list and these numbers alone carry
    // the nesting.
    for (const char16_t* attribute : {u"OutlineLevel", u"Description"})
      if (const char16_t* value = entry->GetAttribute(attribute)) copy->SetAttribute(attribute, value);
    // An entry whose target does not lead into the copy keeps no target.
    if (const char16_t* value = entry->GetAttribute(u"OutlineTarget")) {
      WString rewritten(value);
      if (m_clonner->RewriteTarget(rewritten, base, &prefix))
        copy->SetAttribute(u"OutlineTarget", rewritten.c_str());
    }
  }
  // The entries were written straight into the XML tree, so the part has to be told of the change.
  if (OPC::XmlPart* part = into->GetPart()) part->OnModified(true);
}

}  // namespace TQ::XPS
