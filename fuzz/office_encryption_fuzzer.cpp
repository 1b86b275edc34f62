// Reads an "EncryptionInfo" stream of bytes (standard or agile), and when it loads, checks one
// password, decrypts one segment and runs the integrity check under a key made of input bytes.
// Descriptions asking for more than a few thousand spins are not checked: the derivation is
// meant to be slow, and the fuzzer would only time out. Any engine error is an acceptable answer;
// a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/cfb/password_verifier.h"

using namespace TQ;

namespace {

constexpr uint32_t kFuzzSpinCap = 5000;

template <class F>
void Try(F&& action) {
  try {
    action();
  } catch (const IException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 21)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  auto verifier = MakeRef<CFB::COOXMLPasswordVerifier>();
  bool loaded = false;
  Try([&] { loaded = verifier->LoadEncryptionInfo(stream.Get()); });
  if (!loaded) return 0;
  CFB::IEncryptionInfo* info = verifier->GetEncryptionInfo();
  const CFB::EncryptionSummary summary = info->Describe();
  if (summary.spinCount <= kFuzzSpinCap) Try([&] { verifier->Verify(u"password", 0); });
  Try([&] {
    ByteBuffer key(data, summary.keyBits / 8 <= size ? summary.keyBits / 8 : static_cast<uint32_t>(size));
    key.Resize(summary.keyBits / 8);
    ByteBuffer segment(data, static_cast<uint32_t>(size < 4096 ? size & ~size_t{15} : 4096));
    info->DecryptSegment(segment, key, static_cast<uint32_t>(size));
    info->CheckIntegrity(stream.Get(), key);
  });
  return 0;
}
