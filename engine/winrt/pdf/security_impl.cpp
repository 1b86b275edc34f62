/*
 * Exposes a document's encryption settings to apps and carries the engine's custom security
 * requests to app handlers. CDocSecurity looks up the document's security model anew on each call
 * and hands out password or public-key wrappers. These work through a CHandlerRef, which keeps a
 * stamp instead of a handler pointer and raises ErrorInvalidUse once the stamp no longer matches.
 * Custom security runs the other way: the engine calls CCustomSecurity, which wraps the request in
 * a CCryptoEvent and raises it on the owner's event list. A handler must be registered before
 * EnableCustomSecurity, and each event is tied to its request, which expires when the raise ends.
 */
#include "engine/winrt/pdf/security_impl.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/security/handlers/crypto_event.h"
#include "engine/security/handlers/password_security.h"
#include "engine/security/handlers/password_verifier.h"
#include "engine/security/handlers/pki_security.h"
#include "engine/security/handlers/standard_security.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/password_verifier.h"

namespace TQ::UWP::PDF::Impl {

using ::TQ::PDF::IStandardSecurity;
using ::TQ::PDF::IStandardSecurityHandler;

namespace {

// Null stays null through this conversion, so constructors can initialise their anchor with it
// before their body tests the document.
IRefObject* OwnerOf(::TQ::PDF::CDoc* doc) { return doc; }

::TQ::PDF::CDoc* DocOf(const CAnchor& anchor) {
  // The anchor knows its owner only as a base object. An owner that is missing or is not a
  // document fails the cast and raises.
  auto* doc = dynamic_cast<::TQ::PDF::CDoc*>(anchor.GetOwner());
  if (!doc) ThrowEngineError(ErrorInvalidUse);
  return doc;
}

// Looked up on every call: each open gives the document a new model.
::TQ::PDF::CDocSecurity& SecurityOf(const CAnchor& anchor) { return DocOf(anchor)->GetDom().GetSecurity(); }

// Get() runs first and does the checks for a stale reference, so the pointer returned here should
// be used at once and not stored across calls.
IStandardSecurity* StandardOf(const CHandlerRef& handler) {
  auto* standard = dynamic_cast<IStandardSecurity*>(handler.Get());
  if (!standard) ThrowEngineError(ErrorInvalidUse);
  return standard;
}

// Does what StandardOf does for an interface chosen by the caller. A password wrapper whose
// handler lacks the password interface raises ErrorInvalidUse here.
template <class T>
T* HandlerAs(const CHandlerRef& handler) {
  auto* typed = dynamic_cast<T*>(handler.Get());
  if (!typed) ThrowEngineError(ErrorInvalidUse);
  return typed;
}

// The anchor of one request: bumped when the raise returns.
class CRequest final : public CRefCounter<IRefObject> {
 public:
  // Holds no data. The object exists so that an event's anchor has an owner of its own, which can
  // expire without touching the document.
  CRequest() = default;
};

void LogHandlerFailure() {
  Log::ILog* log = Log::CLog::Instance();
  // The level is tested before the line is built, and a missing log is no error, since this runs
  // while another failure is being handled.
  if (!log || !log->IsLevel(2)) return;
  LogLine(log) << "TQ: "
               << "Custom security handler failed; the request is refused."
               << "\n";
}

}  // namespace

// The engine's callback of custom security over the CustomSecurity event of one DocSecurity,
// which it holds only weakly. The engine keeps it (counted) as long as a handler may call it, so
// it may outlive its DocSecurity: requests then answer false.
class CCustomSecurity final : public CRefCounter<IRefObject>, public ::TQ::PDF::ICryptoHandler {
 public:
  // A strong reference would form a cycle, because the DocSecurity implementation holds this
  // object in m_bridge.
  explicit CCustomSecurity(Platform::CWeakRef<DocSecurity> owner) : m_owner(std::move(owner)) {}

