#pragma once
// Copies object graphs into a target document: every source object is copied once, shared
// objects stay shared, and cycles are closed through placeholder references that Finish
// fills. One cloner serves one copy job; several top-level Clone calls may share it. A cloner
// kept with its target document serves many jobs: what it copied is remembered per source
// document, so that a job never takes the copy of another document's object.

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/model/indirect_cloner.h"

namespace TQ {
namespace PDF {

class IObject;
class IIndirect;
class IDictionary;
class IStreamObject;
class IObjectFactory;

class CTreeCloner : public IIndirectCloner {
 public:
  enum Flags : uint32_t {
    // Form XObjects are copied with their data and with Resources rebuilt through this
    // cloner, nested forms included.
    CopyForms = 0x01,
  };

  explicit CTreeCloner(IObjectFactory* target);
  CTreeCloner(const CTreeCloner&) = delete;
  CTreeCloner& operator=(const CTreeCloner&) = delete;
  // Finishes the job first.
  virtual ~CTreeCloner();

  // Starts a job from the document with this serial (IDOMService::GetInstanceSerial): later
  // lookups see only what was copied from it. Serial 0 remembers nothing of earlier jobs.
  // ErrorInvalidUse while placeholders are pending.
  void SetSource(uint64_t sourceSerial);

  // Decides in advance what `source` becomes wherever it is reached (a null object of the
  // target drops it).
  void AddMapping(IObject* source, IObject* copy);

  // The copy of `source`: a reference when `source` is one. Objects reached through a
  // reference that are not copied yet are left for Finish behind a placeholder.
  IObject* Clone(IObject* source) override;
  // "Resources" and "XObject" are refused while a form's own entries are copied.
  bool AcceptKey(std::string_view key) override;
  // ErrorInvalidUse while placeholders are pending.
  void SetFlags(uint32_t flags) override;
  // Copies everything left behind a placeholder; afterwards every placeholder has its target.
  // The flags go back to 0.
  void Finish() override;

  uint32_t GetFlags() const { return m_flags; }
  IObjectFactory* GetTargetFactory() const { return m_factory; }
  // The copy made of `source` so far, or null.
  IObject* FindCopy(IObject* source) const;

 private:
  IStreamObject* CopyFormXObject(IStreamObject* form);
  // Copies every entry of `source` that AcceptKey takes into `target`.
  void CopyEntries(IDictionary* source, IDictionary* target);

  IObjectFactory* m_factory;
  // What was copied from each source document, by its serial; m_copies is the current one.
  tq_map<uint64_t, tq_map<IObject*, IObject*>> m_copiesBySource;
  tq_map<IObject*, IObject*>* m_copies;
  // (placeholder, source) in the order they arose; entries before m_next are done.
  tq_vector<std::pair<IIndirect*, IObject*>> m_pending;
  size_t m_next = 0;
  uint32_t m_flags = 0;
  bool m_formFilter = false;
  // Forms being copied inside one another.
  uint32_t m_formDepth = 0;
};

}  // namespace PDF
}  // namespace TQ
