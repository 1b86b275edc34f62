/*
 * Builds RFC 3161 time-stamp requests, turns replies into tokens, attaches tokens to PKCS#7
 * signers and verifies them later; it also writes and checks the signed attribute that names the
 * signing certificate. A request leaves its digest, algorithm and nonce in a TimestampQuery, and
 * the same query has to come back with the reply, since acceptance compares all three with the
 * token. Every path that accepts or verifies a token goes through CheckToken first, and then
 * compares the token's imprint with a digest or with data hashed here. Reply and request functions
 * mostly answer false, while document checks raise on failure, and the signature check reports a
 * status for a bad token.
 */
#include "engine/security/crypto/timestamps.h"

#include <openssl/ess.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "engine/security/crypto/der_reader.h"
#include "engine/security/crypto/openssl_support.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "platform/crypto/random.h"

namespace TQ::Encoders {

using namespace Ssl;

namespace {

// DER tags compared as whole bytes. 0xA4 is context-specific (0x80), constructed (0x20), number 4:
// the directoryName choice of a GeneralName.
constexpr uint8_t kSequence = 0x30, kOctetString = 0x04, kInteger = 0x02, kDirectoryName = 0xA4;

// The type is tested before d.sign is read because d is a union whose member depends on the type.
// Callers take null as "no signer", so an empty or unsigned message needs no test of its own.
PKCS7_SIGNER_INFO* FirstSignerOf(PKCS7* p7) {
  if (!p7 || Lib().OBJ_obj2nid(p7->type) != NID_pkcs7_signed || !p7->d.sign) return nullptr;
  return StackItem<PKCS7_SIGNER_INFO>(p7->d.sign->signer_info, 0);
}

// Unsigned attributes lie outside the signer's signature, which is why a token can be added to a
// finished signature. A null signer reads the same as a missing attribute.
const ASN1_TYPE* UnsignedValue(PKCS7_SIGNER_INFO* signer, int nid) {
  return signer ? Lib().PKCS7_get_attribute(signer, nid) : nullptr;
}

// The lengths are compared first, so memcmp never runs past the shorter value.
bool SameBytes(const ASN1_STRING* a, const ByteBuffer& b) {
  return a && static_cast<uint32_t>(Lib().ASN1_STRING_length(a)) == b.Size() &&
         std::memcmp(Lib().ASN1_STRING_get0_data(a), b.Data(), b.Size()) == 0;
}

// RFC 3161: the time-stamping key is for that purpose only, and says so critically.
bool IsTimestampSigner(X509* cert) {
  // The library sets critical to 1 only when the extension is present once and marked critical;
  // absent, repeated or non-critical ones give other values. The count of one refuses a
  // certificate that lists time stamping beside another purpose.
  const Platform::CryptoApi& ssl = Lib();
  int critical = 0;
  EkuPtr usage(
      static_cast<EXTENDED_KEY_USAGE*>(ssl.X509_get_ext_d2i(cert, NID_ext_key_usage, &critical, nullptr)));
  if (!usage || critical != 1 || StackCount(usage.get()) != 1) return false;
  return ssl.OBJ_obj2nid(StackItem<ASN1_OBJECT>(usage.get(), 0)) == NID_time_stamp;
}

// The checks every token must pass: one signer whose certificate the token carries and whose
// signature holds over the TSTInfo, and a time-stamping certificate. The TSTInfo and the signer
// certificate are handed out.
bool CheckToken(const CPkcs7& token, TstInfoPtr& info, X509*& signerCert) {
  // info and signerCert are filled before the last check has run, so callers may use them only
  // after true. The certificate is looked up in the token's own list and no caller frees it;
  // callers finish with it while their CPkcs7 is still alive.
  const Platform::CryptoApi& ssl = Lib();
  // This has to come first, as the next lines read d.sign without a test for null.
  if (!token.IsSigned()) return false;
  PKCS7* p7 = static_cast<PKCS7*>(token.GetHandle());
  if (StackCount(p7->d.sign->signer_info) != 1) return false;
  info.reset(ssl.PKCS7_to_TS_TST_INFO(p7));
  if (!info) return false;
  signerCert = FindSignerCert(p7->d.sign->cert, FirstSignerOf(p7));
  if (!signerCert || !IsTimestampSigner(signerCert)) return false;
  // Null data makes the check use the token's own content, the TSTInfo, so the imprint and time
  // read from info are the signed ones.
  return VerifyPkcs7Signature(token, nullptr, 0);
}

// Whether the TSTInfo's imprint is the digest of the bytes with the imprint's own algorithm.
bool ImprintOf(TS_TST_INFO* info, int& nid, const ASN1_OCTET_STRING*& hashed) {
  // Hands out the imprint's algorithm and hash without comparing them to anything; the callers do
  // that. False means a missing part or an algorithm whose digest code is below DigestSha1.
  const Platform::CryptoApi& ssl = Lib();
  TS_MSG_IMPRINT* imprint = ssl.TS_TST_INFO_get_msg_imprint(info);
  if (!imprint) return false;
  X509_ALGOR* algorithm = ssl.TS_MSG_IMPRINT_get_algo(imprint);
  hashed = ssl.TS_MSG_IMPRINT_get_msg(imprint);
  if (!algorithm || !hashed) return false;
  nid = ssl.OBJ_obj2nid(algorithm->algorithm);
  return DigestCodeOfNid(nid) >= DigestSha1;
}

bool ImprintMatches(TS_TST_INFO* info, const void* data, size_t size) {
  int nid = 0;
  const ASN1_OCTET_STRING* hashed = nullptr;
  ByteBuffer digest;
  // The order matters: ImprintOf sets nid and hashed, which the two calls after it read. The data
  // is hashed with the algorithm the token names, so the caller need not know it.
  return ImprintOf(info, nid, hashed) && DigestByNid(data, size, digest, nid) && SameBytes(hashed, digest);
}

bool GenTimeOf(TS_TST_INFO* info, DateRecord& date) {
  return AsnTimeToDate(Lib().TS_TST_INFO_get_time(info), date);
}

// Fills the query only once the request is encoded, so a false result leaves it as it was. The
// nonce and imprint are kept next to the DER because AcceptTimestampReply compares the token with
// them.
bool MakeQuery(const ByteBuffer& digest, int32_t digestCode, TimestampQuery& query) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  if (digestCode < DigestSha1 || digestCode > DigestSha512) return false;
  const int nid = DigestNidOf(digestCode);
  const EVP_MD* md = DigestOfNid(nid);
  // The digest must have exactly the length of its algorithm, 32 bytes for SHA-256, so a digest
  // passed with the wrong code is refused here and not by the time-stamping server.
  if (!md || digest.Size() != static_cast<uint32_t>(ssl.EVP_MD_get_size(md))) return false;
  uint8_t nonce[8];
  if (!Platform::FillRandom(nonce, sizeof nonce)) return false;
  // Clearing the top bit avoids a leading zero byte in the INTEGER, and setting the next one keeps
  // the first byte from being zero and dropped. 0x00 becomes 0x40 and 0xFF becomes 0x7F, which
  // leaves 62 random bits.
  nonce[0] = static_cast<uint8_t>((nonce[0] & 0x7F) | 0x40);  // positive, always eight bytes
  TsReqPtr request(ssl.TS_REQ_new());
  ImprintPtr imprint(ssl.TS_MSG_IMPRINT_new());
  AlgorPtr algorithm(ssl.X509_ALGOR_new());
  BignumPtr number(ssl.BN_bin2bn(nonce, sizeof nonce, nullptr));
  if (!request || !imprint || !algorithm || !number) return false;
  IntegerPtr nonceValue(ssl.BN_to_ASN1_INTEGER(number.get(), nullptr));
  // The TS setters copy what they are given, so the smart pointers still own and free their
  // objects. The certificate request flag is needed because CheckToken looks for the signer's
  // certificate inside the token and fails without it.
  if (!nonceValue || ssl.X509_ALGOR_set0(algorithm.get(), ssl.OBJ_nid2obj(nid), V_ASN1_NULL, nullptr) != 1 ||
      ssl.TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
      ssl.TS_MSG_IMPRINT_set_msg(imprint.get(), const_cast<uint8_t*>(digest.Data()),
                                 static_cast<int>(digest.Size())) != 1 ||
      ssl.TS_REQ_set_version(request.get(), 1) != 1 ||
      ssl.TS_REQ_set_msg_imprint(request.get(), imprint.get()) != 1 ||
      ssl.TS_REQ_set_nonce(request.get(), nonceValue.get()) != 1 ||
      ssl.TS_REQ_set_cert_req(request.get(), 1) != 1)
    return false;
  // With a null pointer the library allocates the output itself, so it must be released with the
  // library's own free.
  unsigned char* der = nullptr;
  const int size = ssl.i2d_TS_REQ(request.get(), &der);
  if (size <= 0 || !der) return false;
  query.der.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
  query.digestNid = nid;
  query.imprint = digest;
  query.nonce.Assign(nonce, sizeof nonce);
  return true;
}

// One ESS certificate identifier: its hash algorithm (SHA-1 for version 1, SHA-256 when a
// version-2 entry names none), hash, and the issuer and serial when given.
struct CertId {
  // ReadFirstCertId sets this in every case where it succeeds; the initial value is that of
  // version 1.
  int hashNid = NID_sha1;
  DerElement hash;
  // When this is false the hash alone identifies the certificate.
  bool hasIssuerSerial = false;
  DerElement issuerSerial;
};

// Walks attribute, certificate list, first identifier and its fields. Only the first identifier is
// read, the one that names the signer's certificate; later entries and the fields after
// issuerSerial are ignored.
bool ReadFirstCertId(const uint8_t* data, size_t size, bool version2, CertId& id) {
  CDerReader top(data, size);
  DerElement attribute, certs, first, field;
  if (!top.Next(attribute) || !attribute.Is(kSequence)) return false;
  CDerReader inAttribute = CDerReader::Inside(attribute);
  if (!inAttribute.Next(certs) || !certs.Is(kSequence)) return false;
  CDerReader inCerts = CDerReader::Inside(certs);
  if (!inCerts.Next(first) || !first.Is(kSequence)) return false;
  CDerReader fields = CDerReader::Inside(first);
  if (!fields.Next(field)) return false;
  // Version 2 may leave the algorithm out, so the type of the first field decides: an OCTET STRING
  // is already the hash and SHA-256 stands, while a SEQUENCE is the algorithm and the hash is the
  // field after it.
  id.hashNid = version2 ? NID_sha256 : NID_sha1;
  if (version2 && field.Is(kSequence)) {
    CDerReader inAlgorithm = CDerReader::Inside(field);
    DerElement oid;
    if (!inAlgorithm.Next(oid)) return false;
    // The decoder expects the tag and length too, so it gets the element from its start and not
    // its content.
    const unsigned char* p = oid.start;
    ASN1_OBJECT* object = Lib().d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oid.Size()));
    if (!object) return false;
    id.hashNid = Lib().OBJ_obj2nid(object);
    Lib().ASN1_OBJECT_free(object);
    if (!fields.Next(field)) return false;
  }
  if (!field.Is(kOctetString)) return false;
  id.hash = field;
  // The issuer and serial are optional: the end of the fields is accepted, but another type in
  // that place is not.
  if (fields.Next(field)) {
    if (!field.Is(kSequence)) return false;
    id.hasIssuerSerial = true;
    id.issuerSerial = field;
  }
  return true;
}

