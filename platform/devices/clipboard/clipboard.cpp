/*
 * Keeps one process-wide text backend behind a lock and moves text between it and package and view
 * objects. SetContent writes a package's text through the installed backend, and GetContent reads
 * the text once into a view. From then on the view answers from its own copy, so later clipboard
 * writes don't show in it. Its asynchronous read settles through the calling thread's dispatcher
 * when there is one.
 */
#include "platform/devices/clipboard/clipboard.h"

#include <new>

#include "platform/rt/core_dispatcher.h"

namespace TQ::Platform::Clipboard {

namespace {

constexpr HResult kNullPointer = static_cast<HResult>(0x80004003u);

std::mutex& BackendLock() {
  static std::mutex lock;
  return lock;
}

// Made on first use. The reference is to the shared slot itself, so callers hold BackendLock while
// they read or swap it.
std::shared_ptr<IClipboardBackend>& Installed() {
  static std::shared_ptr<IClipboardBackend> backend = std::make_shared<CInProcessBackend>();
  return backend;
}

}  // namespace

std::optional<std::u16string> CInProcessBackend::ReadText() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_denied) ThrowRuntimeError(kAccessDenied);
  return m_text;
}

void CInProcessBackend::WriteText(std::u16string_view text) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_denied) ThrowRuntimeError(kAccessDenied);
  m_text = std::u16string(text);
  // Refused writes throw before this point and Clear doesn't come here, so neither is counted.
  ++m_writes;
}

void CInProcessBackend::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_text.reset();
}

void CInProcessBackend::SetAccessDenied(bool denied) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_denied = denied;
}

uint64_t CInProcessBackend::GetWriteCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_writes;
}

std::shared_ptr<IClipboardBackend> SetBackend(std::shared_ptr<IClipboardBackend> backend) {
  if (!backend) backend = std::make_shared<CInProcessBackend>();
  std::lock_guard<std::mutex> lock(BackendLock());
  // After the swap the parameter holds the previous backend, which goes back to the caller instead
  // of being destroyed under the lock.
  std::swap(Installed(), backend);
  return backend;
}

std::shared_ptr<IClipboardBackend> GetBackend() {
  std::lock_guard<std::mutex> lock(BackendLock());
  // Returns a copy of the pointer, so a backend in use survives being replaced meanwhile.
  return Installed();
}

CRuntimePtr<CTextOperation> CDataPackageView::GetTextAsync() {
  auto operation = CRuntimePtr<CTextOperation>::Adopt(CTextOperation::CreatePending());
  if (!operation) throw std::bad_alloc();
  // The closure owns the operation and a copy of the text, so it can run after the view is gone.
  auto settle = [operation, text = m_text]() {
    if (text)
      operation->Settle(AsyncStatus::Completed, *text);
    else
      operation->Settle(AsyncStatus::Error, std::u16string(), kDataNotAvailable);
  };
  CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::GetForCurrentThread();
  if (dispatcher)
    dispatcher->RunAsync(CoreDispatcherPriority::Normal, std::move(settle));
  else
    settle();
  return operation;
}

CRuntimePtr<CDataPackageView> GetContent() {
  std::optional<std::u16string> text = GetBackend()->ReadText();
  return NewRtObject<CDataPackageView>(std::move(text));
}

void SetContent(CDataPackage* package) {
  if (!package) ThrowRuntimeError(kNullPointer);
  // An empty string still counts as text and is written; only a package whose text was never set
  // is skipped.
  if (package->GetText()) GetBackend()->WriteText(*package->GetText());
}

}  // namespace TQ::Platform::Clipboard
