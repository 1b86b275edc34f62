#pragma once
// The interface through which the document's object reader and writer reach a security handler:
// its crypt filters and the Encrypt dictionary it writes.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class ICryptoFilter;
class IDictionary;

// The kinds of data a crypt filter is chosen for.
enum CryptDataKind : int32_t {
  CryptDataString = 1,
  CryptDataStream = 2,
  CryptDataMetadata = 3,
  CryptDataEmbeddedFile = 4,
};

class IStandardSecurityHandler {
 public:
  // The filter registered under `name`, or null.
  virtual ICryptoFilter* GetCryptFilterByName(std::string_view name) = 0;
  // The filter for a kind of data; null means that the data is not encrypted.
  virtual ICryptoFilter* GetCryptFilter(int32_t kind) = 0;
  virtual bool HasFileKey() const = 0;
  // Makes the Encrypt dictionary of a save with the trailer's object factory (null: the file is
  // written without encryption) and gives the crypt filters their key. `version` (the PDF version
  // text of the file) and `extensionLevel` (of the catalog's "ADBE" developer extension, 0 when
  // absent) are raised when the security needs more than they say: the caller writes the values
  // it gets back. `adjust` is kept for callers of the older form; the security itself is never
  // lowered to fit the version. The trailer's ID must be in place before the call.
  virtual IDictionary* Write(IDictionary* trailer, AString& version, int32_t& extensionLevel,
                             bool adjust) = 0;
  // Deletes the handler.
  virtual void Destroy() = 0;
  virtual ~IStandardSecurityHandler() = default;
};

struct SecurityHandlerDeleter {
  void operator()(IStandardSecurityHandler* handler) const {
    if (handler) handler->Destroy();
  }
};

// An owned handler.
template <class T = IStandardSecurityHandler>
using SecurityHandlerPtr = std::unique_ptr<T, SecurityHandlerDeleter>;

}  // namespace PDF
}  // namespace TQ
