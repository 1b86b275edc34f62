/*
 * Signs a PDF and lists the signatures of one. Both commands go the same way: Parse turns the
 * arguments into Options, and Guarded runs SignFile or ListSignatures and turns an engine
 * exception into an exit code. SignFile checks the options before it touches a file, picks or
 * makes the signature field, sets up the signature, saves, then reads the written file back to
 * report how much of the reserved room was used. ListSignatures loads the trust certificates
 * first, then prints one JSON line per signature field. In both, OpenWithPassword has to run
 * before OpenProtectedFile.
 */
#include "samples/sign_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "engine/security/signatures/signature.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

// Exit codes: kUsage is for a wrong command line, kFailed for an engine error or for a field or
// signature that does not fit the request.
constexpr int kDone = 0, kFailed = 1, kUsage = 2;

// "--name VALUE" pairs after the two file arguments. A "--password" right after "--pfx FILE"
// opens the PKCS#12 file; any other opens the document.
struct Options {
  // Arguments that do not start with "-", in command-line order; for signing these are the input,
  // then the output.
  std::vector<std::string> files;
  // A multimap, because "--trust" may be given several times; ListSignatures walks its values with
  // equal_range.
  std::multimap<std::string, std::string> values;
  std::string pfxPassword, docPassword;
  // Tells an empty document password from none given, which docPassword alone cannot do.
  bool hasDocPassword = false;
  // False when the last option lacks its value; the callers then return kUsage without running the
  // command.
  bool ok = true;

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
  // Overwrites the values before the memory is released. The whole map is wiped, not just the two
  // password fields, since "--tsa-password" is stored there like an ordinary option.
  ~Options() {
    for (auto& entry : values) std::fill(entry.second.begin(), entry.second.end(), '\0');
    std::fill(pfxPassword.begin(), pfxPassword.end(), '\0');
    std::fill(docPassword.begin(), docPassword.end(), '\0');
  }
};

// Starts at index 2, after the program and command names. `previous` holds the last option seen
// and decides whom a "--password" belongs to: "--pfx id.p12 --password a --password b" gives
// pfxPassword "a" and docPassword "b", because by the second one `previous` is "--password". A
// file argument in between clears it, so the password after it goes to the document.
Options Parse(int argc, char** argv) {
  // Options that take no value. A new switch has to be listed here, or it would swallow the
  // argument after it.
  static const char* const kFlags[] = {"--incremental"};
  Options options;
  std::string previous;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" counts as a file name, not as an option.
    if (arg.rfind("-", 0) != 0 || arg == "-") {
      options.files.push_back(arg);
      previous.clear();
      continue;
    }
    bool flag = false;
    for (const char* f : kFlags) flag = flag || arg == f;
    if (flag) {
      options.values.emplace(arg, "true");
      previous = arg;
      continue;
    }
    // The next argument is taken as the value even if it starts with "-"; an option is wrong here
    // only when nothing follows it.
    if (i + 1 >= argc) {
      options.ok = false;
      break;
    }
    std::string value = argv[++i];
    // Clears the secret in the process's own argument memory, for "--password" and
    // "--tsa-password" alike. This must come after the copy into `value`, which would otherwise be
    // empty.
    if (arg.find("password") != std::string::npos) std::memset(argv[i], 0, std::strlen(argv[i]));
    if (arg == "--password") {
      if (previous == "--pfx" && options.pfxPassword.empty()) {
        options.pfxPassword = value;
      } else {
        options.docPassword = value;
        options.hasDocPassword = true;
      }
    } else {
      options.values.emplace(arg, value);
    }
    // The stored strings are copies, so wiping this one leaves them intact.
    std::fill(value.begin(), value.end(), '\0');
    previous = arg;
  }
  return options;
}

