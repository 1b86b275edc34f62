/*
 * Runs one certificate verb per call: RunCert turns the arguments into an Options object, passes
 * it to the function of the verb and maps an engine exception to exit status 1. The verb functions
 * read whole files into strings, wrap them as engine buffers or streams and let the crypto classes
 * do the work. Certificates reach them by two routes, LoadAny for a file of unknown kind and
 * SigningCert for a certificate with its key. Verify joins the signature check with the trust
 * check of TrustJson, and both must hold for status 0. The verbs that write a file do so before
 * they print their JSON report.
 */
#include "samples/cert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

// The options after the command's file arguments: a value for each "--name VALUE", "true" for
// the flags, and every value of an option given more than once ("--trust").
struct Options {
  std::vector<std::string> files;
  // Get reads one value of a name; TrustJson walks every value of "--trust", which is why equal
  // names are kept side by side.
  std::multimap<std::string, std::string> values;
  // Turns false when the last option lacks its value; RunCert then answers with the usage status
  // and runs no verb.
  bool ok = true;

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // An option given with an empty value counts as present, so it yields the empty text and not the
  // fallback.
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
  ~Options() {
    for (auto& entry : values) std::fill(entry.second.begin(), entry.second.end(), '\0');
  }
};

// Splits the arguments from index `first` on. "FILE --ca --password x" gives one file, "--ca" with
// "true" and "--password" with "x". Names are not checked against a list here, so an unknown
// option is stored with its value like a known one.
Options Parse(int argc, char** argv, int first) {
  static const char* const kFlags[] = {"--ca"};
  Options options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // what does not begin with a dash is a file.
    if (arg.rfind("-", 0) != 0) {
      options.files.push_back(arg);
      continue;
    }
    bool flag = false;
    for (const char* f : kFlags) flag = flag || arg == f;
    // Flags must be caught before the value step below, or "--ca" would swallow the argument after
    // it.
    if (flag) {
      options.values.emplace(arg, "true");
      continue;
    }
    if (i + 1 >= argc) {
      options.ok = false;
      break;
    }
    // The value is taken as it stands, even when it begins with a dash. The map holds its own
    // copy, so the argument itself can be overwritten afterwards.
    options.values.emplace(arg, argv[++i]);
    // Passwords leave the process's argument memory once taken.
    if (arg.find("password") != std::string::npos) std::memset(argv[i], 0, std::strlen(argv[i]));
  }
  return options;
}

// An empty file gives an empty string; only a file that cannot be opened throws, which RunCert
// reports as status 1.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& path, const ByteBuffer& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
  return static_cast<bool>(out);
}

// A file that holds a private key: readable by its owner only, also when it was there before.
bool WritePrivateFile(const std::string& path, const ByteBuffer& bytes) {
  // The mode given here applies only when the call creates the file; one that exists keeps its old
  // mode and is just emptied.
  const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  // Narrows the mode of a file that was there before, ahead of the first key byte being written.
  bool ok = ::fchmod(handle, 0600) == 0;
  // One write may take only part of the buffer: of 5000 bytes the first call may take 4096, and
  // the next starts at 4096 with 904 left. An interrupted call is repeated, while a result of 0
  // counts as failure so that the loop cannot spin. An empty buffer skips the loop and succeeds.
  for (uint32_t done = 0; ok && done < bytes.Size();) {
    const ssize_t wrote = ::write(handle, bytes.Data() + done, bytes.Size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<uint32_t>(wrote);
  }
  // The close stands first in the condition so that the handle is released after a failed write
  // too; an error from the close also fails the call.
  return ::close(handle) == 0 && ok;
}

ISmartPtr<CSmartStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stream;
}

