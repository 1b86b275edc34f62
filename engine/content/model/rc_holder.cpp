/*
 * Creates generated pages as pairs of a content and its provider, and keeps the providers alive in
 * a list, with one separate pair for the clipboard. A provider holds its content and reaches the
 * holder through a plain pointer, which is cut before the holder lets its pages go. Once a form is
 * set as backing, the provider takes box, matrices and type from that form instead of its own
 * fields. Load reads the form into the content and Commit writes it back.
 */
#include "engine/content/model/rc_holder.h"

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/dom/doc.h"

namespace TQ {
namespace Content {
namespace {

// The count is passed by pointer so that null leaves it out, while a count of 0 would still be
// written.
void LogHolder(const char* text, const uint32_t* count = nullptr) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(2)) return;
  LogLine line(log);
  line << "TQ: " << text;
  if (count) log->WriteUInt(*count);
  line << "\n";
}

}  // namespace

CRCHolder::CRCHolder() = default;

CRCHolder::~CRCHolder() { Clear(); }

ISmartPtr<IRichContentEx> CRCHolder::AddPage(double width, double height, uint32_t formatFlags) {
  ISmartPtr<IRichContentEx> content =
      ISmartPtr<IRichContentEx>::Adopt(new CRichContent(formatFlags, nullptr));
  // The content must exist first because the provider takes a reference to it; only then is the
  // content told of its provider.
  ISmartPtr<CRCProvider> provider = MakeRef<CRCProvider>(width, height, content.Get(), this);
  content->SetProvider(provider.Get(), 72);
  pages.push_back(provider);
  return content;
}

ISmartPtr<IRichContentEx> CRCHolder::AddPageFrom(PDF::CDoc* target, IRefObject* object,
                                                 uint32_t formatFlags) {
  auto* form = dynamic_cast<PDF::IXOFormEx*>(object);
  // A null object quietly yields no page, but an object that is not a form is an error.
  if (object && !form) ThrowEngineError(ErrorInvalidParam);
  if (!form) return nullptr;
  if (!target) target = GetDocument();
  ISmartPtr<PDF::IXOFormEx> imported =
      ISmartPtr<PDF::IXOFormEx>(form->CopyTo(target->GetDOMService(), false));
  if (!imported) ThrowEngineError(ErrorInvalidFormat);
  // The zero size does not matter, since the backing set on the next line supplies the page box.
  // The cast there relies on AddPage having just installed a CRCProvider.
  ISmartPtr<IRichContentEx> content = AddPage(0, 0, formatFlags);
  static_cast<CRCProvider*>(content->GetProvider())->SetBacking(imported.Get(), target);
  return content;
}

void CRCHolder::DestroyItem(CRCProvider* provider) {
  if (provider && provider == clipboardProvider.Get()) {
    // Moved to a local first, so the member is already empty if releasing the provider leads back
    // into the holder.
    ISmartPtr<CRCProvider> hold = std::move(clipboardProvider);
    clipboardContent = nullptr;
    return;
  }
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    if (it->Get() == provider) {
      // The local keeps the provider alive while its entry is erased and its link to the holder is
      // cut; it is released only on return, when the list is consistent again.
      ISmartPtr<CRCProvider> hold = std::move(*it);
      pages.erase(it);
      hold->ForgetHolder();
      return;
    }
  }
  LogHolder("RC holder - destroy unknown item");
}

// The clipboard pair stays out of the page list, so GetPageCount does not include it.
IRichContentEx* CRCHolder::GetClipboard() {
  if (!clipboardContent) {
    clipboardContent = ISmartPtr<IRichContentEx>::Adopt(new CRichContent(0, nullptr));
    clipboardProvider = MakeRef<CRCProvider>(0, 0, clipboardContent.Get(), this);
    clipboardContent->SetProvider(clipboardProvider.Get(), 72);
  }
  return clipboardContent.Get();
}

PDF::CDoc* CRCHolder::GetDocument() {
  if (!document) document = PDF::CDoc::CreateNew();
  return document.Get();
}

void CRCHolder::Clear() {
  clipboardContent = nullptr;
  if (clipboardProvider) LogHolder("RC holder - clipboard is live");
  if (!pages.empty()) {
    const uint32_t count = GetPageCount();
    LogHolder("RC holder - items are live, ", &count);
  }
  // Others may still hold references to a provider, so its plain pointer to the holder must be
  // cleared before the holder drops it.
  if (clipboardProvider) clipboardProvider->ForgetHolder();
  clipboardProvider = nullptr;
  tq_vector<ISmartPtr<CRCProvider>> list;
  // Swapping leaves the member list empty before any provider is released, and the pages go before
  // the document they may be backed by.
  list.swap(pages);
  for (auto& provider : list) provider->ForgetHolder();
  list.clear();
  document = nullptr;
}

