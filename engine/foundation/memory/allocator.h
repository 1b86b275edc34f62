#pragma once
// tq_allocator routes every engine string and standard container through the engine
// allocator; the engine's strings and containers are the standard ones over it.

#include <cstddef>
#include <forward_list>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/memory/memory.h"

namespace TQ {

template <class T>
class tq_allocator {
public:
  using value_type = T;
  tq_allocator() noexcept = default;
  template <class U>
  tq_allocator(const tq_allocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(MemAlloc(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { MemFree(p); }

  template <class U>
  bool operator==(const tq_allocator<U>&) const noexcept { return true; }
};

template <class T>
using tq_vector = std::vector<T, tq_allocator<T>>;
template <class K, class V, class Less = std::less<K>>
using tq_map = std::map<K, V, Less, tq_allocator<std::pair<const K, V>>>;
template <class K, class Less = std::less<K>>
using tq_set = std::set<K, Less, tq_allocator<K>>;
template <class T>
using tq_fwlist = std::forward_list<T, tq_allocator<T>>;

// Narrow strings carry PDF names, keys and bytes; wide strings (UTF-16) carry text.
using AString = std::basic_string<char, std::char_traits<char>, tq_allocator<char>>;
using WString = std::basic_string<char16_t, std::char_traits<char16_t>, tq_allocator<char16_t>>;

}  // namespace TQ