ByteBuffer Buffer(const std::string& bytes) {
  return ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Decodes UTF-8 into the UTF-16 text that the engine takes for names, passwords and URLs. The lead
// byte tells how many bytes follow, and each of those adds six bits. For E2 82 AC, `extra` is 2
// and the mask 0x0F leaves 2; the next bytes make it 0x82 and then 0x20AC. A sequence cut off by
// the end of the text stops the inner loop early.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = static_cast<uint8_t>(utf8[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= extra ? (0x3F >> extra) : 0x7F;
    ++i;
    for (; extra > 0 && i < utf8.size(); --extra, ++i) c = c << 6 | (static_cast<uint8_t>(utf8[i]) & 0x3F);
    if (c >= 0x10000) {
      // Values above 0xFFFF need a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its upper bits,
      // 0x3D, give D83D and its lower ten, 0x200, give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The DER of the first block of a PEM text with the label, or the bytes as they are.
std::string Unarmoured(const std::string& bytes, const char* label) { return PemBlocks(bytes, label)[0]; }

// The result carries its own quotes, so callers put it into the JSON text directly and must not
// pass it through JsonString.
std::string DateJson(const DateRecord& d) {
  char text[40];
  std::snprintf(text, sizeof text, "\"%04u-%02u-%02uT%02u:%02u:%02uZ\"", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

bool ParseDate(const std::string& text, DateRecord& date) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const int n = std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u", &y, &mo, &d, &h, &mi, &s);
  // Three fields are a plain date with the time left at midnight, six are a date with its full
  // time. "2024-01-31T12" stops at four and is refused.
  if (n != 3 && n != 6) return false;
  date = MakeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(d),
                  static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s));
  // The time of day is checked here beside the engine's date check; a second of 60 is refused.
  return IsValidDate(date) && h < 24 && mi < 60 && s < 60;
}

std::string NameJson(ICryptoCert& cert, bool subject) {
  ISmartPtr<IStr> name = subject ? cert.GetSubjectName() : cert.GetIssuerName();
  const WString text = GetRefStringText(name.Get());
  return JsonText(std::u16string_view(text.data(), text.size()));
}

std::string DigestText(int32_t code) {
  switch (code) {
    case Encoders::DigestSha1:
      return "sha1";
    case Encoders::DigestSha256:
      return "sha256";
    case Encoders::DigestSha384:
      return "sha384";
    case Encoders::DigestSha512:
      return "sha512";
    case Encoders::DigestMd5:
      return "md5";
    default:
      return "unknown";
  }
}

// The reverse of DigestText, found by trying each code from SHA-1 to SHA-512, so a new digest in
// that range needs only its name added there. A name without a match gives 0, which Sign and
// Timestamp treat as wrong usage.
int32_t DigestCodeOf(const std::string& name) {
  for (int32_t code = Encoders::DigestSha1; code <= Encoders::DigestSha512; ++code)
    if (DigestText(code) == name) return code;
  return 0;
}

// Throws when the digest cannot be made, so that no caller goes on to sign or compare an empty
// one.
ByteBuffer FileDigest(const std::string& bytes, int32_t code) {
  ByteBuffer digest;
  if (!Encoders::DigestByNid(bytes.data(), bytes.size(), digest, Encoders::DigestNidOf(code)))
    ThrowEngineError(ErrorInvalidParam);
  return digest;
}

// A certificate file of any kind: DER or PEM certificate, PKCS#7 bag, PKCS#12 file.
ISmartPtr<CCryptoCert> LoadAny(const std::string& path, const std::string& password, bool hasPassword) {
  // The kinds are tried in a fixed order: a single certificate, then a PKCS#7 bag, then a PKCS#12
  // file. Only the last attempt lets its exception out, so the error a user sees for an unreadable
  // file is that of the PKCS#12 load.
  const std::string bytes = ReadFile(path);
  const std::string der = Unarmoured(bytes, "CERTIFICATE");
  Encoders::CX509 x509;
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  // `x509` is only a probe that answers with a result instead of an exception; the certificate
  // returned is loaded separately from the same bytes.
  if (x509.LoadDer(der.data(), der.size())) {
    cert->LoadEncoded(StreamOf(der).Get());
    return cert;
  }
  try {
    Encoders::CPkcs7 p7;
    p7.LoadDer(Buffer(bytes));
    tq_vector<ByteBuffer> all;
    Encoders::GetCertificates(p7, all);
    if (all.empty()) ThrowEngineError(ErrorInvalidParam);
    cert->LoadFromPkcs7(StreamOf(bytes).Get());
    // Links the other certificates of the bag one behind another, in the order the bag gives them.
    // With three entries, the loaded certificate gets all[1] as its chain certificate, and all[1]
    // gets all[2]. The loop starts at 1 because entry 0 is taken to be the one already loaded.
    ISmartPtr<CCryptoCert> at = cert;
    for (size_t i = 1; i < all.size(); ++i) {
      ISmartPtr<CCryptoCert> next = CCryptoCert::CreateFromDer(all[i]);
      at->SetChainCert(next.Get());
      at = next;
    }
    return cert;
  } catch (const IException&) {
  }
  // Reached when the bytes are neither a certificate nor a PKCS#7 bag. The password matters only
  // here, and a null pointer keeps "no password given" apart from an empty password.
  const std::u16string wide = Wide(password);
  cert->LoadPfx(StreamOf(bytes).Get(), hasPassword ? wide.c_str() : nullptr);
  return cert;
}

int Show(const Options& o) {
  if (o.files.size() != 1) return kUsage;
  ISmartPtr<CCryptoCert> cert = LoadAny(o.files[0], o.Get("--password"), o.Has("--password"));
  DateRecord from{}, to{};
  cert->GetValidFrom(from);
  cert->GetValidTo(to);
  std::string chain;
  // The walk starts at the issuer, so the certificate itself is not repeated in "chain"; a
  // certificate without a linked issuer gives an empty list.
  for (ISmartPtr<ICryptoCert> at = cert->GetIssuerCertificate(); at; at = at->GetIssuerCertificate())
    chain += (chain.empty() ? "" : ", ") + NameJson(*at, true);
  std::printf(
      "{\"subject\": %s, \"issuer\": %s, \"valid_from\": %s, \"valid_to\": %s, \"has_key\": %s, "
      "\"chain\": [%s]}\n",
      NameJson(*cert, true).c_str(), NameJson(*cert, false).c_str(), DateJson(from).c_str(),
      DateJson(to).c_str(), cert->GetPrivateKey() ? "true" : "false", chain.c_str());
  return kDone;
}

// Turns a comma-separated list into flags, where the position of a name in the table is its bit.
// "keyCertSign,cRLSign" sets bits 5 and 6, which is 0x60, so the order of the table must not
// change. One unknown name makes the whole result 0, and Create takes 0 as wrong usage.
uint32_t UsageOf(const std::string& list) {
  static const char* const kNames[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                       "dataEncipherment", "keyAgreement",   "keyCertSign",
                                       "cRLSign",          "encipherOnly",   "decipherOnly"};
  uint32_t flags = 0;
  size_t start = 0;
  // The bound includes the end of the text, so the empty item after a trailing comma is looked at
  // and refused. Without such a comma, `start` ends up one past the size and the loop stops.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    bool known = false;
    for (uint32_t bit = 0; bit < 9; ++bit)
      if (name == kNames[bit]) {
        flags |= 1u << bit;
        known = true;
      }
    if (!known) return 0;
    start = end + 1;
  }
  return flags;
}

