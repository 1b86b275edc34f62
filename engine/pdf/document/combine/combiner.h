#pragma once
// The page combiner: copies pages of a source document into a target document while a combine
// is open on the target, and with them what belongs to those pages.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

// What a combine copies besides the pages.
enum CombineFlags : uint32_t {
  CombineNamedDests = 0x1,
  CombineOutlines = 0x2,
  CombineForm = 0x4,
  CombineLayers = 0x8,
  CombineLinks = 0x10,
  CombineStructure = 0x20,
  CombineScripts = 0x40,
  CombineNewLayers = 0x8000,
};

// The caller's progress callback of CombineAllPages: false stops adding pages.
class ICombineStatus {
 public:
  virtual bool OnProgress(uint32_t done, uint32_t total) = 0;

 protected:
  ~ICombineStatus() = default;
};

class ICombiner : public IRefObject {
 public:
  // Every source page, the first at `targetIndex`, in source order. Allowed once, before any
  // other page was added.
  virtual void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) = 0;
  // One source page at `targetIndex`; `annotKinds` selects the annotations by kind bit.
  virtual void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) = 0;
  // Copies everything that was requested and finishes the target.
  virtual void Finish() = 0;

 protected:
  ~ICombiner() = default;
};

}  // namespace PDF
}  // namespace TQ
