#pragma once
// The object of one signature dictionary and of one signature reference dictionary ("SigRef"
// in "Reference"): the descriptive entries, the signer's choices for the next save, the
// signing during a save and the verification of a loaded signature.

#include <cstdint>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/objects/save/signature_signer.h"

namespace TQ {
namespace Encoders {
class CPkcs7;
}
class IStream;
class CCryptoCert;
class CCryptoKey;
namespace PDF {

class IDictionary;
class IRawProps;

enum SubFilterCode : int32_t {
  SubFilterNone = 0,
  SubFilterX509RsaSha1 = 1,
  SubFilterPkcs7Sha1 = 2,
  SubFilterPkcs7Detached = 3,
  SubFilterCadesDetached = 4,
  SubFilterRfc3161 = 5,
};
enum DigestCode : int32_t {
  DigestNone = 0,
  DigestMD5 = 1,
  DigestSHA1 = 2,
  DigestSHA256 = 3,
  DigestSHA384 = 4,
  DigestSHA512 = 5
};
enum SignatureStatus : int32_t {
  SignatureUnknown = 0,
  SignatureUnsigned = 1,
  SignatureInvalid = 2,
  SignatureValidChanged = 3,
  SignatureValid = 4,
  SignatureCertified = 5,
  SignatureCertifiedChanged = 6,
};
enum TimestampState : int32_t {
  TimestampUnknown = 0,
  TimestampNone = 1,
  TimestampUnverified = 2,
  TimestampVerified = 3
};

class ISignatureReference : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetTransformMethod() = 0;
  virtual ISmartPtr<IStr> GetDigestMethod() = 0;
  virtual void SetDigestMethod(const char16_t* name) = 0;
  virtual ISmartPtr<IRawProps> GetTransformParams(bool create, bool remove) = 0;

