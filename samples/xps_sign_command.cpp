/*
 * Signs an XPS package, or lists the signatures of one, through the engine classes. Parse splits
 * the arguments of both commands into files and option pairs, and each command then checks the
 * combination it needs. Signing builds a certificate with its private key, adds, prepares and
 * signs a signature, and saves the package under the second file name. Listing turns the --trust
 * files into anchors and walks the signatures in order. An engine error ends the command by
 * leaving it as an exception, except in the status check of a listing.
 */
#include "samples/xps_sign_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/xps/package.h"
#include "engine/xps/signature.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsage = 2;

// Throws when the file does not open, so callers need no test for that case.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The write leaves the position after the last byte, and a reader would find nothing without
  // this.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

std::string Json(IStr* text) {
  if (!text) return "null";
  const AString narrow = OPC::OpcNarrow(text->GetText());
  return JsonString(std::string_view(narrow.data(), narrow.size()));
}

// An unknown code gives null, which Quoted turns into a bare null. RunXpsSign compares with these
// names directly, so every code in its list needs a case here.
const char* DigestName(int32_t code) {
  switch (code) {
    case XPS::AlgorithmSha1:
      return "sha1";
    case XPS::AlgorithmSha256:
      return "sha256";
    case XPS::AlgorithmSha384:
      return "sha384";
    case XPS::AlgorithmSha512:
      return "sha512";
    default:
      return nullptr;
  }
}

// Adds quotes without escaping, so the text must hold no quotes, backslashes or control
// characters.
std::string Quoted(const char* text) { return text ? std::string("\"") + text + "\"" : "null"; }

// The files, and "--name VALUE" pairs; every value of a "--password" is wiped from the arguments.
struct Options {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> values;
  // Turns false when an option is the last argument and so has no value.
  bool ok = true;

  // The first match wins: --digest sha1 --digest sha512 gives sha1. The pointer is valid only
  // while this object lives and values is unchanged.
  const std::string* Get(const char* name) const {
    for (const auto& value : values)
      if (value.first == name) return &value.second;
    return nullptr;
  }
  ~Options() {
    for (auto& value : values) std::fill(value.second.begin(), value.second.end(), '\0');
  }
};

// Option names are not checked here, and each option takes the next argument as its value, even
// one that begins with dashes.
Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    // Searching backwards from position 0 tests only the start of the argument, so "a--b" and "-x"
    // both count as files.
    if (arg.rfind("--", 0) != 0) {
      options.files.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) {
      options.ok = false;
      break;
    }
    options.values.emplace_back(arg, argv[++i]);
    if (arg == "--password") std::memset(argv[i], 0, std::strlen(argv[i]));
  }
  return options;
}

// The caller must have checked that there is either --pfx or both --cert and --key, because the
// second path dereferences those values untested.
ISmartPtr<CCryptoCert> SigningCert(const Options& o) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  if (const std::string* pfx = o.Get("--pfx")) {
    const std::string* password = o.Get("--password");
    // A missing --password is passed on as empty text and not refused here.
    const WString wide = OPC::OpcWide(password ? password->c_str() : "");
    cert->LoadPfx(StreamOf(ReadFile(*pfx)).Get(), wide.c_str());
    return cert;
  }
  // Only the first certificate of the file is loaded, so the signer's own must come first.
  cert->LoadEncoded(StreamOf(PemBlocks(ReadFile(*o.Get("--cert")), "CERTIFICATE")[0]).Get());
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  key->LoadPem(StreamOf(ReadFile(*o.Get("--key"))).Get());
  cert->SetPrivateKey(key.Get());
  return cert;
}

}  // namespace

