/*
 * Loads, inspects, verifies and makes PKCS#7 SignedData messages. Loading walks the raw DER to
 * bound its certificates and signers, lets the library decode it and, if that fails, rewrites the
 * signer identifiers and decodes once more. The getters and the verifier then work on the handle
 * held by CPkcs7, borrowing pointers into it and copying results out. A message that is not signed
 * makes the verifier return false but makes getters built on SignedOf raise. Signing adds all
 * signed attributes before it makes the signature, which covers them.
 */
#include "engine/security/crypto/pkcs7_toolkit.h"

#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/security/crypto/der_reader.h"
#include "engine/security/crypto/openssl_support.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ::Encoders {

using namespace Ssl;

namespace {

// DER identifier bytes: constructed SEQUENCE and SET, OBJECT IDENTIFIER, and the constructed
// context tag 0. The last one wraps the content of a ContentInfo and, inside SignedData, also
// marks the certificates, so its meaning depends on the level being read.
constexpr uint8_t kSequence = 0x30, kSet = 0x31, kOid = 0x06, kContext0 = 0xA0;

// How deep SignedData may nest in the content of another (the library decodes each level).
constexpr int kMaxSignedNesting = 8;

// Adds up the certificates and signers of the SignedData in a ContentInfo and of the ones nested
// in its content, read from the structure before the library decodes any of them; false once
// they pass the limits, for a SignedData whose fields cannot be walked, or for deeper nesting.
// Bytes that are no SignedData count nothing (the library then decides what they are).
bool CountSignedParts(const uint8_t* data, size_t size, int depth, int& certificates, int& signers) {
  CDerReader top(data, size);
  DerElement info, type, explicitContent, signedData, item;
  // A true result here means that nothing was counted, not that the bytes are valid.
  if (!top.Next(info) || !info.Is(kSequence)) return true;
  CDerReader inInfo = CDerReader::Inside(info);
  if (!inInfo.Next(type) || !type.Is(kOid) || !inInfo.Next(explicitContent) || !explicitContent.Is(kContext0))
    return true;
  CDerReader inExplicit = CDerReader::Inside(explicitContent);
  if (!inExplicit.Next(signedData) || !signedData.Is(kSequence)) return true;
  // The outermost message has depth 0, so depths 0 to 8 are walked and one at depth 9 is refused.
  // The test comes after the shape checks, so other content at that depth still passes.
  if (depth > kMaxSignedNesting) return false;
  CDerReader fields = CDerReader::Inside(signedData);
  int lastSet = 0;
  while (!fields.AtEnd()) {
    if (!fields.Next(item)) return false;
    // Among the direct fields of SignedData the content is the SEQUENCE. The whole element, header
    // included, is passed on because the recursion expects to read a complete ContentInfo. The two
    // counters are shared by reference, so limits apply to the sum over all levels.
    if (item.Is(kSequence)) {
      // The encapsulated content, itself a ContentInfo.
      if (!CountSignedParts(item.start, item.Size(), depth + 1, certificates, signers)) return false;
      continue;
    }
    if (!item.Is(kContext0) && !item.Is(kSet)) continue;
    // The digest algorithms are a SET too; the signers' SET is the last one.
    int count = 0;
    CDerReader children = CDerReader::Inside(item);
    DerElement child;
    while (!children.AtEnd()) {
      if (!children.Next(child)) return false;
      ++count;
      // Tested for each child, so a huge set ends the walk early. Certificates are added to the
      // total of the other levels; a SET is held to the same bound by itself, since it is not yet
      // known whether it lists the signers.
      if (item.Is(kContext0) ? certificates + count > kMaxPkcs7Certificates : count > kMaxPkcs7Certificates)
        return false;
    }
    if (item.Is(kContext0))
      certificates += count;
    else
      lastSet = count;
  }
  // With one digest algorithm and then two signers, lastSet goes from 1 to 2, and just the 2 is
  // added to whatever nested messages contributed.
  signers += lastSet;
  return signers <= kMaxPkcs7Signers;
}

PKCS7* P7(const CPkcs7& p7) { return static_cast<PKCS7*>(p7.GetHandle()); }

PKCS7_SIGNED* SignedOf(const CPkcs7& p7) {
  PKCS7* message = P7(p7);
  // The members of d share storage, so the type must be checked before d.sign is read. Fail does
  // not return, which makes the result non-null for callers.
  if (!message || Lib().OBJ_obj2nid(message->type) != NID_pkcs7_signed || !message->d.sign) Fail();
  return message->d.sign;
}

PKCS7_SIGNER_INFO* SignerAt(const CPkcs7& p7, int index) {
  PKCS7_SIGNED* sign = SignedOf(p7);
  // An index out of range gives null rather than raising, so callers can tell a missing signer
  // from a message that is not signed.
  if (index < 0 || index >= StackCount(sign->signer_info)) return nullptr;
  return StackItem<PKCS7_SIGNER_INFO>(sign->signer_info, index);
}

PKCS7_SIGNER_INFO* FirstSigner(const CPkcs7& p7) {
  PKCS7_SIGNER_INFO* signer = SignerAt(p7, 0);
  if (!signer) Fail();
  return signer;
}

X509_ATTRIBUTE* FindAttribute(const STACK_OF(X509_ATTRIBUTE) * attributes, int nid) {
  const Platform::CryptoApi& ssl = Lib();
  for (int i = 0; i < StackCount(attributes); ++i) {
    X509_ATTRIBUTE* attribute = StackItem<X509_ATTRIBUTE>(attributes, i);
    if (ssl.OBJ_obj2nid(ssl.X509_ATTRIBUTE_get0_object(attribute)) == nid) return attribute;
  }
  return nullptr;
}

ASN1_TYPE* AttributeValue(const STACK_OF(X509_ATTRIBUTE) * attributes, int nid) {
  X509_ATTRIBUTE* attribute = FindAttribute(attributes, nid);
  // An attribute holds a set of values; the first one is used, and an attribute with no value is
  // treated as absent. The result belongs to the message.
  if (!attribute || Lib().X509_ATTRIBUTE_count(attribute) < 1) return nullptr;
  return Lib().X509_ATTRIBUTE_get0_type(attribute, 0);
}

bool AddAttribute(PKCS7_SIGNER_INFO* signer, int nid, int type, void* value) {
  // Accepting null lets callers pass the result of an allocation directly. Whatever happens, a
  // value passed in is no longer the caller's to free.
  if (!value) return false;
  if (Lib().PKCS7_add_signed_attribute(signer, nid, type, value) != 1) {
    // Ownership passes only on success.
    if (type == V_ASN1_OBJECT)
      Lib().ASN1_OBJECT_free(static_cast<ASN1_OBJECT*>(value));
    else
      Lib().ASN1_STRING_free(static_cast<ASN1_STRING*>(value));
    return false;
  }
  return true;
}

bool AddSmimeCapabilities(PKCS7_SIGNER_INFO* signer) {
  const Platform::CryptoApi& ssl = Lib();
  OPENSSL_STACK* caps = ssl.OPENSSL_sk_new_null();
  if (!caps) return false;
  const struct {
    int nid, arg;
  } kCaps[] = {
      {NID_des_ede3_cbc, -1}, {NID_rc2_cbc, 128}, {NID_rc2_cbc, 64}, {NID_des_cbc, -1}, {NID_rc2_cbc, 40}};
  bool ok = true;
  for (const auto& cap : kCaps)
    ok =
        ok && ssl.PKCS7_simple_smimecap(reinterpret_cast<STACK_OF(X509_ALGOR)*>(caps), cap.nid, cap.arg) == 1;
  ok = ok && ssl.PKCS7_add_attrib_smimecap(signer, reinterpret_cast<STACK_OF(X509_ALGOR)*>(caps)) == 1;
  // The attribute holds an encoded copy of the list, so the entries and the stack are freed on
  // success and failure alike. The entries go first because freeing the stack does not free what
  // it points to.
  for (int i = 0; i < StackCount(caps); ++i) ssl.X509_ALGOR_free(StackItem<X509_ALGOR>(caps, i));
  ssl.OPENSSL_sk_free(caps);
  return ok;
}

// Signs the signed attributes (sorted into DER order by their encoding) with the key.
bool SignAttributes(PKCS7_SIGNER_INFO* signer, EVP_PKEY* key, const EVP_MD* md) {
  const Platform::CryptoApi& ssl = Lib();
  unsigned char* encoded = nullptr;
  const int length =
      ssl.ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(signer->auth_attr), &encoded, ssl.PKCS7_ATTR_SIGN_it());
  if (length <= 0 || !encoded) return false;
  MdCtxPtr ctx(ssl.EVP_MD_CTX_new());
  size_t size = 0;
  bool ok = ctx && ssl.EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) == 1 &&
            ssl.EVP_DigestSign(ctx.get(), nullptr, &size, encoded, static_cast<size_t>(length)) == 1;
  ByteBuffer signature;
  if (ok) {
    signature.Resize(static_cast<uint32_t>(size));
    ok = ssl.EVP_DigestSign(ctx.get(), signature.Data(), &size, encoded, static_cast<size_t>(length)) == 1;
  }
  ssl.CRYPTO_free(encoded, __FILE__, __LINE__);
  // The signature is copied into the signer record, so the local buffer may go out of scope.
  return ok && ssl.ASN1_STRING_set(signer->enc_digest, signature.Data(), static_cast<int>(size)) == 1;
}