// The issuer must be given as exactly one directoryName; other name forms, or a second name, count
// as no match.
bool IssuerSerialMatches(const DerElement& issuerSerial, X509* cert) {
  const Platform::CryptoApi& ssl = Lib();
  CDerReader fields = CDerReader::Inside(issuerSerial);
  DerElement names, serial, name;
  if (!fields.Next(names) || !names.Is(kSequence) || !fields.Next(serial) || !serial.Is(kInteger))
    return false;
  CDerReader inNames = CDerReader::Inside(names);
  if (!inNames.Next(name) || !name.Is(kDirectoryName) || !inNames.AtEnd()) return false;
  // The directoryName tag wraps a complete Name, so its content is what the decoder needs. The
  // serial is decoded from its start, as its own INTEGER tag is part of the encoding.
  const unsigned char* p = name.content;
  NamePtr issuer(ssl.d2i_X509_NAME(nullptr, &p, static_cast<long>(name.length)));
  const unsigned char* q = serial.start;
  IntegerPtr number(ssl.d2i_ASN1_INTEGER(nullptr, &q, static_cast<long>(serial.Size())));
  return issuer && number && ssl.X509_NAME_cmp(issuer.get(), ssl.X509_get_issuer_name(cert)) == 0 &&
         ssl.ASN1_INTEGER_cmp(number.get(), ssl.X509_get0_serialNumber(cert)) == 0;
}

}  // namespace

