// Signature dictionaries: their entries, signing during a save and verification of a loaded
// signature against the bytes of its file.

#include "engine/security/signatures/signature.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/pdf/objects/xref/xref_entry.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/encoder_sha.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ {
namespace PDF {

namespace {

// Signature values beyond this are no signature of ours or anyone's.
constexpr uint64_t kMaxGap = 2u << 20;
// Bytes that GetContentsSize adds to its estimate when a timestamp server is set, since the token
// then has to fit into the same value.
constexpr uint32_t kTimestampRoom = 16384;
// Certificates of a signer's chain that are read or written.
constexpr uint32_t kMaxChain = 10;

// Shared by all signatures of the process: any value but 0 replaces the size that GetContentsSize
// would work out. Atomic, so that one thread may set it while another saves.
std::atomic<uint32_t> g_reservedOverride{0};

void LogAt(int32_t level, const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level))
    LogLine(log) << "TQ: " << text << "\n";
}

// A digest code outside these five, DigestNone included, throws instead of returning null, so
// callers can use the result without a test.
std::unique_ptr<Encoders::IHasher> MakeHasher(int32_t digest) {
  switch (digest) {
    case DigestMD5:
      return std::make_unique<Encoders::CEncoderMD5>();
    case DigestSHA1:
      return std::make_unique<Encoders::CEncoderSHA>(1);
    case DigestSHA256:
      return std::make_unique<Encoders::CEncoderSHA>(256);
    case DigestSHA384:
      return std::make_unique<Encoders::CEncoderSHA>(384);
    case DigestSHA512:
      return std::make_unique<Encoders::CEncoderSHA>(512);
    default:
      ThrowEngineError(ErrorInvalidFormat);
  }
}

// Null when the dictionary has no DOM or one of another class; callers have to test for it.
CDom* DomOf(IDictionary* dictionary) { return dynamic_cast<CDom*>(dictionary->GetDOM()); }

// A ByteRange element as a non-negative integer below 2^53; false for anything else.
bool RangeNumber(IArray* range, uint32_t index, uint64_t& value) {
  IObject* object = range->GetAt(index);
  if (!object || object->GetType() != ObjectNumeric) return false;
  const double real = static_cast<INumeric*>(object)->GetReal();
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too. The upper limit keeps to the range in which a double holds whole numbers exactly, and so
  // makes the cast below well defined.
  if (!(real >= 0) || real > 9007199254740992.0 || std::floor(real) != real) return false;
  value = static_cast<uint64_t>(real);
  return true;
}

// Index 0 is the part before the gap, index 1 the part after it. The gap itself is not stored: it
// runs from length[0] up to offset[1], because the first range starts at 0.
struct Ranges {
  uint64_t offset[2] = {0, 0};
  uint64_t length[2] = {0, 0};
};

// The two signed ranges of a well-formed ByteRange: four integers, the first range from the
// start of the file up to the gap, the second after it and within the file.
bool ReadRanges(IArray* range, uint64_t fileSize, Ranges& out) {
  if (!range || range->GetCount() != 4) return false;
  uint64_t v[4];
  for (uint32_t i = 0; i < 4; ++i)
    if (!RangeNumber(range, i, v[i])) return false;
  // The gap must hold at least one byte and the first range must not be empty; later code
  // subtracts length[0] from offset[1] and relies on this order.
  if (v[0] != 0 || v[1] == 0 || v[2] <= v[1]) return false;
  // The offset is tested first so that the subtraction cannot wrap, and v[2] + v[3] is never
  // formed because it could overflow. In a file of 1000 bytes, 0 400 600 400 passes, while 0 400
  // 600 401 fails because 401 > 1000 - 600.
  if (v[2] > fileSize || v[3] > fileSize - v[2]) return false;
  out.offset[0] = 0;
  out.length[0] = v[1];
  out.offset[1] = v[2];
  out.length[1] = v[3];
  return true;
}

// Feeds the ranges of the stream through `sink` in pieces of a bounded buffer.
template <class Sink>
void ReadRangesOf(IStream* stream, const Ranges& ranges, Sink&& sink) {
  constexpr uint32_t kPiece = 1u << 16;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
  for (int i = 0; i < 2; ++i) {
    uint64_t left = ranges.length[i];
    // The second range may be empty, when the file ends right after the gap.
    if (!left) continue;
    stream->Seek(ranges.offset[i], SeekFromStart);
    while (left) {
      const auto want = static_cast<uint32_t>(std::min<uint64_t>(left, kPiece));
      const uint32_t got = stream->Read(buffer.get(), want);
      // Short reads are fine and the loop goes on with the rest, but a read of nothing means that
      // the stream ended early. Without the throw the loop would never finish.
      if (got == 0) ThrowEngineError(ErrorOutOfRange);
      sink(buffer.get(), got);
      left -= got;
    }
  }
}