int Create(const Options& o) {
  DateRecord from{}, to{};
  // "--from" and "--to" are required although Has is not asked for them: a missing one reads as
  // empty text, which ParseDate refuses.
  if (!o.files.empty() || !o.Has("--subject") || !o.Has("-o") || !o.Has("--password") ||
      !ParseDate(o.Get("--from"), from) || !ParseDate(o.Get("--to"), to))
    return kUsage;
  const bool ca = o.Has("--ca");
  // The default follows the kind of certificate: signing of certificates and revocation lists with
  // "--ca", signing of documents without it.
  const uint32_t usage =
      UsageOf(o.Get("--usage", ca ? "keyCertSign,cRLSign" : "digitalSignature,nonRepudiation"));
  if (usage == 0) return kUsage;
  // Stays null without "--issuer", and that null is handed on to the Create call of the
  // certificate.
  ISmartPtr<CCryptoCert> issuer;
  if (o.Has("--issuer")) {
    issuer = CCryptoCert::Create();
    const std::u16string password = Wide(o.Get("--issuer-password"));
    issuer->LoadPfx(StreamOf(ReadFile(o.Get("--issuer"))).Get(), password.c_str());
  }
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->Create(Wide(o.Get("--subject")).c_str(), from, to, usage, ca, issuer.Get());
  ISmartPtr<CSmartStream> out = CSmartStream::Create();
  const std::u16string password = Wide(o.Get("--password"));
  cert->SavePfx(out.Get(), password.c_str());
  ByteBuffer bytes;
  bytes.Resize(static_cast<uint32_t>(out->GetSize()));
  // SavePfx wrote through this same stream, so it goes back to the start before the bytes are
  // copied out.
  out->Rewind();
  out->Read(bytes.Data(), bytes.Size());
  // The output holds the new private key, hence the writer that limits the file to its owner.
  if (!WritePrivateFile(o.Get("-o"), bytes)) return kFailed;
  // The report takes the dates from the finished certificate and not from the options, so it shows
  // what was really issued.
  DateRecord validFrom{}, validTo{};
  cert->GetValidFrom(validFrom);
  cert->GetValidTo(validTo);
  std::printf("{\"subject\": %s, \"issuer\": %s, \"valid_from\": %s, \"valid_to\": %s, \"ca\": %s}\n",
              NameJson(*cert, true).c_str(), NameJson(*cert, false).c_str(), DateJson(validFrom).c_str(),
              DateJson(validTo).c_str(), ca ? "true" : "false");
  return kDone;
}