bool BuildTimestampQuery(const ByteBuffer& digest, int32_t digestCode, TimestampQuery& query) {
  return MakeQuery(digest, digestCode, query);
}

bool BuildTimestampRequest(const ByteBuffer& digest, int32_t digestCode, TimestampQuery& query) {
  return MakeQuery(digest, digestCode, query);
}

// The imprint is the digest of the first signer's signature value, not of the document;
// VerifySignatureTimestamp hashes the same bytes. A message without a signer raises in
// GetSignatureValue instead of giving false.
bool BuildSignatureTimestampRequest(const CPkcs7& p7, int32_t digestCode, TimestampQuery& query) {
  ByteBuffer value, digest;
  GetSignatureValue(p7, value);
  if (!DigestByNid(value.Data(), value.Size(), digest, DigestNidOf(digestCode))) return false;
  return MakeQuery(digest, digestCode, query);
}

// Yields the token re-encoded as DER, but checks neither its signature nor its imprint;
// AcceptTimestampReply does that.
bool ExtractTimestampToken(const ByteBuffer& reply, ByteBuffer& token) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  if (reply.IsEmpty()) return false;
  // The token's certificates and signers are held to the limits of any message before the
  // library decodes the reply: SEQUENCE { status, token }.
  CDerReader top(reply.Data(), reply.Size());
  DerElement whole, statusInfo, tokenElement;
  if (top.Next(whole) && whole.Is(kSequence)) {
    CDerReader fields = CDerReader::Inside(whole);
    // A reply with only a status has no second field, so it skips the limits and is turned down
    // below for its status or its missing token.
    if (fields.Next(statusInfo) && fields.Next(tokenElement) &&
        !WithinPkcs7Limits(tokenElement.start, tokenElement.Size()))
      return false;
  }
  const unsigned char* p = reply.Data();
  TsRespPtr response(ssl.d2i_TS_RESP(nullptr, &p, static_cast<long>(reply.Size())));
  // The decoder stops at the end of the first structure, so p short of the end means trailing
  // bytes, which are refused.
  if (!response || p != reply.Data() + reply.Size()) return false;
  const ASN1_INTEGER* status = ssl.TS_STATUS_INFO_get0_status(ssl.TS_RESP_get_status_info(response.get()));
  // A missing status becomes -1, which matches neither granted value.
  const long statusValue = status ? ssl.ASN1_INTEGER_get(status) : -1;
  if (statusValue != TS_STATUS_GRANTED && statusValue != TS_STATUS_GRANTED_WITH_MODS) return false;
  PKCS7* tokenObject = ssl.TS_RESP_get_token(response.get());
  if (!tokenObject) return false;
  unsigned char* der = nullptr;
  const int size = ssl.i2d_PKCS7(tokenObject, &der);
  if (size <= 0 || !der) return false;
  token.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
  return true;
}