// Hashes both ranges as one continuous message, with no separator and without the gap. `out`
// receives the finished digest; an unknown digest code or a stream that ends early throws.
void DigestRanges(IStream* stream, const Ranges& ranges, int32_t digest, ByteBuffer& out) {
  std::unique_ptr<Encoders::IHasher> hasher = MakeHasher(digest);
  hasher->Init();
  ReadRangesOf(stream, ranges, [&](const uint8_t* data, uint32_t size) { hasher->Update(data, size); });
  hasher->Final(out);
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which DecodeGap takes as a
// reason to refuse the whole string.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The six white-space characters of PDF syntax, the null byte among them.
bool IsBlank(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

// The gap between the ranges as a hexadecimal string: "<", digits (blanks between them
// skipped), ">", nothing else. False for anything else.
bool DecodeGap(const uint8_t* text, size_t size, ByteBuffer& out) {
  if (size < 2 || text[0] != '<' || text[size - 1] != '>') return false;
  AString bytes;
  // Holds the first digit of a pair until the second arrives; -1 means that no digit is waiting.
  // Blanks may therefore stand even between the two digits of one byte.
  int high = -1;
  for (size_t i = 1; i + 1 < size; ++i) {
    if (IsBlank(text[i])) continue;
    const int v = HexValue(text[i]);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  // An odd last digit counts as if a 0 followed, as in any PDF hexadecimal string: "<ABC>" gives
  // the bytes AB and C0. An empty "<>" is accepted and gives no bytes.
  if (high >= 0) bytes += static_cast<char>(high << 4);
  out.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return true;
}

// The length of the DER element at the start of the bytes (definite lengths only); 0 for none.
uint64_t DerElementLength(const ByteBuffer& bytes) {
  if (bytes.Size() < 2) return 0;
  const uint8_t first = bytes[1];
  // Short form: the second byte is the content length, and two header bytes are added. 04 05 gives
  // 7.
  if (first < 0x80) return 2u + first;
  const unsigned count = first & 0x7F;
  // A count of 0 is the indefinite form, which has no length to return. Up to four length bytes
  // are read, so the sum below cannot overflow 64 bits.
  if (count == 0 || count > 4 || bytes.Size() < 2 + count) return 0;
  uint64_t length = 0;
  // Big-endian length bytes: 30 82 01 0A has count 2 and length 0x010A = 266, so the whole element
  // takes 2 + 2 + 266 = 270 bytes. The result may exceed the buffer, which the caller has to
  // check.
  for (unsigned i = 0; i < count; ++i) length = length << 8 | bytes[2 + i];
  return 2 + count + length;
}

ISmartPtr<CCryptoCert> CertOf(const ByteBuffer& der) { return CCryptoCert::CreateFromDer(der); }

// The catalog as the revision that the signed bytes end with shows it: the newest revision whose
// cross-reference section starts inside them. For a file without readable revisions (repaired),
// the current catalog.
IDictionary* SignedCatalog(CDom& dom, uint64_t signedEnd) {
  // Later updates may replace the catalog, so the current one cannot show what the signer saw.
  // VerifyChecked passes the end of the second signed range and asks the catalog returned here for
  // its DocMDP entry.
  CXRefTable& table = dom.GetXRefTable();
  IDictionary* current = dom.GetTrailer() ? dom.GetTrailer()->GetDictionary("Root") : nullptr;
  // Groups run from the newest revision to the oldest.
  for (uint32_t i = 0; i < table.GetGroupCount(); ++i) {
    const CXRefGroup& group = table.GetGroup(i);
    // Group offsets count from the file header, signedEnd from the start of the stream, hence the
    // added header offset. With signedEnd 5000, a section at 7000 belongs to a later update and is
    // passed over, and one at 4200 is taken.
    if (group.GetOffset() == 0 || group.GetOffset() + dom.GetHeaderOffset() >= signedEnd) continue;
    IDictionary* trailer = group.GetTrailer();
    IObject* root = trailer ? trailer->Get("Root") : nullptr;
    // Only a reference will do, as the object number is needed to look the catalog up in the older
    // tables.
    if (!root || root->GetType() != ObjectIndirect) return nullptr;
    const uint32_t number = static_cast<IIndirect*>(root)->GetRefObjNum();
    // The catalog's entry in that revision or the newest older one that lists it.
    for (uint32_t j = i; j < table.GetGroupCount(); ++j) {
      CXRefSlot* slot = table.GetGroup(j).Find(number);
      if (!slot) continue;
      // The newest entry within the signed revisions decides: if it marks the object as free, an
      // older entry must not bring the object back.
      if (slot->entry.IsFree()) return nullptr;
      // Loaded from the very slot found, not by number through the current table, which could lead
      // to a version written after signing.
      IObject* catalog = dom.LoadXrefEntry(slot, number);
      return catalog && catalog->GetType() == ObjectDictionary ? static_cast<IDictionary*>(catalog) : nullptr;
    }
    return nullptr;
  }
  // When revisions exist but none starts inside the signed bytes, the answer is null rather than
  // the current catalog, so the signature does not count as certified.
  return table.GetGroupCount() == 0 ? current : nullptr;
}

// Whether `value` is `target` itself or a reference to its object number.
bool NamesObject(IObject* value, IDictionary* target) {
  // A reference is compared by object number, and number 0, that of a direct object, never
  // matches. A direct value must be the very same object; equal content is not enough.
  if (!value) return false;
  if (value->GetType() == ObjectIndirect)
    return target->GetObjNum() != 0 && static_cast<IIndirect*>(value)->GetRefObjNum() == target->GetObjNum();
  return value == target;
}

}  // namespace

// --- references

ISmartPtr<IStr> CSignatureReference::GetTransformMethod() {
  IName* name = GetDictionary()->GetName("TransformMethod");
  return name ? CRefString::CreateFromWide(Utf8ToWide(name->GetValue())) : nullptr;
}

// Never null, unlike GetTransformMethod: a reference without the entry reports MD5.
ISmartPtr<IStr> CSignatureReference::GetDigestMethod() {
  IName* name = GetDictionary()->GetName("DigestMethod");
  return CRefString::CreateFromWide(name ? Utf8ToWide(name->GetValue()) : WString(u"MD5"));
}

void CSignatureReference::SetDigestMethod(const char16_t* name) {
  IDictionary* dictionary = GetDictionary();
  // Null takes the entry away, after which GetDigestMethod reports MD5 again.
  if (!name) {
    dictionary->Remove("DigestMethod");
    return;
  }
  dictionary->Set("DigestMethod", dictionary->GetObjectFactory()->CreateName(WideToUtf8(name), false, false));
}

namespace {
// Removal comes before creation, so the two flags together give a fresh, empty dictionary in place
// of the old one. With `remove` alone, or when the entry is missing and `create` is false, the
// result is null.
ISmartPtr<IRawProps> RawPropsOf(IDictionary* owner, const char* key, bool create, bool remove) {
  if (remove) owner->Remove(key);
  IDictionary* dictionary = owner->GetDictionary(key);
  if (!dictionary && create) {
    dictionary = owner->GetObjectFactory()->CreateDictionary(nullptr, false);
    owner->Set(key, dictionary);
  }
  if (!dictionary) return nullptr;
  return ISmartPtr<IRawProps>::Adopt(new CDictRawProps<IRawProps>(dictionary));
}
}  // namespace

ISmartPtr<IRawProps> CSignatureReference::GetTransformParams(bool create, bool remove) {
  return RawPropsOf(GetDictionary(), "TransformParams", create, remove);
}

// --- signatures

void CSignature::SetReservedSizeOverride(uint32_t size) { g_reservedOverride = size; }

// Keeps to one CSignature for each dictionary: an object already attached is returned again, so
// status, certificate and pending choices are shared by all callers. The field is filled in when
// first known and not replaced afterwards.
CSignature* CSignature::FromDictionary(IDictionary* signature, IDictionary* field) {
  if (!signature) return nullptr;
  if (CSignature* existing = GetAttachedObject<CSignature>(signature)) {
    if (field && !existing->m_field) existing->m_field = field;
    return existing;
  }
  return new CSignature(signature, field);
}

CSignature::CSignature(IDictionary* signature, IDictionary* field) : CDocObjectT(signature), m_field(field) {
  // A dictionary with Contents counts as signed but not yet checked. The costly check waits until
  // GetStatus is first called.
  m_status = signature->Get("Contents") ? SignatureUnknown : SignatureUnsigned;
}

CSignature::~CSignature() { WipePassword(); }

void CSignature::WipePassword() {
  // The characters are overwritten first, because clear() alone may leave them readable in memory.
  SecureWipe(m_timestampPassword);
  m_timestampPassword.clear();
}

// Guards the setters. For a loaded signature GetStatus may run the whole verification first, since
// only an unsigned dictionary may still be changed.
void CSignature::RequireUnsigned() {
  if (GetStatus() != SignatureUnsigned) ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<IStr> CSignature::GetText(const char* key) {
  IString* text = GetDictionary()->GetString(key);
  return text ? text->GetText() : nullptr;
}

void CSignature::SetText(const char* key, const char16_t* text) {
  RequireUnsigned();
  IDictionary* dictionary = GetDictionary();
  // Null and empty text both remove the entry, so an empty string is never stored.
  if (!text || !*text) {
    dictionary->Remove(key);
    return;
  }
  IString* stored = dictionary->GetString(key);
  // Equal text leaves the stored object as it is instead of putting a new one in its place.
  if (stored && stored->EqualsText(text)) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateTextString(text, false));
}

int32_t CSignature::GetStatus() {
  // Verify replaces SignatureUnknown by a final value, so the work is done once and later calls
  // return the stored result. Getters that depend on verified data call this first for that side
  // effect.
  if (m_status == SignatureUnknown) Verify();
  return m_status;
}

ISmartPtr<IStr> CSignature::GetReason() { return GetText("Reason"); }
void CSignature::SetReason(const char16_t* text) { SetText("Reason", text); }
ISmartPtr<IStr> CSignature::GetLocation() { return GetText("Location"); }
void CSignature::SetLocation(const char16_t* text) { SetText("Location", text); }
ISmartPtr<IStr> CSignature::GetContactInfo() { return GetText("ContactInfo"); }
void CSignature::SetContactInfo(const char16_t* text) { SetText("ContactInfo", text); }

int32_t CSignature::GetSubFilterCode() {
  IName* name = GetDictionary()->GetName("SubFilter");
  if (!name) return SubFilterNone;
  const AString& value = name->GetValue();
  // The exact name has to be tested before the prefix below, which matches it as well. Any other
  // name starting with "adbe.pkcs7", such as "adbe.pkcs7.sha1", is taken as the SHA-1 form.
  if (value == "adbe.pkcs7.detached") return SubFilterPkcs7Detached;
  if (value.rfind("adbe.pkcs7", 0) == 0) return SubFilterPkcs7Sha1;
  if (value.rfind("adbe.x509", 0) == 0) return SubFilterX509RsaSha1;
  if (value.rfind("ETSI.CAdES.detached", 0) == 0) return SubFilterCadesDetached;
  if (value.rfind("ETSI.RFC3161", 0) == 0) return SubFilterRfc3161;
  return SubFilterNone;
}

int32_t CSignature::GetDigest() {
  // Called for its side effect: verification fills m_digest from the signature value.
  GetStatus();
  return m_digest;
}

ISmartPtr<IStr> CSignature::GetFilter() {
  IName* name = GetDictionary()->GetName("Filter");
  return name ? CRefString::CreateFromWide(Utf8ToWide(name->GetValue())) : nullptr;
}

// Finds, creates, replaces or removes the reference for one transform method. With `create` and
// `remove` an existing element is replaced by a new one; with `remove` alone the element taken out
// is still returned; with neither flag a missing element gives null.
ISmartPtr<CSignatureReference> CSignature::GetReference(const char16_t* transformMethod, bool create,
                                                        bool remove) {
  IDictionary* dictionary = GetDictionary();
  if (!transformMethod) {
    // Without a method the call can only mean removing the whole array; anything else is refused.
    if (!remove) ThrowEngineError(ErrorInvalidParam);
    dictionary->Remove("Reference");
    return nullptr;
  }
  const AString method = WideToUtf8(transformMethod);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IArray* references = dictionary->GetArray("Reference");
  if (!references) {
    if (!create) return nullptr;
    references = factory->CreateArray(false);
    dictionary->Set("Reference", references);
  }
  IDictionary* found = nullptr;
  // Searched from the end, so of several elements with the same method the last one is found, and
  // only that one is removed.
  for (uint32_t i = references->GetCount(); i-- > 0;) {
    IDictionary* element = references->GetDictionaryAt(i);
    IName* name = element ? element->GetName("TransformMethod") : nullptr;
    if (name && name->GetValue() == method) {
      found = element;
      if (remove) references->RemoveAt(i);
      break;
    }
  }
  IDictionary* result = found;
  if (create && (!found || remove)) {
    IDictionary* added = factory->CreateDictionary(nullptr, false);
    added->Set("Type", factory->CreateName("SigRef", false, false));
    added->Set("TransformMethod", factory->CreateName(method, false, false));
    CDom* dom = DomOf(dictionary);
    IDictionary* trailer = dom ? dom->GetTrailer() : nullptr;
    if (IObject* root = trailer ? trailer->Get("Root") : nullptr) {
      // Data gets a copy of the trailer's reference to the catalog. If Root is missing or not a
      // reference, the element is added without Data.
      if (root->GetType() == ObjectIndirect) added->Set("Data", root->Clone(factory, nullptr));
    }
    references->Add(added);
    result = added;
  }
  if (!result) return nullptr;
  // As with the signatures, an object already attached to the dictionary is used again instead of
  // a second one being made.
  CSignatureReference* reference = GetAttachedObject<CSignatureReference>(result);
  if (!reference) reference = new CSignatureReference(result);
  return ISmartPtr<CSignatureReference>(reference);
}

ISmartPtr<IRawProps> CSignature::GetBuildProperties(bool create, bool remove) {
  return RawPropsOf(GetDictionary(), "Prop_Build", create, remove);
}

ISmartPtr<IStr> CSignature::GetSignerName() {
  GetStatus();
  return m_certificate ? m_certificate->GetSubjectName() : nullptr;
}

ISmartPtr<CCryptoCert> CSignature::GetCertificate() {
  GetStatus();
  return m_certificate;
}

int32_t CSignature::GetTimestampState() {
  GetStatus();
  return m_timestampState;
}

ISmartPtr<CCryptoCert> CSignature::GetTimestampCertificate() {
  GetStatus();
  return m_timestampCertificate;
}

// `date` is written only when the timestamp was verified; on false the caller's value stays as it
// was.
bool CSignature::GetTimestampTimeUtc(DateRecord& date) {
  GetStatus();
  if (m_timestampState != TimestampVerified) return false;
  date = m_timestampTime;
  return true;
}

// A verified timestamp takes precedence over M, which is only the signer's own statement. M is
// used when there is no timestamp, when it was not verified, or when the dictionary is still
// unsigned; in other states the answer is false.
bool CSignature::GetSigningTime(DateRecord& date) {
  GetStatus();
  if (m_timestampState == TimestampVerified) {
    // The token's time is UTC: read as a "D:" date with a zero offset into the local zone.
    const AString text = FormatDateString(m_timestampTime, true, DateZone::Fixed(0));
    date = ParseDateString(text);
    return true;
  }
  if (m_timestampState == TimestampNone || m_timestampState == TimestampUnverified ||
      m_status == SignatureUnsigned) {
    IString* m = GetDictionary()->GetString("M");
    if (!m) return false;
    date = ParseDateString(m->GetValue());
    // A year of 0 counts as an unreadable date. `date` has been overwritten by then, even though
    // the result is false.
    return date.year != 0;
  }
  return false;
}

// Stores what Prepare and SignBytes need and puts this signature on the form's list of pending
// ones. Nothing is signed here; that happens during the save.
void CSignature::SetSigner(CCryptoCert* certificate, CCryptoKey* key, int32_t subFilter, int32_t digest,
                           bool incremental, const char16_t* filterName) {
  RequireUnsigned();
  if (m_field) {
    IObject* value = m_field->Get("V");
    // The field must refer to its signature dictionary as an indirect object. Verification asks
    // for the same, because it looks up the dictionary's own cross-reference entry.
    if (!value || value->GetType() != ObjectIndirect) ThrowEngineError(ErrorAccessDenied);
  }
  bool accepted = false;
  switch (subFilter) {
    case SubFilterX509RsaSha1:
    case SubFilterPkcs7Sha1:
      // Both of these forms are tied to SHA-1, so any other digest is refused instead of being
      // replaced silently.
      accepted = digest == DigestSHA1 && certificate;
      break;
    case SubFilterPkcs7Detached:
    case SubFilterCadesDetached:
      accepted = digest >= DigestSHA1 && digest <= DigestSHA512 && certificate;
      break;
    case SubFilterRfc3161:
      // A document timestamp is signed by the timestamp server, so a certificate or key passed
      // along is an error.
      accepted = digest >= DigestSHA1 && digest <= DigestSHA512 && !certificate && !key;
      break;
    default:
      break;
  }
  if (!accepted) ThrowEngineError(ErrorInvalidParam);
  if (certificate) {
    if (key) {
      // The key is attached to the caller's certificate object and not kept separately. Without a
      // key argument the certificate must already have one.
      certificate->SetPrivateKey(key);
    } else if (!certificate->GetPrivateKey()) {
      ThrowEngineError(ErrorInvalidParam);
    }
  }
  CDom* dom = DomOf(GetDictionary());
  CFormFields* form = dom ? dom->GetDocProps()->GetFormFields() : nullptr;
  // The list of pending signatures lives in the form, so a document without form fields cannot
  // take a signer.
  if (!form) ThrowEngineError(ErrorInvalidUse);

  // The choices are stored only after all checks have passed; a refused call leaves the earlier
  // ones in place.
  m_digest = digest;
  m_subFilter = subFilter;
  if (filterName && *filterName) m_filterName = filterName;
  m_certificate.Assign(certificate);

  tq_vector<ISmartPtr<CSignature>>& pending = form->GetPendingSignatures();
  // An incremental request starts an empty list with a null entry, so code that walks the list has
  // to expect one. If signatures are already pending, the flag adds nothing.
  if (incremental && pending.empty()) pending.emplace_back();
  // A second call for the same signature moves it to the end of the list instead of listing it
  // twice. The null entry survives, as it never equals `this`.
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [this](const ISmartPtr<CSignature>& s) { return s.Get() == this; }),
                pending.end());
  pending.emplace_back(this);
  form->SetModified(true);
  dom->SetModified(1);
}

