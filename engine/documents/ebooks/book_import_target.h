#pragma once
// What the e-book packages ask of the document they import a book into: its loader, its layout
// options, the loads that lay streams out into its pages, its information keys and its page
// store. The rich-text document offers these; ImportTargetOf is the one place that reaches them
// from it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IDocLoader;
class ILoadProvider;
class IStream;
namespace Content {
class CRCDocProvider;
}
namespace Graphics {
class IBitmapDataEx;
}
namespace XHTML {
class IRichTextDocumentEx;
}

// Source kinds of a load.
enum BookSourceKind : uint32_t {
  BookSourceRaster = 2,
  BookSourceMarkup = 8,
  BookSourceFictionBook = 32,
};

// Import flag: the image is scaled to the content area.
constexpr uint32_t kBookImportScaleToFit = 0x40;

class IBookImportTarget {
 public:
  virtual ILoadProvider* GetLoader() = 0;
  // Kept as a plain pointer; the caller keeps the loader alive while it is set.
  virtual void SetLoader(ILoadProvider* loader) = 0;
  virtual void SetLayoutOptions(uint32_t options) = 0;
  // Lays the stream out as further pages; the document's loader serves its resources.
  virtual void Load(IStream* stream, uint32_t importFlags, uint32_t sourceKind) = 0;
  // An empty value is ignored.
  virtual void SetInfo(const char16_t* key, const char16_t* value) = 0;
  virtual bool IsTwoColumnLayout() = 0;
  virtual uint32_t GetPageCount() = 0;
  virtual Content::CRCDocProvider* GetPageProvider() = 0;

 protected:
  ~IBookImportTarget() = default;
};

// The rich-text document as an import target; ErrorNotImplemented while this build has none.
IBookImportTarget& ImportTargetOf(XHTML::IRichTextDocumentEx* document);

// The first page of a new rich-text document on an A4 page with 15-point margins and one column,
// through a loader that grants one page and takes its resources from `inner`, laid out from
// `source` (null: nothing) as `sourceKind`, as a thumbnail of `size` pixels; null without pages.
// ErrorNotImplemented while this build has no rich-text document.
ISmartPtr<Graphics::IBitmapDataEx> RenderFirstPageThumbnail(IDocLoader* inner, IStream* source,
                                                            uint32_t sourceKind, uint32_t size);

}  // namespace TQ