// Answers false for a bad reply, also where parsing raises. token and genTime are assigned after
// the last check, so a refused reply leaves both unchanged.
bool AcceptTimestampReply(const ByteBuffer& reply, const TimestampQuery& query, ByteBuffer& token,
                          DateRecord& genTime, ByteBuffer* tsaCert) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  ByteBuffer tokenDer;
  if (!ExtractTimestampToken(reply, tokenDer)) return false;
  CPkcs7 parsed;
  try {
    parsed.LoadDer(tokenDer);
  } catch (const IException&) {
    return false;
  }
  TstInfoPtr info;
  X509* signer = nullptr;
  if (!CheckToken(parsed, info, signer)) return false;
  int nid = 0;
  const ASN1_OCTET_STRING* hashed = nullptr;
  // Both parts are needed: the token must use the algorithm that was asked for and carry the very
  // digest that was sent.
  if (!ImprintOf(info.get(), nid, hashed) || nid != query.digestNid || !SameBytes(hashed, query.imprint))
    return false;
  // A reply without our nonce may be a replay of an older answer.
  const ASN1_INTEGER* nonce = ssl.TS_TST_INFO_get_nonce(info.get());
  // Rebuilds the INTEGER from the stored bytes the way MakeQuery made it, so the comparison is by
  // value. A token with no nonce is refused as well.
  BignumPtr expected(ssl.BN_bin2bn(query.nonce.Data(), static_cast<int>(query.nonce.Size()), nullptr));
  IntegerPtr expectedValue(expected ? ssl.BN_to_ASN1_INTEGER(expected.get(), nullptr) : nullptr);
  if (!nonce || !expectedValue || ssl.ASN1_INTEGER_cmp(nonce, expectedValue.get()) != 0) return false;
  DateRecord time{};
  if (!GenTimeOf(info.get(), time)) return false;
  if (tsaCert && !CertToDer(signer, *tsaCert)) return false;
  token = std::move(tokenDer);
  genTime = time;
  return true;
}