// Gives the certificate with its private key attached, from a PKCS#12 file or from a certificate
// file and a key file. Sign has already made sure that exactly one of the two forms was given.
ISmartPtr<CCryptoCert> SigningCert(const Options& o) {
  if (o.Has("--pfx")) {
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    const std::u16string password = Wide(o.Get("--password"));
    cert->LoadPfx(StreamOf(ReadFile(o.Get("--pfx"))).Get(), password.c_str());
    return cert;
  }
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadEncoded(StreamOf(Unarmoured(ReadFile(o.Get("--cert")), "CERTIFICATE")).Get());
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  const std::string keyFile = o.Get("--key");
  // The ending decides the key format, and something must stand before it: "k.pvk" has five
  // characters and matches at index 1. Any other name, also one with the ending in capitals, is
  // read as PEM.
  if (keyFile.size() > 4 && keyFile.compare(keyFile.size() - 4, 4, ".pvk") == 0) {
    const std::u16string password = Wide(o.Get("--key-password"));
    key->LoadPvk(StreamOf(ReadFile(keyFile)).Get(), o.Has("--key-password") ? password.c_str() : nullptr);
  } else {
    key->LoadPem(StreamOf(ReadFile(keyFile)).Get());
  }
  cert->SetPrivateKey(key.Get());
  return cert;
}

