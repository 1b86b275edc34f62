// Decrypts arbitrary bytes as strings and streams of the crypt filters, with the method and key
// taken from the first bytes, and tests a password against salted entries built from the input.
// It also opens documents whose public-key Encrypt dictionary and recipients come from the input
// with a fixed test certificate: some recipients are real envelopes for it, holding input bytes.
// Any engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/pkcs7_envelope.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/pki_security.h"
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

// The certificate and key every public-key input is opened with, made once.
CCryptoCert* TestCertificate() {
  static ISmartPtr<CCryptoCert> cert = [] {
    ISmartPtr<CCryptoCert> made = CCryptoCert::Create();
    const DateRecord from{2020, 1, 0, 1, 0, 0, 0, 0}, to{2040, 1, 0, 1, 0, 0, 0, 0};
    made->Create(u"CN=Fuzz Recipient", from, to, 0x4, false, nullptr);
    return made;
  }();
  return cert.Get();
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "<";
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text + ">";
}

// A file with one content stream whose Encrypt dictionary is public-key security: the first
// byte chooses the SubFilter, V, the method and where the recipients stand; the rest is cut into
// recipients, of which those with their selector bit set become envelopes for the test
// certificate around their bytes (24 of them a well-formed seed and permissions).
void OpenPublicKeyFile(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint8_t mode = data[0];
  const uint8_t envelopes = data[1];
  data += 2;
  size -= 2;
  std::vector<std::string> recipients;
  const size_t parts = 1 + (mode >> 5);
  const size_t part = size / parts;
  for (size_t i = 0; i < parts; ++i) {
    std::string bytes(reinterpret_cast<const char*>(data + i * part),
                      i + 1 == parts ? size - i * part : part);
    if (envelopes & (1u << i)) {
      ByteBuffer envelope;
      try {
        if (CCryptoCert::EncryptEnvelope(
                {TestCertificate()}, ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), envelope))
          bytes = envelope.ToString();
      } catch (const IException&) {
      }
    }
    recipients.push_back(bytes);
  }
  std::string list = "[";
  for (const std::string& recipient : recipients) list += Hex(recipient) + " ";
  list += "]";
  static const char* const kSubFilters[] = {"adbe.pkcs7.s3", "adbe.pkcs7.s4", "adbe.pkcs7.s5",
                                            "adbe.pkcs7.s5"};
  const char* subFilter = kSubFilters[mode & 3];
  std::string encrypt = "<< /Filter /Adobe.PubSec /SubFilter /" + std::string(subFilter);
  if ((mode & 3) >= 2) {
    const bool aes256 = mode & 4;
    encrypt += std::string(" /V ") + (aes256 ? "5" : "4") + " /Length " + (aes256 ? "256" : "128") +
               " /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter /CF << /DefaultCryptFilter << /CFM /" +
               (aes256 ? "AESV3" : (mode & 8 ? "V2" : "AESV2")) + " /Recipients " + list + " >> >>";
    if (mode & 16) encrypt += " /EncryptMetadata false";
    encrypt += " >>";
  } else {
    encrypt += std::string(" /V ") + (mode & 4 ? "1 /Length 40" : "2 /Length 128") + " /Recipients " +
               (mode & 8 && !recipients.empty() ? Hex(recipients[0]) : list) + " >>";
  }
  const std::string content = "<< /Length 32 >>\nstream\n0123456789abcdef0123456789abcdef\nendstream";
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (const std::string& body : {std::string("<< /Type /Catalog /Pages 2 0 R /Title (abc) >>"),
                                  std::string("<< /Type /Pages /Kids [] /Count 0 >>"), encrypt, content}) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 5\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010u 00000 n \n", static_cast<unsigned>(offset));
    file += line;
  }
  file +=
      "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(file.data(), static_cast<uint32_t>(file.size()));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  Try([&] {
    CDom dom;
    dom.Load(source);
    auto* security = dynamic_cast<IPKISecurity*>(dom.GetSecurity().GetStandardSecurity());
    if (!security || !security->OpenWithCertificate(TestCertificate(), nullptr)) return;
    security->GetPermissions();
    IDictionary* catalog = dom.GetTrailer()->GetDictionary("Root");
    if (catalog) catalog->GetString("Title");
    IObject* stream = dom.LoadObject(4, 0);
    if (stream && stream->GetType() == ObjectStream) {
      ISmartPtr<IStream> decoded;
      static_cast<IStreamObject*>(stream)->GetDecodedData(decoded, false);
    }
  });
  // The raw input as an envelope for the test certificate.
  Try([&] {
    ISmartPtr<ICryptoKey> key = TestCertificate()->GetPrivateKey();
    ByteBuffer out;
    Encoders::Pkcs7DecryptFor(ByteBuffer(data, static_cast<uint32_t>(size)), TestCertificate()->GetParsed(),
                              static_cast<CCryptoKey*>(key.Get())->GetParsed(), out);
  });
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
  OpenPublicKeyFile(data, size);
  return 0;
}
