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

}  // namespace

void CopyResourceCategories(IDictionary* resources, IDictionary* target, IObjectFactory* factory,
                            IIndirectCloner* entries, IIndirectCloner* others, bool streamsByReference) {
  class CResourcesCopier final : public IDictEnumerator {
   public:
    CResourcesCopier(IDictionary* target, IObjectFactory* factory, IIndirectCloner* entries,
                     IIndirectCloner* others, bool streamsByReference)
        : m_target(target),
          m_factory(factory),
          m_entries(entries),
          m_others(others),
          m_streamsByReference(streamsByReference) {}
    bool OnEntry(std::string_view key, IObject* value) override {
      IObject* object = ResolveObject(value);
      if (!object) return true;
      if (object->GetType() == ObjectDictionary) {
        IDictionary* category = m_factory->CreateDictionary(nullptr, false);
        CCategoryCopier entries(m_entries, category);
        ForEachDictEntry(&entries, static_cast<IDictionary*>(object));
        m_target->Set(key, category);
        return true;
      }
      IObject* copy = object->Clone(m_factory, m_others);
      if (m_streamsByReference && copy->GetType() == ObjectStream) copy = m_factory->CreateReference(copy);
      m_target->Set(key, copy);
      return true;
    }

   private:
    IDictionary* m_target;
    IObjectFactory* m_factory;
    IIndirectCloner* m_entries;
    IIndirectCloner* m_others;
    bool m_streamsByReference;
  };
  CResourcesCopier copier(target, factory, entries, others, streamsByReference);
  ForEachDictEntry(&copier, resources);
}

CResourceCloner::CResourceCloner(IObjectFactory* target) : m_factory(target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
}

CResourceCloner::~CResourceCloner() = default;

IDictionary* CResourceCloner::CloneResourcesInto(IDictionary* resources, IDictionary* owner) {
  if (!resources) return nullptr;
  m_sameDocument = resources->GetObjectFactory() == m_factory;
  // Within a document the copy names the same resource objects; into another one they are
  // copied through a fresh cloner, so that an object named twice is copied once.
  m_tree = std::make_unique<CTreeCloner>(
      m_factory, m_sameDocument ? CTreeCloner::References::Share : CTreeCloner::References::Copy);
  if (!m_sameDocument) m_tree->SetFlags(m_flags);
  IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
  CopyResourceCategories(resources, copy, m_factory, this, m_sameDocument ? nullptr : m_tree.get(), true);
  // Kept until the next call: values cloned afterwards are copied the way this call copied.
  m_tree->Finish();
  GetContentResources(copy, owner)->MarkPrivate();
  return copy;
}

IObject* CResourceCloner::Clone(IObject* value) {
  if (!value) return m_factory->CreateNull(false);
  if (!m_tree) return value->Clone(m_factory, nullptr);
  if (m_sameDocument) return m_tree->Clone(value);
  if (value->GetType() == ObjectIndirect) {
    // Read here first, so that a reference that cannot be read fails the copy.
    if (!ResolveObject(value)) return m_factory->CreateNull(false);
    return m_tree->Clone(value);
  }
  return value->Clone(m_factory, m_tree.get());
}

}  // namespace PDF
}  // namespace TQ