CRCProvider::CRCProvider(double width, double height, IRichContentEx* content, CRCHolder* holder)
    : m_box(0, 0, width, height), m_content(content), m_holder(holder) {}

// The content can outlive its provider through other references, so it is told that the provider
// is gone.
CRCProvider::~CRCProvider() {
  if (m_content) {
    m_content->SetProvider(nullptr, 72);
    m_content = nullptr;
  }
}

int32_t CRCProvider::GetType() const { return m_form ? ProviderGeneratedForm : ProviderGenerated; }

// Without a form the box is filled in even when false is returned: a page made 0 by 0 reports
// false until it gets a size or a form.
bool CRCProvider::GetPageBox(tq_rect& box) {
  if (m_form) return m_form->GetBBox(box);
  box = m_box;
  return m_box.width >= 1 && m_box.height >= 1;
}

void CRCProvider::GetMatrix(tq_matrix& matrix) {
  matrix.SetIdentity();
  if (!m_form) return;
  tq_matrix formMatrix;
  m_form->GetMatrix(formMatrix);
  tq_matrix inverse;
  // A form whose matrix cannot be inverted is refused. With an identity form matrix the result is
  // simply the page matrix.
  if (!formMatrix.GetInverse(inverse)) ThrowEngineError(ErrorInvalidFormat);
  tq_matrix page;
  m_form->GetPageMatrix(page, 0, 72, 1.0, 0, 0);
  matrix = inverse.Multiplied(page);
}

void CRCProvider::GetPlacementMatrix(tq_matrix& matrix) {
  matrix.SetIdentity();
  if (m_form) m_form->GetMatrix(matrix);
}

int32_t CRCProvider::ReleaseNotice() {
  // The holder may drop the last reference to this provider here, so no member is touched after
  // the call.
  if (m_holder) m_holder->DestroyItem(this);
  return 0;
}

void CRCProvider::Load(IRichContentEx* content) {
  if (m_form) m_form->CStoRC(content, 0);
}

// Only generated pages of the same holder are accepted, and none once the holder is forgotten.
bool CRCProvider::Accepts(IRichContentProvider* other) {
  if (!other || !m_holder) return false;
  const int32_t kind = other->GetType();
  return (kind == ProviderGenerated || kind == ProviderGeneratedForm) && other->GetHolder() == m_holder;
}

ISmartPtr<IRefObject> CRCProvider::AddPageFrom(IRefObject* object, uint32_t formatFlags) {
  if (!m_holder) ThrowEngineError(ErrorInvalidUse);
  return ISmartPtr<IRefObject>(m_holder->AddPageFrom(nullptr, object, formatFlags));
}

ISmartPtr<IRefObject> CRCProvider::AddPage(double width, double height, uint32_t formatFlags) {
  if (!m_holder) ThrowEngineError(ErrorInvalidUse);
  return ISmartPtr<IRefObject>(m_holder->AddPage(width, height, formatFlags));
}

IRefObject* CRCProvider::GetBackingObject() { return m_form.Get(); }

IRefObject* CRCProvider::GetBackingDocument() { return m_document.Get(); }

void CRCProvider::Commit(uint32_t argument) {
  if (!m_form || !m_content) return;
  // Writes only a modified content that is not marked as loaded. Setting the mark afterwards makes
  // a repeated call return without writing again.
  if (m_content->IsLoaded() || !m_content->IsModified()) return;
  m_form->RCtoCS(m_content.Get(), argument);
  m_content->SetLoaded(true);
}

bool CRCProvider::SetPageBox(double width, double height, double dx, double dy) {
  if (m_form) {
    m_form->SetPageBox(width, height, dx, dy);
    return true;
  }
  // The size is replaced but the offsets add up: two calls with dx 5 move the origin by 10.
  m_box.width = width;
  m_box.height = height;
  m_box.x += dx;
  m_box.y += dy;
  return true;
}

IRichContentEx* CRCProvider::GetClipboard() { return m_holder ? m_holder->GetClipboard() : nullptr; }

void CRCProvider::SetBacking(PDF::IXOFormEx* form, PDF::CDoc* document) {
  m_form.Assign(form);
  m_document.Assign(document);
}

}  // namespace Content
}  // namespace TQ
