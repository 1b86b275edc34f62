// The document's catalog object: created over the trailer on first request.

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {

CDocProps* CDom::GetDocProps() {
  IDictionary* trailer = EnsureTrailer();
  if (CDocProps* props = CDocProps::FromTrailer(trailer)) return props;
  // The trailer holds the new object's first reference.
  return new CDocProps(trailer, &m_saveOptions, &m_security, m_fdf);
}

IDocCollections* CDom::GetDocCollections() { return GetDocProps(); }

IDocProperties* CDom::GetDocProperties() { return GetDocProps(); }

void CDom::ReleaseDocProps(IDictionary* trailer, bool detach) {
  if (!trailer) return;
  IRefObject* attached = trailer->GetDocObject();
  if (!attached || attached->GetType() != CDocProps::kKind) return;
  CDocProps* props = CDocProps::FromTrailer(trailer);
  if (detach) {
    // Another revision is shown: the object and what it caches belong to the old one.
    props->ResetCaches();
    trailer->SetDocObject(nullptr);
  } else {
    props->Detach();
  }
}

void CDom::InsertFirstPage(IDictionary* page) { GetDocProps()->GetPages()->InsertPageDictionary(page, 0); }

}  // namespace PDF
}  // namespace TQ
