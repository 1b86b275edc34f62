#pragma once
// The object of one signature dictionary and of one signature reference dictionary ("SigRef"
// in "Reference"). Signing and verification are not available in this build yet: every
// operation raises ErrorNotImplemented.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
class IStream;
class CCryptoCert;
class CCryptoKey;
struct DateRecord;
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

  ISmartPtr<IStr> GetTransformMethod() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetDigestMethod() override { ThrowEngineError(ErrorNotImplemented); }
  void SetDigestMethod(const char16_t*) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IRawProps> GetTransformParams(bool, bool) override { ThrowEngineError(ErrorNotImplemented); }

 private:
  ~CSignatureReference() override = default;
};

class CSignature final : public CDocObjectT<ISignatureEx> {
 public:
  static constexpr int32_t kKind = 0x1131;
  // The object attached to the signature dictionary; null for a null dictionary.
  static CSignature* FromDictionary(IDictionary* signature, IDictionary* field);
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetStatus() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetReason() override { ThrowEngineError(ErrorNotImplemented); }
  void SetReason(const char16_t*) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetLocation() override { ThrowEngineError(ErrorNotImplemented); }
  void SetLocation(const char16_t*) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetContactInfo() override { ThrowEngineError(ErrorNotImplemented); }
  void SetContactInfo(const char16_t*) override { ThrowEngineError(ErrorNotImplemented); }
  int32_t GetSubFilterCode() override { ThrowEngineError(ErrorNotImplemented); }
  int32_t GetDigest() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetFilter() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<CSignatureReference> GetReference(const char16_t*, bool, bool) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  ISmartPtr<IRawProps> GetBuildProperties(bool, bool) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IStr> GetSignerName() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<CCryptoCert> GetCertificate() override { ThrowEngineError(ErrorNotImplemented); }
  int32_t GetTimestampState() override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<CCryptoCert> GetTimestampCertificate() override { ThrowEngineError(ErrorNotImplemented); }
  bool GetSigningTime(DateRecord&) override { ThrowEngineError(ErrorNotImplemented); }
  void SetSigner(CCryptoCert*, CCryptoKey*, int32_t, int32_t, bool, const char16_t*) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  void SetTimestampServer(const char16_t*, const char16_t*, const char16_t*, bool, int32_t) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  int32_t Verify() override { ThrowEngineError(ErrorNotImplemented); }
  void Prepare() override { ThrowEngineError(ErrorNotImplemented); }
  void Sign(IStream*, uint64_t, uint64_t, ISmartPtr<IStream>&) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  uint32_t GetContentsSize() override { ThrowEngineError(ErrorNotImplemented); }

 private:
  explicit CSignature(IDictionary* signature) : CDocObjectT(signature) {}
  ~CSignature() override = default;
};

inline CSignature* CSignature::FromDictionary(IDictionary*, IDictionary*) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