// Has to follow SetSigner, because the check of the sub-filter below needs the choice made there.
// The digest given here is for the timestamp of a signature; a document timestamp uses the digest
// from SetSigner instead.
void CSignature::SetTimestampServer(const char16_t* address, const char16_t* user, const char16_t* password,
                                    bool useHttps, int32_t timestampDigest) {
  if (!address || !*address || (timestampDigest != DigestSHA1 && timestampDigest != DigestSHA256))
    ThrowEngineError(ErrorInvalidParam);
  if (m_subFilter < SubFilterPkcs7Sha1 || m_subFilter > SubFilterRfc3161) ThrowEngineError(ErrorInvalidUse);
  // A user name without a password, or the reverse, is not an error: both are dropped and the
  // server is asked without a login.
  const bool both = user && *user && password && *password;
  // A password never goes over a plain connection.
  if (both) {
    const WString text(address);
    const bool https = text.rfind(u"https://", 0) == 0 || (text.find(u"://") == WString::npos && useHttps);
    if (!https) ThrowEngineError(ErrorInvalidParam);
  }
  m_timestampServer = address;
  m_timestampDigest = timestampDigest;
  m_useHttps = useHttps;
  // An earlier password is wiped before the new one is stored, and also when the new call brings
  // none.
  WipePassword();
  m_timestampUser.clear();
  if (both) {
    m_timestampUser = user;
    m_timestampPassword = password;
  }
}

