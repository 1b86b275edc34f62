#include "engine/ooxml/cfb/protected_file.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace CFB {

namespace {

constexpr uint32_t kSegmentSize = 4096;

void LogIntegrityMismatch() {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log)
        << "TQ: protected Office file: the data-integrity code does not match; the package is opened\n";
}

}  // namespace

COOXMLProtectedFile::COOXMLProtectedFile() = default;

COOXMLProtectedFile::~COOXMLProtectedFile() = default;

bool COOXMLProtectedFile::Open(IStream* stream) {
  if (m_info || m_file) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  auto file = std::make_unique<CCompoundFile>();
  file->Open(stream);
  const int32_t index = file->FindEntry(u"\\EncryptionInfo");
  if (index < 0) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IStream> info = file->OpenStream(static_cast<uint32_t>(index));
  if (!info || !LoadEncryptionInfo(info.Get())) ThrowEngineError(ErrorInvalidFormat);
  m_file = std::move(file);
  return true;
}

EncryptionSummary COOXMLProtectedFile::Describe() const {
  if (!m_info) ThrowEngineError(ErrorInvalidUse);
  return m_info->Describe();
}

void COOXMLProtectedFile::DecryptPackage(const char16_t* password, IStream* output) {
  if (!m_info || !m_file) ThrowEngineError(ErrorInvalidUse);
  if (!output) ThrowEngineError(ErrorInvalidParam);
  ByteBuffer key;
  if (!DeriveKey(password, key)) ThrowEngineError(ErrorInvalidParam);
  DecryptWithKey(key, output);
}

bool COOXMLProtectedFile::Decrypt(const char16_t* password, IStream* target) {
  if (!m_info || !m_file) ThrowEngineError(ErrorInvalidUse);
  if (!password || !target) ThrowEngineError(ErrorInvalidParam);
  ByteBuffer key;
  if (!DeriveKey(password, key)) return false;
  DecryptWithKey(key, target);
  return true;
}

void COOXMLProtectedFile::DecryptWithKey(const ByteBuffer& key, IStream* output) {
  const int32_t index = m_file->FindEntry(u"\\EncryptedPackage");
  if (index < 0) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IStream> package = m_file->OpenStream(static_cast<uint32_t>(index));
  if (!package) ThrowEngineError(ErrorInvalidFormat);
  package->Rewind();
  uint8_t head[8];
  if (package->Read(head, 8) != 8) ThrowEngineError(ErrorInvalidFormat);
  uint64_t plain = 0;
  for (int i = 7; i >= 0; --i) plain = (plain << 8) | head[i];
  const uint64_t encrypted = package->GetSize() - 8;
  if (plain > encrypted) ThrowEngineError(ErrorInvalidFormat);
  // The block cipher works on whole blocks: a ciphertext of another length is damaged, and is
  // refused before anything is written.
  if (m_info->Describe().cipher == "AES" && encrypted % 16) ThrowEngineError(ErrorInvalidFormat);

  ByteBuffer buffer;
  uint64_t left = encrypted;
  uint64_t due = plain;
  for (uint32_t segment = 0; due; ++segment) {
    const auto count = static_cast<uint32_t>(left < kSegmentSize ? left : kSegmentSize);
    buffer.Resize(count);
    if (package->Read(buffer.Data(), count) != count) ThrowEngineError(ErrorInvalidFormat);
    left -= count;
    m_info->DecryptSegment(buffer, key, segment);
    const auto write = static_cast<uint32_t>(due < count ? due : count);
    if (output->Write(buffer.Data(), write) != write) ThrowEngineError(ErrorOutOfMemory);
    due -= write;
  }
  if (!m_info->CheckIntegrity(package.Get(), key)) LogIntegrityMismatch();
}

}  // namespace CFB
}  // namespace TQ
