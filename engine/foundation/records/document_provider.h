#pragma once
// What the viewer asks of a document of any kind: its pages' count, sizes, matrices and labels,
// their drawing and text, the link under a point, and the page-level jobs (combining into a PDF
// document, conversion to XPS). Every document kind presents itself through one of these.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_matrix;
struct tq_rect;
class IBaseDocument;
namespace Content {
class IRichContent;
}
namespace Graphics {
class IDrawingContext;
class IRegion;
}  // namespace Graphics
namespace PDF {
class ICombiner;
class IDocumentEx;
}  // namespace PDF
namespace Viewer {

class IViewableDocument : public IRefObject {
 public:
  // GetType (IRefObject) answers 1. Units per inch of the page sizes.
  virtual double GetResolution() = 0;
  virtual uint32_t GetPageCount() = 0;
  // The page's visible size, rotation applied. An index past the end raises ErrorOutOfRange.
  virtual void GetPageBox(uint32_t index, double& width, double& height) = 0;
  virtual bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                               uint32_t flags) = 0;
  // The document with a reference for the caller.
  virtual IBaseDocument* GetDocument() = 0;
  // Attaches the viewer (or, with null, detaches it); the document with a reference, or null.
  virtual IBaseDocument* AttachObserver(IRefObject* observer) = 0;
  virtual void GetPageLabel(WString& label, uint32_t index) = 0;
  virtual void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                             double zoom, double offsetX, double offsetY) = 0;
  virtual bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                        uint32_t flags, uint32_t annotFlags) = 0;
  virtual void GetPageText(WString& text, uint32_t index, uint32_t flags) = 0;
  // New objects with a reference for the caller.
  virtual IRefObject* GetTextRegions(uint32_t index, uint32_t flags) = 0;
  // The area of the characters `first` to `end` - 1 of the page's text (a new reference), or null
  // where the kind has no text.
  virtual Graphics::IRegion* GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                                uint32_t flags) = 0;
  // The characters `first` to `last` of the page's text; false when there are none.
  virtual bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) = 0;
  virtual IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) = 0;
  // A combiner of this document's pages into `target` with the combine flags (one reference),
  // or null when this kind of document cannot be combined into PDF.
  virtual PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) = 0;
  virtual IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) = 0;
  virtual void SetRememberedPage(int32_t index) = 0;
  virtual bool IsRememberedPage(int32_t index) = 0;
  // Replaces the characters first .. end - 1 of the page's text (counted as the text regions with
  // `flags` count them); true when the page was changed.
  virtual bool ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement,
                           uint32_t flags, int32_t option) = 0;
  virtual bool CompactPage(uint32_t index) = 0;
  // Reads ahead what drawing page `index` needs, so that its drawing starts at once; a kind that
  // has nothing to read ahead does nothing. Never fails for a damaged page: drawing it will say.
  virtual void PreparePage(uint32_t index) {}
  virtual IRefObject* GetExtension() = 0;
  // A value that changes whenever the page's text may have changed (an edit, a reload, another
  // document); kUnknownTextStamp where the kind cannot tell, and then nothing read of the page
  // may be kept.
  static constexpr uint64_t kUnknownTextStamp = 0;
  virtual uint64_t GetPageTextStamp(uint32_t index) = 0;
  // The page's rich content for the content flags (a new reference), or null where pages are not
  // rich content. Fills the page's matrix at 72 dpi and zoom 1, its box and its content box.
  virtual Content::IRichContent* GetPageContent(uint32_t index, uint32_t contentFlags, tq_matrix& matrix,
                                                tq_rect& pageBox, tq_rect& contentBox) = 0;

 protected:
  ~IViewableDocument() = default;
};

// The interface a document kind implements; the viewer sees it as its viewable document.
class IDocumentProvider : public IViewableDocument {
 public:
  // The page a tool edits in place: on marks `page`; off clears the mark when it names that page
  // (or with -1, whichever page it names).
  virtual void SetEditedPage(bool on, int32_t page) = 0;
  virtual bool IsEditedPage(int32_t page) = 0;

 protected:
  ~IDocumentProvider() = default;
};

// Views whose page boxes are not in the units their page matrices start from (a composite
// measures every part in the units of its finest part, while a part's matrix takes the part's
// own): how many box units make one unit of page `index`'s matrix. Views without it have one.
class IPageUnits {
 public:
  virtual double GetPageUnitScale(uint32_t index) = 0;

 protected:
  ~IPageUnits() = default;
};

// The part every provider shares: counting, the one remembered page and the answers of a kind
// without character areas or rich-content pages.
class CBaseDocumentProvider : public CRefCounter<IDocumentProvider> {
 public:
  void SetRememberedPage(int32_t index) override { m_rememberedPage = index; }
  bool IsRememberedPage(int32_t index) override { return m_rememberedPage == index; }
  Graphics::IRegion* GetTextRangeRegion(uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
  uint64_t GetPageTextStamp(uint32_t) override { return kUnknownTextStamp; }
  Content::IRichContent* GetPageContent(uint32_t, uint32_t, tq_matrix&, tq_rect&, tq_rect&) override {
    return nullptr;
  }
  void SetEditedPage(bool on, int32_t page) override {
    if (on) {
      m_editedPage = page;
    } else if (page == -1 || page == m_editedPage) {
      m_editedPage = -1;
    }
  }
  bool IsEditedPage(int32_t page) override { return page >= 0 && page == m_editedPage; }

 protected:
  ~CBaseDocumentProvider() override = default;

  int32_t m_rememberedPage = -1;
  int32_t m_editedPage = -1;
};

// AttachObserver as providers share it: `viewer` holds at most one viewer (another one raises
// ErrorInvalidParam) and null lets it go. Answers `document` with a new reference on attaching,
// null on detaching.
template <class Document>
IBaseDocument* AttachViewer(ISmartPtr<IRefObject>& viewer, IRefObject* observer, Document* document) {
  if (!observer) {
    viewer.Reset();
    return nullptr;
  }
  if (viewer) ThrowEngineError(ErrorInvalidParam);
  viewer = ISmartPtr<IRefObject>(observer);
  if (document) document->AddRef();
  return document;
}

}  // namespace Viewer
}  // namespace TQ
