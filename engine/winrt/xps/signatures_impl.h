#pragma once
// The public face of a package's digital signatures and of a document's signature spots. The
// list wrappers hold the package (or document) and ask it for the list on every call; the item
// wrappers hold their engine object and its owner.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/xps/signature.h"
#include "tq/uwp/xps/signature_spot.h"
#include "tq/uwp/xps/signature_spots.h"
#include "tq/uwp/xps/signatures.h"

namespace TQ::XPS {
class CDocument;
class CPackage;
class CSignature;
class CSignatureSpot;
class CSignatureSpots;
class CSignatures;
}  // namespace TQ::XPS

namespace TQ::UWP {
class CryptoCert;
class CryptoKey;
}  // namespace TQ::UWP

namespace TQ::UWP::XPS {

Platform::CRuntimePtr<Signatures> MakeSignatures(ISmartPtr<::TQ::XPS::CPackage> package);
Platform::CRuntimePtr<SignatureSpots> MakeSignatureSpots(ISmartPtr<::TQ::XPS::CDocument> document);

namespace Impl {

class CSignatures final {
 public:
  explicit CSignatures(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CSignatures();

  Platform::CRuntimePtr<Signature> GetFirst() const;
  // Null at the end and for null.
  Platform::CRuntimePtr<Signature> GetNext(Signature* after);
  // A null id raises ErrorInvalidParam (as for Add and Remove); null when none has it.
  Platform::CRuntimePtr<Signature> Find(const Platform::HString& id);
  // An id another signature has raises ErrorInvalidParam.
  Platform::CRuntimePtr<Signature> Add(const Platform::HString& id);
  void Remove(Signature* signature);

 private:
  ::TQ::XPS::CSignatures* List() const;
  Platform::CRuntimePtr<Signature> Wrap(ISmartPtr<::TQ::XPS::CSignature> signature) const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CSignature final {
 public:
  CSignature(ISmartPtr<::TQ::XPS::CSignature> signature, ISmartPtr<::TQ::XPS::CPackage> package);
  ~CSignature();

  ::TQ::XPS::CSignature* GetEngineSignature() const noexcept { return m_signature.Get(); }

  Platform::HString GetId() const;
  // 1 new, 2 invalid, 3 valid; a signature read from the package is verified on first ask.
  int32_t GetStatus() const;
  Platform::HString GetSignerName() const;
  Platform::CRuntimePtr<CryptoCert> GetCertificate() const;
  int32_t GetSignatureMethod() const;
  int32_t GetDigestMethod() const;
  Platform::HString GetTimeFormat() const;
  Platform::DateTime GetSigningTime() const;
  // Only for a new signature (ErrorInvalidUse otherwise).
  void Prepare(int32_t signatureMethod, int32_t digestMethod, int32_t options,
               const Platform::HString& timeFormat);
  // A null certificate raises ErrorInvalidParam; the key may be null.
  void Sign(CryptoCert* certificate, CryptoKey* key);

 private:
  ISmartPtr<::TQ::XPS::CSignature> m_signature;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CSignatureSpots final {
 public:
  explicit CSignatureSpots(ISmartPtr<::TQ::XPS::CDocument> document);
  ~CSignatureSpots();

  Platform::CRuntimePtr<SignatureSpot> GetFirst() const;
  Platform::CRuntimePtr<SignatureSpot> GetNext(SignatureSpot* after);
  // A null id raises ErrorInvalidParam (as for Add and Remove).
  Platform::CRuntimePtr<SignatureSpot> Find(const Platform::HString& spotId);
  Platform::CRuntimePtr<SignatureSpot> Add(const Platform::HString& spotId);
  void Remove(const Platform::HString& spotId);

 private:
  ::TQ::XPS::CSignatureSpots* List() const;
  Platform::CRuntimePtr<SignatureSpot> Wrap(ISmartPtr<::TQ::XPS::CSignatureSpot> spot) const;
  ISmartPtr<::TQ::XPS::CDocument> m_document;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CSignatureSpot final {
 public:
  CSignatureSpot(ISmartPtr<::TQ::XPS::CSignatureSpot> spot, ISmartPtr<::TQ::XPS::CDocument> document);
  ~CSignatureSpot();

  ::TQ::XPS::CSignatureSpot* GetEngineSpot() const noexcept { return m_spot.Get(); }

  Platform::HString GetSpotId() const;
  Platform::HString GetIntent() const;
  void PutIntent(const Platform::HString& value);
  Platform::HString GetSigningLocation() const;
  void PutSigningLocation(const Platform::HString& value);
  Platform::DateTime GetSignBy() const;
  void PutSignBy(const Platform::DateTime& value);
  // (0, 0) and -1 for a spot without a location.
  Graphics::tq_point GetLocation() const;
  int32_t GetLocationPage() const;
  // A page index at or past the page count leaves the spot as it is.
  void SetLocation(uint32_t pageIndex, const Graphics::tq_point& point);
  void RemoveLocation();

 private:
  ISmartPtr<::TQ::XPS::CSignatureSpot> m_spot;
  ISmartPtr<::TQ::XPS::CDocument> m_document;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

Platform::CRuntimePtr<Signatures> SampleSignatures();
Platform::CRuntimePtr<Signature> SampleSignature();
Platform::CRuntimePtr<SignatureSpots> SampleSignatureSpots();
Platform::CRuntimePtr<SignatureSpot> SampleSignatureSpot();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