// xps sign IN OUT (--pfx P --password PW | --cert C --key K) [--digest sha256|sha384|sha512|sha1]:
// one JSON line for the new signature.
int RunXpsSign(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // Exactly one of --pfx and --cert is needed: giving both compares true with true, giving neither
  // false with false, and each is a usage error. The last test ties --key to --cert, so --pfx with
  // --key is refused too.
  if (!o.ok || o.files.size() != 2 || (o.Get("--pfx") != nullptr) == (o.Get("--cert") != nullptr) ||
      (o.Get("--cert") != nullptr) != (o.Get("--key") != nullptr))
    return kUsage;
  int32_t digest = XPS::AlgorithmSha256;
  if (const std::string* name = o.Get("--digest")) {
    // Zero marks a name that matched nothing, which works as long as none of the codes is 0.
    digest = 0;
    for (const int32_t code :
         {XPS::AlgorithmSha1, XPS::AlgorithmSha256, XPS::AlgorithmSha384, XPS::AlgorithmSha512})
      if (*name == DigestName(code)) digest = code;
    if (!digest) return kUsage;
  }
  // Loaded before the package is opened, so a certificate or key that fails to load ends the
  // command before anything is written.
  ISmartPtr<CCryptoCert> cert = SigningCert(o);
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(o.files[0].c_str()).c_str());
  ISmartPtr<XPS::CSignature> signature = package->GetSignatures()->AddSignature(nullptr);
  signature->Prepare(digest, digest, 0, nullptr);
  signature->Sign(cert.Get(), nullptr);
  package->SaveFile(OPC::OpcWide(o.files[1].c_str()).c_str());
  const std::string part = signature->GetPart()->GetName();
  std::printf("{\"id\": %s, \"part\": %s, \"digest\": \"%s\", \"signer\": %s}\n",
              Json(signature->GetId().Get()).c_str(), JsonString(part).c_str(), DigestName(digest),
              Json(signature->GetSignerName().Get()).c_str());
  return 0;
}

// xps sigs FILE [--trust CA.pem]...: one JSON line per signature. Statuses are data: a signature
// that does not verify is listed, not an error.
int RunXpsSigs(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (!o.ok || o.files.size() != 1) return kUsage;
  std::vector<ISmartPtr<CCryptoCert>> anchors;
  for (const auto& value : o.values) {
    // --trust is the only option taken here. It may repeat, and one file may supply several
    // certificates.
    if (value.first != "--trust") return kUsage;
    for (const std::string& der : PemBlocks(ReadFile(value.second), "CERTIFICATE"))
      anchors.push_back(
          CCryptoCert::CreateFromDer(ByteBuffer(der.data(), static_cast<uint32_t>(der.size()))));
  }
  // These are bare pointers for CheckTrust; anchors owns the certificates and must outlive the
  // loop below.
  tq_vector<CCryptoCert*> extra;
  for (const ISmartPtr<CCryptoCert>& anchor : anchors) extra.push_back(anchor.Get());
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(o.files[0].c_str()).c_str());
  XPS::CSignatures* signatures = package->GetSignatures();
  long index = 0;
  for (ISmartPtr<XPS::CSignature> s = signatures->GetFirstSignature(); s;
       s = signatures->GetNextSignature(s.Get())) {
    // Counted before the status check, so a signature that fails there still uses its number and
    // the next one does not take it.
    ++index;
    const std::string part = s->GetPart()->GetName();
    int32_t status = 0;
    // Only an exception from GetStatus is turned into a line of output, after which the walk goes
    // on with the next signature.
    try {
      status = s->GetStatus();
    } catch (const IException& e) {
      std::printf(
          "{\"index\": %ld, \"part\": %s, \"status\": 0, \"status word\": \"unverified\", \"error\": "
          "\"%s\"}\n",
          index, JsonString(part).c_str(), EngineErrorText(e.GetCode()));
      continue;
    }
    // The order matches the status numbers, so status 3 prints as "valid". The mask at the lookup
    // keeps the index from 0 to 3.
    static const char* const kWords[] = {"unverified", "new", "invalid", "valid"};
    const Encoders::SignerTrust trust = s->CheckTrust(extra);
    DateRecord time{};
    std::string timeJson = "null";
    // Without a signing time the text stays a bare null.
    if (s->GetSignatureTime(time)) {
      const AString text = XPS::FormatW3CDTF(time, nullptr);
      timeJson = JsonString(std::string_view(text.data(), text.size()));
    }
    std::printf(
        "{\"index\": %ld, \"part\": %s, \"id\": %s, \"status\": %d, \"status word\": \"%s\", \"digest\": %s, "
        "\"signature method\": %s, \"signer\": %s, \"signing time\": %s, \"trusted\": %s, \"trust reason\": "
        "%s}\n",
        index, JsonString(part).c_str(), Json(s->GetId().Get()).c_str(), status, kWords[status & 3],
        Quoted(DigestName(s->GetDigestMethod())).c_str(), Quoted(DigestName(s->GetSignatureMethod())).c_str(),
        Json(s->GetSignerName().Get()).c_str(), timeJson.c_str(), trust.trusted ? "true" : "false",
        Quoted(trust.reason).c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
