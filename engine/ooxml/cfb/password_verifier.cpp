#include "engine/ooxml/cfb/password_verifier.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/cfb/agile_encryption_info.h"
#include "engine/ooxml/cfb/office_crypto.h"
#include "engine/ooxml/cfb/standard_encryption_info.h"

namespace TQ {
namespace CFB {

bool COOXMLPasswordVerifier::Verify(const char16_t* password, int32_t which) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (which != 0) return false;
  return CheckPassword(password);
}

bool COOXMLPasswordVerifier::CheckPassword(const char16_t* password) {
  if (!m_info) ThrowEngineError(ErrorInvalidUse);
  return m_info->VerifyPassword(PasswordBytes(password), nullptr);
}

bool COOXMLPasswordVerifier::DeriveKey(const char16_t* password, ByteBuffer& key) {
  if (!m_info) ThrowEngineError(ErrorInvalidUse);
  return m_info->VerifyPassword(PasswordBytes(password), &key);
}

bool COOXMLPasswordVerifier::LoadEncryptionInfo(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  uint8_t version[4];
  if (stream->Read(version, 4) != 4) return false;
  const uint16_t major = static_cast<uint16_t>(version[0] | (version[1] << 8));
  const uint16_t minor = static_cast<uint16_t>(version[2] | (version[3] << 8));
  ISmartPtr<IEncryptionInfo> info;
  if (minor == 2 && (major == 2 || major == 3 || major == 4))
    info = MakeRef<CStandardEncryptionInfo>();
  else if (minor == 4 && major == 4)
    info = MakeRef<CAgileEncryptionInfo>();
  else
    return false;
  if (!info->Load(stream)) return false;
  m_info = std::move(info);
  return true;
}

}  // namespace CFB
}  // namespace TQ