// Puts the token among the first signer's unsigned attributes, which leaves the existing signature
// valid. The token is not verified here; AcceptTimestampReply is the step that does so beforehand.
void AddTimestampToken(CPkcs7& p7, const ByteBuffer& token) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  PKCS7_SIGNER_INFO* signer = FirstSignerOf(static_cast<PKCS7*>(p7.GetHandle()));
  if (!signer || token.IsEmpty()) Fail();
  ASN1_STRING* value = ssl.ASN1_STRING_type_new(V_ASN1_SEQUENCE);
  // For a SEQUENCE value the library keeps the full encoding, tag and length included, so the
  // token goes in unaltered and VerifySignatureTimestamp can parse the string as it is.
  if (!value || ssl.ASN1_STRING_set(value, token.Data(), static_cast<int>(token.Size())) != 1) {
    ssl.ASN1_STRING_free(value);
    Fail();
  }
  // On success the attribute owns value, so it is freed only on the failure path.
  if (ssl.PKCS7_add_attribute(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, value) != 1) {
    ssl.ASN1_STRING_free(value);
    Fail();
  }
}

// Every failure raises, including a token that does not parse, so TimestampVerified is the only
// value returned. date is written last and stays unchanged on failure.
int32_t VerifyDocumentTimestamp(const ByteBuffer& token, const void* data, size_t size, DateRecord& date,
                                ByteBuffer* tsaCert) {
  CErrorScope errors;
  CPkcs7 parsed;
  parsed.LoadDer(token);
  TstInfoPtr info;
  X509* signer = nullptr;
  DateRecord time{};
  if (!CheckToken(parsed, info, signer) || !ImprintMatches(info.get(), data, size) ||
      !GenTimeOf(info.get(), time))
    Fail();
  if (tsaCert && !CertToDer(signer, *tsaCert)) Fail();
  date = time;
  return TimestampVerified;
}

// Tells the caller which digest to take of the document before calling
// VerifyDocumentTimestampDigest. It only reads the imprint; the token's signature is checked in
// that later call.
int32_t GetTimestampImprintDigest(const ByteBuffer& token) {
  CErrorScope errors;
  CPkcs7 parsed;
  parsed.LoadDer(token);
  const Platform::CryptoApi& ssl = Lib();
  if (!parsed.IsSigned()) Fail();
  TstInfoPtr info(ssl.PKCS7_to_TS_TST_INFO(static_cast<PKCS7*>(parsed.GetHandle())));
  int nid = 0;
  const ASN1_OCTET_STRING* hashed = nullptr;
  if (!info || !ImprintOf(info.get(), nid, hashed)) Fail();
  return DigestCodeOfNid(nid);
}

// Differs from VerifyDocumentTimestamp in taking a finished digest. The digest must have been made
// with the algorithm from GetTimestampImprintDigest, or the bytes will not match.
int32_t VerifyDocumentTimestampDigest(const ByteBuffer& token, const ByteBuffer& digest, DateRecord& date,
                                      ByteBuffer* tsaCert) {
  CErrorScope errors;
  CPkcs7 parsed;
  parsed.LoadDer(token);
  TstInfoPtr info;
  X509* signer = nullptr;
  DateRecord time{};
  int nid = 0;
  const ASN1_OCTET_STRING* hashed = nullptr;
  if (!CheckToken(parsed, info, signer) || !ImprintOf(info.get(), nid, hashed) || !SameBytes(hashed, digest) ||
      !GenTimeOf(info.get(), time))
    Fail();
  if (tsaCert && !CertToDer(signer, *tsaCert)) Fail();
  date = time;
  return TimestampVerified;
}

