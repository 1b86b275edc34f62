#pragma once
// What the glyph measurer and the renderers ask of an XPS package: part names resolved against
// a base part, the font, image and colour-profile parts, the resource dictionary parts, and the
// font collection its measurers and renderers share. The package's resource registry
// (package_resources.h) implements it; the measurer only holds it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

namespace OS {
class ICustomFontCollection;
}
namespace XML {
class Node;
}

namespace XPS {

class CColorTansformer;
class CImage;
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
  // The image part of that name, cached and owned like fonts; null when there is no such part
  // or it is an XML part.
  virtual CImage* GetImage(const char* partName) = 0;
  // The colour-profile part of that name, cached and owned like fonts; null without the part.
  virtual CColorTansformer* GetColorTransformer(const char* partName) = 0;
  // The root of the resource dictionary part of that name, cached; null when the part is
  // missing or does not read as markup (such a dictionary adds nothing).
  virtual XML::Node* GetResourceDictionary(const char* partName) = 0;

 protected:
  ~CResources() = default;
};

}  // namespace XPS
}  // namespace TQ