// Reads in binary mode, so that DER and PKCS#12 bytes arrive unchanged; a file that cannot be
// opened raises ErrorInvalidParam.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes [start, start + length) of a file, a bounded piece at a time.
template <class Sink>
void ReadPieces(const std::string& path, uint64_t start, uint64_t length, Sink&& sink) {
  // Pieces are at most 1 MiB, so memory use does not grow with the file. A length of 0 never calls
  // the sink.
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  in.seekg(static_cast<std::streamoff>(start));
  std::vector<char> piece(1u << 20);
  while (length) {
    const auto want = static_cast<std::streamsize>(std::min<uint64_t>(length, piece.size()));
    in.read(piece.data(), want);
    // A short read means the file ends before the range asked for; it is an error, so the sink
    // never gets a partial piece.
    if (in.gcount() != want) ThrowEngineError(ErrorInvalidFormat);
    sink(piece.data(), static_cast<size_t>(want));
    length -= static_cast<uint64_t>(want);
  }
}

ISmartPtr<CSmartStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stream;
}

// Returns a string that owns its characters, so callers can keep it in a variable and pass c_str()
// to the engine's UTF-16 parameters.
std::u16string Wide(const std::string& utf8) {
  const WString wide = PDF::Utf8ToWide(AString(utf8.data(), utf8.size()));
  return std::u16string(wide.data(), wide.size());
}

// A null string becomes the bare JSON word null, not a quoted one.
std::string JsonOf(IStr* text) {
  if (!text) return "null";
  const WString wide = GetRefStringText(text);
  return JsonText(std::u16string_view(wide.data(), wide.size()));
}

