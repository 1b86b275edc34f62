/*
 * Connects a page to the resource parts its markup uses, by opening the page's relationships part
 * once and adding entries of one type, chosen by the package's format.
 */
#include "engine/xps/import/page_rels.h"

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS::Import {

CPageRels::CPageRels(CPage* page) {
  // A page outside a document or package throws below, so AddRelationship can rely on m_rels.
  CPackage* package = page && page->GetDocument() ? page->GetDocument()->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidUse);
  m_rels = package->GetRelsPart(page->GetPartName(), true);
  if (!m_rels) ThrowEngineError(ErrorInvalidUse);
  m_type = GetFormatName(NameRequiredResource, package->GetFormat());
}

CPageRels::~CPageRels() = default;

void CPageRels::AddRelationship(const char16_t* partName) {
  if (partName && *partName) m_rels->AddRelationship(partName, m_type);
}

}  // namespace TQ::XPS::Import