// How a signer's signature value is made: PKCS#1 v1.5 (rsaEncryption, or a digest-with-RSA
// identifier, with the signer's digest), or RSASSA-PSS with the hash, mask hash and salt length
// of its parameters.
struct SignatureScheme {
  bool pss = false;
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1 = nullptr;
  int saltLength = 20;
};

// The digest an AlgorithmIdentifier given as DER names; null for one the signing code does not know.
const EVP_MD* DigestOfAlgorithm(const uint8_t* data, size_t size) {
  CDerReader reader(data, size);
  DerElement sequence, oid;
  if (!reader.Next(sequence) || !sequence.Is(kSequence)) return nullptr;
  CDerReader inside = CDerReader::Inside(sequence);
  if (!inside.Next(oid) || !oid.Is(kOid)) return nullptr;
  // The object decoder expects tag and length too, so it starts at the element's first byte rather
  // than at its contents.
  const unsigned char* p = oid.start;
  ASN1_OBJECT* object = Lib().d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oid.Size()));
  if (!object) return nullptr;
  const int nid = Lib().OBJ_obj2nid(object);
  Lib().ASN1_OBJECT_free(object);
  // The comparison shuts out MD5, which DigestOfNid alone would return.
  return DigestCodeOfNid(nid) >= DigestSha1 ? DigestOfNid(nid) : nullptr;
}

