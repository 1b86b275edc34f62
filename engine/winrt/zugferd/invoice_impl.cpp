/*
 * Connects the public invoice classes to the engine's invoice stream and invoice document, and
 * makes old wrappers go stale when an XML is replaced. Stream arguments are checked before the
 * engine is called, so a refused argument changes nothing. Replacing calls then run under a scope
 * guard that bumps the anchors however the call ends: unconditionally for a bare invoice stream,
 * and for a document only if it holds another stream afterwards. Validation runs the other way:
 * the engine calls an adapter, which finds the Invoice through a weak reference and raises its
 * event.
 */
#include "engine/winrt/zugferd/invoice_impl.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/zugferd/invoice_elements_impl.h"

namespace TQ::UWP::ZUGFeRD::Impl {

namespace {

using EngineStream = ::TQ::ZUGFeRD::CInvoiceStream;

// The engine stream of a stream argument that can be used now, else ErrorInvalidParam.
IStream* UsableStream(SequentialStream* stream) {
  // The order matters: the null test guards the two calls after it, and a stream that is not
  // usable is refused before its engine stream is asked for.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// The stream behind an engine invoice: the invoice is the stream's own interface.
EngineStream* StreamOf(::TQ::ZUGFeRD::IInvoice* invoice) { return static_cast<EngineStream*>(invoice); }

// The invoice stream a document holds now, or null.
::TQ::ZUGFeRD::IInvoiceStream* HeldStream(::TQ::ZUGFeRD::IInvoiceDocument* document) {
  ::TQ::ZUGFeRD::IInvoice* invoice = document->GetInvoice();
  // Goes down to the stream class and up again to its other interface. Anchors are made on the
  // IInvoiceStream pointer, so this is the one to compare and to bump.
  return invoice ? static_cast<::TQ::ZUGFeRD::IInvoiceStream*>(StreamOf(invoice)) : nullptr;
}

// Makes the anchors on a stream go stale once the scope ends, holding the stream meanwhile so
// that its address cannot pass to another stream first.
class CStaleOnExit {
 public:
  explicit CStaleOnExit(::TQ::ZUGFeRD::IInvoiceStream* stream) : m_stream(stream) {}
  // The body runs before m_stream is released, so the stream still exists when its anchors are
  // bumped, also while an exception unwinds.
  ~CStaleOnExit() { CAnchor::Bump(m_stream.Get()); }
  CStaleOnExit(const CStaleOnExit&) = delete;
  CStaleOnExit& operator=(const CStaleOnExit&) = delete;

 private:
  ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> m_stream;
};

}  // namespace

Platform::CRuntimePtr<InvoiceDocument> WrapInvoiceDocument(ISmartPtr<::TQ::ZUGFeRD::IInvoiceDocument> document) {
  if (!document) return nullptr;
  return InvoiceDocument::FromImpl(std::make_unique<CInvoiceDocument>(std::move(document)));
}

Platform::CRuntimePtr<InvoiceStream> WrapInvoiceStream(ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> stream) {
  if (!stream) return nullptr;
  return InvoiceStream::FromImpl(std::make_unique<CInvoiceStream>(std::move(stream)));
}

Platform::CRuntimePtr<Invoice> WrapInvoice(::TQ::ZUGFeRD::IInvoice* invoice) {
  if (!invoice) return nullptr;
  // The wrapper gets the invoice as a plain pointer; the anchor on the stream that implements it
  // is what keeps it valid.
  return Invoice::FromImpl(std::make_unique<CInvoice>(invoice, AnchorOn(StreamOf(invoice))));
}

// ---- validation

bool CValidationStatus::OnValidationMessage(::TQ::ZUGFeRD::IValidationMessage* message) {
  if (!message) return true;
  // The adapter belongs to the Invoice's own implementation, so a counted reference back would
  // form a cycle and neither would ever be freed. The resolved pointer keeps the Invoice alive
  // while its handlers run.
  Platform::CRuntimePtr<Invoice> owner = m_owner.Resolve();
  if (!owner) return false;
  const char16_t* text = message->GetText();
  Platform::CRuntimePtr<ValidationMessage> wrapper = ValidationMessage::FromValues(
      message->GetSeverity() != 0, message->GetCode(), text ? Platform::HString(text) : Platform::HString());
  return owner->GetImplementation()->RaiseValidationStatus(wrapper.Get());
}

CInvoice::~CInvoice() = default;

void CInvoice::OnClose() { m_adapter.reset(); }

bool CInvoice::GetTestIndicator() const { return m_invoice->GetTestIndicator(); }

void CInvoice::PutTestIndicator(bool value) { m_invoice->SetTestIndicator(value); }

Platform::CRuntimePtr<ProfileElement> CInvoice::GetProfile(bool create) {
  return WrapElement<ProfileElement>(m_invoice->GetProfileElement(create), m_anchor);
}

Platform::CRuntimePtr<Header> CInvoice::GetHeader(bool create) {
  return WrapElement<Header>(m_invoice->GetHeader(create), m_anchor);
}

Platform::CRuntimePtr<TradeTransaction> CInvoice::GetTradeTransaction(bool create) {
  return WrapElement<TradeTransaction>(m_invoice->GetTransaction(create), m_anchor);
}

bool CInvoice::Validate(int32_t flags) {
  // Made on the first validation and reused until OnClose drops it. It takes m_self as it is now,
  // so Attach must have run before.
  if (!m_adapter) m_adapter = std::make_unique<CValidationStatus>(m_self);
  return m_invoice->Validate(static_cast<uint32_t>(flags), m_adapter.get());
}

Platform::EventRegistrationToken CInvoice::AddValidationStatus(Handler handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // Adapts a handler that returns its answer to an event source whose handlers return nothing: the
  // answer goes out through the pointer passed along with the message.
  return m_validationStatus.Add(
      [handler = std::move(handler)](ValidationMessage* message, bool* answer) { *answer = handler(message); });
}

void CInvoice::RemoveValidationStatus(Platform::EventRegistrationToken token) { m_validationStatus.Remove(token); }

// All handlers write to the same bool, so a later one overwrites an earlier one: with two handlers
// answering false and then true, the result is true. Without handlers the result is false, which
// OnValidationMessage hands on to the engine.
bool CInvoice::RaiseValidationStatus(ValidationMessage* message) {
  if (!m_validationStatus.HasHandlers()) return false;
  bool answer = false;
  m_validationStatus.Raise(message, &answer);
  return answer;
}

// ---- the invoice XML

CInvoiceStream::~CInvoiceStream() = default;

Platform::CRuntimePtr<Invoice> CInvoiceStream::GetInvoice() const { return WrapInvoice(m_stream->GetInvoice()); }

void CInvoiceStream::Load(SequentialStream* xml) {
  IStream* engine = UsableStream(xml);
  // Placed after the argument check, so a refused stream leaves existing wrappers valid. From here
  // on they go stale even if the engine fails to load. The stream object stays the same while its
  // XML changes, so comparing pointers, as Replacing does, would not notice the change.
  CStaleOnExit stale(m_stream.Get());
  m_stream->Load(engine);
}

void CInvoiceStream::CreateNew() {
  CStaleOnExit stale(m_stream.Get());
  m_stream->CreateNew();
}

void CInvoiceStream::Save(SequentialStream* output) { m_stream->Save(UsableStream(output)); }

// ---- the invoice PDF

CInvoiceDocument::CInvoiceDocument(ISmartPtr<::TQ::ZUGFeRD::IInvoiceDocument> document)
    : TDocumentImpl(std::move(document)) {}

CInvoiceDocument::~CInvoiceDocument() = default;

template <class Body>
auto CInvoiceDocument::Replacing(Body body) -> decltype(body()) {
  // Held for the call, so that its address cannot pass to the stream that replaces it.
  ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> held(HeldStream(m_document.Get()));
  // Declared after `held`, so it is destroyed first and can still use that stream. Its destructor
  // also runs when the body throws, and after the body's return value has been computed.
  struct Guard {
    ::TQ::ZUGFeRD::IInvoiceDocument* document;
    ::TQ::ZUGFeRD::IInvoiceStream* held;
    ~Guard() {
      // Nothing to do if there was no invoice before, or if the same stream is still held: adding
      // an image page that leaves the invoice in place keeps its wrappers working. Otherwise the
      // old stream is bumped, not the new one, whose wrappers are yet to be made.
      if (held && HeldStream(document) != held) CAnchor::Bump(held);
    }
  } guard{m_document.Get(), held.Get()};
  return body();
}

Platform::CRuntimePtr<Invoice> CInvoiceDocument::GetInvoice() const { return WrapInvoice(m_document->GetInvoice()); }

Platform::HString CInvoiceDocument::GetTitle() const { return Helpers::PlatformStringFromStr(m_document->GetTitle()); }

void CInvoiceDocument::PutTitle(const Platform::HString& value) { m_document->SetTitle(Helpers::TextOrNull(value)); }

Platform::HString CInvoiceDocument::GetSubject() const {
  return Helpers::PlatformStringFromStr(m_document->GetSubject());
}

void CInvoiceDocument::PutSubject(const Platform::HString& value) {
  m_document->SetSubject(Helpers::TextOrNull(value));
}

Platform::HString CInvoiceDocument::GetAuthor() const { return Helpers::PlatformStringFromStr(m_document->GetAuthor()); }

void CInvoiceDocument::PutAuthor(const Platform::HString& value) { m_document->SetAuthor(Helpers::TextOrNull(value)); }

Platform::HString CInvoiceDocument::GetCreator() const {
  return Helpers::PlatformStringFromStr(m_document->GetCreator());
}

void CInvoiceDocument::PutCreator(const Platform::HString& value) {
  m_document->SetCreator(Helpers::TextOrNull(value));
}

int32_t CInvoiceDocument::GetFlags() const { return static_cast<int32_t>(m_document->GetOptions()); }

// The cast keeps the bit pattern: -1 reaches the engine as 0xFFFFFFFF.
void CInvoiceDocument::PutFlags(int32_t value) { m_document->SetOptions(static_cast<uint32_t>(value)); }

int32_t CInvoiceDocument::Load(SequentialStream* pdf, bool checkPdfA) {
  IStream* engine = UsableStream(pdf);
  return Replacing([&] { return m_document->Open(engine, checkPdfA); });
}

void CInvoiceDocument::Open(SequentialStream* pdf) {
  IStream* engine = UsableStream(pdf);
  Replacing([&] { m_document->ConvertStream(engine); });
}

void CInvoiceDocument::OpenWithInvoice(SequentialStream* pdf, SequentialStream* xml) {
  IStream* engine = UsableStream(pdf);
  // Both arguments are checked before the conversion starts, so a bad XML stream leaves the
  // document and its invoice untouched.
  IStream* invoice = UsableStream(xml);
  Replacing([&] { m_document->ConvertStreamWithInvoice(engine, invoice); });
}

void CInvoiceDocument::Attach(Platform::IRuntimeObject* document, SequentialStream* xml) {
  // A null XML stream is accepted here, unlike in OpenWithInvoice, and is passed on as null; one
  // that is given must still be usable.
  IStream* invoice = xml ? UsableStream(xml) : nullptr;
  ::TQ::IBaseDocument* source = document ? UnwrapDocument(document) : nullptr;
  // The XML stream is held for the call.
  ISmartPtr<IStream> held(invoice);
  Replacing([&] { m_document->ConvertDocument(source, invoice); });
}

void CInvoiceDocument::AddImagePage(SequentialStream* image) {
  // A stream a copy is still filling is not read.
  IStream* engine = UsableStream(image);
  // The image is decoded before Replacing is entered, so one that cannot be read raises its error
  // while the document is still unchanged. The smart pointer keeps the bitmap alive through the
  // call that adds the page.
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap = CApp::Instance()->GetFactory()->LoadImage(engine);
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  Replacing([&] { m_document->AddImagePage(bitmap.Get()); });
}

void CInvoiceDocument::Save(SequentialStream* output) { m_document->Save(UsableStream(output)); }

// ---- samples

Platform::CRuntimePtr<InvoiceDocument> SampleInvoiceDocument() {
  return WrapInvoiceDocument(::TQ::ZUGFeRD::CreateInvoiceDocument());
}

Platform::CRuntimePtr<InvoiceStream> SampleInvoiceStream() {
  return WrapInvoiceStream(::TQ::ZUGFeRD::CreateInvoiceStream());
}

Platform::CRuntimePtr<Invoice> SampleInvoice() {
  ISmartPtr<::TQ::ZUGFeRD::IInvoiceStream> stream = ::TQ::ZUGFeRD::CreateInvoiceStream();
  stream->CreateNew();
  // The invoice exists only once CreateNew has run. The local stream reference ends here, and the
  // anchor inside the new wrapper takes over keeping the stream alive.
  return WrapInvoice(stream->GetInvoice());
}

}  // namespace TQ::UWP::ZUGFeRD::Impl
