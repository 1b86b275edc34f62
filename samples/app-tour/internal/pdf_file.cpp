/*
 * Opens a PDF with the engine and keeps that one document behind the abstract class, wrapping it
 * afresh whenever a caller asks for the public document or its search. Engine exceptions stop
 * here: a failed open becomes null and a failed save becomes false.
 */
#include "samples/app-tour/internal/pdf_file.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "platform/rt/hstring.h"
#include "tq/uwp/base_document.h"
#include "tq/uwp/search_provider.h"

namespace AppTour::Internal {

namespace {

using namespace TQ;

std::u16string Wide(const std::string& path) {
  return std::u16string(Platform::HString::FromUtf8(path).View());
}

Platform::CRuntimePtr<UWP::BaseDocument> WrapPdf(PDF::CDoc* doc) {
  return UWP::WrapBaseDocument(doc);
}

class CEnginePdfFile final : public CPdfFile {
 public:
  explicit CEnginePdfFile(ISmartPtr<PDF::CDoc> doc) : m_doc(std::move(doc)) {}

  Platform::CRuntimePtr<UWP::IBaseDocument> GetDocument() override {
    // The temporary wrapper lives until the end of this statement, so its raw pointer is still
    // valid while the interface pointer is built from it.
    return Platform::CRuntimePtr<UWP::IBaseDocument>(WrapPdf(m_doc.Get()).Get());
  }
  Platform::CRuntimePtr<UWP::SearchProvider> GetSearchProvider() override {
    return WrapPdf(m_doc.Get())->GetSearchProvider();
  }
  bool Save(const std::string& path) override {
    try {
      m_doc->SaveFile(Wide(path).c_str());
      return true;
    } catch (const CException&) {
      return false;
    }
  }

 private:
  // Save writes this same document, the one behind the wrappers handed out.
  ISmartPtr<PDF::CDoc> m_doc;
};

}  // namespace

std::unique_ptr<CPdfFile> CPdfFile::Open(const std::string& path) {
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->OpenFile(Wide(path).c_str(), UINT64_MAX);
    return std::make_unique<CEnginePdfFile>(std::move(doc));
  } catch (const CException&) {
    return nullptr;
  }
}

}  // namespace AppTour::Internal
