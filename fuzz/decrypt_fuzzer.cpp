// Decrypts arbitrary bytes as strings and streams of the crypt filters, with the method and key
// taken from the first bytes, and tests a password against salted entries built from the input.
// Any engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/standard_password.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr size_t kHeader = 2;

template <class F>
void Try(F&& action) {
  try {
    action();
  } catch (const IException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  static const uint32_t kKeySizes[] = {0, 5, 7, 16, 24, 32};
  const int32_t algorithm = data[0] & 1 ? CryptAES : CryptRC4;
  uint32_t keySize = kKeySizes[data[1] % 6];
  data += kHeader;
  size -= kHeader;
  if (keySize > size) keySize = static_cast<uint32_t>(size);
  const ByteBuffer key(data, keySize);
  const auto* body = reinterpret_cast<const char*>(data + keySize);
  const size_t bodySize = size - keySize;

  ISmartPtr<CCryptoFilter> filter = CCryptoFilter::Create(algorithm, false);
  filter->SetKey(key);
  Try([&] {
    AString text(body, bodySize);
    filter->ProcessString(text, 7, 0);
  });
  Try([&] {
    ISmartPtr<CMemoryStream> in = CMemoryStream::Create(), out = CMemoryStream::Create();
    if (bodySize) in->Write(body, static_cast<uint32_t>(bodySize));
    in->Rewind();
    filter->ProcessStream(in.Get(), out.Get(), 7, 0);
  });
  Try([&] {
    StandardPasswordData entries;
    entries.revision = 6;
    entries.userHash.assign(body, bodySize < 48 ? bodySize : 48);
    entries.userKey.assign(body, bodySize < 32 ? bodySize : 32);
    ByteBuffer fileKey;
    CStandardPassword::CheckUserSalted(AString("password"), entries, &fileKey);
  });
  return 0;
}