// The result carries its own quotes and goes into the JSON as it is. The trailing Z is fixed text:
// the caller must pass a time in UTC.
std::string DateJson(const DateRecord& d) {
  char text[40];
  std::snprintf(text, sizeof text, "\"%04u-%02u-%02uT%02u:%02u:%02uZ\"", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

// The code is the index into the table, so the order of the names must follow the digest codes.
// SignFile also searches this table backwards to turn a "--digest" name into its code.
const char* DigestName(int32_t code) {
  static const char* const kNames[] = {"none", "md5", "sha1", "sha256", "sha384", "sha512"};
  return code >= 0 && code <= 5 ? kNames[code] : "unknown";
}

// Indexed by the sub-filter code, like DigestName; a code outside the table reads "unknown".
const char* SubFilterName(int32_t code) {
  static const char* const kNames[] = {
      "unknown",     "adbe.x509.rsa_sha1", "adbe.pkcs7.sha1", "adbe.pkcs7.detached", "ETSI.CAdES.detached",
      "ETSI.RFC3161"};
  return code >= 0 && code <= 5 ? kNames[code] : "unknown";
}

// Indexed by the signature status. ListSignatures prints 1 with "unsigned" and 2 with "invalid" as
// literals in its short records, so those must stay in step with this table.
const char* StatusWord(int32_t status) {
  static const char* const kWords[] = {"unknown",
                                       "unsigned",
                                       "invalid",
                                       "valid, changed after signing",
                                       "valid",
                                       "certified",
                                       "certified, changed after signing"};
  return status >= 0 && status <= 6 ? kWords[status] : "unknown";
}

const char* TimestampWord(int32_t state) {
  static const char* const kWords[] = {"unknown", "none", "not verified", "verified"};
  return state >= 0 && state <= 3 ? kWords[state] : "unknown";
}

// TakePasswordOption works on an argument vector, so the password is handed over as a small
// made-up command line. The strings are named locals because args points into their buffers, which
// must stay alive during the call. Without a document password nothing is done.
void OpenWithPassword(const Options& o) {
  if (!o.hasDocPassword) return;
  std::string name = "orvane", command = "sign", option = "--password", value = o.docPassword;
  char* args[] = {name.data(), command.data(), option.data(), value.data()};
  int count = 4;
  TakePasswordOption(count, args);
  std::fill(value.begin(), value.end(), '\0');
}

// Gives a certificate with its private key. A PKCS#12 file is loaded in one step with its
// password; otherwise the certificate and the key come from two PEM files and are joined by
// SetPrivateKey. SignFile has already checked that exactly one of the two ways was chosen.
ISmartPtr<CCryptoCert> SigningCert(const Options& o) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  if (o.Has("--pfx")) {
    const std::u16string password = Wide(o.pfxPassword);
    cert->LoadPfx(StreamOf(ReadFile(o.Get("--pfx"))).Get(), password.c_str());
    return cert;
  }
  // Just the first CERTIFICATE block of the file is used as the signing certificate.
  cert->LoadEncoded(StreamOf(PemBlocks(ReadFile(o.Get("--cert")), "CERTIFICATE")[0]).Get());
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  key->LoadPem(StreamOf(ReadFile(o.Get("--key"))).Get());
  cert->SetPrivateKey(key.Get());
  return cert;
}

// A field counts as signed when its signature dictionary has a Contents entry. A field of another
// type, or one without a signature object, counts as unsigned.
bool IsSigned(PDF::IFormField* field) {
  auto* signature = dynamic_cast<PDF::IFieldSignature*>(field);
  if (!signature) return false;
  ISmartPtr<PDF::CSignature> value = signature->GetSignature(false);
  return value && value->GetDictionary()->Get("Contents");
}

// The length of the DER element at the start of the bytes; 0 when there is none.
uint64_t DerLength(const std::string& bytes) {
  // The tag and the first length byte are the least an element can have.
  if (bytes.size() < 2) return 0;
  const auto first = static_cast<uint8_t>(bytes[1]);
  // Short form: the byte is the length itself, so 30 0A gives 2 + 10 = 12.
  if (first < 0x80) return 2u + first;
  // Long form: the low seven bits say how many length bytes follow. 30 82 05 DC has two of them,
  // 0x05DC = 1500, so the element takes 2 + 2 + 1500 = 1504 bytes. A count of 0 (indefinite
  // length), one above 4, or a header that is cut off gives 0.
  const unsigned count = first & 0x7F;
  if (count == 0 || count > 4 || bytes.size() < 2 + count) return 0;
  uint64_t length = 0;
  for (unsigned i = 0; i < count; ++i) length = length << 8 | static_cast<uint8_t>(bytes[2 + i]);
  return 2 + count + length;
}

// Reads ByteRange as two offset and length pairs: the signed bytes before the signature's Contents
// and those after it. Returns false unless there are exactly four numbers, none negative. Entries
// read before a bad one stay in `range`, so a caller that needs a valid range must look at the
// result.
bool RangeOf(PDF::IDictionary* signature, uint64_t range[4]) {
  PDF::IArray* array = signature->GetArray("ByteRange");
  if (!array || array->GetCount() != 4) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    auto* number = dynamic_cast<PDF::INumeric*>(array->GetAt(i));
    if (!number || number->GetReal() < 0) return false;
    range[i] = static_cast<uint64_t>(number->GetReal());
  }
  return true;
}

