#pragma once
// Copies one page dictionary, within a document or into another one. Inherited attributes
// become the copy's own, so that the copy stands without the tree it came from. Every object
// goes through a map-based tree cloner: what two copies share (a font, an image) is copied
// once, and cycles among the resources end.

#include <cstdint>
#include <string_view>

#include "engine/pdf/objects/model/indirect_cloner.h"

namespace TQ {
namespace PDF {

class CTreeCloner;
class IDictionary;
class IObject;
class IObjectFactory;

class CPageCloner final : public IIndirectCloner {
 public:
  // `pageLevel` keeps, of a page's own entries, only those a page needs to look the same
  // (a copy into another document); otherwise every entry but Parent, Resources and Annots.
  CPageCloner(IObjectFactory* target, CTreeCloner* cloner, bool pageLevel);

  // Through the tree cloner: one copy per source object.
  IObject* Clone(IObject* source) override;
  bool AcceptKey(std::string_view key) override;
  void Finish() override;

  // A new dictionary of the target holding the copy of `source`. Null raises ErrorInvalidUse.
  IDictionary* ClonePage(IDictionary* source);
  // Copies the entries, the resources and the inherited boxes of `source` into `target`;
  // references are left pending in the tree cloner until Finish.
  void CopyPageBody(IDictionary* source, IDictionary* target);

 private:
  IObjectFactory* m_factory;
  CTreeCloner* m_cloner;
  bool m_pageLevel;
};

}  // namespace PDF
}  // namespace TQ
