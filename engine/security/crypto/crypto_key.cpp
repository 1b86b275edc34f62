/*
 * Fills private-key objects from key files and hands out their DER bytes, raw or parsed. The
 * loaders differ only in the mode number they pass to Fill, which reads the stream, imports it and
 * marks the object as software-backed. CreateFromDer sets the same state from ready bytes, so bad
 * ones are noticed only when GetParsed first parses them.
 */
#include "engine/security/crypto/crypto_key.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ {

namespace {

// Wipes a password's text however the scope ends.
struct SecretText {
  AString text;
  ~SecretText() { SecureWipe(text); }
};

}  // namespace

ByteBuffer ReadWholeStream(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  // Checked before the cast to 32 bits, which would turn a size of 0x100000005 into 5.
  if (size == 0 || size > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  ByteBuffer bytes;
  bytes.Resize(static_cast<uint32_t>(size));
  uint32_t done = 0;
  // Read may deliver less than asked, so the loop goes on from `done`; zero bytes before the end
  // count as a short read.
  while (done < bytes.Size()) {
    const uint32_t n = stream->Read(bytes.Data() + done, bytes.Size() - done);
    if (n == 0) ThrowEngineError(ErrorInvalidParam);
    done += n;
  }
  return bytes;
}

AString Utf8Of(const char16_t* text) {
  if (!text || !*text) return {};
  return OS::CSystemTools::Instance()->WideToMultiByte(text, -1, OS::CodePageUtf8);
}

CCryptoKey::CCryptoKey() = default;
CCryptoKey::~CCryptoKey() = default;

const Encoders::CPrivateKey& CCryptoKey::GetParsed() const {
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  if (!m_parsed) {
    // Parsed into a local first: after a failure m_parsed stays null and the next call tries
    // again.
    auto parsed = std::make_unique<Encoders::CPrivateKey>();
    if (!parsed->LoadDer(m_encoded)) ThrowEngineError(ErrorCryptoEngine);
    m_parsed = std::move(parsed);
  }
  return *m_parsed;
}

ISmartPtr<CCryptoKey> CCryptoKey::Create() { return ISmartPtr<CCryptoKey>::Adopt(new CCryptoKey()); }

ISmartPtr<CCryptoKey> CCryptoKey::CreateFromDer(ByteBuffer der) {
  ISmartPtr<CCryptoKey> key = Create();
  key->m_encoded = std::move(der);
  key->m_backend = CryptoBackendSoftware;
  return key;
}

void CCryptoKey::Fill(int mode, IStream* stream, const char16_t* password) {
  if (m_backend != CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  const ByteBuffer content = ReadWholeStream(stream);
  SecretText secret{Utf8Of(password)};
  ByteBuffer der;
  Encoders::ImportPrivateKey(content, mode, &secret.text, der);
  if (der.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Set only once the import has succeeded, so a failed load leaves the object empty and it can be
  // loaded again.
  m_encoded = std::move(der);
  m_backend = CryptoBackendSoftware;
}

void CCryptoKey::LoadPem(IStream* stream) { Fill(0, stream, nullptr); }

void CCryptoKey::LoadPemWithPassword(IStream* stream, const char16_t* password) { Fill(2, stream, password); }

void CCryptoKey::LoadPvk(IStream* stream, const char16_t* password) { Fill(1, stream, password); }

const ByteBuffer& CCryptoKey::GetEncodedRef() const {
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  return m_encoded;
}

}  // namespace TQ