// Estimates the room for the signature value, which has to be fixed before the value exists.
// SignBytes throws if the value turns out larger, so the estimate leans to the high side.
uint32_t CSignature::GetContentsSize() {
  if (const uint32_t forced = g_reservedOverride.load()) return forced;
  const bool server = !m_timestampServer.empty();
  uint64_t size = 0;
  if (m_subFilter == SubFilterRfc3161) {
    size = 8192;
  } else if (m_certificate) {
    size = CCryptoCert::EstimateSignatureSize(m_certificate.Get(), m_subFilter ? m_subFilter : 4,
                                              m_digest ? m_digest : DigestSHA256);
    // The certificate's estimate has a floor. An estimate of 3000 becomes 4096 without a server;
    // with one it becomes 8192, and the timestamp room brings it to 24576.
    size = std::max<uint64_t>(size, server ? 8192 : 4096);
  } else {
    size = server ? 8192 : 4096;
  }
  if (server) size += kTimestampRoom;
  // Capped at 1 MiB, which also makes the cast to 32 bits lossless.
  return static_cast<uint32_t>(std::min<uint64_t>(size, 1u << 20));
}

// Fills the dictionary for the coming save; SignBytes relies on the SubFilter written here. The
// entries have to be in place before the file's bytes are hashed, since they are part of what is
// signed.
void CSignature::Prepare() {
  // Stays invalid until SignBytes succeeds, so an interrupted save never looks signed. It also
  // keeps GetStatus from starting a verification and makes the setters refuse changes.
  m_status = SignatureInvalid;
  m_timestampState = TimestampUnknown;
  LogAt(5, "Prepare signature");
  IDictionary* dictionary = GetDictionary();
  IObjectFactory* factory = dictionary->GetObjectFactory();
  const char* type = m_subFilter == SubFilterRfc3161 ? "DocTimeStamp" : "Sig";
  IName* storedType = dictionary->GetName("Type");
  if (!storedType || storedType->GetValue() != type)
    dictionary->Set("Type", factory->CreateName(type, false, false));
  dictionary->Set("M", factory->CreateString(FormatCurrentDate(), false, false));

  // Remains null when the chosen form and digest do not go together or no signer was set.
  const char* subFilter = nullptr;
  const char* filter = "Adobe.PPKLite";
  switch (m_subFilter) {
    case SubFilterX509RsaSha1:
      if (m_digest == DigestSHA1) subFilter = "adbe.x509.rsa_sha1";
      break;
    case SubFilterPkcs7Sha1:
      // The comma joins both assignments under the one condition; the filter name changes only
      // together with the sub-filter.
      if (m_digest == DigestSHA1) subFilter = "adbe.pkcs7.sha1", filter = "Adobe.PPKMS";
      break;
    case SubFilterPkcs7Detached:
      if (m_digest >= DigestMD5 && m_digest <= DigestSHA512) subFilter = "adbe.pkcs7.detached";
      break;
    case SubFilterCadesDetached:
      if (m_digest >= DigestMD5 && m_digest <= DigestSHA512) subFilter = "ETSI.CAdES.detached";
      break;
    case SubFilterRfc3161:
      // The ranges are hashed with the signature's digest and the request names it.
      if (m_digest >= DigestSHA1 && m_digest <= DigestSHA512 && !m_timestampServer.empty())
        subFilter = "ETSI.RFC3161";
      break;
    default:
      break;
  }
  if (!subFilter) {
    // The missing SubFilter is the signal to SignBytes to return without a value.
    dictionary->Remove("Filter");
    dictionary->Remove("SubFilter");
    return;
  }
  // A name given to SetSigner wins over the default that belongs to the sub-filter.
  const AString filterName = m_filterName.empty() ? AString(filter) : WideToUtf8(m_filterName);
  dictionary->Set("Filter", factory->CreateName(filterName, false, false));
  dictionary->Set("SubFilter", factory->CreateName(subFilter, false, false));
  if (m_certificate) {
    ISmartPtr<IStr> name = m_certificate->GetSubjectName();
    if (name) dictionary->Set("Name", factory->CreateTextString(name->GetText(), false));
  }
  if (m_subFilter == SubFilterX509RsaSha1 && m_certificate) {
    // The chain goes with the signature, the signer's certificate first, so that a validator
    // that trusts only the root can build it.
    IArray* chain = factory->CreateArray(false);
    ISmartPtr<ICryptoCert> at(m_certificate.Get());
    // Follows the issuers upwards until one is missing or has no encoded form. The limit on the
    // count also ends a chain whose certificates lead back to each other.
    for (; at && chain->GetCount() < kMaxChain; at = at->GetIssuerCertificate()) {
      auto* cert = dynamic_cast<CCryptoCert*>(at.Get());
      ByteBuffer der;
      if (cert) cert->CopyEncoded(der);
      if (der.IsEmpty()) break;
      chain->Add(factory->CreateString(der.ToString(), false, false));
    }
    // Several certificates go in as an array, a single one as a plain string. VerifyChecked reads
    // both forms.
    if (chain->GetCount() > 1)
      dictionary->Set("Cert", chain);
    else if (chain->GetCount() == 1)
      dictionary->Set("Cert", chain->GetAt(0)->Clone(factory, nullptr));
    else
      dictionary->Remove("Cert");
  } else {
    // The other forms carry their certificates inside the signature value, so an old Cert entry
    // must not stay behind.
    dictionary->Remove("Cert");
  }
  if (IDictionary* field = m_field) {
    // A field with kids leaves the annotation entries to its widgets, so P, Rect and the rest go
    // to the first kid. A field without kids is its own widget.
    IArray* kids = field->GetArray("Kids");
    if (kids && kids->GetCount() > 0)
      if (IDictionary* first = kids->GetDictionaryAt(0)) field = first;
    if (!field->Get("P")) {
      CDom* dom = DomOf(dictionary);
      IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
      IPagesEx* pages = collections ? collections->GetPages() : nullptr;
      if (pages && !pages->GetPageDictionaries().empty()) {
        // A field that is on no page yet is placed on the first one.
        IDictionary* page = pages->GetPageDictionaries()[0];
        field->Set("Type", factory->CreateName("Annot", false, false));
        field->Set("Subtype", factory->CreateName("Widget", false, false));
        field->Set("P", factory->CreateReference(page));
        // The page lists its widget, so that page edits, copies and annotation lists find it.
        IArray* annots = page->GetArray("Annots");
        if (!annots) {
          annots = factory->CreateArray(false);
          page->Set("Annots", annots);
        }
        // An Annots array that already refers to the widget is left alone, so repeated saves do
        // not list it twice.
        bool listed = false;
        for (uint32_t i = 0; i < annots->GetCount() && !listed; ++i) listed = annots->GetDictionaryAt(i) == field;
        if (!listed) annots->Add(factory->CreateReference(field));
      }
    }
    if (!field->Get("Rect")) {
      IArray* rect = factory->CreateArray(false);
      // Four zeros make an empty rectangle: the widget has no visible area until someone gives it
      // one.
      for (int i = 0; i < 4; ++i) rect->Add(factory->CreateInteger(0));
      field->Set("Rect", rect);
    }
  }
}

