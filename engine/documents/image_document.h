#pragma once
// A document that shows the frames of one raster image as pages: a single picture is a
// one-page document, each frame of a multi-frame image (a TIFF of several pages) one page.
// The document holds the first frame; the others follow through its next-frame links.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {

namespace Graphics {
class IBitmapDataEx;
}

class IImageDocument : public IBaseDocument {
 public:
  // The first frame with a reference, or null while the document is empty.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetImage() = 0;
  // Takes `image` (a null image raises ErrorInvalidParam) and gives every frame `resolution`
  // dots per inch (16 to 65536, else ErrorInvalidParam); the document keeps its old image when
  // it raises.
  virtual void SetImage(Graphics::IBitmapDataEx* image, uint32_t resolution) = 0;

 protected:
  ~IImageDocument() = default;
};

class CImageDocument final : public CRefCounter<CBaseEventDocument<IImageDocument>> {
 public:
  static constexpr int32_t kKind = DocumentKindImage;

  CImageDocument() = default;

  int32_t GetType() const override { return kKind; }

  // While the document is empty these raise ErrorInvalidUse.
  Viewer::IViewableDocument* CreateViewable() override;
  // A search provider over a new viewable: it finds nothing, images having no text.
  CSearchProvider* CreateSearchProvider() override;
  // A print provider over the document's pages.
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Lets go of the image; the document is empty again.
  void Close() override { m_image.Reset(); }

  ISmartPtr<Graphics::IBitmapDataEx> GetImage() override;
  // A decoded image file hands its later frames on as attachments; those become the next-frame
  // links of the chain here, so that every reader of the document's pages sees each frame.
  void SetImage(Graphics::IBitmapDataEx* image, uint32_t resolution) override;

 private:
  ~CImageDocument() override;

  ISmartPtr<Graphics::IBitmapDataEx> m_image;
};

// The frames of an image document as pages: a page is as many units wide and high as its frame
// has pixels, and the units of the document are those of its finest frame.
class CViewableImage final : public Viewer::CBaseDocumentProvider {
 public:
  // The frames as the document's image links them now; later changes to the document leave this
  // viewable as it is.
  CViewableImage(IImageDocument* document, Graphics::IBitmapDataEx* image);

  double GetResolution() override { return m_resolution; }
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_frames.size()); }
  void GetPageBox(uint32_t index, double& width, double& height) override;
  // DrawPage without an option.
  bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                       uint32_t flags) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // "1", "2", ...
  void GetPageLabel(WString& label, uint32_t index) override;
  // Frame pixels to device pixels: the frame at its own resolution, turned about its centre,
  // with the top-left corner of the turned frame at the offset.
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  // The frame through `matrix` in one call (false: nothing is left to draw). A frame past the
  // renderers' pixel budget raises ErrorOutOfMemory before anything is read.
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  // Images have no text, no links and nothing to compact.
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  // The frames as new pages of the target (ErrorInvalidParam without one); the flags have no
  // meaning for images. The XPS converter is not built yet: ErrorNotImplemented.
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  void SetRememberedPage(int32_t) override {}
  bool IsRememberedPage(int32_t) override { return false; }
  bool ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement, uint32_t flags,
                   int32_t option) override;
  bool CompactPage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

  // The frame of a page, not counted (the viewable keeps it); ErrorOutOfRange past the last page.
  Graphics::IBitmapDataEx* GetFrame(uint32_t index);

 private:
  ~CViewableImage() override;

  // Counted: a document closed or given another image would otherwise free the frames of the
  // viewables made before.
  tq_vector<ISmartPtr<Graphics::IBitmapDataEx>> m_frames;
  uint32_t m_resolution = 96;
  ISmartPtr<IImageDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace TQ
