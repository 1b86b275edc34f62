#pragma once
// The invoice entry classes: the invoice PDF, the invoice XML alone, the invoice root with its
// validation, and the adapter through which the engine's findings reach the ValidationStatus
// event. The invoice and the elements below it are anchored on their invoice stream; the stream
// and the document make the anchors of an XML they replace go stale.

#include <cstdint>
#include <functional>

#include "engine/foundation/memory/ref_object.h"
#include "engine/metadata/einvoice/zugferd_document.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/zugferd/invoice.h"
#include "tq/uwp/zugferd/invoice_document.h"
#include "tq/uwp/zugferd/invoice_stream.h"
#include "tq/uwp/zugferd/validation_message.h"

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::ZUGFeRD::Impl {

// New wrappers; null for null. The invoice is anchored on the stream that holds it.
Platform::CRuntimePtr<InvoiceDocument> WrapInvoiceDocument(ISmartPtr<::TQ::ZUGFeRD::IInvoiceDocument> document);
Platform::CRuntimePtr<InvoiceStream> WrapInvoiceStream(ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> stream);
Platform::CRuntimePtr<Invoice> WrapInvoice(::TQ::ZUGFeRD::IInvoice* invoice);

// The engine's findings on their way to an Invoice's ValidationStatus event, each as a new
// ValidationMessage holding copies of its values. A null message answers true; once the Invoice
// has gone the answer is false and the validation stops.
class CValidationStatus final : public ::TQ::ZUGFeRD::IValidationStatus {
 public:
  explicit CValidationStatus(Invoice* owner) : m_owner(owner) {}
  bool OnValidationMessage(::TQ::ZUGFeRD::IValidationMessage* message) override;

 private:
  Platform::CWeakRef<Invoice> m_owner;
};

class CInvoice {
 public:
  using Handler = std::function<bool(ValidationMessage* message)>;

  CInvoice(::TQ::ZUGFeRD::IInvoice* invoice, const CAnchor& anchor) : m_invoice(invoice), m_anchor(anchor) {}
  ~CInvoice();
  CInvoice(const CInvoice&) = delete;
  CInvoice& operator=(const CInvoice&) = delete;

  void Attach(Invoice* self) { m_self = self; }
  void OnClose();
  const CAnchor& GetAnchor() const noexcept { return m_anchor; }

  bool GetTestIndicator() const;
  void PutTestIndicator(bool value);
  Platform::CRuntimePtr<ProfileElement> GetProfile(bool create);
  Platform::CRuntimePtr<Header> GetHeader(bool create);
  Platform::CRuntimePtr<TradeTransaction> GetTradeTransaction(bool create);
  // The engine's answer: false when the schema rejected the XML. A handler's false ends the
  // validation with ErrorBreakProcessing.
  bool Validate(int32_t flags);
  Platform::EventRegistrationToken AddValidationStatus(Handler handler);
  void RemoveValidationStatus(Platform::EventRegistrationToken token);

  // The handlers in the order they were added; the answer of the last, false without any.
  bool RaiseValidationStatus(ValidationMessage* message);

 private:
  ::TQ::ZUGFeRD::IInvoice* m_invoice;
  CAnchor m_anchor;
  Invoice* m_self = nullptr;
  std::unique_ptr<CValidationStatus> m_adapter;
  Platform::CEventSource<ValidationMessage*, bool*> m_validationStatus;
};

class CInvoiceStream {
 public:
  explicit CInvoiceStream(ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> stream) : m_stream(std::move(stream)) {}
  ~CInvoiceStream();
  CInvoiceStream(const CInvoiceStream&) = delete;
  CInvoiceStream& operator=(const CInvoiceStream&) = delete;

  // Null while no XML is loaded or made.
  Platform::CRuntimePtr<Invoice> GetInvoice() const;
  // Both replace the XML, also when they fail: wrappers of the old one go stale.
  void Load(SequentialStream* xml);
  void CreateNew();
  void Save(SequentialStream* output);

 private:
  ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> m_stream;
};

class CInvoiceDocument final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::ZUGFeRD::IInvoiceDocument> {
 public:
  explicit CInvoiceDocument(ISmartPtr<::TQ::ZUGFeRD::IInvoiceDocument> document);
  ~CInvoiceDocument();

  // Null while the document has no invoice.
  Platform::CRuntimePtr<Invoice> GetInvoice() const;
  // The document information; ErrorInvalidUse without a PDF.
  Platform::HString GetTitle() const;
  void PutTitle(const Platform::HString& value);
  Platform::HString GetSubject() const;
  void PutSubject(const Platform::HString& value);
  Platform::HString GetAuthor() const;
  void PutAuthor(const Platform::HString& value);
  Platform::HString GetCreator() const;
  void PutCreator(const Platform::HString& value);
  // Bit 0: every later conversion makes PDF/A-3b instead of PDF/A-3a.
  int32_t GetFlags() const;
  void PutFlags(int32_t value);
  // Each of these replaces the invoice (AddImagePage only when there was no PDF): wrappers of
  // the invoice held before go stale. A stream a copy is still filling is refused with
  // ErrorInvalidParam.
  int32_t Load(SequentialStream* pdf, bool checkPdfA);
  void Open(SequentialStream* pdf);
  void OpenWithInvoice(SequentialStream* pdf, SequentialStream* xml);
  void Attach(Platform::IRuntimeObject* document, SequentialStream* xml);
  void AddImagePage(SequentialStream* image);
  void Save(SequentialStream* output);

 private:
  // Runs `body`; when the document holds another invoice stream afterwards (however the body
  // ended), the anchors on the one it held before go stale.
  template <class Body>
  auto Replacing(Body body) -> decltype(body());
};

// For the boundary sweep.
Platform::CRuntimePtr<InvoiceDocument> SampleInvoiceDocument();
Platform::CRuntimePtr<InvoiceStream> SampleInvoiceStream();
Platform::CRuntimePtr<Invoice> SampleInvoice();

}  // namespace TQ::UWP::ZUGFeRD::Impl
