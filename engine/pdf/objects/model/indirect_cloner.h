#pragma once
// The copier used when object trees are copied, for example from one document into another.

#include <cstdint>
#include <string_view>

namespace TQ {
namespace PDF {

class IObject;

class IIndirectCloner {
 public:
  // A new object for the target made from `source`; the caller stores and owns it.
  virtual IObject* Clone(IObject* source) = 0;
  // True when the dictionary entry under `key` is to be copied.
  virtual bool AcceptKey(std::string_view key) = 0;
  // Options of the copy job; a cloner without options ignores them.
  virtual void SetFlags(uint32_t /*flags*/) {}
  // Completes the copy: whatever was left for later is copied now.
  virtual void Finish() {}

 protected:
  ~IIndirectCloner() = default;
};

}  // namespace PDF
}  // namespace TQ
