#pragma once
// The page combiner: copies pages of a source document into a target document while a combine
// is open on the target.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

// The caller's progress callback of CombineAllPages.
class ICombineStatus;

class ICombiner : public IRefObject {
 public:
  virtual void CombinePage(uint32_t pageIndex) = 0;
  virtual void CombineAllPages(ICombineStatus* status) = 0;
  // Copies what belongs to the whole source (its named destinations).
  virtual void Finish() = 0;

 protected:
  ~ICombiner() = default;
};

}  // namespace PDF
}  // namespace TQ
