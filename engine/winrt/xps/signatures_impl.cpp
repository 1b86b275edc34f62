/*
 * Wraps the engine's signature and signature spot objects in runtime classes, while the state
 * itself stays in the engine. A list wrapper fetches the engine list for the call in hand and
 * passes the result through Wrap, which keeps null as null and puts anything else in a new item
 * wrapper. Items handed back in go the other way, through EngineSignatureOf or EngineSpotOf.
 * Inside Impl a plain name such as CSignature means the wrapper; the engine class of the same name
 * needs the ::TQ::XPS prefix.
 */
#include "engine/winrt/xps/signatures_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/winrt/xps/xps_values.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/signature.h"
#include "engine/xps/signature_spot.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/package.h"

namespace TQ::UWP::XPS {

Platform::CRuntimePtr<Signatures> MakeSignatures(ISmartPtr<::TQ::XPS::CPackage> package) {
  if (!package) return nullptr;
  return Signatures::FromImpl(std::make_unique<Impl::CSignatures>(std::move(package)));
}

Platform::CRuntimePtr<SignatureSpots> MakeSignatureSpots(ISmartPtr<::TQ::XPS::CDocument> document) {
  if (!document) return nullptr;
  return SignatureSpots::FromImpl(std::make_unique<Impl::CSignatureSpots>(std::move(document)));
}

namespace Impl {

namespace {

::TQ::XPS::CSignature* EngineSignatureOf(Signature* signature) {
  // Null stays null here, so a method that must refuse null has to test before unwrapping, as
  // Remove does.
  return signature ? signature->GetImplementation()->GetEngineSignature() : nullptr;
}

::TQ::XPS::CSignatureSpot* EngineSpotOf(SignatureSpot* spot) {
  return spot ? spot->GetImplementation()->GetEngineSpot() : nullptr;
}

}  // namespace

// ---- Signatures ----

CSignatures::CSignatures(ISmartPtr<::TQ::XPS::CPackage> package) : m_package(std::move(package)) {}
// Defined here because the class definition sees only forward declarations of the engine types,
// while releasing an ISmartPtr needs the complete type.
CSignatures::~CSignatures() = default;

::TQ::XPS::CSignatures* CSignatures::List() const { return m_package->GetSignatures(); }

// Two lookups of one signature give different runtime objects over the same engine object. The
// package goes along, so an item keeps it alive after the list wrapper is gone.
Platform::CRuntimePtr<Signature> CSignatures::Wrap(ISmartPtr<::TQ::XPS::CSignature> signature) const {
  if (!signature) return nullptr;
  return Signature::FromImpl(std::make_unique<CSignature>(std::move(signature), m_package));
}

Platform::CRuntimePtr<Signature> CSignatures::GetFirst() const { return Wrap(List()->GetFirstSignature()); }

Platform::CRuntimePtr<Signature> CSignatures::GetNext(Signature* after) {
  return Wrap(List()->GetNextSignature(EngineSignatureOf(after)));
}

Platform::CRuntimePtr<Signature> CSignatures::Find(const Platform::HString& id) {
  // Tested before the list is asked, by the same rule that RequiredText applies for Add.
  if (id.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return Wrap(List()->FindSignature(id.Data()));
}

Platform::CRuntimePtr<Signature> CSignatures::Add(const Platform::HString& id) {
  return Wrap(List()->AddSignature(RequiredText(id)));
}

void CSignatures::Remove(Signature* signature) {
  if (!signature) ThrowEngineError(ErrorInvalidParam);
  List()->RemoveSignature(EngineSignatureOf(signature));
}

// ---- Signature ----

CSignature::CSignature(ISmartPtr<::TQ::XPS::CSignature> signature, ISmartPtr<::TQ::XPS::CPackage> package)
    : m_signature(std::move(signature)), m_package(std::move(package)) {}
CSignature::~CSignature() = default;

Platform::HString CSignature::GetId() const { return Helpers::PlatformStringFromStr(m_signature->GetId()); }
int32_t CSignature::GetStatus() const { return m_signature->GetStatus(); }
Platform::HString CSignature::GetSignerName() const {
  return Helpers::PlatformStringFromStr(m_signature->GetSignerName());
}
Platform::CRuntimePtr<CryptoCert> CSignature::GetCertificate() const {
  ISmartPtr<::TQ::ICryptoCert> cert = m_signature->GetCertificate();
  if (!cert) return nullptr;
  return ::TQ::UWP::Impl::WrapCryptoCert(std::move(cert));
}
int32_t CSignature::GetSignatureMethod() const { return m_signature->GetSignatureMethod(); }
int32_t CSignature::GetDigestMethod() const { return m_signature->GetDigestMethod(); }
Platform::HString CSignature::GetTimeFormat() const {
  return Helpers::PlatformStringFromStr(m_signature->GetSignatureTimeFormat());
}
// Two cases end in the zero date: the engine reports no time, or it reports one with the year 0,
// which DateOfRecord catches.
Platform::DateTime CSignature::GetSigningTime() const {
  DateRecord date{};
  if (!m_signature->GetSignatureTime(date)) return Platform::DateTime{};
  return DateOfRecord(date);
}

void CSignature::Prepare(int32_t signatureMethod, int32_t digestMethod, int32_t options,
                         const Platform::HString& timeFormat) {
  // Preparing has to come while the signature is new: status 1 passes, 2 or 3 raises before any
  // setting is handed over. For a signature read from the package, this question may itself set
  // off the verification.
  if (m_signature->GetStatus() != ::TQ::XPS::SignatureNew) ThrowEngineError(ErrorInvalidUse);
  m_signature->Prepare(signatureMethod, digestMethod, static_cast<uint32_t>(options),
                       Helpers::TextOrNull(timeFormat));
}

void CSignature::Sign(CryptoCert* certificate, CryptoKey* key) {
  if (!certificate) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::ICryptoCert> cert(::TQ::UWP::Impl::UnwrapCryptoCert(certificate));
  // A missing key is no error and reaches the engine as null; a missing certificate never gets
  // this far. Both smart pointers last until Sign returns.
  ISmartPtr<::TQ::ICryptoKey> engineKey(key ? ::TQ::UWP::Impl::UnwrapCryptoKey(key) : nullptr);
  m_signature->Sign(cert.Get(), engineKey.Get());
}

// ---- SignatureSpots ----

CSignatureSpots::CSignatureSpots(ISmartPtr<::TQ::XPS::CDocument> document) : m_document(std::move(document)) {
  // Read from the member, since the parameter was moved from in the initialiser list. The document
  // must not be null here; MakeSignatureSpots filters that case out.
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document->GetPackage());
}
CSignatureSpots::~CSignatureSpots() = default;

::TQ::XPS::CSignatureSpots* CSignatureSpots::List() const {
  ::TQ::XPS::CSignatureSpots* spots = m_document->GetSignatureSpots();
  // Having no list is an error and not an empty walk: even GetFirst raises ErrorInvalidUse then.
  if (!spots) ThrowEngineError(ErrorInvalidUse);
  return spots;
}

Platform::CRuntimePtr<SignatureSpot> CSignatureSpots::Wrap(ISmartPtr<::TQ::XPS::CSignatureSpot> spot) const {
  if (!spot) return nullptr;
  return SignatureSpot::FromImpl(std::make_unique<CSignatureSpot>(std::move(spot), m_document));
}

Platform::CRuntimePtr<SignatureSpot> CSignatureSpots::GetFirst() const {
  return Wrap(List()->GetFirstSpot());
}

Platform::CRuntimePtr<SignatureSpot> CSignatureSpots::GetNext(SignatureSpot* after) {
  // Returns before the list is fetched, so passing on the null that ended a walk neither starts it
  // again nor raises.
  if (!after) return nullptr;
  return Wrap(List()->GetNextSpot(EngineSpotOf(after)));
}

Platform::CRuntimePtr<SignatureSpot> CSignatureSpots::Find(const Platform::HString& spotId) {
  return Wrap(List()->FindSpot(RequiredText(spotId)));
}

Platform::CRuntimePtr<SignatureSpot> CSignatureSpots::Add(const Platform::HString& spotId) {
  return Wrap(List()->AddSpot(RequiredText(spotId)));
}

void CSignatureSpots::Remove(const Platform::HString& spotId) { List()->RemoveSpot(RequiredText(spotId)); }

// ---- SignatureSpot ----

CSignatureSpot::CSignatureSpot(ISmartPtr<::TQ::XPS::CSignatureSpot> spot,
                               ISmartPtr<::TQ::XPS::CDocument> document)
    : m_spot(std::move(spot)), m_document(std::move(document)) {
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document ? m_document->GetPackage() : nullptr);
}
CSignatureSpot::~CSignatureSpot() = default;

Platform::HString CSignatureSpot::GetSpotId() const {
  return Helpers::PlatformStringFromStr(m_spot->GetSpotId());
}
Platform::HString CSignatureSpot::GetIntent() const {
  return Helpers::PlatformStringFromStr(m_spot->GetIntent());
}
void CSignatureSpot::PutIntent(const Platform::HString& value) {
  // The engine gets a non-null pointer even for an empty value, so an empty intent is accepted,
  // whereas spot ids go through RequiredText and may not be empty.
  m_spot->SetIntent(value.IsEmpty() ? u"" : value.Data());
}
Platform::HString CSignatureSpot::GetSigningLocation() const {
  return Helpers::PlatformStringFromStr(m_spot->GetSigningLocation());
}
void CSignatureSpot::PutSigningLocation(const Platform::HString& value) {
  m_spot->SetSigningLocation(value.IsEmpty() ? u"" : value.Data());
}
Platform::DateTime CSignatureSpot::GetSignBy() const {
  DateRecord date{};
  if (!m_spot->GetSignBy(date)) return Platform::DateTime{};
  return DateOfRecord(date);
}
void CSignatureSpot::PutSignBy(const Platform::DateTime& value) { m_spot->SetSignBy(RecordOfDate(value)); }

Graphics::tq_point CSignatureSpot::GetLocation() const {
  ::TQ::tq_point point{};
  // The engine returns the page index and fills in the point; a negative index means there is no
  // point to use. Since (0, 0) can also be a real position, GetLocationPage is what tells the two
  // apart.
  if (m_spot->GetLocation(point) < 0) return Graphics::tq_point{0, 0};
  return Graphics::FromEngine(point);
}

int32_t CSignatureSpot::GetLocationPage() const {
  ::TQ::tq_point point{};
  return m_spot->GetLocation(point);
}

void CSignatureSpot::SetLocation(uint32_t pageIndex, const Graphics::tq_point& point) {
  // With 3 pages, indexes 0 to 2 go on and 3 is dropped without an error. The index is unsigned,
  // so a -1 taken from GetLocationPage arrives as 4294967295 and is dropped as well.
  if (pageIndex >= m_document->GetPageCount()) return;
  m_spot->SetLocation(pageIndex, Graphics::ToEngine(point));
}

void CSignatureSpot::RemoveLocation() { m_spot->RemoveLocation(); }

// ---- sweep samples ----

Platform::CRuntimePtr<Signatures> SampleSignatures() { return SamplePackage()->GetSignatures(); }

// Needs a package without a signature of this id, as Add refuses a duplicate. The list wrapper is
// only a temporary; the returned item holds its own package reference.
Platform::CRuntimePtr<Signature> SampleSignature() {
  return SampleSignatures()->Add(Platform::HString(u"SignatureId"));
}

Platform::CRuntimePtr<SignatureSpots> SampleSignatureSpots() { return SampleDocument()->GetSignatureSpots(); }

Platform::CRuntimePtr<SignatureSpot> SampleSignatureSpot() {
  return SampleSignatureSpots()->Add(Platform::HString(u"Spot1"));
}

}  // namespace Impl
}  // namespace TQ::UWP::XPS