 protected:
  ~ISignatureReference() = default;
};

class CSignatureReference;

class ISignatureEx : public IRefObject {
 public:
  virtual int32_t GetStatus() = 0;
  virtual ISmartPtr<IStr> GetReason() = 0;
  virtual void SetReason(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetLocation() = 0;
  virtual void SetLocation(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetContactInfo() = 0;
  virtual void SetContactInfo(const char16_t* text) = 0;
  virtual int32_t GetSubFilterCode() = 0;
  virtual int32_t GetDigest() = 0;
  virtual ISmartPtr<IStr> GetFilter() = 0;
  virtual ISmartPtr<CSignatureReference> GetReference(const char16_t* transformMethod, bool create,
                                                      bool remove) = 0;
  virtual ISmartPtr<IRawProps> GetBuildProperties(bool create, bool remove) = 0;
  virtual ISmartPtr<IStr> GetSignerName() = 0;
  virtual ISmartPtr<CCryptoCert> GetCertificate() = 0;
  virtual int32_t GetTimestampState() = 0;
  virtual ISmartPtr<CCryptoCert> GetTimestampCertificate() = 0;
  virtual bool GetSigningTime(DateRecord& date) = 0;
  virtual void SetSigner(CCryptoCert* certificate, CCryptoKey* key, int32_t subFilter, int32_t digest,
                         bool incremental, const char16_t* filterName) = 0;
  virtual void SetTimestampServer(const char16_t* address, const char16_t* user, const char16_t* password,
                                  bool useHttps, int32_t timestampDigest) = 0;
  virtual int32_t Verify() = 0;
  virtual void Prepare() = 0;
  virtual void Sign(IStream* stream, uint64_t contentsStart, uint64_t contentsEnd,
                    ISmartPtr<IStream>& signature) = 0;
  virtual uint32_t GetContentsSize() = 0;

 protected:
  ~ISignatureEx() = default;
};

class CSignatureReference final : public CDocObjectT<ISignatureReference> {
 public:
  static constexpr int32_t kKind = 0x1130;
  explicit CSignatureReference(IDictionary* reference) : CDocObjectT(reference) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetTransformMethod() override;
  ISmartPtr<IStr> GetDigestMethod() override;
  void SetDigestMethod(const char16_t* name) override;
  ISmartPtr<IRawProps> GetTransformParams(bool create, bool remove) override;

 private:
  ~CSignatureReference() override = default;
};

class CSignature final : public CDocObjectT<ISignatureEx>, public ISignatureSigner {
 public:
  static constexpr int32_t kKind = 0x1131;
  // The object attached to the signature dictionary; null for a null dictionary.
  static CSignature* FromDictionary(IDictionary* signature, IDictionary* field);
  int32_t GetKindTag() const override { return kKind; }
  int32_t GetType() const override { ThrowEngineError(ErrorNotImplemented); }
  int32_t AddRef() override { return CDocObjectT::AddRef(); }
  int32_t Release() override { return CDocObjectT::Release(); }

  int32_t GetStatus() override;
  ISmartPtr<IStr> GetReason() override;
  void SetReason(const char16_t* text) override;
  ISmartPtr<IStr> GetLocation() override;
  void SetLocation(const char16_t* text) override;
  ISmartPtr<IStr> GetContactInfo() override;
  void SetContactInfo(const char16_t* text) override;
  int32_t GetSubFilterCode() override;
  int32_t GetDigest() override;
  ISmartPtr<IStr> GetFilter() override;
  ISmartPtr<CSignatureReference> GetReference(const char16_t* transformMethod, bool create,
                                              bool remove) override;
  ISmartPtr<IRawProps> GetBuildProperties(bool create, bool remove) override;
  ISmartPtr<IStr> GetSignerName() override;
  ISmartPtr<CCryptoCert> GetCertificate() override;
  int32_t GetTimestampState() override;
  ISmartPtr<CCryptoCert> GetTimestampCertificate() override;
  bool GetSigningTime(DateRecord& date) override;
  void SetSigner(CCryptoCert* certificate, CCryptoKey* key, int32_t subFilter, int32_t digest,
                 bool incremental, const char16_t* filterName) override;
  void SetTimestampServer(const char16_t* address, const char16_t* user, const char16_t* password,
                          bool useHttps, int32_t timestampDigest) override;
  int32_t Verify() override;
  void Prepare() override;
  void Sign(IStream* stream, uint64_t contentsStart, uint64_t contentsEnd,
            ISmartPtr<IStream>& signature) override;
  uint32_t GetContentsSize() override;

  // The saver's side.
  void PrepareForSave(IStreamWriter*) override { Prepare(); }
  uint32_t GetReservedSize() override { return GetContentsSize(); }
  void SignStream(IStream* output, uint64_t contentsPosition, uint64_t contentsEnd,
                  AString& signature) override;

  // The signature value: the Contents string, or for a file read encrypted the gap's raw
  // hexadecimal digits.
  void GetContentsBytes(ByteBuffer& out);
  // The time-stamp time as the token states it (UTC), when the time stamp verified.
  bool GetTimestampTimeUtc(DateRecord& date);
  // The signer's certificates as the message carries them, the signer's own first.
  const tq_vector<ISmartPtr<CCryptoCert>>& GetMessageCertificates() { return m_messageCertificates; }
  // Whether the signer's certificate chains through the certificates the message carries to
  // one of the application's trusted identities or of `extra`, every certificate valid at the
  // time stamp's time when the time stamp verified and its authority is trusted too, else now,
  // with a key usage that allows signing. Revocation is not checked. When it does not, `reason`
  // gets "no signer certificate", "expired", "issuer unknown" or "key usage".
  // `timestampTrusted` says whether the time stamp's authority was trusted (and its time used).
  bool VerifyTrust(const tq_vector<CCryptoCert*>& extra, AString& reason, bool* timestampTrusted = nullptr);
  bool VerifyTrust(AString& reason) { return VerifyTrust({}, reason); }
  // Replaces the room the next signature reserves (0: the estimate); lets tests force an
  // overflow.
  static void SetReservedSizeOverride(uint32_t size);

 private:
  CSignature(IDictionary* signature, IDictionary* field);
  ~CSignature() override;
  void RequireUnsigned();
  void SetText(const char* key, const char16_t* text);
  ISmartPtr<IStr> GetText(const char* key);
  void SignBytes(IStream* stream, uint64_t contentsStart, uint64_t contentsEnd, ByteBuffer& out);
  int32_t VerifyChecked();
  void TakeCertificates(const Encoders::CPkcs7& message);
  void TakeSignerOfInvalid();
  void WipePassword();

  int32_t m_status = 0;
  int32_t m_timestampState = 0;
  int32_t m_digest = 0;
  int32_t m_subFilter = 0;
  WString m_filterName;
  WString m_timestampServer;
  WString m_timestampUser;
  WString m_timestampPassword;
  DateRecord m_timestampTime{};
  bool m_useHttps = false;
  int32_t m_timestampDigest = 0;
  ISmartPtr<CCryptoCert> m_certificate;
  ISmartPtr<CCryptoCert> m_timestampCertificate;
  tq_vector<ISmartPtr<CCryptoCert>> m_messageCertificates;
  IDictionary* m_field = nullptr;
};

}  // namespace PDF
}  // namespace TQ
