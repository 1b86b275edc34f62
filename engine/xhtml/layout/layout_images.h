#pragma once
// The importer's images: a shared bitmap or the rich content of a drawing with its size in
// points, how images are found, loaded and kept in the target document, and how one is sized on
// a line.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
class CUrlParts;
class ILoadProvider;
class IStream;
namespace Content {
class CRCDocProvider;
}
namespace XML {
class Node;
}
namespace XHTML {

class CXHTMLImage final : public CRefCounter<IXHTMLImage> {
 public:
  // A bitmap shown at `resolution` pixels per inch.
  CXHTMLImage(Content::ISharedBitmap* bitmap, uint32_t resolution);
  // A drawing, as large as its bounding box.
  explicit CXHTMLImage(Content::IRichContentEx* content);

  int32_t GetType() const override { return kObjectType; }
  bool IsValid() override { return m_bitmap || m_content; }
  bool IsVector() override { return m_content != nullptr; }
  tq_size GetSize() override { return m_size; }
  Content::ISharedBitmap* GetBitmap() override { return m_bitmap.Get(); }
  Content::IRichContentEx* GetContent() override { return m_content.Get(); }

 private:
  ~CXHTMLImage() override;

  ISmartPtr<Content::ISharedBitmap> m_bitmap;
  ISmartPtr<Content::IRichContentEx> m_content;
  tq_size m_size{0, 0};
};

// Loads images for one target: decoded once per resolved address and kept in the target's
// resource cache, failures included. Every fault of a stream (no decoder, a damaged file, an
// image past the pixel budget, a drawing that cannot be imported) makes a missing image.
class CLayoutImages {
 public:
  CLayoutImages(Content::CRCDocProvider* target, ILoadProvider* loader)
      : m_target(target), m_loader(loader) {}

  // The image kept under `url`, else the one loaded with `source` from the loader; null when
  // there is none, remembered as such.
  ISmartPtr<IXHTMLImage> LoadImage(const WString& source, const WString& url, double sizeLimit,
                                   uint32_t resolution);
  // A raster image at `resolution`, else an SVG drawing fitted to `sizeLimit`; null otherwise.
  ISmartPtr<IXHTMLImage> ImageFromStream(IStream* stream, double sizeLimit, uint32_t resolution);
  // An inline drawing: the element's subtree imported with `widthLimit` as its viewport.
  ISmartPtr<IXHTMLImage> ImageFromSvgNode(XML::Node* svg, double widthLimit);
  // The bitmap of a CSS background image, resolved against `base`; null for a drawing.
  ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const CUrlParts& base, const WString& reference);

 private:
  // The drawing of an svg element as a content of the target, or null.
  ISmartPtr<IXHTMLImage> ImportDrawing(XML::Node* svg, double sizeLimit);

  Content::CRCDocProvider* m_target;
  ILoadProvider* m_loader;
};

// The decoded bitmap of a raster stream, or null: no decoder takes it, it is damaged, or its
// first frame has more pixels than the process-wide pixel budget (checked from its header,
// before any pixel is decoded).
ISmartPtr<Content::ISharedBitmap> DecodeSharedBitmap(IStream* stream);

// What sizes an image on a line.
struct ImageSizing {
  double availableWidth = 0;
  double contentHeight = 0;
  uint32_t layoutFlags = 0;
  // FictionBook: the style's width and height are not used and the image always fits.
  bool fictionBook = false;
};

// The box of `image` on a line with `style`: its natural size, or the style's width and height
// (one of them keeps the aspect ratio), fitted to the column when the settings ask for it (always
// for FictionBook); an inline image adds its margins and borders.
tq_size SizeImageBox(const tq_size& natural, IStyle* style, const ImageSizing& sizing);

}  // namespace XHTML
}  // namespace TQ