// Returns kUsage for bad option combinations before any file is opened. All changes to fields and
// signature are made in memory; the output appears with the save, so a failure before that writes
// nothing.
int SignFile(const Options& o) {
  // RunSign has made sure that there are exactly two files.
  const std::string& in = o.files[0];
  const std::string& out = o.files[1];
  const std::string format = o.Get("--format", "cades");
  // The default digest follows the format: "x509-sha1" without "--digest" gives sha1, "cades"
  // gives sha256.
  const std::string digestName =
      o.Get("--digest", format == "pkcs7-sha1" || format == "x509-sha1" ? "sha1" : "sha256");
  // Stays 0 for an unknown format name, which the check below turns into kUsage.
  int32_t subFilter = 0;
  if (format == "cades") subFilter = PDF::SubFilterCadesDetached;
  if (format == "pkcs7") subFilter = PDF::SubFilterPkcs7Detached;
  if (format == "pkcs7-sha1") subFilter = PDF::SubFilterPkcs7Sha1;
  if (format == "x509-sha1") subFilter = PDF::SubFilterX509RsaSha1;
  if (format == "doc-timestamp") subFilter = PDF::SubFilterRfc3161;
  int32_t digest = 0;
  // The search covers just the codes from DigestSHA1 to DigestSHA512, so "none" and "md5" leave
  // the digest at 0 and are refused as wrong usage.
  for (int32_t code = PDF::DigestSHA1; code <= PDF::DigestSHA512; ++code)
    if (digestName == DigestName(code)) digest = code;
  const int certify = o.Has("--certify") ? std::atoi(o.Get("--certify").c_str()) : 0;
  if (!subFilter || !digest || (o.Has("--certify") && (certify < 1 || certify > 3))) return kUsage;
  const bool timestampOnly = subFilter == PDF::SubFilterRfc3161;
  // A document time stamp has no signer: it needs "--tsa" and excludes a certificate and
  // certification. The other formats need either "--pfx" or "--cert", not both, and "--key"
  // exactly when "--cert" is given, so "--pfx" with "--key" is also wrong usage.
  if (timestampOnly ? (o.Has("--pfx") || o.Has("--cert") || !o.Has("--tsa") || certify)
                    : (o.Has("--pfx") == o.Has("--cert") || o.Has("--cert") != o.Has("--key")))
    return kUsage;
  // The time-stamp server's user and password come together or not at all.
  if (o.Has("--tsa-user") != o.Has("--tsa-password")) return kUsage;

  OpenWithPassword(o);
  ISmartPtr<CCryptoCert> cert = timestampOnly ? nullptr : SigningCert(o);
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(in.c_str());
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CFormFields* form = props->GetFormFields();
  if (!form) ThrowEngineError(ErrorInvalidUse);

  // A signed document is always appended to; the field is the unsigned one of the name, or new.
  bool anySigned = false;
  for (ISmartPtr<PDF::IFormField> f = form->GetFirstSignatureField(); f;
       f = form->GetNextSignatureField(f.Get()))
    anySigned = anySigned || IsSigned(f.Get());
  // Empty when "--field" is missing, which selects the automatic name below.
  std::u16string name = Wide(o.Get("--field"));
  ISmartPtr<PDF::IFormField> field;
  if (!name.empty()) {
    const int32_t index = form->FindFieldIndex(name.c_str());
    if (index >= 0) field = form->GetField(static_cast<uint32_t>(index));
    // An existing field is reused only if it is a signature field and still unsigned; otherwise an
    // earlier signature would be replaced.
    if (field && (!dynamic_cast<PDF::IFieldSignature*>(field.Get()) || IsSigned(field.Get()))) {
      std::fprintf(stderr, "orvane: field %s is no unsigned signature field\n", o.Get("--field").c_str());
      return kFailed;
    }
  } else {
    // Takes the first free name: with Signature1 and Signature2 present, it is Signature3. Setting
    // `name` ends the loop.
    for (int n = 1; name.empty(); ++n) {
      const std::u16string candidate = Wide("Signature" + std::to_string(n));
      if (form->FindFieldIndex(candidate.c_str()) < 0) name = candidate;
    }
  }
  // Reached without a field when the name is new, whether it was given or generated.
  if (!field) field = form->CreateSignatureField(name.c_str());
  auto* signatureField = dynamic_cast<PDF::IFieldSignature*>(field.Get());
  if (!signatureField) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<PDF::CSignature> signature = signatureField->GetSignature(true);

  // A certifying signature has to be the first one in the document, so any signature already there
  // is an error.
  if (certify) {
    if (anySigned) ThrowEngineError(ErrorInvalidUse);
    // Certification takes two parts: the DocMDP entry in the document's permissions names this
    // signature, and the signature's DocMDP reference carries the level in the P entry of
    // TransformParams. ListSignatures reads that P back for its "certified" field.
    props->SetPermsEntry(u"DocMDP", signature.Get());
    ISmartPtr<PDF::CSignatureReference> reference = signature->GetReference(u"DocMDP", true, false);
    PDF::IDictionary* dictionary = reference->GetDictionary();
    PDF::IObjectFactory* factory = dictionary->GetObjectFactory();
    PDF::IDictionary* params = factory->CreateDictionary(nullptr, false);
    params->Set("Type", factory->CreateName("TransformParams", false, false));
    params->Set("P", factory->CreateInteger(static_cast<uint32_t>(certify)));
    params->Set("V", factory->CreateName("1.2", false, false));
    dictionary->Set("TransformParams", params);
  }
  if (o.Has("--reason")) signature->SetReason(Wide(o.Get("--reason")).c_str());
  if (o.Has("--location")) signature->SetLocation(Wide(o.Get("--location")).c_str());
  if (o.Has("--contact")) signature->SetContactInfo(Wide(o.Get("--contact")).c_str());
  // A full rewrite would move or change bytes that earlier signatures cover and so break them;
  // with a signature present the document is appended to even without "--incremental".
  const bool incremental = anySigned || o.Has("--incremental");
  // `cert` is null for a document time stamp, where the time-stamp server takes the signer's
  // place.
  signature->SetSigner(cert.Get(), nullptr, subFilter, digest, false, nullptr);
  if (o.Has("--tsa")) {
    const std::u16string url = Wide(o.Get("--tsa"));
    std::u16string user = Wide(o.Get("--tsa-user"));
    std::u16string password = Wide(o.Get("--tsa-password"));
    signature->SetTimestampServer(url.c_str(), user.empty() ? nullptr : user.c_str(),
                                  password.empty() ? nullptr : password.c_str(), false, PDF::DigestSHA256);
    std::fill(password.begin(), password.end(), u'\0');
  }
  // The room set aside for the signature's Contents, reported beside `used` to show how well the
  // estimate fits.
  const uint32_t reserved = signature->GetContentsSize();
  const std::u16string target = Wide(out);
  if (incremental)
    doc->SaveIncrementalFile(target.c_str());
  else
    doc->SaveFile(target.c_str());

  // The byte range is read after the save, because the offsets depend on where the signature lands
  // in the written file.
  PDF::IDictionary* dictionary = signature->GetDictionary();
  uint64_t range[4] = {0, 0, 0, 0};
  RangeOf(dictionary, range);
  uint64_t used = 0;
  {
    std::ifstream file(out, std::ios::binary);
    // The gap between the two signed ranges holds the Contents string: "<", hex digits and
    // padding, ">". Its start is range[1], as the first range begins at offset 0. At most 64
    // characters are read, which give 31 bytes, more than the 6 that DerLength looks at.
    std::string gap(static_cast<size_t>(std::min<uint64_t>(range[2] - range[1], 64)), '\0');
    file.seekg(static_cast<std::streamoff>(range[1]));
    file.read(gap.data(), static_cast<std::streamsize>(gap.size()));
    std::string head;
    // Starts at 1 to skip the "<" and turns two hex digits into one byte: "<3082" gives 30 82.
    for (size_t i = 1; i + 1 < gap.size(); i += 2)
      head += static_cast<char>(std::stoi(gap.substr(i, 2), nullptr, 16));
    // The DER header tells the real size of the signature, without the zero padding after it.
    used = DerLength(head);
  }
  PDF::IString* m = dictionary->GetString("M");
  const DateRecord time = m ? ParseDateString(m->GetValue(), DateZone::Fixed(0)) : DateRecord{};
  std::printf(
      "{\"field\": %s, \"sub-filter\": \"%s\", \"digest\": \"%s\", \"reserved\": %u, \"used\": %llu, "
      "\"byte range\": [%llu, %llu, %llu, %llu], \"timestamp state\": %d, \"time\": %s}\n",
      JsonText(name).c_str(), SubFilterName(subFilter), DigestName(digest), reserved,
      static_cast<unsigned long long>(used), static_cast<unsigned long long>(range[0]),
      static_cast<unsigned long long>(range[1]), static_cast<unsigned long long>(range[2]),
      static_cast<unsigned long long>(range[3]), signature->GetTimestampState(), DateJson(time).c_str());
  return kDone;
}

