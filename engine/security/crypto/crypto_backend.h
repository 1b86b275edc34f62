#pragma once
// Which back end holds a certificate or key. It is chosen by the first operation that fills the
// object and never changes.

#include <cstdint>

namespace TQ {

enum CryptoBackend : int32_t {
  CryptoBackendNone = 0,      // empty object
  CryptoBackendSoftware = 1,  // the DER bytes are kept in the object
  CryptoBackendPlatform = 2,  // an entry of the operating system's certificate store
};

}  // namespace TQ
