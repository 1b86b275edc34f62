#include "engine/security/crypto/crypto_key.h"

namespace TQ {

ISmartPtr<CCryptoKey> CCryptoKey::Create() { return ISmartPtr<CCryptoKey>::Adopt(new CCryptoKey()); }

}  // namespace TQ