// False for PSS parameters that cannot be read, or that name a digest or mask the signing code
// does not accept (MD5 among them).
bool SchemeOf(const PKCS7_SIGNER_INFO* signer, const EVP_MD* digest, SignatureScheme& scheme) {
  const Platform::CryptoApi& ssl = Lib();
  const X509_ALGOR* algorithm = signer->digest_enc_alg;
  // Reset first, so that a reused structure keeps nothing from an earlier signer.
  scheme = SignatureScheme{};
  scheme.md = digest;
  // Any other algorithm, or none, is treated as PKCS#1 v1.5 with the signer's digest; true means
  // that the scheme is settled, not that a signature was checked.
  if (!algorithm || ssl.OBJ_obj2nid(algorithm->algorithm) != NID_rsassaPss) return true;
  scheme.pss = true;
  // Absent fields take their defaults: SHA-1, MGF1 over SHA-1, 20 bytes of salt.
  scheme.md = scheme.mgf1 = ssl.EVP_sha1();
  const ASN1_TYPE* parameter = algorithm->parameter;
  if (!parameter || parameter->type == V_ASN1_NULL) return true;
  if (parameter->type != V_ASN1_SEQUENCE) return false;
  const unsigned char* p = ssl.ASN1_STRING_get0_data(parameter->value.sequence);
  RSA_PSS_PARAMS* params =
      ssl.d2i_RSA_PSS_PARAMS(nullptr, &p, ssl.ASN1_STRING_length(parameter->value.sequence));
  if (!params) return false;
  bool ok = true;
  if (params->hashAlgorithm) {
    scheme.md = DigestOfNid(ssl.OBJ_obj2nid(params->hashAlgorithm->algorithm));
    ok = scheme.md && DigestCodeOfNid(ssl.OBJ_obj2nid(params->hashAlgorithm->algorithm)) >= DigestSha1;
  }
  if (ok && params->maskGenAlgorithm) {
    const X509_ALGOR* mask = params->maskGenAlgorithm;
    const ASN1_TYPE* hash = mask->parameter;
    // MGF1 must name its hash explicitly once the mask field is present: its parameter is a nested
    // AlgorithmIdentifier, which DigestOfAlgorithm decodes from the SEQUENCE bytes.
    ok = ssl.OBJ_obj2nid(mask->algorithm) == NID_mgf1 && hash && hash->type == V_ASN1_SEQUENCE;
    if (ok) {
      scheme.mgf1 = DigestOfAlgorithm(ssl.ASN1_STRING_get0_data(hash->value.sequence),
                                      static_cast<size_t>(ssl.ASN1_STRING_length(hash->value.sequence)));
      ok = scheme.mgf1 != nullptr;
    }
  }
  if (ok && params->saltLength) {
    // The conversion returns -1 for a number it cannot represent, so the lower bound rejects that
    // as well as negative salts. The upper bound keeps the cast to int exact.
    const long salt = ssl.ASN1_INTEGER_get(params->saltLength);
    ok = salt >= 0 && salt <= 1024;
    scheme.saltLength = static_cast<int>(salt);
  }
  // The standard defines 1 as the one trailer value, so a present field must hold it.
  if (ok && params->trailerField) ok = ssl.ASN1_INTEGER_get(params->trailerField) == 1;
  ssl.RSA_PSS_PARAMS_free(params);
  return ok;
}

bool ApplyScheme(EVP_PKEY_CTX* ctx, const SignatureScheme& scheme) {
  if (!scheme.pss) return true;
  const Platform::CryptoApi& ssl = Lib();
  // The padding mode must be set first, because the library accepts the mask hash and salt length
  // only once the context is in PSS mode.
  return ssl.EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) == 1 &&
         ssl.EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, scheme.mgf1) == 1 &&
         ssl.EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, scheme.saltLength) == 1;
}