// What TrustOf found out about one signature. `reason` is printed when `trusted` is false.
struct Trust {
  bool trusted = false;
  std::string reason;
  // The time stamp's authority is trusted: its time is the signing time.
  bool timestampTrusted = false;
};

// The "--trust" certificates join the application's trusted identities for this run; one the
// store refuses (listed twice, or no longer valid now) is still an anchor, for a time-stamped
// signature.
std::vector<ISmartPtr<CCryptoCert>> TrustForRun(const std::vector<ISmartPtr<CCryptoCert>>& certificates) {
  ITrustedIdentities* store = CApp::Instance()->GetSettings()->GetTrustedIdentities();
  std::vector<ISmartPtr<CCryptoCert>> refused;
  for (const ISmartPtr<CCryptoCert>& cert : certificates) {
    try {
      store->Add(cert.Get());
    } catch (const IException& e) {
      // Just the refusal of a certificate is expected here; other engine errors go on to the
      // caller.
      if (e.GetCode() != ErrorInvalidParam) throw;
      refused.push_back(cert);
    }
  }
  return refused;
}

// `extra` holds the anchors the store refused; those it accepted are not passed again. The raw
// pointers are borrowed, and `extra` keeps the certificates alive during the call.
Trust TrustOf(PDF::CSignature* signature, const std::vector<ISmartPtr<CCryptoCert>>& extra) {
  tq_vector<CCryptoCert*> trusted;
  for (const ISmartPtr<CCryptoCert>& anchor : extra) trusted.push_back(anchor.Get());
  Trust trust;
  AString reason;
  // VerifyTrust answers two questions at once: whether the signer is trusted and, through the last
  // argument, whether the time stamp's authority is.
  trust.trusted = signature->VerifyTrust(trusted, reason, &trust.timestampTrusted);
  trust.reason = reason.c_str();
  // A document time stamp is its own authority.
  if (signature->GetSubFilterCode() == PDF::SubFilterRfc3161) trust.timestampTrusted = trust.trusted;
  return trust;
}