// Raises only when the message itself has no signer or signature value to read. A missing token
// gives TimestampNone, and one that is present but unusable gives TimestampNotVerified.
int32_t VerifySignatureTimestamp(const CPkcs7& p7, DateRecord& date, ByteBuffer* tsaCert) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  PKCS7_SIGNER_INFO* signer = FirstSignerOf(static_cast<PKCS7*>(p7.GetHandle()));
  if (!signer) Fail();
  const ASN1_TYPE* value = UnsignedValue(signer, NID_id_smime_aa_timeStampToken);
  // The countersignature attribute is tried only when there is no time-stamp token. Its value must
  // also parse as a PKCS#7 token, otherwise the result is TimestampNotVerified.
  if (!value) value = UnsignedValue(signer, NID_pkcs9_countersignature);
  if (!value) return TimestampNone;
  if (value->type != V_ASN1_SEQUENCE || !value->value.sequence) return TimestampNotVerified;
  CPkcs7 token;
  try {
    token.LoadDer(ssl.ASN1_STRING_get0_data(value->value.sequence),
                  static_cast<size_t>(ssl.ASN1_STRING_length(value->value.sequence)));
  } catch (const IException&) {
    return TimestampNotVerified;
  }
  TstInfoPtr info;
  X509* tokenSigner = nullptr;
  if (!CheckToken(token, info, tokenSigner)) return TimestampNotVerified;
  DateRecord time{};
  if (!GenTimeOf(info.get(), time)) return TimestampNotVerified;
  // date and the certificate are handed out before the imprint is compared, so they can be filled
  // with a result of TimestampNotVerified; callers must go by the result. A certificate that
  // cannot be encoded is cleared here and does not change the result.
  date = time;
  if (tsaCert && !CertToDer(tokenSigner, *tsaCert)) tsaCert->Clear();
  ByteBuffer signature;
  GetSignatureValue(p7, signature);
  // The token must cover the signature value of this message; a valid token made for another
  // signature fails here.
  return ImprintMatches(info.get(), signature.Data(), signature.Size()) ? TimestampVerified
                                                                        : TimestampNotVerified;
}

// DER of a TLV.
AString Tlv(uint8_t tag, const AString& content) {
  // Lengths below 128 take one byte. Longer ones take a count byte and then the length, high byte
  // first: 300 (0x012C) is written as 82 01 2C, and 128 as 81 80. Inserting at the front puts the
  // low byte, which is taken first, last.
  AString out(1, static_cast<char>(tag));
  const size_t n = content.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else {
    AString size;
    for (size_t v = n; v; v >>= 8) size.insert(size.begin(), static_cast<char>(v & 0xFF));
    out += static_cast<char>(0x80 | size.size());
    out += size;
  }
  return out + content;
}