// Hashes everything outside the gap and leaves the signature value in `out`. The stream must
// already hold the finished file, with only the gap open, because a later change to any other byte
// would break the hash. The callers wipe the password afterwards.
void CSignature::SignBytes(IStream* stream, uint64_t contentsStart, uint64_t contentsEnd, ByteBuffer& out) {
  IDictionary* dictionary = GetDictionary();
  // Prepare removed SubFilter because the choices did not fit; `out` stays empty and nothing is
  // signed.
  if (!dictionary->GetName("SubFilter")) return;
  LogAt(5, "Sign doc");
  const uint64_t size = stream->GetSize();
  if (contentsEnd > size || contentsStart >= contentsEnd) ThrowEngineError(ErrorOutOfRange);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IArray* range = factory->CreateArray(false);
  // The gap includes both brackets of the hexadecimal string. With 1000 bytes and a gap from 400
  // to 600 the array is 0 400 600 400.
  for (uint64_t v : {uint64_t{0}, contentsStart, contentsEnd, size - contentsEnd})
    range->Add(factory->CreateNumeric(static_cast<double>(v), true, false));
  dictionary->Set("ByteRange", range);
  m_timestampState = TimestampNone;
  Ranges ranges;
  ranges.length[0] = contentsStart;
  ranges.offset[1] = contentsEnd;
  ranges.length[1] = size - contentsEnd;

  ByteBuffer hash;
  DigestRanges(stream, ranges, m_digest, hash);
  const char16_t* user = m_timestampUser.empty() ? nullptr : m_timestampUser.c_str();
  const char16_t* password = m_timestampPassword.empty() ? nullptr : m_timestampPassword.c_str();
  if (m_subFilter == SubFilterRfc3161) {
    // The server signs the hash of the ranges directly. If the request fails, the value is left
    // empty and the status stays invalid, but no exception is thrown.
    if (CCryptoCert::GetDocumentTimestamp(hash, out, m_timestampTime, m_timestampServer.c_str(), user,
                                          password, m_useHttps, m_digest)) {
      m_timestampState = TimestampVerified;
      m_status = SignatureValid;
    } else {
      out.Clear();
    }
  } else {
    bool signedOk = false;
    if (m_subFilter == SubFilterX509RsaSha1)
      signedOk = CCryptoCert::SignPkcs1(hash, m_certificate.Get(), out);
    else
      signedOk = CCryptoCert::SignPkcs7(hash, m_certificate.Get(), out, m_subFilter, m_digest);
    // Unlike a missing timestamp, a failed signature ends the save with an exception.
    if (!signedOk) ThrowEngineError(ErrorInvalidUse);
    m_status = SignatureValid;
    // The timestamp is added to a signature that is already complete. If the server fails, the
    // signature stays valid without one and the state remains TimestampNone.
    if (!m_timestampServer.empty() &&
        CCryptoCert::AddSignatureTimestamp(out, m_timestampTime, m_timestampServer.c_str(), user, password,
                                           m_useHttps, m_timestampDigest))
      m_timestampState = TimestampVerified;
  }
  // A value cut to its room would be no signature: the save fails, and the choices stay for
  // the next one.
  if (uint64_t{out.Size()} * 2 > contentsEnd - contentsStart - 2) {
    // Each byte takes two hexadecimal digits and the brackets take two characters: a gap of 200
    // leaves 198, so 99 bytes fit and 100 do not. The status set above has to be taken back before
    // the throw.
    m_status = SignatureInvalid;
    ThrowEngineError(ErrorOutOfRange);
  }
  LogAt(5, "Signed!");
  // Cleared only after success. From here on SetTimestampServer refuses calls.
  m_subFilter = SubFilterNone;
}

