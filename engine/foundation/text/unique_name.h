#pragma once
// Generators of unique names: a base name followed by a counter that several generators share,
// so that none of them repeats a name another one made for the same base.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class CUniqueName {
 public:
  // Neither the base nor the counter is owned; both must outlive the generator. The first name
  // is made at once.
  CUniqueName(const WString* baseName, int32_t* counter);

  // The current name becomes the base followed by the counter's value, and the counter moves on.
  const WString& Next();
  const WString& GetName() const { return m_name; }

 private:
  const WString* m_baseName;
  WString m_name;
  int32_t* m_counter;
};

class CUniqueNameA {
 public:
  CUniqueNameA(const AString* baseName, int32_t* counter);

  const AString& Next();
  const AString& GetName() const { return m_name; }

 private:
  const AString* m_baseName;
  AString m_name;
  int32_t* m_counter;
};

}  // namespace TQ
