#pragma once
// The digital signatures of an XPS package: XML signatures stored as package parts that sign a
// manifest of the package's parts and relationships, with the signing certificates stored as
// parts of their own, and the package's list of them behind the signature origin part.
//
// Elements are digested in Canonical XML 1.0. A signature read from a package is valid only when
// its references, its signature value and the coverage of the fixed payload all hold: the
// sequence, every document, every page and the required resources of every page. Whether the
// signer is trusted is a separate answer (CheckTrust).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/security/crypto/x509.h"

namespace TQ {
class CCryptoCert;
class ICryptoCert;
class ICryptoKey;
class IStr;
namespace OPC {
class XmlPart;
}

namespace XPS {

class CPackage;

enum SignatureStatus : int32_t {
  SignatureUnverified = 0,
  SignatureNew = 1,
  SignatureInvalid = 2,
  SignatureValid = 3,
};

// What a new signature covers beyond the fixed payload.
enum SignatureOptions : uint32_t {
  SignOriginRelationships = 0x1,
  SignCoreProperties = 0x10,
  SignPrintTickets = 0x20,
  SignDiscardControl = 0x40,
};

// Digest and signature method codes.
enum SignatureAlgorithm : int32_t {
  AlgorithmSha1 = 1,
  AlgorithmSha256 = 256,
  AlgorithmSha384 = 384,
  AlgorithmSha512 = 512,
};

// The code of a digest or signature method URI, told by its ending; 0 for any other.
int32_t AlgorithmCodeOfUri(const char16_t* uri);

class ISignature : public IRefObject {
 public:
  // The root's "Id"; null when absent.
  virtual ISmartPtr<IStr> GetId() = 0;
  // A signature read from the package is verified on the first call; the result is kept.
  virtual int32_t GetStatus() = 0;
  // Null without a certificate.
  virtual ISmartPtr<IStr> GetSignerName() = 0;
  virtual ISmartPtr<ICryptoCert> GetCertificate() = 0;
  virtual int32_t GetSignatureMethod() = 0;
  virtual int32_t GetDigestMethod() = 0;
  virtual ISmartPtr<IStr> GetSignatureTimeFormat() = 0;
  // False when the signing-time property has no value.
  virtual bool GetSignatureTime(DateRecord& date) = 0;
  // Writes the skeleton of a new signature (ErrorInvalidUse otherwise). A null format is
  // "YYYY-MM-DDThh:mm:ssTZD".
  virtual void Prepare(int32_t signatureCode, int32_t digestCode, uint32_t flags, const char16_t* format) = 0;
  // Signs a prepared new signature with the key, else the certificate's own.
  virtual void Sign(ICryptoCert* certificate, ICryptoKey* key) = 0;

 protected:
  ~ISignature() = default;
};

class CSignature final : public CRefCounter<ISignature> {
 public:
  static constexpr int32_t kKind = 38;

  CSignature(CPackage* package, OPC::XmlPart* part, bool isNew);

  int32_t GetType() const override { return kKind; }
  ISmartPtr<IStr> GetId() override;
  int32_t GetStatus() override;
  ISmartPtr<IStr> GetSignerName() override;
  ISmartPtr<ICryptoCert> GetCertificate() override;
  int32_t GetSignatureMethod() override;
  int32_t GetDigestMethod() override;
  ISmartPtr<IStr> GetSignatureTimeFormat() override;
  bool GetSignatureTime(DateRecord& date) override;
  void Prepare(int32_t signatureCode, int32_t digestCode, uint32_t flags, const char16_t* format) override;
  void Sign(ICryptoCert* certificate, ICryptoKey* key) override;

  OPC::XmlPart* GetPart() const { return m_part.Get(); }
  // The signing certificate checked against the application's trusted identities and `extra`,
  // through the certificates the signature stores.
  Encoders::SignerTrust CheckTrust(const tq_vector<CCryptoCert*>& extra);
  // The package let go of the signature.
  void Detach() { m_package = nullptr; }

 private:
  ~CSignature() override;
  bool Verify();
  void LoadCertificate();

  CPackage* m_package;
  ISmartPtr<OPC::XmlPart> m_part;
  int32_t m_status;
  bool m_certificateLoaded = false;
  ISmartPtr<CCryptoCert> m_certificate;
  uint32_t m_flags = 0;
};

// The package's signatures, found through the signature origin part.
class CSignatures final {
 public:
  explicit CSignatures(CPackage* package) : m_package(package) {}
  ~CSignatures();
  CSignatures(const CSignatures&) = delete;
  CSignatures& operator=(const CSignatures&) = delete;

  // With a reference; null past the end.
  ISmartPtr<CSignature> GetFirstSignature();
  ISmartPtr<CSignature> GetNextSignature(CSignature* signature);
  ISmartPtr<CSignature> FindSignature(const char16_t* id);
  // A new signature part (the origin made when missing) with the given Id, none for an empty one
  // and a new one for null; an Id already listed raises ErrorInvalidParam.
  ISmartPtr<CSignature> AddSignature(const char16_t* id);
  // Deletes the signature part and the parts its relationships name (its certificates).
  void RemoveSignature(CSignature* signature);

 private:
  void Build(bool create);
  AString OriginName();

  CPackage* m_package;
  bool m_built = false;
  tq_vector<ISmartPtr<CSignature>> m_list;
};

}  // namespace XPS
}  // namespace TQ