// The variant that returns the value as a stream; SignStream returns the same bytes as a string.
// Both wipe the password whether signing succeeds or throws, so after a failure it has to be set
// again before another attempt.
void CSignature::Sign(IStream* stream, uint64_t contentsStart, uint64_t contentsEnd,
                      ISmartPtr<IStream>& signature) {
  ByteBuffer out;
  try {
    SignBytes(stream, contentsStart, contentsEnd, out);
  } catch (...) {
    WipePassword();
    throw;
  }
  WipePassword();
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (!out.IsEmpty()) memory->Write(out.Data(), out.Size());
  // Back to the start, so that the caller reads the value from its first byte. The stream is empty
  // when nothing was signed.
  memory->Rewind();
  signature = ISmartPtr<IStream>(memory.Get());
}

void CSignature::SignStream(IStream* output, uint64_t contentsPosition, uint64_t contentsEnd,
                            AString& signature) {
  ByteBuffer out;
  try {
    SignBytes(output, contentsPosition, contentsEnd, out);
  } catch (...) {
    WipePassword();
    throw;
  }
  WipePassword();
  signature = out.ToString();
}

// Gives the raw signature value, zero padding included. Without encryption the parsed string is
// used; in an encrypted document the bytes are read from the gap in the file, where they stand as
// they were written.
void CSignature::GetContentsBytes(ByteBuffer& out) {
  IDictionary* dictionary = GetDictionary();
  CDom* dom = DomOf(dictionary);
  const bool encrypted = dom && dom->GetSecurity().GetDetectedKind() != 0;
  if (!encrypted) {
    IString* contents = dictionary->GetString("Contents");
    if (!contents) ThrowEngineError(ErrorInvalidFormat);
    out.Assign(contents->GetValue().data(), static_cast<uint32_t>(contents->GetValue().size()));
    return;
  }
  ISmartPtr<IStream>* holder = dom->GetSourceStreamHolder();
  IStream* source = holder ? holder->Get() : nullptr;
  IArray* range = dictionary->GetArray("ByteRange");
  Ranges ranges;
  if (!source || !ReadRanges(range, source->GetSize(), ranges)) ThrowEngineError(ErrorInvalidFormat);
  const uint64_t start = ranges.length[0];
  // ReadRanges has made sure that the gap is not empty; the limit keeps the buffer small whatever
  // the ranges say.
  const uint64_t length = std::min<uint64_t>(ranges.offset[1] - start, 204800);
  std::unique_ptr<uint8_t[]> text(new uint8_t[length]);
  source->Seek(start, SeekFromStart);
  if (source->Read(text.get(), static_cast<uint32_t>(length)) != length) ThrowEngineError(ErrorInvalidFormat);
  if (!DecodeGap(text.get(), length, out)) ThrowEngineError(ErrorInvalidFormat);
}

// Judges only the signer's certificate, not whether the signed bytes are intact. A caller that
// wants both has to look at GetStatus as well, since an invalid signature can still have a trusted
// signer.
bool CSignature::VerifyTrust(const tq_vector<CCryptoCert*>& extra, AString& reason, bool* timestampTrusted) {
  GetStatus();
  reason.clear();
  if (timestampTrusted) *timestampTrusted = false;
  // Filled during verification, with the signer's certificate first.
  if (m_messageCertificates.empty()) {
    reason = "no signer certificate";
    return false;
  }
  // The application's trusted identities, then the caller's.
  tq_vector<ISmartPtr<CCryptoCert>> anchors;
  if (CApp* app = CApp::Instance()) {
    if (ITrustedIdentities* store = app->GetSettings()->GetTrustedIdentities()) {
      for (int32_t i = 0, count = store->GetCount(); i < count; ++i) {
        ISmartPtr<CCryptoCert> stored;
        try {
          store->GetAt(stored, i);
        } catch (const IException& e) {
          // Removed meanwhile.
          if (e.GetCode() != ErrorOutOfRange) throw;
          break;
        }
        if (stored) anchors.push_back(stored);
      }
    }
  }
  for (CCryptoCert* anchor : extra)
    if (anchor) anchors.emplace_back(anchor);
  // These vectors hold bare pointers into the certificate objects. `anchors` and
  // m_messageCertificates keep those objects alive until the check is done, so neither may change
  // in between.
  tq_vector<const Encoders::CX509*> trusted, untrusted;
  for (const ISmartPtr<CCryptoCert>& anchor : anchors) {
    if (!anchor) continue;
    try {
      // A certificate that cannot be parsed is left out; one damaged entry in the store must not
      // block the check against the others.
      trusted.push_back(&anchor->GetParsed());
    } catch (const IException&) {
    }
  }
  // Starts at 1 because entry 0 is the signer. The rest come from the signature itself, so they
  // may only help to build the chain and never end it as an anchor.
  for (size_t i = 1; i < m_messageCertificates.size(); ++i) {
    try {
      untrusted.push_back(&m_messageCertificates[i]->GetParsed());
    } catch (const IException&) {
    }
  }
  const Encoders::CX509* signer = nullptr;
  try {
    signer = &m_messageCertificates[0]->GetParsed();
  } catch (const IException&) {
    reason = "no signer certificate";
    return false;
  }
  const Encoders::CX509* authority = nullptr;
  // The authority and its time are passed on only for a verified timestamp; otherwise both stay
  // null and the check gets no proven time.
  if (m_timestampState == TimestampVerified && m_timestampCertificate) {
    try {
      authority = &m_timestampCertificate->GetParsed();
    } catch (const IException&) {
    }
  }
  const Encoders::SignerTrust trust = Encoders::CheckSignerTrust(*signer, trusted, untrusted, authority,
                                                                 authority ? &m_timestampTime : nullptr);
  if (timestampTrusted) *timestampTrusted = trust.timestampTrusted;
  if (trust.reason) reason = trust.reason;
  return trust.trusted;
}

