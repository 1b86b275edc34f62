#pragma once
// How a source provider reaches the fonts of a layout: files named by "font-face" rules and fonts
// the application registers, loaded, checked and kept in the target document.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Content {
class IRichFontStream;
}
namespace XHTML {

class ICssFontFinder {
 public:
  // The font file at `url`, fetched once per target; null when it cannot be read or checked.
  virtual ISmartPtr<Content::IRichFontStream> FindFontFile(const WString& url) = 0;
  // The font kept under `name`; with a stream, made from it when none is kept yet. Null for a
  // remembered failure, or without a stream when nothing is kept.
  virtual ISmartPtr<Content::IRichFontStream> AddFontStream(const WString& name, IStream* stream) = 0;

 protected:
  ~ICssFontFinder() = default;
};

}  // namespace XHTML
}  // namespace TQ