int Sign(const Options& o) {
  // The first comparison refuses both sources together as well as neither, the second a
  // certificate without a key or a key without a certificate. "--cert" alone passes the first and
  // fails the second.
  if (o.files.size() != 1 || !o.Has("-o") || (o.Has("--pfx") == (o.Has("--cert") || o.Has("--key"))) ||
      (o.Has("--cert") != o.Has("--key")))
    return kUsage;
  const std::string format = o.Get("--format", "cades");
  const int32_t subFilter = format == "cades"        ? Encoders::SubFilterCadesDetached
                            : format == "pkcs7"      ? Encoders::SubFilterPkcs7Detached
                            : format == "pkcs7-sha1" ? Encoders::SubFilterPkcs7Sha1
                            : format == "x509-sha1"  ? Encoders::SubFilterX509RsaSha1
                                                     : 0;
  // These two formats sign a SHA-1 digest. It becomes their default, and another digest asked for
  // by name is refused below instead of being replaced silently.
  const bool sha1Only =
      subFilter == Encoders::SubFilterPkcs7Sha1 || subFilter == Encoders::SubFilterX509RsaSha1;
  const int32_t digest = DigestCodeOf(o.Get("--digest", sha1Only ? "sha1" : "sha256"));
  if (subFilter == 0 || digest == 0 || (sha1Only && digest != Encoders::DigestSha1)) return kUsage;
  ISmartPtr<CCryptoCert> cert = SigningCert(o);
  const ByteBuffer fileDigest = FileDigest(ReadFile(o.files[0]), digest);
  ByteBuffer signature;
  // The x509-sha1 format is a bare PKCS#1 value with no certificate in it, which is why Verify
  // needs "--cert" for it; the others are PKCS#7 messages.
  const bool signedOk = subFilter == Encoders::SubFilterX509RsaSha1
                            ? CCryptoCert::SignPkcs1(fileDigest, cert.Get(), signature)
                            : CCryptoCert::SignPkcs7(fileDigest, cert.Get(), signature, subFilter, digest);
  if (!signedOk) return kFailed;
  // A piece of JSON with its own quotes, printed unescaped, because a successful time stamp
  // appends a second member, "genTime", to it.
  std::string timestamp = "\"none\"";
  if (o.Has("--tsa")) {
    // A bare PKCS#1 value has no place for a time stamp. Nothing has been written yet at this
    // point, so the refusal leaves no file behind.
    if (subFilter == Encoders::SubFilterX509RsaSha1) return kUsage;
    DateRecord genTime{};
    const std::u16string url = Wide(o.Get("--tsa")), user = Wide(o.Get("--tsa-user")),
                         password = Wide(o.Get("--tsa-password"));
    const bool secure = o.Get("--tsa").rfind("https:", 0) == 0;
    // Must come before the file is written, since the stamp goes into `signature`. A failed stamp
    // does not fail the command: the signature is still saved and the report says "failed". The
    // stamp uses SHA-256 whatever "--digest" says.
    if (CCryptoCert::AddSignatureTimestamp(
            signature, genTime, url.c_str(), o.Has("--tsa-user") ? user.c_str() : nullptr,
            o.Has("--tsa-password") ? password.c_str() : nullptr, secure, Encoders::DigestSha256))
      timestamp = "\"verified\", \"genTime\": " + DateJson(genTime);
    else
      timestamp = "\"failed\"";
  }
  if (!WriteFile(o.Get("-o"), signature)) return kFailed;
  std::printf("{\"format\": %s, \"digest\": %s, \"size\": %u, \"signer\": %s, \"timestamp\": %s}\n",
              JsonString(format).c_str(), JsonString(DigestText(digest)).c_str(), signature.Size(),
              NameJson(*cert, true).c_str(), timestamp.c_str());
  return kDone;
}

// The trust check of the signer (null without "--trust"); `timestampTrusted` says whether the
// time stamp's authority is trusted too, so that its time is the check time.
std::string TrustJson(const tq_vector<ByteBuffer>& chain, const ByteBuffer& signer, const Options& o,
                      const ByteBuffer* tsaCert, const DateRecord* genTime, bool& trusted,
                      bool& timestampTrusted) {
  // Without "--trust" the signer counts as accepted, so the exit status of Verify then rests on
  // the signature alone.
  trusted = true;
  timestampTrusted = false;
  if (!o.Has("--trust")) return "null";
  // Owns the certificates that the two lists below point to. Each lives in its own allocation, so
  // its address stays valid while the vector grows, and all must last until CheckSignerTrust has
  // returned.
  std::vector<std::unique_ptr<Encoders::CX509>> holders;
  tq_vector<const Encoders::CX509*> anchors, untrusted;
  const auto range = o.values.equal_range("--trust");
  for (auto it = range.first; it != range.second; ++it) {
    const std::string bytes = ReadFile(it->second);
    // A PEM file may hold several certificates.
    for (size_t at = bytes.find("-----BEGIN CERTIFICATE-----");;
         at = bytes.find("-----BEGIN CERTIFICATE-----", at + 1)) {
      // When the marker is not found, the whole file is taken: that is how a DER file, which has
      // no marker, gets loaded. The test at the end of the loop then leaves after this pass.
      const std::string der = Unarmoured(at == std::string::npos ? bytes : bytes.substr(at), "CERTIFICATE");
      auto holder = std::make_unique<Encoders::CX509>();
      if (holder->LoadDer(der.data(), der.size()))
        anchors.push_back(holders.emplace_back(std::move(holder)).get());
      if (at == std::string::npos) break;
    }
  }
  // The certificates that came inside the signature are kept apart from the anchors, because a
  // signature must not supply its own grounds for trust. Entries that do not parse are left out.
  for (const ByteBuffer& der : chain) {
    auto holder = std::make_unique<Encoders::CX509>();
    if (holder->LoadDer(der.Data(), der.Size()))
      untrusted.push_back(holders.emplace_back(std::move(holder)).get());
  }
  Encoders::CX509 leaf, authority;
  // Stays empty unless a verified stamp was passed in, and an empty authority is handed on as
  // null.
  if (tsaCert && genTime) authority.LoadDer(tsaCert->Data(), tsaCert->Size());
  const Encoders::SignerTrust trust =
      leaf.LoadDer(signer.Data(), signer.Size())
          ? Encoders::CheckSignerTrust(leaf, anchors, untrusted, authority.IsEmpty() ? nullptr : &authority,
                                       genTime)
          : Encoders::SignerTrust{};
  trusted = trust.trusted;
  timestampTrusted = trust.timestampTrusted;
  return trusted ? "true" : "false";
}

