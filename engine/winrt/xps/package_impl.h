#pragma once
// The public face of an XPS package, its document sequence and its documents. Package and
// Document are documents of their own kind (they hold a BaseDocument and raise DocEvents); the
// sequence wrapper holds its package and asks it for the sequence on every call, so it follows
// the package through a new Open.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/package.h"

namespace TQ::PDF {
class ICombiner;
}
namespace TQ::XPS {
class CDocument;
class CDocuments;
class CPackage;
class CPackageResources;
}  // namespace TQ::XPS

namespace TQ::UWP {
class SequentialStream;
class tq_color_i_rgba;
}  // namespace TQ::UWP

namespace TQ::UWP::XPS {

// New wrappers that take over the engine object; null for null.
Platform::CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::XPS::CPackage> package);
Platform::CRuntimePtr<Document> WrapDocument(ISmartPtr<::TQ::XPS::CDocument> document);
// The engine document behind a public one, no reference added; null for null.
::TQ::XPS::CDocument* EngineDocumentOf(Document* document);

namespace Impl {

class CPackage final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::XPS::CPackage> {
 public:
  explicit CPackage(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CPackage();

  ::TQ::XPS::CPackage* GetEnginePackage() const noexcept { return m_document.Get(); }

  Platform::HString GetPath() const;
  bool GetIsModified() const;
  // Null while the package has no core-properties part.
  Platform::CRuntimePtr<CoreProperties> GetCoreProperties() const;
  Platform::CRuntimePtr<Documents> GetDocuments() const;
  Platform::CRuntimePtr<Resources> GetResources() const;
  // The image part the thumbnail relationship names; null without one.
  Platform::CRuntimePtr<Image> GetThumbnail() const;
  // Width or height 0 removes the thumbnail; otherwise the first page of the first document,
  // drawn to fit width x height, becomes it. ErrorInvalidUse without a first page.
  void CreateThumbnail(uint32_t width, uint32_t height);
  Platform::CRuntimePtr<Signatures> GetSignatures() const;
  Platform::CRuntimePtr<Annots> GetAnnots() const;
  // The stream is rewound first; a null or unusable one raises ErrorInvalidUse. A package that
  // fails to read leaves the previous content in place.
  void Open(SequentialStream* source);
  // The stream is emptied and the whole package written from its start; the stream's size
  // afterwards is returned. ErrorInvalidUse for a null or unusable stream and for a package
  // without documents.
  int64_t Save(SequentialStream* target);
  uint32_t GetPageIndex(Document* document, uint32_t pageIndex);
  // Every page of the documents firstDocument .. lastDocument (UINT32_MAX: to the last), a frame
  // each; null when those documents have no pages. The flags are the renderer's and pass as given.
  Platform::CRuntimePtr<Graphics::BitmapData> RenderDocuments(tq_color_i_rgba* background, int32_t resolution,
                                                              int32_t flags, uint32_t firstDocument,
                                                              uint32_t lastDocument);
  bool GetIsEmpty() const;
  // Adds an empty core-properties part when the package has documents and none yet.
  void CreateCoreProperties();
  int32_t GetFormat() const;
  void PutFormat(int32_t value);
};

class CDocuments final {
 public:
  explicit CDocuments(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CDocuments();

  uint32_t GetCount() const;
  Platform::CRuntimePtr<Document> GetAt(uint32_t index);
  Platform::CRuntimePtr<Document> Add();
  void Move(uint32_t from, uint32_t to);
  void Remove(uint32_t index);

 private:
  ::TQ::XPS::CDocuments* Sequence() const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CCombineStatusNative;

class CDocument final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::XPS::CDocument> {
 public:
  using CombineHandler = std::function<bool(uint32_t page, uint32_t count)>;

  explicit CDocument(ISmartPtr<::TQ::XPS::CDocument> document);
  ~CDocument();

  // The combine progress holds the public object weakly.
  void Attach(Document* self);

  ::TQ::XPS::CDocument* GetEngineXpsDocument() const noexcept { return m_document.Get(); }

  Platform::CRuntimePtr<NamedDests> GetNamedDests() const;
  Platform::CRuntimePtr<SignatureSpots> GetSignatureSpots() const;
  uint32_t GetPageCount() const;
  // ErrorOutOfRange at or past the page count.
  Platform::CRuntimePtr<Page> GetPage(uint32_t index);
  Platform::CRuntimePtr<Page> AddPage();
  // ErrorOutOfRange past the page count.
  Platform::CRuntimePtr<Page> InsertPage(uint32_t index);
  // ErrorInvalidParam unless both are below the page count and differ.
  void MovePage(uint32_t from, uint32_t to);
  void RemovePage(uint32_t index);
  // -1 for a page of another document; a null page raises ErrorInvalidParam.
  int32_t IndexOfPage(Page* page);
  // A new page at index (at most the page count, else ErrorOutOfRange) with a copy of the page's
  // markup; the parts it uses come along when it is of another package. A null page raises
  // ErrorInvalidParam.
  Platform::CRuntimePtr<Page> CopyPage(Page* page, uint32_t index);
  // PDF pages do not become XPS pages: ErrorInvalidParam for null, else ErrorNotImplemented.
  Platform::CRuntimePtr<Page> CopyPdfPage(PDF::Page* page, uint32_t index);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(tq_color_i_rgba* background, int32_t resolution,
                                                          int32_t flags, uint32_t firstPage,
                                                          uint32_t lastPage);
  // Made with its part and relationship on first use.
  Platform::CRuntimePtr<DocStructure> GetDocStructure() const;
  void UnloadPages();
  void SetPageCacheLimit(uint32_t count);
  // Opens a combine of the source's pages into this document. A null source, or one that gives
  // no combiner, raises ErrorInvalidParam; a combine already open, or a source of this package,
  // ErrorInvalidUse.
  void BeginCombine(IBaseDocument* source, int32_t flags);
  // Each raises ErrorInvalidUse without an open combine, and a target index past the page count
  // ErrorOutOfRange.
  void CombinePage(uint32_t sourcePage, uint32_t targetIndex, int32_t flags);
  // Raises CombineStatus before each source page and stops at the first false answer.
  void CombineAll(uint32_t targetIndex, int32_t flags);
  // The combiner writes what it collected and is dropped, also when that fails. Once an XPS
  // source has let go of its content (a new Open, a Close, taken out of its sequence), the
  // combine calls raise ErrorInvalidUse and EndCombine drops the combine unwritten.
  void EndCombine();

  // With no app handler the answer is true (go on); otherwise the last handler's answer.
  bool RaiseCombineStatus(uint32_t page, uint32_t count);
  Platform::EventRegistrationToken AddCombineStatus(CombineHandler handler);
  void RemoveCombineStatus(Platform::EventRegistrationToken token);

 private:
  ::TQ::PDF::ICombiner* OpenCombiner(uint32_t targetIndex) const;
  bool IsSourceGone() const;

  // The package the document is part of, kept for as long as the wrapper lives.
  ISmartPtr<::TQ::XPS::CPackage> m_package;
  Platform::CWeakRef<Document> m_self;
  Platform::CEventSource<uint32_t, uint32_t, bool*> m_combineStatus;
  std::unique_ptr<CCombineStatusNative> m_combineBridge;
  ISmartPtr<::TQ::PDF::ICombiner> m_combiner;
  // An XPS source of the open combine: its document (null for a whole package), its package and
  // the registry of the content it had when the combine began.
  ISmartPtr<::TQ::XPS::CDocument> m_sourceDocument;
  ISmartPtr<::TQ::XPS::CPackage> m_sourcePackage;
  ISmartPtr<::TQ::XPS::CPackageResources> m_sourceContent;
};

// For the boundary sweep: a package with one document of one page.
Platform::CRuntimePtr<Package> SamplePackage();
Platform::CRuntimePtr<Documents> SampleDocuments();
Platform::CRuntimePtr<Document> SampleDocument();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
