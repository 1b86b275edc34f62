#pragma once
// Callback of ForEachDictEntry (dict_entries.h).

#include <string_view>

namespace TQ {
namespace PDF {

class IObject;

class IDictEnumerator {
 public:
  // `value` is the stored object, not resolved. False stops the enumeration.
  virtual bool OnEntry(std::string_view key, IObject* value) = 0;

 protected:
  ~IDictEnumerator() = default;
};

}  // namespace PDF
}  // namespace TQ