// Whether the signer's signature holds for the digest of the content (`digest`) or, without
// signed attributes, for the content itself.
bool VerifySigner(PKCS7_SIGNED* sign, PKCS7_SIGNER_INFO* signer, const void* data, size_t size,
                  const ByteBuffer* givenDigest) {
  const Platform::CryptoApi& ssl = Lib();
  // A missing algorithm gives the undefined identifier instead of a null dereference, and the
  // signer is then refused below.
  const int nid = ssl.OBJ_obj2nid(signer->digest_alg ? signer->digest_alg->algorithm : nullptr);
  const int32_t code = DigestCodeOfNid(nid);
  // MD5 is broken for signatures: it never verifies.
  const EVP_MD* md = code >= DigestSha1 ? DigestOfNid(nid) : nullptr;
  if (!md || !signer->enc_digest) return false;
  // The certificate is looked up in the message itself. This function checks the signature against
  // its key and does not judge the certificate's chain, dates or purpose.
  X509* cert = FindSignerCert(sign->cert, signer);
  if (!cert) return false;
  EVP_PKEY* publicKey = ssl.X509_get0_pubkey(cert);
  if (!publicKey) return false;
  ByteBuffer digest;
  if (givenDigest) {
    // A digest supplied by the caller replaces hashing, so data may be null on this path.
    digest = *givenDigest;
  } else if (!Digest(md, data, size, digest)) {
    return false;
  }
  // Catches a supplied digest made with another hash: 20 bytes of SHA-1 cannot stand for a signer
  // that names SHA-256, which needs 32.
  if (digest.Size() != static_cast<uint32_t>(ssl.EVP_MD_get_size(md))) return false;
  SignatureScheme scheme;
  if (!SchemeOf(signer, md, scheme)) return false;
  const unsigned char* signature = ssl.ASN1_STRING_get0_data(signer->enc_digest);
  const size_t signatureSize = static_cast<size_t>(ssl.ASN1_STRING_length(signer->enc_digest));
  if (StackCount(signer->auth_attr) == 0) {
    // The signature is over the content's digest itself, which the scheme's hash must have made.
    if (scheme.md != md) return false;
    // EVP_PKEY_verify takes a finished digest. Setting the signature hash tells it how to
    // interpret those bytes, and the scheme must be applied after verify_init and before the
    // verification.
    KeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new(publicKey, nullptr));
    return ctx && ssl.EVP_PKEY_verify_init(ctx.get()) == 1 && ApplyScheme(ctx.get(), scheme) &&
           ssl.EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1 &&
           ssl.EVP_PKEY_verify(ctx.get(), signature, signatureSize, digest.Data(), digest.Size()) == 1;
  }
  // With signed attributes the signature covers them and not the content. The messageDigest
  // attribute is what ties the content to the signature, so it must be present and equal to the
  // computed digest; without this comparison, changed content would still verify.
  const ASN1_TYPE* messageDigest = AttributeValue(signer->auth_attr, NID_pkcs9_messageDigest);
  if (!messageDigest || messageDigest->type != V_ASN1_OCTET_STRING) return false;
  const ASN1_OCTET_STRING* value = messageDigest->value.octet_string;
  if (static_cast<uint32_t>(ssl.ASN1_STRING_length(value)) != digest.Size() ||
      std::memcmp(ssl.ASN1_STRING_get0_data(value), digest.Data(), digest.Size()) != 0)
    return false;
  unsigned char* encoded = nullptr;
  // The verifying template writes the attributes in the order they were received, while the
  // signing one sorts them. Re-sorting here would break signatures whose maker had signed another
  // order.
  const int length = ssl.ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(signer->auth_attr), &encoded,
                                       ssl.PKCS7_ATTR_VERIFY_it());
  if (length <= 0 || !encoded) return false;
  MdCtxPtr ctx(ssl.EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyCtx = nullptr;
  const bool ok =
      ctx && ssl.EVP_DigestVerifyInit(ctx.get(), &keyCtx, scheme.md, nullptr, publicKey) == 1 &&
      ApplyScheme(keyCtx, scheme) &&
      ssl.EVP_DigestVerify(ctx.get(), signature, signatureSize, encoded, static_cast<size_t>(length)) == 1;
  ssl.CRYPTO_free(encoded, __FILE__, __LINE__);
  return ok;
}

// The encapsulated content of a SignedData: data, or another type (a time-stamp token's TSTInfo).
const ASN1_OCTET_STRING* ContentOf(PKCS7_SIGNED* sign) {
  PKCS7* inner = sign->contents;
  if (!inner) return nullptr;
  // Plain data sits directly in d.data, which is null for a detached signature. Other content
  // types arrive as a generic value, accepted here when it is an octet string.
  if (Lib().OBJ_obj2nid(inner->type) == NID_pkcs7_data) return inner->d.data;
  const ASN1_TYPE* other = inner->d.other;
  if (other && other->type == V_ASN1_OCTET_STRING) return other->value.octet_string;
  return nullptr;
}

bool VerifyAll(const CPkcs7& p7, const void* data, size_t size, const ByteBuffer* digest) {
  CErrorScope errors;
  // Tested first because SignedOf raises, whereas verification answers false for a message of
  // another type.
  if (!p7.IsSigned()) return false;
  PKCS7_SIGNED* sign = SignedOf(p7);
  // A supplied digest takes precedence, then supplied data, and the embedded content is used when
  // neither is given. A detached message with neither therefore returns false.
  if (!digest && !data) {
    const ASN1_OCTET_STRING* content = ContentOf(sign);
    if (!content) return false;
    data = Lib().ASN1_STRING_get0_data(content);
    size = static_cast<size_t>(Lib().ASN1_STRING_length(content));
  }
  const int count = StackCount(sign->signer_info);
  // Without this test a message with no signers would pass the loop and count as verified.
  if (count == 0) return false;
  for (int i = 0; i < count; ++i)
    if (!VerifySigner(sign, StackItem<PKCS7_SIGNER_INFO>(sign->signer_info, i), data, size, digest))
      return false;
  return true;
}

