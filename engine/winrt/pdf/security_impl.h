#pragma once
// The security of a PDF document as apps see it: TQ.UWP.PDF.DocSecurity (which security the
// next save writes, the handler, custom security), the password and public-key handlers with
// their shared settings (StandardSecurity, StandardSec), and the requests of custom security
// (CryptoEvent) that reach the app through the CustomSecurity event.
//
// The engine keeps all of it in the document's model, which every open replaces, so each class
// holds the engine document counted under an anchor rather than a pointer into the model. The
// handler classes also remember which handler they were made over: a kind change or an open
// drops it, and they then raise ErrorInvalidUse.
//
// Custom security fails closed: without an app handler no request is accepted.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/pdf/crypto_event.h"
#include "tq/uwp/pdf/doc_security.h"
#include "tq/uwp/pdf/password_security.h"
#include "tq/uwp/pdf/pki_security.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/standard_sec.h"
#include "tq/uwp/pdf/standard_security.h"

namespace TQ {
class IStream;
namespace PDF {
class CDoc;
class CDocSecurity;
class IRawProps;
class IStandardSecurityHandler;
}  // namespace PDF
}  // namespace TQ

namespace TQ::UWP {
class SequentialStream;
class CryptoCert;
class CryptoKey;
class PasswordVerifier;
}  // namespace TQ::UWP

namespace TQ::UWP::PDF {

// The delegate of CustomSecurity handlers: true accepts the request or says it was done.
using ICustomSecurity = std::function<bool(CryptoEvent* e)>;

namespace Impl {

class CCustomSecurity;

// A handler of the document's security, by the place it held when the wrapper was made.
class CHandlerRef {
 public:
  CHandlerRef(::TQ::PDF::CDoc* doc, bool forWriting, uint64_t stamp);

  const CAnchor& GetAnchor() const { return m_anchor; }
  // The handler, or ErrorInvalidUse once it is no longer the document's.
  ::TQ::PDF::IStandardSecurityHandler* Get() const;

 private:
  CAnchor m_anchor;
  bool m_forWriting;
  uint64_t m_stamp;
};

class CDocSecurity {
 public:
  explicit CDocSecurity(::TQ::PDF::CDoc* doc);
  ~CDocSecurity();

  const CAnchor& GetAnchor() const { return m_anchor; }
  void Attach(DocSecurity* self);
  // Handlers added later hear nothing of a closed object.
  void OnClose();

  int32_t GetKind() const;
  // 0, 2 and 3; anything else raises ErrorInvalidUse.
  void PutKind(int32_t kind);
  Platform::CRuntimePtr<StandardSecurity> GetHandler() const;
  Platform::HString GetFilter() const;
  Platform::HString GetSubFilter() const;
  void ChangeSecurity(int32_t kind) { PutKind(kind); }
  // Hands the engine a bridge to the CustomSecurity handlers. Without a handler registered it
  // raises ErrorDocSecurity and changes nothing. For a file whose custom security waited for a
  // handler, the handlers are asked at once to accept the opening (request 2); only a true
  // answer opens it, and a handler's failure leaves the call with that failure.
  void EnableCustomSecurity();
  Platform::EventRegistrationToken AddCustomSecurity(ICustomSecurity handler);
  void RemoveCustomSecurity(Platform::EventRegistrationToken token);

  // For the bridge: the handlers in order; the last one's answer, false without handlers.
  bool RaiseCustomSecurity(CryptoEvent* e);

 private:
  ::TQ::PDF::CDocSecurity& Security() const;

  CAnchor m_anchor;
  Platform::CWeakRef<DocSecurity> m_self;
  Platform::CEventSource<CryptoEvent*, bool*> m_events;
  ISmartPtr<CCustomSecurity> m_bridge;
};

// The settings the two handlers share.
class CStandardSec {
 public:
  explicit CStandardSec(CHandlerRef handler) : m_handler(std::move(handler)) {}

  const CAnchor& GetAnchor() const { return m_handler.GetAnchor(); }
  bool GetPermissionsChangeable() const;
  int32_t GetAlgorithm() const;
  void PutAlgorithm(int32_t algorithm);
  int32_t GetKeyLength() const;
  void PutKeyLength(int32_t bits);
  // The bits of 0xF3C.
  uint32_t GetPermissions() const;
  void PutPermissions(uint32_t permissions);

