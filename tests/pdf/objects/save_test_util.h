#pragma once
// Helpers of the saving tests: an output stream that runs out of room, a crypt filter and
// security handler whose results are easy to recognise, a signature object that returns a
// fixed byte block, and a run of qpdf over written bytes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/save/signature_signer.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {
namespace Test {

// A memory stream that accepts only `limit` bytes in all; later writes write nothing.
class CLimitedStream final : public CRefCounter<IStream> {
 public:
  explicit CLimitedStream(uint64_t limit) : m_inner(CMemoryStream::Create()), m_limit(limit) {}

  uint64_t GetSize() override { return m_inner->GetSize(); }
  void Rewind() override { m_inner->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_inner->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    const uint64_t end = m_inner->GetPosition() + count;
    if (end > m_limit) return 0;
    return m_inner->Write(buffer, count);
  }
  uint64_t GetPosition() override { return m_inner->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_inner->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override { m_inner->SetSize(size); }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_inner->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t&, const uint64_t&) override { return nullptr; }

 private:
  ISmartPtr<CMemoryStream> m_inner;
  uint64_t m_limit;
};

// Strings become "[text|num,gen]"; stream bytes are inverted. The key numbers of the last
// call are kept.
class CMarkingFilter final : public CRefCounter<ICryptoFilter> {
 public:
  explicit CMarkingFilter(bool identity = false) : m_identity(identity) {}

  bool ProcessString(AString& text, uint32_t objNum, uint32_t gen) override {
    lastKey = {objNum, gen};
    text =
        AString("[") + text + "|" + std::to_string(objNum).c_str() + "," + std::to_string(gen).c_str() + "]";
    return true;
  }
  bool ProcessStream(IStream* input, IStream* output, uint32_t objNum, uint32_t gen) override {
    lastKey = {objNum, gen};
    uint8_t byte;
    while (input->Read(&byte, 1) == 1) {
      byte = static_cast<uint8_t>(~byte);
      output->Write(&byte, 1);
    }
    return true;
  }
  bool IsIdentity() const override { return m_identity; }

  std::pair<uint32_t, uint32_t> lastKey{0, 0};

 private:
  bool m_identity;
};

class CMarkingSecurity final : public IStandardSecurityHandler {
 public:
  ICryptoFilter* GetCryptFilterByName(std::string_view) override { return nullptr; }
  ICryptoFilter* GetCryptFilter(int32_t kind) override {
    switch (kind) {
      case CryptDataString:
        return strings.Get();
      case CryptDataStream:
        return streams.Get();
      case CryptDataEmbeddedFile:
        return embedded.Get();
      default:
        return nullptr;
    }
  }
  bool HasFileKey() const override { return true; }
  IDictionary* Write(IDictionary*, AString&, int32_t&, bool) override { return nullptr; }
  void Destroy() override {}

  ISmartPtr<CMarkingFilter> strings = MakeRef<CMarkingFilter>();
  ISmartPtr<CMarkingFilter> streams = MakeRef<CMarkingFilter>();
  ISmartPtr<CMarkingFilter> embedded = MakeRef<CMarkingFilter>();
};

// A signature object that reserves `reserved` bytes and signs with a fixed block.
class CFixedSigner final : public CRefCounter<ISignatureSigner> {
 public:
  CFixedSigner(uint32_t reserved, std::string block) : m_reserved(reserved), m_block(std::move(block)) {}

  uint32_t GetReservedSize() override { return m_reserved; }
  void PrepareForSave(IStreamWriter*) override { ++prepared; }
  void SignStream(IStream*, uint64_t contentsPosition, uint64_t contentsEnd, AString& signature) override {
    signedRange = {contentsPosition, contentsEnd};
    signature.assign(m_block.data(), m_block.size());
  }

  int prepared = 0;
  std::pair<uint64_t, uint64_t> signedRange{0, 0};

 private:
  uint32_t m_reserved;
  std::string m_block;
};

// The bytes written into a memory stream.
inline std::string StreamText(IStream* stream) {
  std::string out;
  stream->Rewind();
  char buffer[4096];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// Runs qpdf with `args` over `bytes` written to a fresh temporary file; the exit code, or -1
// when qpdf is not installed. `output` receives what it printed.
inline int RunQpdf(const std::string& bytes, const std::string& args, std::string& output) {
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return -1;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tq-save-XXXXXX";
  if (!mkdtemp(dir.data())) return -1;
  const std::string path = dir + "/out.pdf";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  output.clear();
  const std::string command = "qpdf " + args + " '" + path + "' 2>&1";
  int status = -1;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) output.append(buffer, n);
    status = pclose(p);
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