int Verify(const Options& o) {
  if (o.files.size() != 2) return kUsage;
  const std::string signature = ReadFile(o.files[0]);
  const std::string data = ReadFile(o.files[1]);
  Encoders::CPkcs7 p7;
  bool isPkcs7 = true;
  try {
    p7.LoadDer(Buffer(signature));
  } catch (const IException&) {
    // Without a certificate to check a bare value against, the bytes were meant as a message.
    if (!o.Has("--cert")) throw;
    isPkcs7 = false;
  }
  if (!isPkcs7) {
    // A PKCS#1 signature (x509-sha1) names no certificate: it is given.
    if (!o.Has("--cert")) return kUsage;
    // The bare signature is checked against the certificate named by the user, and the digest is
    // SHA-1 because Sign allows no other for this format.
    const ByteBuffer cert = Buffer(Unarmoured(ReadFile(o.Get("--cert")), "CERTIFICATE"));
    const bool valid =
        Encoders::RsaVerifyDigest(cert, Buffer(signature), FileDigest(data, Encoders::DigestSha1), true);
    bool trusted = true, timestampTrusted = false;
    // The empty chain and the two nulls reflect that this kind of signature carries neither
    // certificates nor a time stamp.
    const std::string trust = TrustJson({}, cert, o, nullptr, nullptr, trusted, timestampTrusted);
    std::printf(
        "{\"valid\": %s, \"format\": \"x509-sha1\", \"digest\": \"sha1\", \"weak\": true, "
        "\"timestamp\": \"none\", \"trust\": %s}\n",
        valid ? "true" : "false", trust.c_str());
    return valid && trusted ? kDone : kFailed;
  }
  const int32_t digest = Encoders::GetSignerDigestCode(p7);
  ByteBuffer content;
  // Whether the message has content of its own separates the formats: with content it is
  // pkcs7-sha1, without it the signature covers the file directly.
  const bool attached = Encoders::GetContent(p7, content);
  bool valid = false;
  std::string format;
  if (attached) {
    // The content is the file's SHA-1 digest, signed in turn.
    format = "pkcs7-sha1";
    // Both halves are needed. The first proves only that the message signs its own content; the
    // comparison ties that content to this file, without which a signature made for another file
    // would pass.
    valid =
        Encoders::VerifyPkcs7Signature(p7, nullptr, 0) && content == FileDigest(data, Encoders::DigestSha1);
  } else {
    // A signing-certificate attribute marks the cades format, and then it has to agree with the
    // signer as well.
    const bool cades = Encoders::HasSigningCertificate(p7);
    format = cades ? "cades" : "pkcs7";
    valid = Encoders::VerifyPkcs7Signature(p7, data.data(), data.size()) &&
            (!cades || Encoders::CheckSigningCertificate(p7));
  }
  DateRecord genTime{};
  ByteBuffer tsaCert;
  const int32_t state = Encoders::VerifySignatureTimestamp(p7, genTime, &tsaCert);
  const bool stamped = state == Encoders::TimestampVerified;
  ByteBuffer signer;
  std::string signerName = "null";
  tq_vector<ByteBuffer> chain;
  Encoders::GetCertificates(p7, chain);
  // Starts as false when "--trust" is given, so a message whose signer certificate cannot be found
  // ends with status 1. When one is found, TrustJson sets both values anew.
  bool trusted = !o.Has("--trust"), timestampTrusted = false;
  std::string trust = "null";
  if (Encoders::GetSignerCertificate(p7, signer, 0)) {
    signerName = NameJson(*CCryptoCert::CreateFromDer(signer), true);
    // The stamp's certificate and time are passed on only after the stamp itself has been
    // verified, so an unverified time never becomes the check time.
    trust = TrustJson(chain, signer, o, stamped ? &tsaCert : nullptr, stamped ? &genTime : nullptr, trusted,
                      timestampTrusted);
  } else if (o.Has("--trust")) {
    trust = "false";
  }
  // A time stamp counts only when its authority is trusted.
  std::string timestamp = state == Encoders::TimestampNone ? "\"none\""
                          : !stamped                       ? "\"unverified\""
                          : timestampTrusted               ? "\"verified\""
                                                           : "\"signature valid, authority not trusted\"";
  if (timestampTrusted) timestamp += ", \"genTime\": " + DateJson(genTime);
  // The authority is named even when it is not trusted, so the user can see whose stamp it is; the
  // time above needs the trust.
  if (stamped && !tsaCert.IsEmpty())
    timestamp += ", \"tsa\": " + NameJson(*CCryptoCert::CreateFromDer(tsaCert), true);
  std::printf(
      "{\"valid\": %s, \"format\": %s, \"digest\": %s, \"weak\": %s, \"signer\": %s, \"timestamp\": %s, "
      "\"trust\": %s}\n",
      valid ? "true" : "false", JsonString(format).c_str(), JsonString(DigestText(digest)).c_str(),
      Encoders::IsWeakDigest(digest) ? "true" : "false", signerName.c_str(), timestamp.c_str(),
      trust.c_str());
  return valid && trusted ? kDone : kFailed;
}