 private:
  CHandlerRef m_handler;
};

// What PasswordSecurity and PKISecurity forward to their StandardSec.
class CStandardSecurityForwarder {
 public:
  explicit CStandardSecurityForwarder(const CHandlerRef& handler);

  const CAnchor& GetAnchor() const { return Inner().GetAnchor(); }
  bool GetPermissionsChangeable() const { return Inner().GetPermissionsChangeable(); }
  int32_t GetAlgorithm() const { return Inner().GetAlgorithm(); }
  void PutAlgorithm(int32_t algorithm) { Inner().PutAlgorithm(algorithm); }
  int32_t GetKeyLength() const { return Inner().GetKeyLength(); }
  void PutKeyLength(int32_t bits) { Inner().PutKeyLength(bits); }
  uint32_t GetPermissions() const { return Inner().GetPermissions(); }
  void PutPermissions(uint32_t permissions) { Inner().PutPermissions(permissions); }

 protected:
  CStandardSec& Inner() const { return *m_inner->GetImplementation(); }

  Platform::CRuntimePtr<StandardSec> m_inner;
};

class CPasswordSecurity : public CStandardSecurityForwarder {
 public:
  explicit CPasswordSecurity(CHandlerRef handler);

  // A new handler stores the password; a handler read from a file tests it (null is the empty
  // password) and keeps it when it is right, once.
  bool SetOwnerPassword(const Platform::HString& password);
  bool SetUserPassword(const Platform::HString& password);
  bool IsPasswordAccepted(bool user);
  Platform::CRuntimePtr<::TQ::UWP::PasswordVerifier> GetPasswordVerifier() const;

 private:
  CHandlerRef m_handler;
};

class CPKISecurity : public CStandardSecurityForwarder {
 public:
  explicit CPKISecurity(CHandlerRef handler);

  bool AddRecipient(::TQ::UWP::CryptoCert* certificate, uint32_t permissions);
  bool Authenticate(::TQ::UWP::CryptoCert* certificate, ::TQ::UWP::CryptoKey* key);

 private:
  CHandlerRef m_handler;
};

// The values of one request, kept by the event object itself; `request` is the anchor the bridge
// bumps when the raise returns.
class CCryptoEvent {
 public:
  CCryptoEvent(IRefObject* request, int32_t operation, ISmartPtr<::TQ::PDF::IRawProps> properties,
               ISmartPtr<IStream> input, ISmartPtr<IStream> output, int32_t objectNumber, int32_t generation);
  ~CCryptoEvent();

  const CAnchor& GetAnchor() const { return m_anchor; }
  int32_t GetOperation() const { return m_operation; }
  // The request's Encrypt dictionary, stale with the event once its raise has returned.
  Platform::CRuntimePtr<RawProps> GetProperties() const;
  Platform::CRuntimePtr<::TQ::UWP::SequentialStream> GetInput() const;
  Platform::CRuntimePtr<::TQ::UWP::SequentialStream> GetOutput() const;
  int32_t GetObjectNumber() const { return m_objectNumber; }
  int32_t GetGeneration() const { return m_generation; }
  // The Encrypt view of the request, for the RawProps hand-out; null when it has none.
  ::TQ::PDF::IRawProps* GetEngineProperties() const noexcept { return m_properties.Get(); }

 private:
  CAnchor m_anchor;
  int32_t m_operation;
  ISmartPtr<::TQ::PDF::IRawProps> m_properties;
  ISmartPtr<IStream> m_input;
  ISmartPtr<IStream> m_output;
  int32_t m_objectNumber;
  int32_t m_generation;
};

// A new DocSecurity over the engine document's security (a reference to the document taken).
Platform::CRuntimePtr<DocSecurity> MakeDocSecurity(::TQ::PDF::CDoc* doc);

// For the boundary sweep: objects over a new document (the handlers' with password security
// chosen), and an event whose raise has ended.
Platform::CRuntimePtr<DocSecurity> SampleDocSecurity();
Platform::CRuntimePtr<PasswordSecurity> SamplePasswordSecurity();
Platform::CRuntimePtr<PKISecurity> SamplePKISecurity();
Platform::CRuntimePtr<StandardSec> SampleStandardSec();
Platform::CRuntimePtr<CryptoEvent> SampleCryptoEvent();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
