#pragma once
// What a document makes for its page content: image XObjects from bitmaps and encoded image
// files, form XObjects (empty, around an image, from rich content, from a page of another
// document or imported from a drawing format), fonts and file specifications; it also embeds
// fonts and lists the images and fonts in use. Every object returned carries one reference for
// the caller.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IStream;
class IBaseDocument;
class IImageDocument;
struct tq_rect;
namespace Graphics {
class IBitmapDataEx;
}
namespace Content {
class IRichContent;
}
namespace PDF {

class CFont;
class IRasterOptions;

class IDocResources {
 public:
  // The document's raster options (the same object; no reference).
  virtual IRasterOptions* GetRasterOptions() = 0;
  // While set, an image made from the same pixels or the same image file as an earlier one is
  // that earlier image.
  virtual bool GetImageDedup() = 0;
  virtual void SetImageDedup(bool dedup) = 0;
  // An image XObject of the bitmap's pixels. Compression: 0 none, 4 Flate, 6 fax (1-bit
  // images), 8 JPEG (at least 32 by 32 pixels), 255 chosen by the raster options; any other
  // code, or no bitmap, raises ErrorInvalidParam.
  virtual ISmartPtr<IRefObject> CreateImage(Graphics::IBitmapDataEx* bitmap, int32_t compression,
                                            int32_t quality) = 0;
  // An image XObject holding an encoded image file as it is.
  virtual ISmartPtr<IRefObject> CreateImageFromStream(IStream* stream) = 0;
  // A form XObject drawing `image` (an image of this document) at one unit per pixel.
  virtual ISmartPtr<IRefObject> CreateFormFromImage(IRefObject* image) = 0;
  // An empty form XObject with the box [0 0 width height]; both must be above 1.
  virtual ISmartPtr<IRefObject> CreateForm(double width, double height) = 0;
  // A form XObject around an image of one frame of `source`, made as CreateImage makes it.
  virtual ISmartPtr<IRefObject> CreateFormFromBitmapFrame(IImageDocument* source, uint32_t frame,
                                                          int32_t compression, int32_t quality) = 0;
  // The images the pages use; with `withAnnotations` also those of their annotations.
  virtual ISmartPtr<IRefObject> GetImages(bool withAnnotations) = 0;
  // A form XObject drawing a rich-content table or shape.
  virtual ISmartPtr<IRefObject> CreateTableAppearance(IRefObject* table, double width, double height,
                                                      uint32_t options) = 0;
  // A form XObject of page `pageIndex` of a document of any kind; null beyond its last page.
  virtual ISmartPtr<IRefObject> ImportPage(IBaseDocument* document, uint32_t pageIndex) = 0;
  virtual ISmartPtr<IRefObject> CreateFormFromRichContent(::TQ::Content::IRichContent* content) = 0;
  // Form XObjects of drawings in other formats read from `stream`.
  virtual ISmartPtr<IRefObject> ImportInk(IStream* stream, uint32_t options) = 0;
  virtual IRefObject* ImportEMF(IStream* stream, double resolution, uint32_t flags) = 0;
  virtual IRefObject* ImportSVG(IStream* stream, uint32_t options, const tq_rect* viewport) = 0;
  virtual ISmartPtr<IRefObject> ImportMathML(IStream* stream, uint32_t options) = 0;
  virtual ISmartPtr<IRefObject> ImportDXF(IStream* stream, uint32_t options) = 0;
  // Embed the fonts the pages use; false when one of them could not be embedded.
  virtual bool EmbedFontsWithOption(uint32_t option) = 0;
  virtual bool EmbedFonts() = 0;
  // A font by name, found again when the document made one with the same parameters.
  virtual ISmartPtr<CFont> CreateFontByName(const char16_t* name, int32_t weight, bool italic,
                                            int32_t charset, bool composite) = 0;
  // A composite font over a TrueType, Type 1 or CFF program; null when no reader accepts it.
  virtual ISmartPtr<CFont> CreateFont(IStream* stream, uint32_t options) = 0;
  // The fonts the pages use, then those of the interactive form's default resources.
  virtual ISmartPtr<IRefObject> GetFonts(bool withAnnotations) = 0;
  // A new file specification ("Type" /Filespec) over a direct dictionary, not stored anywhere.
  virtual ISmartPtr<IRefObject> CreateFileSpec() = 0;

 protected:
  ~IDocResources() = default;
};

}  // namespace PDF
}  // namespace TQ