  bool OnCryptoEvent(::TQ::PDF::ICryptoEvent* event) override;
  // The failure of the last handler that failed, once.
  std::exception_ptr TakeFailure() { return std::exchange(m_failure, nullptr); }

 private:
  // Private, so the object can be destroyed only through its reference count.
  ~CCustomSecurity() override = default;

  Platform::CWeakRef<DocSecurity> m_owner;
  std::exception_ptr m_failure;
};

bool CCustomSecurity::OnCryptoEvent(::TQ::PDF::ICryptoEvent* event) {
  // No request, no owner: nothing to accept.
  if (!event) return false;
  // The strong reference is kept until the function returns, so the DocSecurity survives even if
  // an app handler drops its last other reference during the raise.
  Platform::CRuntimePtr<DocSecurity> owner = m_owner.Resolve();
  if (!owner) return false;
  // Adopt takes over the reference the new object is born with. The ordinary constructor would add
  // a second one, and the request would never be freed.
  ISmartPtr<IRefObject> request = ISmartPtr<IRefObject>::Adopt(new CRequest());
  struct Expire {
    IRefObject* request;
    // Runs on every way out, after a normal answer as well as after a caught failure. The guard is
    // declared after `request` and so is destroyed before it, which means the object is still
    // alive when it is bumped. An event the app has kept then has an expired anchor.
    ~Expire() { CAnchor::Bump(request); }
  } expire{request.Get()};
  try {
    Platform::CRuntimePtr<CryptoEvent> e = CryptoEvent::FromImpl(std::make_unique<CCryptoEvent>(
        request.Get(), event->GetKind(), event->GetDictionary(), event->GetInput(), event->GetOutput(),
        static_cast<int32_t>(event->GetObjectNumber()), static_cast<int32_t>(event->GetGeneration())));
    return owner->GetImplementation()->RaiseCustomSecurity(e.Get());
  } catch (...) {
    // The engine hears a refusal and fails cleanly; the app's failure is kept for the call that
    // started the request, and nothing of the request is logged.
    m_failure = std::current_exception();
    LogHandlerFailure();
    return false;
  }
}

// Records which side and which handler are meant, but not the handler's address, so replacing the
// handler cannot leave a dangling pointer here.
CHandlerRef::CHandlerRef(::TQ::PDF::CDoc* doc, bool forWriting, uint64_t stamp)
    : m_anchor(OwnerOf(doc)), m_forWriting(forWriting), m_stamp(stamp) {}

// Resolves the handler again on each use: the anchor is checked first, then the current security
// model is found, the stamp is compared, and only then is the handler fetched.
IStandardSecurityHandler* CHandlerRef::Get() const {
  m_anchor.Check();
  ::TQ::PDF::CDocSecurity& security = SecurityOf(m_anchor);
  // Stamp 0 stands for no handler and is refused outright, even if the model reports 0 too. A
  // reference holding 3 raises as soon as the model reports 4 for the same side.
  if (m_stamp == 0 || security.GetHandlerStamp(m_forWriting) != m_stamp) ThrowEngineError(ErrorInvalidUse);
  IStandardSecurityHandler* handler = m_forWriting ? security.GetHandler(false) : security.GetReadHandler();
  if (!handler) ThrowEngineError(ErrorInvalidUse);
  return handler;
}

CDocSecurity::CDocSecurity(::TQ::PDF::CDoc* doc) : m_anchor(OwnerOf(doc)) {
  if (!doc) ThrowEngineError(ErrorInvalidParam);
}

CDocSecurity::~CDocSecurity() = default;

// The weak reference has to be set before EnableCustomSecurity copies it into the bridge. A bridge
// with an empty one finds no owner and refuses its requests.
void CDocSecurity::Attach(DocSecurity* self) { m_self = Platform::CWeakRef<DocSecurity>(self); }

// Releases the app's handlers and whatever they captured. From then on EnableCustomSecurity
// raises, and a request that still arrives through an existing bridge is answered false.
void CDocSecurity::OnClose() { m_events.Clear(); }

::TQ::PDF::CDocSecurity& CDocSecurity::Security() const { return SecurityOf(m_anchor); }

int32_t CDocSecurity::GetKind() const { return Security().GetSecurityKind(); }

void CDocSecurity::PutKind(int32_t kind) { Security().SetSecurity(kind); }

Platform::CRuntimePtr<StandardSecurity> CDocSecurity::GetHandler() const {
  ::TQ::PDF::CDocSecurity& security = Security();
  const int32_t kind = security.GetSecurityKind();
  // No security and custom security are valid states without a standard handler, so they give
  // null. A kind that is not known here raises instead.
  if (kind == ::TQ::PDF::SecurityNone || kind == ::TQ::PDF::SecurityCustom) return nullptr;
  if (kind != ::TQ::PDF::SecurityPassword && kind != ::TQ::PDF::SecurityPublicKey)
    ThrowEngineError(ErrorDocSecurity);
  auto* handler = dynamic_cast<IStandardSecurityHandler*>(security.GetStandardSecurity());
  if (!handler) ThrowEngineError(ErrorDocSecurity);
  // The handler counts as the reading one only if it is the very object that opened the document.
  // If there is no read handler, the comparison with null makes this true. The flag must match the
  // stamp taken next, since Get() uses it to pick both stamp and handler.
  const bool forWriting = handler != security.GetReadHandler();
  CHandlerRef ref(DocOf(m_anchor), forWriting, security.GetHandlerStamp(forWriting));
  // The kind selects the concrete wrapper, although the declared return type is their common base.
  if (kind == ::TQ::PDF::SecurityPassword)
    return PasswordSecurity::FromImpl(std::make_unique<CPasswordSecurity>(std::move(ref)));
  return PKISecurity::FromImpl(std::make_unique<CPKISecurity>(std::move(ref)));
}

Platform::HString CDocSecurity::GetFilter() const {
  return Helpers::PlatformStringFromStr(Security().GetFilterName());
}

Platform::HString CDocSecurity::GetSubFilter() const {
  return Helpers::PlatformStringFromStr(Security().GetSubFilterName());
}

void CDocSecurity::EnableCustomSecurity() {
  // Fail closed: with nobody to answer, no request could ever be accepted.
  if (!m_events.HasHandlers()) ThrowEngineError(ErrorDocSecurity);
  // Kept in a local until the engine has accepted it, so a failed call leaves the previous
  // m_bridge in place.
  ISmartPtr<CCustomSecurity> bridge = ISmartPtr<CCustomSecurity>::Adopt(new CCustomSecurity(m_self));
  try {
    // The same object is passed twice: as the interface to call, and as a counted reference that
    // keeps it alive for as long as the engine may call it.
    Security().SetCustomSecurity(bridge.Get(), ISmartPtr<IRefObject>(static_cast<IRefObject*>(bridge.Get())));
  } catch (...) {
    // If an app handler threw during this call, its own exception is raised again in place of the
    // engine's error. Taking it also clears it, so it cannot surface a second time.
    if (std::exception_ptr failure = bridge->TakeFailure()) std::rethrow_exception(failure);
    throw;
  }
  m_bridge = std::move(bridge);
}

Platform::EventRegistrationToken CDocSecurity::AddCustomSecurity(ICustomSecurity handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // The adapter turns the handler's return value into a write to the shared answer. With several
  // handlers, each overwrites the one before, and the handler called last decides.
  return m_events.Add([handler = std::move(handler)](CryptoEvent* e, bool* answer) { *answer = handler(e); });
}

void CDocSecurity::RemoveCustomSecurity(Platform::EventRegistrationToken token) { m_events.Remove(token); }

bool CDocSecurity::RaiseCustomSecurity(CryptoEvent* e) {
  // Starts as a refusal, so a raise that reaches no handler answers false.
  bool answer = false;
  m_events.Raise(e, &answer);
  return answer;
}

bool CStandardSec::GetPermissionsChangeable() const { return StandardOf(m_handler)->HasFullAccess(); }

int32_t CStandardSec::GetAlgorithm() const { return StandardOf(m_handler)->GetAlgorithm(); }

void CStandardSec::PutAlgorithm(int32_t algorithm) { StandardOf(m_handler)->SetAlgorithm(algorithm); }

int32_t CStandardSec::GetKeyLength() const { return StandardOf(m_handler)->GetKeyLength(); }

void CStandardSec::PutKeyLength(int32_t bits) { StandardOf(m_handler)->SetKeyLength(bits); }

uint32_t CStandardSec::GetPermissions() const {
  // Only bits within PermissionAll are reported. The setter below does not mask, so a value read
  // back may lack bits that were written.
  return StandardOf(m_handler)->GetPermissions() & ::TQ::PDF::PermissionAll;
}

void CStandardSec::PutPermissions(uint32_t permissions) {
  StandardOf(m_handler)->SetPermissions(permissions);
}

CStandardSecurityForwarder::CStandardSecurityForwarder(const CHandlerRef& handler)
    : m_inner(StandardSec::FromImpl(std::make_unique<CStandardSec>(handler))) {}

// The base is initialised before the member, so it copies the reference while the parameter is
// still intact. Only afterwards is the parameter moved into m_handler.
CPasswordSecurity::CPasswordSecurity(CHandlerRef handler)
    : CStandardSecurityForwarder(handler), m_handler(std::move(handler)) {}

bool CPasswordSecurity::SetOwnerPassword(const Platform::HString& password) {
  return HandlerAs<::TQ::PDF::IPasswordSecurity>(m_handler)->SetOwnerPassword(password.Data());
}

bool CPasswordSecurity::SetUserPassword(const Platform::HString& password) {
  return HandlerAs<::TQ::PDF::IPasswordSecurity>(m_handler)->SetUserPassword(password.Data());
}

bool CPasswordSecurity::IsPasswordAccepted(bool user) {
  auto* security = HandlerAs<::TQ::PDF::IPasswordSecurity>(m_handler);
  // Without a password the engine answers whether one was stored or accepted.
  return user ? security->SetUserPassword(nullptr) : security->SetOwnerPassword(nullptr);
}

Platform::CRuntimePtr<::TQ::UWP::PasswordVerifier> CPasswordSecurity::GetPasswordVerifier() const {
  return ::TQ::UWP::Impl::WrapPasswordVerifier(
      HandlerAs<::TQ::PDF::IPasswordSecurity>(m_handler)->CreatePasswordVerifier());
}

CPKISecurity::CPKISecurity(CHandlerRef handler)
    : CStandardSecurityForwarder(handler), m_handler(std::move(handler)) {}

bool CPKISecurity::AddRecipient(::TQ::UWP::CryptoCert* certificate, uint32_t permissions) {
  if (!certificate) ThrowEngineError(ErrorInvalidParam);
  HandlerAs<::TQ::PDF::IPKISecurity>(m_handler)->AddRecipient(::TQ::UWP::Impl::UnwrapCryptoCert(certificate),
                                                              permissions);
  // True means only that nothing was raised; this member never returns false.
  return true;
}

bool CPKISecurity::Authenticate(::TQ::UWP::CryptoCert* certificate, ::TQ::UWP::CryptoKey* key) {
  // Both arguments are tested before either is unwrapped, so half a pair never reaches the
  // handler.
  if (!certificate || !key) ThrowEngineError(ErrorInvalidParam);
  return HandlerAs<::TQ::PDF::IPKISecurity>(m_handler)->OpenWithCertificate(
      ::TQ::UWP::Impl::UnwrapCryptoCert(certificate), ::TQ::UWP::Impl::UnwrapCryptoKey(key));
}

// Anchored on the request and not on the document, which is what lets the event expire as soon as
// its request has been answered.
CCryptoEvent::CCryptoEvent(IRefObject* request, int32_t operation, ISmartPtr<::TQ::PDF::IRawProps> properties,
                           ISmartPtr<IStream> input, ISmartPtr<IStream> output, int32_t objectNumber,
                           int32_t generation)
    : m_anchor(request),
      m_operation(operation),
      m_properties(std::move(properties)),
      m_input(std::move(input)),
      m_output(std::move(output)),
      m_objectNumber(objectNumber),
      m_generation(generation) {}

CCryptoEvent::~CCryptoEvent() = default;

// Null means the request has no input. Otherwise each call makes a new wrapper over the same
// engine stream.
Platform::CRuntimePtr<::TQ::UWP::SequentialStream> CCryptoEvent::GetInput() const {
  if (!m_input) return nullptr;
  return ::TQ::UWP::SequentialStream::Create(m_input);
}

Platform::CRuntimePtr<::TQ::UWP::SequentialStream> CCryptoEvent::GetOutput() const {
  if (!m_output) return nullptr;
  return ::TQ::UWP::SequentialStream::Create(m_output);
}

Platform::CRuntimePtr<RawProps> CCryptoEvent::GetProperties() const {
  // Passing on the request as owner ties the properties to the event's lifetime and not to the
  // document's.
  return MakeRawProps(m_properties, m_anchor.GetOwner());
}

Platform::CRuntimePtr<DocSecurity> MakeDocSecurity(::TQ::PDF::CDoc* doc) {
  // Returns null before the constructor, which would raise ErrorInvalidParam for a null document.
  if (!doc) return nullptr;
  return DocSecurity::FromImpl(std::make_unique<CDocSecurity>(doc));
}

namespace {

CHandlerRef NewPasswordHandler(int32_t kind) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  ::TQ::PDF::CDocSecurity& security = doc->GetDom().GetSecurity();
  // The kind must be set before the stamp is read on the next line, because the stamp has to
  // belong to the handler this call installs; otherwise Get() would refuse the reference.
  security.SetSecurity(kind);
  return CHandlerRef(doc.Get(), true, security.GetHandlerStamp(true));
}

}  // namespace