void AppendElement(std::string& out, uint8_t identifier, std::string_view content) {
  out += static_cast<char>(identifier);
  const size_t length = content.size();
  // Lengths below 128 take one byte. Longer ones give the number of length bytes first and then
  // the length, highest byte first: 300 is 0x012C, so count is 2 and the bytes are 82 01 2C.
  if (length < 0x80) {
    out += static_cast<char>(length);
  } else {
    int count = 0;
    for (size_t rest = length; rest; rest >>= 8) ++count;
    out += static_cast<char>(0x80 | count);
    for (int i = count - 1; i >= 0; --i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  out += content;
}

std::string_view Bytes(const uint8_t* from, const uint8_t* to) {
  return {reinterpret_cast<const char*>(from), static_cast<size_t>(to - from)};
}

// A certificate's subject key identifier and the DER of its IssuerAndSerialNumber.
struct CertificateId {
  std::string keyId;
  std::string issuerAndSerial;
};

bool IdOf(const DerElement& certificate, CertificateId& id) {
  const Platform::CryptoApi& ssl = Lib();
  const unsigned char* p = certificate.start;
  X509* cert = ssl.d2i_X509(nullptr, &p, static_cast<long>(certificate.Size()));
  if (!cert) return false;
  // The decoded extension is a separate object, so the certificate can be freed before it is read.
  // A certificate without this extension returns false, as no signer could name it that way.
  auto* keyId = static_cast<ASN1_OCTET_STRING*>(
      ssl.X509_get_ext_d2i(cert, NID_subject_key_identifier, nullptr, nullptr));
  ssl.X509_free(cert);
  if (!keyId) return false;
  id.keyId.assign(reinterpret_cast<const char*>(ssl.ASN1_STRING_get0_data(keyId)),
                  static_cast<size_t>(ssl.ASN1_STRING_length(keyId)));
  ssl.ASN1_STRING_free(keyId);
  // TBSCertificate: [0] version, serialNumber, signature, issuer, ...
  CDerReader outer = CDerReader::Inside(certificate);
  DerElement tbs, field, serial, issuer;
  if (!outer.Next(tbs) || !tbs.Is(kSequence)) return false;
  CDerReader fields = CDerReader::Inside(tbs);
  if (!fields.Next(field)) return false;
  // The version is optional, so the field after it is read when it is present; in both cases field
  // then holds the serial number.
  if (field.Is(kContext0) && !fields.Next(field)) return false;
  serial = field;
  // The first Next skips the signature algorithm that stands between the serial number and the
  // issuer.
  if (!serial.Is(0x02) || !fields.Next(field) || !fields.Next(issuer) || !issuer.Is(kSequence)) return false;
  // The certificate has the serial number before the issuer, but IssuerAndSerialNumber wants the
  // issuer first. Both are copied with their headers, so their encodings stay byte for byte the
  // same.
  std::string both(Bytes(issuer.start, issuer.end));
  both += Bytes(serial.start, serial.end);
  id.issuerAndSerial.clear();
  AppendElement(id.issuerAndSerial, kSequence, both);
  return true;
}

// The message with every signer that names its certificate by subject key identifier (the
// CMS form "[0] SubjectKeyIdentifier") naming it by issuer and serial number instead, which is
// the one form the library's PKCS#7 decoder reads. The identifier is no part of what is signed:
// the signatures hold as before. Empty when no signer needed it or the message is not walkable.
std::string WithIssuerAndSerialSigners(const uint8_t* data, size_t size) {
  constexpr uint8_t kKeyIdentifier = 0x80, kInteger = 0x02;
  CDerReader top(data, size);
  DerElement info, type, explicitContent, signedData;
  if (!top.Next(info) || !info.Is(kSequence)) return {};
  CDerReader inInfo = CDerReader::Inside(info);
  if (!inInfo.Next(type) || !type.Is(kOid) || !inInfo.Next(explicitContent) || !explicitContent.Is(kContext0))
    return {};
  CDerReader inExplicit = CDerReader::Inside(explicitContent);
  if (!inExplicit.Next(signedData) || !signedData.Is(kSequence)) return {};
  std::vector<DerElement> fields;
  for (CDerReader reader = CDerReader::Inside(signedData); !reader.AtEnd();) {
    DerElement field;
    // A well-formed SignedData has at most six fields; the walk stops at a tenth rather than
    // collecting an unlimited number.
    if (!reader.Next(field) || fields.size() > 8) return {};
    fields.push_back(field);
  }
  // The signers must be the last field, because the rebuild below replaces the last one and keeps
  // the others.
  if (fields.empty() || !fields.back().Is(kSet)) return {};
  std::vector<CertificateId> ids;
  for (const DerElement& field : fields) {
    if (!field.Is(kContext0)) continue;
    for (CDerReader reader = CDerReader::Inside(field); !reader.AtEnd();) {
      DerElement certificate;
      if (!reader.Next(certificate) || ids.size() >= static_cast<size_t>(kMaxPkcs7Certificates)) return {};
      CertificateId id;
      // A certificate that yields no identifier is passed over; it may not be one that any signer
      // needs.
      if (certificate.Is(kSequence) && IdOf(certificate, id)) ids.push_back(std::move(id));
    }
  }
  std::string signers;
  bool changed = false;
  for (CDerReader reader = CDerReader::Inside(fields.back()); !reader.AtEnd();) {
    DerElement signer, version, identifier;
    if (!reader.Next(signer) || !signer.Is(kSequence)) return {};
    CDerReader parts = CDerReader::Inside(signer);
    if (!parts.Next(version) || !version.Is(kInteger) || !parts.Next(identifier)) return {};
    const CertificateId* match = nullptr;
    // The key identifier is a primitive [0], so its first byte is 0x80 and not the 0xA0 of the
    // constructed form.
    if (identifier.Is(kKeyIdentifier)) {
      const std::string_view keyId = Bytes(identifier.content, identifier.content + identifier.length);
      for (const CertificateId& id : ids)
        if (id.keyId == keyId) match = &id;
    }
    if (!match) {
      // A signer already in the other form, or with an identifier that no certificate has, is
      // copied unchanged.
      signers += Bytes(signer.start, signer.end);
      continue;
    }
    // Version 1 goes with an issuer and serial number.
    std::string body("\x02\x01\x01", 3);
    body += match->issuerAndSerial;
    // Everything after the identifier is copied byte for byte, so the digest algorithm, signed
    // attributes and signature value stay as they were.
    body += Bytes(identifier.end, signer.content + signer.length);
    AppendElement(signers, kSequence, body);
    changed = true;
  }
  if (!changed) return {};
  std::string content;
  // The fields before the signers keep their original bytes. The enclosing elements are then
  // rebuilt from the inside out, since a changed signer length alters the length of each wrapper
  // around it.
  for (size_t i = 0; i + 1 < fields.size(); ++i) content += Bytes(fields[i].start, fields[i].end);
  AppendElement(content, kSet, signers);
  std::string wrapped, explicitWrapped, out;
  AppendElement(wrapped, kSequence, content);
  AppendElement(explicitWrapped, kContext0, wrapped);
  std::string whole(Bytes(type.start, type.end));
  whole += explicitWrapped;
  AppendElement(out, kSequence, whole);
  return out;
}

}  // namespace

bool WithinPkcs7Limits(const void* data, size_t size) {
  // Both totals start at zero for the outermost message and grow as nested ones are walked.
  int certificates = 0, signers = 0;
  return CountSignedParts(static_cast<const uint8_t*>(data), size, 0, certificates, signers);
}

CPkcs7::~CPkcs7() {
  // A held handle means that the library was loaded to make it, so the table is used without a
  // null test.
  if (m_p7) Platform::Crypto()->PKCS7_free(static_cast<PKCS7*>(m_p7));
}

void CPkcs7::Adopt(void* p7) {
  // Takes ownership of the new handle and frees the one held before; passing null empties the
  // object.
  if (m_p7) Lib().PKCS7_free(static_cast<PKCS7*>(m_p7));
  m_p7 = p7;
}

void CPkcs7::LoadDer(const void* data, size_t size) {
  // The old message goes first, so a failed load leaves the object empty rather than holding
  // earlier content.
  Adopt(nullptr);
  CErrorScope errors;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size == 0) Fail();
  // Must come before ParsePkcs7, because the limits are meant to hold before the library allocates
  // anything for the parts.
  if (!WithinPkcs7Limits(bytes, size)) Fail();
  Pkcs7Ptr parsed = ParsePkcs7(bytes, size);
  if (!parsed) {
    // Tried after a normal decode has failed, so messages that the library can read keep their
    // original structure. The rewritten bytes can be local because decoding copies what it needs.
    const std::string rewritten = WithIssuerAndSerialSigners(bytes, size);
    if (!rewritten.empty())
      parsed = ParsePkcs7(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
  }
  if (!parsed) Fail();
  m_p7 = parsed.release();
}

void CPkcs7::ToDer(ByteBuffer& out) const {
  if (!m_p7) Fail(ErrorInvalidUse);
  unsigned char* der = nullptr;
  const int size = Lib().i2d_PKCS7(static_cast<PKCS7*>(m_p7), &der);
  if (size <= 0 || !der) Fail();
  out.Assign(der, static_cast<uint32_t>(size));
  Lib().CRYPTO_free(der, __FILE__, __LINE__);
}

bool CPkcs7::IsSigned() const {
  // An object without a message returns false here instead of raising, which makes this the test
  // to use before the getters.
  return m_p7 && Lib().OBJ_obj2nid(static_cast<PKCS7*>(m_p7)->type) == NID_pkcs7_signed &&
         static_cast<PKCS7*>(m_p7)->d.sign;
}

bool Pkcs7SignDigest(ByteBuffer& out, const ByteBuffer& cert, const ByteBuffer& key,
                     const tq_vector<ByteBuffer>& chain, const ByteBuffer& data, int32_t digestCode,
                     bool detached, bool cades) {
  CPrivateKey parsed;
  CX509 signer;
  if (!parsed.LoadDer(key) || !signer.LoadDer(cert.Data(), cert.Size())) {
    // When parsing fails, a bad digest code or empty data is still reported as ErrorInvalidParam;
    // otherwise the failure is a cryptography error. Callers thus get the same error for bad
    // arguments whether or not the key and certificate parse.
    if (!SigningDigest(digestCode) || data.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
    Fail();
  }
  // The holders own the parsed certificates and the other list only points at them, so the holders
  // must live until the signing call returns.
  std::vector<std::unique_ptr<CX509>> holders;
  tq_vector<const CX509*> others;
  for (const ByteBuffer& der : chain) {
    holders.push_back(std::make_unique<CX509>());
    if (!holders.back()->LoadDer(der.Data(), der.Size())) Fail();
    others.push_back(holders.back().get());
  }
  return Pkcs7SignDigest(out, signer, parsed, others, data, digestCode, detached, cades);
}

bool Pkcs7SignDigest(ByteBuffer& out, const CX509& cert, const CPrivateKey& key,
                     const tq_vector<const CX509*>& chain, const ByteBuffer& data, int32_t digestCode,
                     bool detached, bool cades) {
  const Platform::CryptoApi& ssl = Lib();
  const EVP_MD* md = SigningDigest(digestCode);
  if (!md) ThrowEngineError(ErrorInvalidParam);
  if (data.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // For a detached signature, data is the finished digest of the content and not the content, so
  // its size must fit the hash: 32 bytes for SHA-256.
  if (detached && data.Size() != static_cast<uint32_t>(ssl.EVP_MD_get_size(md)))
    ThrowEngineError(ErrorInvalidParam);
  CErrorScope errors;
  X509* signerCert = static_cast<X509*>(cert.GetHandle());
  EVP_PKEY* signerKey = static_cast<EVP_PKEY*>(key.GetHandle());
  if (!signerCert || !signerKey) Fail();
  if (ssl.EVP_PKEY_get_base_id(signerKey) != EVP_PKEY_RSA) Fail();
  // A key that does not belong to the certificate gives false; the other failures in this function
  // raise.
  if (ssl.X509_check_private_key(signerCert, signerKey) != 1) return false;

  Pkcs7Ptr p7(ssl.PKCS7_new());
  if (!p7 || ssl.PKCS7_set_type(p7.get(), NID_pkcs7_signed) != 1 ||
      ssl.PKCS7_content_new(p7.get(), NID_pkcs7_data) != 1)
    Fail();
  // The signer record belongs to the message, so it is filled in below without being freed here.
  PKCS7_SIGNER_INFO* signer = ssl.PKCS7_add_signature(p7.get(), signerCert, signerKey, md);
  if (!signer || ssl.PKCS7_add_certificate(p7.get(), signerCert) != 1) Fail();
  for (const CX509* other : chain)
    if (!other || other->IsEmpty() ||
        ssl.PKCS7_add_certificate(p7.get(), static_cast<X509*>(other->GetHandle())) != 1)
      Fail();

  ByteBuffer digest;
  if (detached) {
    digest = data;
    // Marks the message as detached, which drops the embedded data so that the output carries just
    // the digest in the attributes.
    if (ssl.PKCS7_ctrl(p7.get(), PKCS7_OP_SET_DETACHED_SIGNATURE, 1, nullptr) != 1) Fail();
  } else {
    if (!Digest(md, data.Data(), data.Size(), digest)) Fail();
    ASN1_OCTET_STRING* content = ssl.ASN1_OCTET_STRING_new();
    if (!content || ssl.ASN1_OCTET_STRING_set(content, data.Data(), static_cast<int>(data.Size())) != 1) {
      // The string is not yet part of the message at this point, so it has to be freed by hand
      // before raising.
      ssl.ASN1_STRING_free(content);
      Fail();
    }
    PKCS7* inner = p7->d.sign->contents;
    // Creating the inner data message already allocated an empty string. It is freed before being
    // replaced, and from then on the message owns the new one.
    ssl.ASN1_STRING_free(inner->d.data);
    inner->d.data = content;
  }

  ASN1_OCTET_STRING* messageDigest = ssl.ASN1_OCTET_STRING_new();
  if (messageDigest) ssl.ASN1_OCTET_STRING_set(messageDigest, digest.Data(), static_cast<int>(digest.Size()));
  // Signed attributes must include the content type and the message digest; the second is the
  // value that VerifySigner compares with the content.
  bool ok = AddAttribute(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, ssl.OBJ_nid2obj(NID_pkcs7_data)) &&
            AddAttribute(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, messageDigest);
  if (cades) {
    // A PAdES signature carries its time in a time stamp only, and no capabilities list.
    ok = ok && AddSigningCertificateV2(signer, signerCert);
  } else {
    ok = ok && AddAttribute(signer, NID_pkcs9_signingTime, V_ASN1_UTCTIME, ssl.X509_gmtime_adj(nullptr, 0)) &&
         AddSmimeCapabilities(signer);
  }
  // Signing comes last: an attribute added afterwards would not be covered by the signature and
  // would make it fail to verify.
  if (!ok || !SignAttributes(signer, signerKey, md)) Fail();
  unsigned char* der = nullptr;
  const int size = ssl.i2d_PKCS7(p7.get(), &der);
  if (size <= 0 || !der) Fail();
  out.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
  return true;
}

int32_t GetSignerDigestCode(const CPkcs7& p7) {
  PKCS7_SIGNER_INFO* signer = FirstSigner(p7);
  const int32_t code =
      DigestCodeOfNid(Lib().OBJ_obj2nid(signer->digest_alg ? signer->digest_alg->algorithm : nullptr));
  // Zero stands for a digest without a code and raises, so a returned code is non-zero. MD5 is not
  // singled out here as it is in verification.
  if (code == 0) Fail();
  return code;
}

bool GetSignerAttributeBytes(const CPkcs7& p7, ByteBuffer& out, int nid, bool isSigned) {
  PKCS7_SIGNER_INFO* signer = FirstSigner(p7);
  // Signed and unsigned attributes are separate lists; the unsigned ones are not covered by the
  // signer's signature.
  const ASN1_TYPE* value = AttributeValue(isSigned ? signer->auth_attr : signer->unauth_attr, nid);
  if (!value) return false;
  switch (value->type) {
    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING:
    case V_ASN1_SEQUENCE:
    case V_ASN1_UTCTIME: {
      const ASN1_STRING* text = value->value.asn1_string;
      // For these types the contents are copied as the library stores them: a SEQUENCE keeps its
      // own header, while an octet string gives just its contents. GetSignerAttributeDer gives the
      // full encoding of a value of any type.
      out.Assign(Lib().ASN1_STRING_get0_data(text), static_cast<uint32_t>(Lib().ASN1_STRING_length(text)));
      return true;
    }
    default:
      Fail();
  }
}

bool GetSignerAttributeDer(const CPkcs7& p7, ByteBuffer& out, int nid, bool isSigned) {
  PKCS7_SIGNER_INFO* signer = FirstSigner(p7);
  ASN1_TYPE* value = AttributeValue(isSigned ? signer->auth_attr : signer->unauth_attr, nid);
  if (!value) return false;
  unsigned char* der = nullptr;
  const int size = Lib().i2d_ASN1_TYPE(value, &der);
  if (size <= 0 || !der) Fail();
  out.Assign(der, static_cast<uint32_t>(size));
  Lib().CRYPTO_free(der, __FILE__, __LINE__);
  return true;
}

bool GetSignerCertificate(const CPkcs7& p7, ByteBuffer& out, int index) {
  PKCS7_SIGNED* sign = SignedOf(p7);
  PKCS7_SIGNER_INFO* signer = SignerAt(p7, index);
  if (!signer) return false;
  X509* cert = FindSignerCert(sign->cert, signer);
  // False covers both a missing signer and a signer whose certificate is not in the message; a
  // message that is not signed raises in SignedOf instead.
  return cert && CertToDer(cert, out);
}

bool GetFirstCertificate(const CPkcs7& p7, ByteBuffer& out) {
  PKCS7* message = P7(p7);
  // Any member of the union can be tested through d.ptr, so an empty message is caught before its
  // type decides which member to read.
  if (!message || !message->d.ptr) Fail(ErrorInvalidParam);
  STACK_OF(X509)* certs = nullptr;
  const int nid = Lib().OBJ_obj2nid(message->type);
  if (nid == NID_pkcs7_signed)
    certs = message->d.sign->cert;
  else if (nid == NID_pkcs7_signedAndEnveloped)
    certs = message->d.signed_and_enveloped->cert;
  else
    Fail(ErrorInvalidParam);
  // This is the first certificate in stored order, which need not be the signer's;
  // GetSignerCertificate matches by issuer and serial number.
  if (StackCount(certs) == 0 || !CertToDer(StackItem<X509>(certs, 0), out)) Fail(ErrorInvalidParam);
  return true;
}

void GetCertificates(const CPkcs7& p7, tq_vector<ByteBuffer>& out) {
  PKCS7_SIGNED* sign = SignedOf(p7);
  // Cleared after SignedOf, so a message of the wrong type leaves the caller's list untouched; a
  // failure in the loop leaves it partly filled.
  out.clear();
  for (int i = 0; i < StackCount(sign->cert); ++i) {
    ByteBuffer der;
    if (!CertToDer(StackItem<X509>(sign->cert, i), der)) Fail();
    out.push_back(std::move(der));
  }
}

void GetSignatureValue(const CPkcs7& p7, ByteBuffer& out) {
  PKCS7_SIGNER_INFO* signer = FirstSigner(p7);
  if (!signer->enc_digest) Fail();
  out.Assign(Lib().ASN1_STRING_get0_data(signer->enc_digest),
             static_cast<uint32_t>(Lib().ASN1_STRING_length(signer->enc_digest)));
}

bool GetContent(const CPkcs7& p7, ByteBuffer& out) {
  const ASN1_OCTET_STRING* content = ContentOf(SignedOf(p7));
  // Detached signatures have no content and return false, while content that is present but empty
  // returns true.
  if (!content) return false;
  out.Assign(Lib().ASN1_STRING_get0_data(content), static_cast<uint32_t>(Lib().ASN1_STRING_length(content)));
  return true;
}

bool GetTokenSigningTime(const CPkcs7& p7, DateRecord& date) {
  PKCS7_SIGNER_INFO* signer = FirstSigner(p7);
  // This is the time claimed by the first signer in its signed attributes, not one confirmed by a
  // time-stamp authority. Either ASN.1 time form is accepted.
  const ASN1_TYPE* value = AttributeValue(signer->auth_attr, NID_pkcs9_signingTime);
  if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) return false;
  return AsnTimeToDate(value->value.asn1_string, date);
}

bool VerifyPkcs7Signature(const CPkcs7& p7, const void* data, size_t size) {
  return VerifyAll(p7, data, size, nullptr);
}

bool VerifyPkcs7SignatureDigest(const CPkcs7& p7, const ByteBuffer& digest) {
  // An empty digest is refused up front; a valid one is checked against every signer, so signers
  // with digests of different sizes cannot all pass.
  if (digest.IsEmpty()) return false;
  return VerifyAll(p7, nullptr, 0, &digest);
}

}  // namespace TQ::Encoders