int32_t CSignature::Verify() {
  if (m_status != SignatureUnknown) return m_status;
  LogAt(5, "Verify signature");
  // Set before the work starts, so that a call of GetStatus on the way cannot begin a second
  // verification.
  m_status = SignatureInvalid;
  try {
    m_status = VerifyChecked();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const IException& e) {
    // Lack of memory says nothing about the signature and goes up to the caller. Other engine
    // errors mean damaged data and become SignatureInvalid.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    LogAt(2, "Signature not verified: damaged signature data");
    m_status = SignatureInvalid;
  }
  // VerifyChecked may give up before it has read the signer; this fills in what is missing, for
  // display only, and leaves the status alone.
  if (m_status == SignatureInvalid && (!m_certificate || m_digest == DigestNone)) TakeSignerOfInvalid();
  return m_status;
}

void CSignature::TakeCertificates(const Encoders::CPkcs7& message) {
  // The signer's certificate, then the message's others as its chain.
  ByteBuffer signerDer;
  // Without a signer's certificate the fields keep what they had.
  if (!Encoders::GetSignerCertificate(message, signerDer, 0)) return;
  m_certificate = CertOf(signerDer);
  m_messageCertificates = {m_certificate};
  tq_vector<ByteBuffer> all;
  Encoders::GetCertificates(message, all);
  CCryptoCert* last = m_certificate.Get();
  for (const ByteBuffer& der : all) {
    // The signer's own certificate is not repeated, and at most ten others are kept beside it.
    if (der == signerDer || m_messageCertificates.size() > 10) continue;
    ISmartPtr<CCryptoCert> other = CertOf(der);
    // Each certificate is linked to the one before it in the order of the message; issuer names
    // are not compared here.
    last->SetChainCert(other.Get());
    last = other.Get();
    m_messageCertificates.push_back(other);
  }
}

void CSignature::TakeSignerOfInvalid() {
  // An invalid signature still names who signed it and with which digest, as its value says.
  try {
    const int32_t code = GetSubFilterCode();
    if (code == SubFilterX509RsaSha1) {
      // The sub-filter's name fixes the digest, so it need not be read from the value.
      m_digest = DigestSHA1;
      IObject* cert = GetDictionary()->GetResolved("Cert");
      if (cert && cert->GetType() == ObjectArray) cert = static_cast<IArray*>(cert)->GetResolvedAt(0);
      if (!m_certificate && cert && cert->GetType() == ObjectString)
        m_certificate = CertOf(ByteBuffer(static_cast<IString*>(cert)->GetValue()));
      return;
    }
    if (code < SubFilterPkcs7Sha1 || code > SubFilterRfc3161) return;
    ByteBuffer value;
    GetContentsBytes(value);
    Encoders::CPkcs7 message;
    message.LoadDer(value);
    // What verification has already found is kept; only missing parts are filled in.
    if (!m_certificate) TakeCertificates(message);
    if (m_digest == DigestNone) m_digest = Encoders::GetSignerDigestCode(message);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const IException& e) {
    // Data too damaged to name a signer is no error here: the fields just stay empty.
    if (e.GetCode() == ErrorOutOfMemory) throw;
  }
}

