#include "engine/pdf/content/resources/resource_cloner.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Each entry of a category through the cloner.
class CCategoryCopier final : public IDictEnumerator {
 public:
  CCategoryCopier(IIndirectCloner* cloner, IDictionary* target) : m_cloner(cloner), m_target(target) {}
  bool OnEntry(std::string_view key, IObject* value) override {
    m_target->Set(key, m_cloner->Clone(value));
    return true;
  }

 private:
  IIndirectCloner* m_cloner;
  IDictionary* m_target;
};

// The top level of a Resources dictionary: a category becomes a new dictionary whose entries go
// through the cloner; any other value is copied whole.
class CResourcesCopier final : public IDictEnumerator {
 public:
  CResourcesCopier(IIndirectCloner* cloner, IObjectFactory* factory, IIndirectCloner* tree,
                   IDictionary* target)
      : m_cloner(cloner), m_factory(factory), m_tree(tree), m_target(target) {}
  bool OnEntry(std::string_view key, IObject* value) override {
    IObject* object = ResolveObject(value);
    if (!object) return true;
    if (object->GetType() == ObjectDictionary) {
      IDictionary* category = m_factory->CreateDictionary(nullptr, false);
      CCategoryCopier entries(m_cloner, category);
      ForEachDictEntry(&entries, static_cast<IDictionary*>(object));
      m_target->Set(key, category);
      return true;
    }
    IObject* copy = object->Clone(m_factory, m_tree);
    if (copy->GetType() == ObjectStream) copy = m_factory->CreateReference(copy);
    m_target->Set(key, copy);
    return true;
  }

 private:
  IIndirectCloner* m_cloner;
  IObjectFactory* m_factory;
  IIndirectCloner* m_tree;
  IDictionary* m_target;
};

}  // namespace

CResourceCloner::CResourceCloner(IObjectFactory* target) : m_factory(target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
}

CResourceCloner::~CResourceCloner() = default;

IDictionary* CResourceCloner::CloneResourcesInto(IDictionary* resources, IDictionary* owner) {
  if (!resources) return nullptr;
  m_sameDocument = resources->GetObjectFactory() == m_factory;
  m_tree.reset();
  if (!m_sameDocument) {
    m_tree = std::make_unique<CTreeCloner>(m_factory);
    m_tree->SetFlags(m_flags);
  }
  IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
  CResourcesCopier copier(this, m_factory, m_tree.get(), copy);
  ForEachDictEntry(&copier, resources);
  if (m_tree) {
    m_tree->Finish();
    m_tree.reset();
  }
  GetContentResources(copy, owner)->MarkPrivate();
  return copy;
}

IObject* CResourceCloner::Clone(IObject* value) {
  if (!value) return m_factory->CreateNull(false);
  if (value->GetType() == ObjectIndirect) {
    IObject* target = ResolveObject(value);
    if (!target) return m_factory->CreateNull(false);
    if (m_sameDocument) return m_factory->CreateReference(target);
    // Through the tree cloner, so that an object named twice is copied once.
    return m_tree->Clone(value);
  }
  return value->Clone(m_factory, m_tree.get());
}

}  // namespace PDF
}  // namespace TQ
