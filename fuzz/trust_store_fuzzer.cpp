// Loads arbitrary bytes as a saved store of trusted certificates, then uses what loaded: every
// certificate is checked for trust and the store is saved again. Any engine error is an
// acceptable answer (and must leave the store empty); a crash, hang, sanitizer report or
// unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/app/trusted_identities.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/security/crypto/crypto_cert.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  // Unencrypted storages, so that mutations reach the entries rather than the decryption.
  static const bool ready = [] {
    CApp::Instance()->GetSettings()->SetStoragePassword(u"");
    return true;
  }();
  (void)ready;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  CTrustedIdentities store;
  try {
    store.Load(memory.Get());
  } catch (const IException&) {
    if (store.GetCount() != 0) std::abort();  // a failed load must add nothing
    return 0;
  }
  try {
    for (int32_t i = 0; i < store.GetCount(); ++i) {
      ISmartPtr<CCryptoCert> cert;
      store.GetAt(cert, i);
      store.IsTrusted(cert.Get());
    }
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    store.Save(saved.Get());
  } catch (const IException&) {
  }
  return 0;
}