// Must run before the signer's signature is computed, because signed attributes are part of what
// is signed. False means the attribute was not added.
bool AddSigningCertificateV2(void* signerInfo, void* cert) {
  const Platform::CryptoApi& ssl = Lib();
  auto* signer = static_cast<PKCS7_SIGNER_INFO*>(signerInfo);
  auto* x509 = static_cast<X509*>(cert);
  // SigningCertificateV2 { certs { ESSCertIDv2 { certHash (SHA-256, the default algorithm left
  // out), issuerSerial { { directoryName issuer }, serialNumber } } } }, written directly: the
  // library's builder costs more than the rest of a signature's attributes.
  ByteBuffer der, hash;
  if (!CertToDer(x509, der) || !Digest(ssl.EVP_sha256(), der.Data(), der.Size(), hash)) return false;
  unsigned char* name = nullptr;
  const int nameSize = ssl.i2d_X509_NAME(ssl.X509_get_issuer_name(x509), &name);
  if (nameSize <= 0 || !name) return false;
  const AString issuer(reinterpret_cast<const char*>(name), static_cast<size_t>(nameSize));
  ssl.CRYPTO_free(name, __FILE__, __LINE__);
  unsigned char* serial = nullptr;
  const int serialSize = ssl.i2d_ASN1_INTEGER(ssl.X509_get0_serialNumber(x509), &serial);
  if (serialSize <= 0 || !serial) return false;
  const AString number(reinterpret_cast<const char*>(serial), static_cast<size_t>(serialSize));
  ssl.CRYPTO_free(serial, __FILE__, __LINE__);
  // The serial already carries its INTEGER header from the library and is appended as it is, while
  // the issuer gets the directoryName tag and the SEQUENCE of names around it. The 32-byte hash
  // becomes 34 bytes, starting 04 20.
  const AString id =
      Tlv(0x30, Tlv(kOctetString, AString(reinterpret_cast<const char*>(hash.Data()), hash.Size())) +
                    Tlv(0x30, Tlv(0x30, Tlv(kDirectoryName, issuer)) + number));
  // The inner SEQUENCE is the list of certificates, here with one entry, and the outer one is the
  // attribute value; ReadFirstCertId opens the same two layers.
  const AString attribute = Tlv(0x30, Tlv(0x30, id));
  ASN1_STRING* value = ssl.ASN1_STRING_type_new(V_ASN1_SEQUENCE);
  if (!value || ssl.ASN1_STRING_set(value, attribute.data(), static_cast<int>(attribute.size())) != 1 ||
      ssl.PKCS7_add_signed_attribute(signer, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, value) !=
          1) {
    ssl.ASN1_STRING_free(value);
    return false;
  }
  return true;
}

// Confirms that the certificate found for the signer is the one the signed attribute names, by
// hash and, when given, by issuer and serial. It does not verify the signature, and a message with
// no such attribute or with several signers gives false.
bool CheckSigningCertificate(const CPkcs7& p7) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  if (!p7.IsSigned()) return false;
  PKCS7* message = static_cast<PKCS7*>(p7.GetHandle());
  if (StackCount(message->d.sign->signer_info) != 1) return false;
  PKCS7_SIGNER_INFO* signer = FirstSignerOf(message);
  bool version2 = false;
  // Version 1 is preferred when both attributes are present. version2 must follow the attribute
  // that was found, since it decides the default hash and whether an algorithm field may come
  // first.
  const ASN1_TYPE* value = ssl.PKCS7_get_signed_attribute(signer, NID_id_smime_aa_signingCertificate);
  if (!value) {
    value = ssl.PKCS7_get_signed_attribute(signer, NID_id_smime_aa_signingCertificateV2);
    version2 = true;
  }
  if (!value || value->type != V_ASN1_SEQUENCE || !value->value.sequence) return false;
  CertId id;
  if (!ReadFirstCertId(ssl.ASN1_STRING_get0_data(value->value.sequence),
                       static_cast<size_t>(ssl.ASN1_STRING_length(value->value.sequence)), version2, id))
    return false;
  X509* cert = FindSignerCert(message->d.sign->cert, signer);
  // Also stops hash algorithms whose digest code is below DigestSha1, before anything is hashed
  // with them.
  if (!cert || DigestCodeOfNid(id.hashNid) < DigestSha1) return false;
  ByteBuffer der, hash;
  if (!CertToDer(cert, der) || !DigestByNid(der.Data(), der.Size(), hash, id.hashNid)) return false;
  // The length test guards memcmp, as the length of id.hash comes from the message.
  if (id.hash.length != hash.Size() || std::memcmp(id.hash.content, hash.Data(), hash.Size()) != 0)
    return false;
  return !id.hasIssuerSerial || IssuerSerialMatches(id.issuerSerial, cert);
}

// Reports presence only, for the first signer, and gives false for an empty or unsigned message;
// CheckSigningCertificate compares the contents.
bool HasSigningCertificate(const CPkcs7& p7) {
  PKCS7_SIGNER_INFO* signer = FirstSignerOf(static_cast<PKCS7*>(p7.GetHandle()));
  return signer && (Lib().PKCS7_get_signed_attribute(signer, NID_id_smime_aa_signingCertificate) ||
                    Lib().PKCS7_get_signed_attribute(signer, NID_id_smime_aa_signingCertificateV2));
}

}  // namespace TQ::Encoders