// Works in the order trust anchors, document, fields. With "--signed-revision N" it also writes
// the file as signature N covers it to the "-o" path, while the listing goes on as usual.
int ListSignatures(const Options& o) {
  if (o.files.size() != 1) return kUsage;
  std::vector<ISmartPtr<CCryptoCert>> anchors;
  // A "--trust" file may hold several CERTIFICATE blocks; each one becomes an anchor.
  for (auto it = o.values.equal_range("--trust"); it.first != it.second; ++it.first)
    for (const std::string& der : PemBlocks(ReadFile(it.first->second), "CERTIFICATE"))
      anchors.push_back(
          CCryptoCert::CreateFromDer(ByteBuffer(der.data(), static_cast<uint32_t>(der.size()))));
  // From here on `anchors` holds just the certificates the store refused.
  anchors = TrustForRun(anchors);
  long wanted = 0;
  if (o.Has("--signed-revision")) {
    // Text that is not a number reads as 0 and is refused with the values below 1; 0 stays free to
    // mean that no revision is wanted.
    wanted = std::atol(o.Get("--signed-revision").c_str());
    if (wanted < 1 || !o.Has("-o")) return kUsage;
  }
  OpenWithPassword(o);
  const std::string& path = o.files[0];
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(path.c_str());
  PDF::CDom& dom = doc->GetDom();
  PDF::CDocProps* props = dom.GetDocProps();
  PDF::CFormFields* form = props->GetFormFields();
  const uint64_t fileSize = std::filesystem::file_size(path);
  long index = 0;
  bool found = false;
  // A document without a form gives no records and, unless a revision was asked for, still ends
  // with kDone.
  for (ISmartPtr<PDF::IFormField> f = form ? form->GetFirstSignatureField() : nullptr; f;
       f = form->GetNextSignatureField(f.Get())) {
    // Counts signature fields from 1, unsigned and unreadable ones included, so the number for
    // "--signed-revision" is the "index" printed in the records.
    ++index;
    auto* field = dynamic_cast<PDF::IFieldSignature*>(f.Get());
    const std::string fieldName = JsonOf(f->GetFullName().Get());
    ISmartPtr<PDF::CSignature> signature;
    try {
      signature = field ? field->GetSignature(false) : nullptr;
    } catch (const IException& e) {
      // A signature dictionary the file cannot give is an invalid signature; the others go on.
      std::printf(
          "{\"index\": %ld, \"field\": %s, \"status\": 2, \"status word\": \"invalid\", \"error\": \"%s\"}\n",
          index, fieldName.c_str(), EngineErrorText(e.GetCode()));
      continue;
    }
    // Such a field never reaches the revision export below, so asking for its index ends in "no
    // signature N".
    if (!signature || signature->GetStatus() == PDF::SignatureUnsigned) {
      std::printf("{\"index\": %ld, \"field\": %s, \"status\": 1, \"status word\": \"unsigned\"}\n", index,
                  fieldName.c_str());
      continue;
    }
    const int32_t status = signature->GetStatus();
    PDF::IDictionary* dictionary = signature->GetDictionary();
    uint64_t range[4] = {0, 0, 0, 0};
    const bool hasRange = RangeOf(dictionary, range);
    // The end of the second signed range: [0, 1000, 9000, 500] gives 9500. Without a usable
    // ByteRange it is 0.
    const uint64_t signedEnd = hasRange ? range[2] + range[3] : 0;
    if (index == wanted) {
      found = true;
      if (!hasRange || signedEnd > fileSize) ThrowEngineError(ErrorInvalidFormat);
      std::ofstream out(o.Get("-o"), std::ios::binary | std::ios::trunc);
      // Copies from the start of the file up to signedEnd, the unsigned gap with the signature
      // included, so the result is a complete file with the signature in it.
      ReadPieces(path, 0, signedEnd,
                 [&](const char* data, size_t size) { out.write(data, static_cast<std::streamsize>(size)); });
      if (!out) ThrowEngineError(ErrorSystem);
    }
    // Revisions after the signed bytes: each ends with its own end-of-file marker.
    int updates = 0;
    // Skipped when the range is missing or reaches past the file's end, where the subtraction
    // below would wrap around; the count then stays 0.
    if (hasRange && signedEnd <= fileSize) {
      static constexpr char kMarker[] = "%%EOF";
      std::string carry;
      ReadPieces(path, signedEnd, fileSize - signedEnd, [&](const char* data, size_t size) {
        // A marker may straddle two pieces: the last bytes of one go before the next.
        const std::string text = carry + std::string(data, size);
        for (size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at + 5))
          ++updates;
        // Keeps four bytes, one less than the marker. "%%E" at the end of one piece and "OF" at
        // the start of the next are thus found together, while a whole marker never fits in the
        // carry and so is not counted twice.
        const size_t keep = std::min<size_t>(text.size(), 4);
        carry = text.substr(text.size() - keep);
      });
    }
    const int32_t digest = signature->GetDigest();
    const int32_t tsState = signature->GetTimestampState();
    // Trust is looked at just for signatures that verified, with or without later changes; for the
    // rest the reason is "invalid".
    const Trust trust =
        status >= PDF::SignatureValidChanged ? TrustOf(signature.Get(), anchors) : Trust{false, "invalid"};
    // A time stamp whose authority is not trusted says nothing about when the file was signed.
    const char* timestampWord = tsState == PDF::TimestampVerified && !trust.timestampTrusted
                                    ? "signature valid, authority not trusted"
                                    : TimestampWord(tsState);
    DateRecord time{};
    std::string timeJson = "null", source = "null";
    // The time stamp's time is used only when its authority is trusted. Otherwise the M entry is
    // shown, which is the signer's own statement, and "time source" says which one it was. With
    // neither, both stay null.
    if (trust.timestampTrusted && signature->GetTimestampTimeUtc(time)) {
      timeJson = DateJson(time);
      source = "\"timestamp\"";
    } else if (PDF::IString* m = dictionary->GetString("M")) {
      timeJson = DateJson(ParseDateString(m->GetValue(), DateZone::Fixed(0)));
      source = "\"M\"";
    }
    ISmartPtr<CCryptoCert> tsa = signature->GetTimestampCertificate();
    const std::string tsaName = tsa ? JsonOf(tsa->GetSubjectName().Get()) : "null";
    std::string certified = "null";
    // The verifier judges certification from the catalog the signature covers.
    if (status == PDF::SignatureCertified || status == PDF::SignatureCertifiedChanged) {
      // A certified signature whose reference or P entry cannot be read is reported with level 2,
      // the PDF default for P.
      certified = "2";
      ISmartPtr<PDF::CSignatureReference> reference = signature->GetReference(u"DocMDP", false, false);
      PDF::IDictionary* params =
          reference ? reference->GetDictionary()->GetDictionary("TransformParams") : nullptr;
      if (PDF::INumeric* p = params ? params->GetNumeric("P") : nullptr)
        certified = std::to_string(p->GetInt());
    }
    // "trust reason" is null for a trusted signature, and "certified" is null or the level as a
    // number. Strings that come from the document or its certificates go through the JSON helpers,
    // which add their own quotes, so their %s stands unquoted.
    std::printf(
        "{\"index\": %ld, \"field\": %s, \"sub-filter\": \"%s\", \"status\": %d, \"status word\": \"%s\", "
        "\"digest\": \"%s\", \"weak\": %s, \"signer\": %s, \"signing time\": %s, \"time source\": %s, "
        "\"timestamp state\": %d, \"timestamp\": \"%s\", \"tsa\": %s, \"trusted\": %s, \"trust reason\": %s, "
        "\"revocation\": \"not checked\", \"certified\": %s, \"byte range\": [%llu, %llu, %llu, %llu], "
        "\"updates after\": %d}\n",
        index, fieldName.c_str(), SubFilterName(signature->GetSubFilterCode()), status, StatusWord(status),
        DigestName(digest), Encoders::IsWeakDigest(digest) ? "true" : "false",
        JsonOf(signature->GetSignerName().Get()).c_str(), timeJson.c_str(), source.c_str(), tsState,
        timestampWord, tsaName.c_str(), trust.trusted ? "true" : "false",
        trust.trusted ? "null" : JsonString(trust.reason).c_str(), certified.c_str(),
        static_cast<unsigned long long>(range[0]), static_cast<unsigned long long>(range[1]),
        static_cast<unsigned long long>(range[2]), static_cast<unsigned long long>(range[3]), updates);
  }
  // Puts the records out before the message on stderr, so the two keep their order on a shared
  // terminal.
  std::fflush(stdout);
  if (wanted && !found) {
    std::fprintf(stderr, "orvane: no signature %ld\n", wanted);
    return kFailed;
  }
  return kDone;
}

// Runs a command and reports an engine exception as one line on stderr and kFailed. Standard
// output is flushed first, so records printed before the error still come ahead of it.
int Guarded(int (*run)(const Options&), const Options& o) {
  try {
    return run(o);
  } catch (const IException& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %s\n", EngineErrorText(e.GetCode()));
    return kFailed;
  }
}

}  // namespace

// The options live until after Guarded returns, so their destructor wipes the passwords even when
// signing fails.
int RunSign(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (!o.ok || o.files.size() != 2) return kUsage;
  return Guarded(SignFile, o);
}

// Checks just the parsing; ListSignatures itself requires exactly one file.
int RunSigs(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (!o.ok) return kUsage;
  return Guarded(ListSignatures, o);
}

}  // namespace Sample
}  // namespace TQ
