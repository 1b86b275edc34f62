#pragma once
// The engine's printing hook: keeps the object being printed registered.

#include "engine/foundation/memory/ref_object.h"

namespace TQ::OS {

class IPrintLibrary {
 public:
  // Releases one reference of `job`; none does nothing.
  virtual void ReleaseJob(IRefObject* job) = 0;
  // Adds one reference to `job`; none does nothing.
  virtual void RetainJob(IRefObject* job) = 0;
  // No print service exists here: always none.
  virtual void* PreparePrint(const char16_t* sourcePath, const char16_t* target, void* output,
                             uint32_t value) = 0;
  virtual void* ReservedNone() = 0;

 protected:
  ~IPrintLibrary() = default;
};

}  // namespace TQ::OS