// Checks the layout of the file first and the cryptography afterwards, because a correct hash
// proves little if the ranges or the dictionary are not where they should be. Returns
// SignatureInvalid for most failures; engine exceptions from the decoders are turned into the same
// by Verify.
int32_t CSignature::VerifyChecked() {
  IDictionary* dictionary = GetDictionary();
  CDom* dom = DomOf(dictionary);
  ISmartPtr<IStream>* holder = dom ? dom->GetSourceStreamHolder() : nullptr;
  IStream* source = holder ? holder->Get() : nullptr;
  // A document without a source file has no bytes that could be checked.
  if (!source) return SignatureInvalid;
  const uint64_t fileSize = source->GetSize();
  Ranges ranges;
  if (!ReadRanges(dictionary->GetArray("ByteRange"), fileSize, ranges)) return SignatureInvalid;

  // The gap must be exactly the hexadecimal string, and Contents a direct string equal to it.
  const uint64_t gapStart = ranges.length[0];
  const uint64_t gapLength = ranges.offset[1] - gapStart;
  // Tested before the buffer is allocated, because the length comes from the file and could be
  // huge.
  if (gapLength > kMaxGap) return SignatureInvalid;
  std::unique_ptr<uint8_t[]> gap(new uint8_t[gapLength]);
  source->Seek(gapStart, SeekFromStart);
  if (source->Read(gap.get(), static_cast<uint32_t>(gapLength)) != gapLength) return SignatureInvalid;
  ByteBuffer value;
  if (!DecodeGap(gap.get(), gapLength, value)) return SignatureInvalid;
  gap.reset();
  IObject* rawContents = dictionary->Get("Contents");
  // Read with Get, not GetResolved, as the value must stand in the dictionary itself.
  if (!rawContents || rawContents->GetType() != ObjectString) return SignatureInvalid;
  const bool encrypted = dom->GetSecurity().GetDetectedKind() != 0;
  // In an encrypted document the parsed string is not compared; the value decoded from the gap is
  // the one verified in either case.
  if (!encrypted) {
    const AString& contents = static_cast<IString*>(rawContents)->GetValue();
    // The padding after the value is zeros that the parser kept or dropped alike.
    AString decoded = value.ToString();
    AString stored = contents;
    while (!decoded.empty() && decoded.back() == 0) decoded.pop_back();
    while (!stored.empty() && stored.back() == 0) stored.pop_back();
    if (decoded != stored) return SignatureInvalid;
  }
  // The dictionary itself must lie in the signed part before the gap.
  const uint32_t objNum = dictionary->GetObjNum();
  // A direct dictionary has no cross-reference entry of its own, so its position could not be
  // checked.
  if (objNum == 0) return SignatureInvalid;
  {
    CXRefSlot* slot = dom->GetXRefTable().FindEntry(objNum, 0);
    // Only a plain object in use has a file offset to compare; free and compressed entries are
    // refused.
    if (!slot || slot->entry.GetKind() != CXRefEntry::KindInUse) return SignatureInvalid;
    // Entry offsets count from the file header, the gap from the start of the stream. A dictionary
    // that starts at or after the gap is not the one around it.
    if (slot->entry.GetOffset() + dom->GetHeaderOffset() >= gapStart) return SignatureInvalid;
  }
  // The value is one DER (or BER) element; the zeros after it are padding, which the
  // decoders leave unread.
  bool empty = true;
  for (uint32_t i = 0; i < value.Size() && empty; ++i) empty = value[i] == 0;
  // A gap of nothing but zeros is reserved room that was never filled.
  if (empty) return SignatureInvalid;

  // 1 when the second range reaches the end of the file, 0 when something was appended later. It
  // is added to SignatureValidChanged below, which relies on the status for an unchanged file
  // being numbered one higher.
  const int32_t whole = ranges.offset[1] + ranges.length[1] == fileSize ? 1 : 0;
  const int32_t code = GetSubFilterCode();
  if (code == SubFilterX509RsaSha1) {
    m_digest = DigestSHA1;
    IObject* certObject = dictionary->GetResolved("Cert");
    IString* first = nullptr;
    IArray* array = nullptr;
    if (certObject && certObject->GetType() == ObjectString) {
      first = static_cast<IString*>(certObject);
    } else if (certObject && certObject->GetType() == ObjectArray) {
      array = static_cast<IArray*>(certObject);
      first = array->GetCount() > 0 ? array->GetStringAt(0) : nullptr;
    }
    // This form has no certificate in its value, so without Cert there is no key to check with.
    if (!first) return SignatureInvalid;
    ByteBuffer hash;
    DigestRanges(source, ranges, DigestSHA1, hash);
    const ByteBuffer der(first->GetValue());
    // The value is the signature, bare or in an OCTET STRING, padded with zeros.
    const uint64_t element = DerElementLength(value);
    ByteBuffer wrapped, bare;
    if (element && element <= value.Size()) wrapped.Assign(value.Data(), static_cast<uint32_t>(element));
    AString trimmed = value.ToString();
    while (!trimmed.empty() && trimmed.back() == 0) trimmed.pop_back();
    bare.Assign(trimmed.data(), static_cast<uint32_t>(trimmed.size()));
    // 0x04 is the tag of an OCTET STRING, but a bare signature may begin with that byte too. If
    // the wrapped reading fails, the bare one is therefore still tried.
    if (!(value[0] == 0x04 && !wrapped.IsEmpty() && Encoders::RsaVerifyDigest(der, wrapped, hash, true)) &&
        !Encoders::RsaVerifyDigest(der, bare, hash, false))
      return SignatureInvalid;
    m_timestampState = TimestampNone;
    m_certificate = CertOf(der);
    m_messageCertificates = {m_certificate};
    // The others, in order, are the signer's chain.
    CCryptoCert* last = m_certificate.Get();
    // Starts after the signer and stops at the first element that is no string; array and limit
    // together allow ten certificates, the signer included.
    for (uint32_t i = 1; array && i < array->GetCount() && i < kMaxChain; ++i) {
      IString* next = array->GetStringAt(i);
      if (!next) break;
      ISmartPtr<CCryptoCert> issuer = CertOf(ByteBuffer(next->GetValue()));
      last->SetChainCert(issuer.Get());
      last = issuer.Get();
      m_messageCertificates.push_back(issuer);
    }
    return SignatureValidChanged + whole;
  }
  if (code == SubFilterRfc3161) {
    Encoders::CPkcs7 token;
    token.LoadDer(value);
    m_digest = Encoders::GetSignerDigestCode(token);
    // The ranges are hashed with the imprint's own algorithm, through the bounded buffer.
    const int32_t imprint = Encoders::GetTimestampImprintDigest(value);
    // An MD5 imprint or an unknown one is refused before MakeHasher is reached.
    if (imprint < DigestSHA1 || imprint > DigestSHA512) return SignatureInvalid;
    ByteBuffer hash;
    DigestRanges(source, ranges, imprint, hash);
    ByteBuffer tsa;
    DateRecord time{};
    // No result is looked at here: a failure has to arrive as an exception, which Verify turns
    // into SignatureInvalid. The fields below are therefore set only after success.
    Encoders::VerifyDocumentTimestampDigest(value, hash, time, &tsa);
    m_timestampTime = time;
    m_timestampState = TimestampVerified;
    if (!tsa.IsEmpty()) {
      m_timestampCertificate = CertOf(tsa);
      // The timestamp authority is the signer of such a signature, so both getters return the same
      // certificate.
      m_certificate = m_timestampCertificate;
      m_messageCertificates = {m_certificate};
    }
    // Later updates are not covered by the time stamp either.
    return SignatureValidChanged + whole;
  }
  if (code < SubFilterPkcs7Sha1 || code > SubFilterCadesDetached) return SignatureInvalid;

  Encoders::CPkcs7 message;
  try {
    message.LoadDer(value);
  } catch (const IException&) {
    return SignatureInvalid;
  }
  // Digest and certificates are taken before the check, so that a signature that fails it can
  // still name its signer.
  m_digest = Encoders::GetSignerDigestCode(message);
  TakeCertificates(message);
  bool valid = false;
  if (code == SubFilterPkcs7Sha1) {
    ByteBuffer hash, content;
    DigestRanges(source, ranges, DigestSHA1, hash);
    // In this form the message carries the SHA-1 hash of the ranges as its content. Both parts are
    // needed: the content must equal the fresh hash, and the signature must cover that content.
    valid = Encoders::GetContent(message, content) && content == hash &&
            Encoders::VerifyPkcs7Signature(message, nullptr, 0);
  } else {
    if (m_digest < DigestSHA1 || m_digest > DigestSHA512) return SignatureInvalid;
    ByteBuffer hash;
    DigestRanges(source, ranges, m_digest, hash);
    // In the detached forms the message holds no content, so the hash of the ranges is passed in
    // from outside.
    valid = Encoders::VerifyPkcs7SignatureDigest(message, hash);
    // The CAdES form must also pass the check of its signing certificate; a good signature alone
    // is not enough.
    if (valid && code == SubFilterCadesDetached) valid = Encoders::CheckSigningCertificate(message);
  }
  if (!valid) return SignatureInvalid;
  int32_t status = SignatureValidChanged + whole;
  // Certified only when the catalog the signature covers names this dictionary as its DocMDP
  // signature: a later update that drops or changes Perms is one of the changes after signing.
  IDictionary* catalog = SignedCatalog(*dom, ranges.offset[1] + ranges.length[1]);
  IDictionary* perms = catalog ? catalog->GetDictionary("Perms") : nullptr;
  if (perms && NamesObject(perms->Get("DocMDP"), dictionary)) {
    IArray* references = dictionary->GetArray("Reference");
    // Perms alone is not enough: the signature must have a reference with the DocMDP method too,
    // or the status stays at plain valid.
    for (uint32_t i = references ? references->GetCount() : 0; i-- > 0;) {
      IDictionary* reference = references->GetDictionaryAt(i);
      IName* method = reference ? reference->GetName("TransformMethod") : nullptr;
      if (method && method->GetValue() == "DocMDP") {
        status = whole ? SignatureCertified : SignatureCertifiedChanged;
        break;
      }
    }
  }
  ByteBuffer tsa;
  DateRecord time{};
  // The timestamp's outcome is kept beside the status and does not change it: a valid signature
  // with a bad timestamp stays valid.
  m_timestampState = Encoders::VerifySignatureTimestamp(message, time, &tsa);
  if (m_timestampState == TimestampVerified) m_timestampTime = time;
  // Kept whenever a certificate was found, even if the timestamp was not verified; VerifyTrust
  // tests the state before using it.
  if (!tsa.IsEmpty()) m_timestampCertificate = CertOf(tsa);
  return status;
}

}  // namespace PDF
}  // namespace TQ
