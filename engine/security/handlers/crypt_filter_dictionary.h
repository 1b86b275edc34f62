#pragma once
// The crypt filters an Encrypt dictionary names in its CF entry, as written: read once here for
// the handlers that build filters from them and for the password handler that writes them again.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IDictionary;

struct CryptFilterEntry {
  AString name;         // the key in CF
  AString method;       // CFM; empty when absent
  int32_t length = -1;  // Length as written; -1 when absent
  AString authEvent;    // AuthEvent; empty when absent
};

// The entries of `encrypt`'s CF whose values resolve to dictionaries, in the dictionary's order;
// empty without CF.
tq_vector<CryptFilterEntry> ReadCryptFilterDictionary(IDictionary* encrypt);

}  // namespace PDF
}  // namespace TQ