int Timestamp(const Options& o) {
  if (o.files.size() != 1 || !o.Has("--tsa") || !o.Has("-o")) return kUsage;
  const int32_t digest = DigestCodeOf(o.Get("--digest", "sha256"));
  if (digest == 0) return kUsage;
  const std::string data = ReadFile(o.files[0]);
  ByteBuffer token;
  DateRecord genTime{};
  const std::u16string url = Wide(o.Get("--tsa"));
  const bool secure = o.Get("--tsa").rfind("https:", 0) == 0;
  // This verb passes no user name or password to the authority. On failure it still prints a JSON
  // line, writes no file and ends with status 1.
  if (!CCryptoCert::GetDocumentTimestamp(FileDigest(data, digest), token, genTime, url.c_str(), nullptr,
                                         nullptr, secure, digest)) {
    std::printf("{\"timestamp\": \"failed\"}\n");
    return kFailed;
  }
  ByteBuffer tsaCert;
  DateRecord verified{};
  // Run for `tsaCert`, which the report needs to name the authority.
  Encoders::VerifyDocumentTimestamp(token, data.data(), data.size(), verified, &tsaCert);
  if (!WriteFile(o.Get("-o"), token)) return kFailed;
  std::printf("{\"timestamp\": \"verified\", \"digest\": %s, \"genTime\": %s, \"tsa\": %s}\n",
              JsonString(DigestText(digest)).c_str(), DateJson(genTime).c_str(),
              NameJson(*CCryptoCert::CreateFromDer(tsaCert), true).c_str());
  return kDone;
}

}  // namespace

int RunCert(int argc, char** argv) {
  if (argc < 3) return kUsage;
  const std::string verb = argv[2];
  // Parsed before the verb is looked at, so passwords are taken out of the argument memory even
  // when the verb turns out to be unknown.
  const Options options = Parse(argc, argv, 3);
  if (!options.ok) return kUsage;
  // Engine exceptions from any verb end here as one line on the error output. An unknown verb
  // matches none of the tests and falls through to the usage status.
  try {
    if (verb == "show") return Show(options);
    if (verb == "create") return Create(options);
    if (verb == "sign") return Sign(options);
    if (verb == "verify") return Verify(options);
    if (verb == "timestamp") return Timestamp(options);
  } catch (const IException& e) {
    std::fprintf(stderr, "%s\n", EngineErrorText(e.GetCode()));
    return kFailed;
  }
  return kUsage;
}

}  // namespace Sample
}  // namespace TQ
