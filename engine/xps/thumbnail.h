#pragma once
// The package's thumbnail: the image part that the package's thumbnail relationship names, and
// making one from the first page of the first document or removing it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::XPS {

class CImage;
class CPackage;

// The image part the root thumbnail relationship targets, with a reference; null without the
// relationship, when the target names no part, or when the part is no image part.
ISmartPtr<CImage> GetThumbnail(CPackage* package);

// Width or height 0: the thumbnail part and its relationship are removed (nothing else changes).
// Otherwise page 0 of document 0 is drawn on opaque white, scaled evenly to fit within
// width x height, stored as a new PNG image part and named by the thumbnail relationship (an
// existing one is re-targeted, the part it named before stays). ErrorInvalidUse without a
// document or without a first page.
void SetThumbnail(CPackage* package, uint32_t width, uint32_t height);

}  // namespace TQ::XPS