Platform::CRuntimePtr<DocSecurity> SampleDocSecurity() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  return MakeDocSecurity(doc.Get());
}

Platform::CRuntimePtr<PasswordSecurity> SamplePasswordSecurity() {
  return PasswordSecurity::FromImpl(
      std::make_unique<CPasswordSecurity>(NewPasswordHandler(::TQ::PDF::SecurityPassword)));
}

Platform::CRuntimePtr<PKISecurity> SamplePKISecurity() {
  return PKISecurity::FromImpl(
      std::make_unique<CPKISecurity>(NewPasswordHandler(::TQ::PDF::SecurityPublicKey)));
}

Platform::CRuntimePtr<StandardSec> SampleStandardSec() {
  return StandardSec::FromImpl(
      std::make_unique<CStandardSec>(NewPasswordHandler(::TQ::PDF::SecurityPassword)));
}

Platform::CRuntimePtr<CryptoEvent> SampleCryptoEvent() {
  ISmartPtr<IRefObject> request = ISmartPtr<IRefObject>::Adopt(new CRequest());
  Platform::CRuntimePtr<CryptoEvent> e = CryptoEvent::FromImpl(std::make_unique<CCryptoEvent>(
      request.Get(), ::TQ::PDF::CryptoEventOpenDocument, nullptr, nullptr, nullptr, 0, 0));
  // Expires the request before the event is returned, so the sample is in the state of an event
  // that an app kept after its handler returned.
  CAnchor::Bump(request.Get());
  return e;
}

}  // namespace TQ::UWP::PDF::Impl
