#pragma once
// The document-level collections of a PDF document, each created on first request and kept by
// the catalog object: the catalog itself, the page tree, layers, form fields, named
// destinations, outlines, page labels, embedded files and the auxiliary objects. No getter adds
// a reference for the caller. The document's resources come first.

#include <cstdint>

#include "engine/pdf/document/properties/doc_resources.h"

namespace TQ {
namespace Content {
class IRichContent;
}
namespace PDF {

class IDictionary;
class IPagesEx;
class CLayers;
class CFormFields;
class CNamedDests;
class COutlineItem;
class CLabelsTree;
class CEmbeddedFiles;
class CAssociatedFiles;
class CDocSecurity;
class CPortfolio;
class CArticles;
class COptimizer;
class CLogicalStructure;

class IDocCollections : public IDocResources {
 public:
  // The catalog dictionary ("Root"), created for a new document.
  virtual IDictionary* GetCatalog() = 0;
  // The page tree; the catalog gets a "Pages" dictionary when it has none.
  virtual IPagesEx* GetPages() = 0;
  virtual CLayers* GetLayers() = 0;
  virtual CFormFields* GetFormFields() = 0;
  virtual CNamedDests* GetNamedDests() = 0;
  virtual COutlineItem* GetOutlines() = 0;
  virtual CLabelsTree* GetPageLabels() = 0;
  virtual CEmbeddedFiles* GetEmbeddedFiles() = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  virtual CDocSecurity* GetDocSecurity() = 0;
  virtual CPortfolio* GetPortfolio(bool create) = 0;
  virtual void RemovePortfolio() = 0;
  virtual CArticles* GetArticles() = 0;
  virtual COptimizer* GetOptimizer() = 0;
  virtual ::TQ::Content::IRichContent* GetScratchRichContent() = 0;
  virtual CLogicalStructure* GetLogicalStructure() = 0;

 protected:
  ~IDocCollections() = default;
};

}  // namespace PDF
}  // namespace TQ
