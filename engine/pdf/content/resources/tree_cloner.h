#pragma once
// Copies object graphs into a target document: every source object is copied once, shared
// objects stay shared, and cycles are closed through placeholder references that Finish
// fills. One cloner serves one copy job; several top-level Clone calls may share it. A cloner
// kept with its target document serves many jobs: what it copied is remembered per source
// document, so that a job never takes the copy of another document's object.
//
// Every copy of objects goes through this class; what differs between the routes is given to
// it: what a reference becomes (References), the keys no copied dictionary keeps, whether
// forms are rebuilt (CopyForms), and which entries of one dictionary are taken (CopyEntries).

#include <cstdint>
#include <functional>
#include <initializer_list>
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

  // What the copy makes of a reference.
  enum class References : uint8_t {
    // The object is copied into the target once, through the map and placeholders.
    Copy,
    // The copy names the same object, read first (a copy within its document); direct values
    // are copied whole.
    Share,
    // As Share, but nothing is read: an object not loaded yet is named by its number.
    ShareUnread,
    // The copy names the same objects, direct dictionaries and arrays included, as the object
    // model copies a reference within its document: one level made private, the rest shared.
    ShareContainers,
  };
  using KeyFilter = std::function<bool(std::string_view key)>;

  // `refusedKeys` are left out of every dictionary this cloner copies; the views must outlive
  // it (names written in the code).
  explicit CTreeCloner(IObjectFactory* target, References references = References::Copy,
                       std::initializer_list<std::string_view> refusedKeys = {});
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
  // The refused keys; "Resources" and "XObject" too while a form's own entries are copied.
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

  // Copies through this cloner each entry of `source` that `target` lacks and `accept` takes
  // (every one when `accept` is empty); AcceptKey is not asked, so that a route can choose the
  // entries of the dictionary it starts from.
  void CopyEntries(IDictionary* source, IDictionary* target, const KeyFilter& accept);

 private:
  IStreamObject* CopyFormXObject(IStreamObject* form);
  // What a reference or a direct value becomes when the copy shares the source's objects.
  IObject* Share(IObject* source);
  // CopyEntries with AcceptKey, leaving out `skip` too.
  void CopyAcceptedEntries(IDictionary* source, IDictionary* target, std::string_view skip = {});

  IObjectFactory* m_factory;
  const References m_references;
  tq_vector<std::string_view> m_refused;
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
