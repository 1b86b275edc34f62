#pragma once
// What the tests of documents that show other documents' pages build on: PDF documents in memory
// whose pages tell themselves apart by their widths, and a source of any page count that records
// which of its pages it was asked to compact.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "tests/common/make_pdf.h"

namespace TQ::Testing {

// Page i is 100 + i points wide and 700 high; `annots[i]`, when given, is the /Annots entry of
// page i, and `extra` objects follow the pages (numbered on from 3 + count).
inline std::string WidthPdf(uint32_t count, const std::vector<std::string>& annots = {},
                            const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (uint32_t i = 0; i < count; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + i) + " 700]";
    if (i < annots.size() && !annots[i].empty()) page += " /Annots " + annots[i];
    objects.push_back(page + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  objects.insert(objects.end(), extra.begin(), extra.end());
  return MakePdf(objects);
}

inline ISmartPtr<PDF::CDoc> OpenPdf(const std::string& bytes) {
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

inline ISmartPtr<Viewer::IViewableDocument> ViewOf(IBaseDocument* document) {
  return ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
}

// A source whose page count the test sets; page i is i + 1 units wide.
class CSpySource final : public CRefCounter<CBaseEventDocument<IBaseDocument>> {
 public:
  uint32_t pages = 0;
  std::vector<uint32_t> compacted;

  Viewer::IViewableDocument* CreateViewable() override { return new CView(this); }
  CSearchProvider* CreateSearchProvider() override { ThrowEngineError(ErrorNotImplemented); }
  CPrintProvider* CreatePrintProvider() override { ThrowEngineError(ErrorNotImplemented); }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}

 private:
  class CView final : public Viewer::CBaseDocumentProvider {
   public:
    explicit CView(CSpySource* source) : m_source(source) {}
    double GetResolution() override { return 72; }
    uint32_t GetPageCount() override { return m_source->pages; }
    void GetPageBox(uint32_t index, double& width, double& height) override {
      if (index >= m_source->pages) ThrowEngineError(ErrorOutOfRange);
      width = index + 1;
      height = 10;
    }
    bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override {
      return false;
    }
    IBaseDocument* GetDocument() override {
      m_source->AddRef();
      return m_source.Get();
    }
    IBaseDocument* AttachObserver(IRefObject*) override { return nullptr; }
    void GetPageLabel(WString& label, uint32_t) override { label.clear(); }
    void GetPageMatrix(uint32_t, tq_matrix&, int32_t, double, double, double, double) override {}
    bool DrawPage(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t, uint32_t) override {
      return false;
    }
    void GetPageText(WString& text, uint32_t, uint32_t) override { text.clear(); }
    IRefObject* GetTextRegions(uint32_t, uint32_t) override { return nullptr; }
    bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
    IRefObject* HitTestLink(double, double, uint32_t, IRefObject*) override { return nullptr; }
    PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
    IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
    bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
      return false;
    }
    bool CompactPage(uint32_t index) override {
      m_source->compacted.push_back(index);
      return true;
    }
    IRefObject* GetExtension() override { return nullptr; }

   private:
    ~CView() override = default;
    ISmartPtr<CSpySource> m_source;
  };

  ~CSpySource() override = default;
};

}  // namespace TQ::Testing
