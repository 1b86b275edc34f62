#pragma once
// What the glyph measurer and the renderers ask of an XPS package: part names resolved against
// a base part, the font parts, and the font collection its measurers and renderers share. The
// package reader implements it; the measurer only holds it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

namespace OS {
class ICustomFontCollection;
}

namespace XPS {

class CXPSFont;

class CResources : public IRefObject {
 public:
  // The part name of `uri` taken relative to the part `basePart` (empty or null: the package's
  // root); false when the URI names no part.
  virtual bool Resolve(const char* basePart, const char* uri, AString& partName) = 0;
  // The font part of that name holding the face `faceIndex`, cached by the package and owned by
  // it (no reference for the caller); null when there is no such part or it is no font.
  virtual CXPSFont* GetFont(const char* partName, uint32_t faceIndex) = 0;
  // The collection shared by the package's renderers and measurers (no reference for the
  // caller); null when the package keeps none.
  virtual OS::ICustomFontCollection* GetFontCollection() = 0;

 protected:
  ~CResources() = default;
};

}  // namespace XPS
}  // namespace TQ
