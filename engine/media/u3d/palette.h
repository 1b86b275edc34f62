#pragma once
// A named, indexed list of counted objects: the scene graph keeps its nodes and resources in
// palettes, and the file reader its decoder chains.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace U3D {

class IPalette {
 public:
  virtual uint32_t GetCount() = 0;
  // The index of the name, appending an empty entry for a new name.
  virtual uint32_t Add(const char16_t* name) = 0;
  // The index of the name, or −1.
  virtual int32_t Find(const char16_t* name) = 0;
  // The entry with an added reference (none for an empty entry); ErrorOutOfRange past the count.
  virtual ISmartPtr<IRefObject> GetAt(uint32_t index) = 0;
  virtual void SetAt(uint32_t index, IRefObject* object) = 0;

 protected:
  ~IPalette() = default;
};

class CPalette final : public IPalette, public CBaseMemObject {
 public:
  CPalette() = default;
  ~CPalette() override = default;
  CPalette(const CPalette&) = delete;
  CPalette& operator=(const CPalette&) = delete;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_entries.size()); }
  uint32_t Add(const char16_t* name) override;
  int32_t Find(const char16_t* name) override;
  ISmartPtr<IRefObject> GetAt(uint32_t index) override;
  void SetAt(uint32_t index, IRefObject* object) override;
  // The entry without an added reference, for the palette's owner.
  IRefObject* PeekAt(uint32_t index);
  // The name an entry was added under.
  const WString& GetNameAt(uint32_t index) const;
  // Growth when the entry array is full: the step, or with none the count within 100..0x80000.
  void SetGrowthStep(uint32_t step) { m_growthStep = step; }

 private:
  tq_map<WString, uint32_t> m_names;
  tq_vector<ISmartPtr<IRefObject>> m_entries;
  tq_vector<WString> m_entryNames;
  uint32_t m_growthStep = 0;
};

}  // namespace U3D
}  // namespace TQ
