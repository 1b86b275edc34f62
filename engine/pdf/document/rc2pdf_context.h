#pragma once
// The writing context of one run of the rich-content writer and the steps of it that pages,
// forms and the combiners share: the prologue of one rich object (saved state, transform,
// marked content, clip, graphics state, soft mask) and image brushes written as tiling
// patterns.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {
class IRichObject;
class IImageBrushEx;
}  // namespace Content
namespace PDF {

class IObject;
class IStreamObject;
namespace Content {
class IPDFGraphics;
class IPDFExtState;
}  // namespace Content

// From a rich-side object (a composite's source, a bitmap) to the PDF object made for it, shared
// by every writer of one document run.
using RC2PDFDocumentCache = std::map<const void*, ISmartPtr<IRefObject>>;

struct RC2PDFContext {
  Content::IPDFGraphics* graphics = nullptr;
  // The absolute transforms of the trees being written, innermost last.
  std::vector<tq_matrix> matrixStack;
  std::map<const void*, uint32_t> objectMap;
  // Where the fonts written are recorded; not owned.
  IRefObject* fontSet = nullptr;
  RC2PDFDocumentCache* documentCache = nullptr;
  // Rasters and texts are mirrored vertically (contents made for a y-down page).
  bool flipSource = false;
  tq_rect pageBox{};
  // The caller's writing flags: 0x4000 leaves out the marks of auto-text blocks, 0x20 writes
  // every character run through a composite font.
  uint32_t flags = 0;
  // The options of the content being written.
  uint32_t formatFlags = 0;
  // From a rich-side brush or bitmap to the PDF object written for it in this run.
  std::map<const void*, IObject*> objectCache;
  // The graphics-state parameters made for the objects' states, kept for the run: the drawing
  // interface knows a set again by its address.
  std::map<const void*, std::shared_ptr<void>> parameters;
  // The soft mask in force, which painting keeps, and the graphics state last written.
  IObject* softMask = nullptr;
  Content::IPDFExtState* extStateInForce = nullptr;
};

// Prepares `context` for writing through `graphics`; nothing is written.
RC2PDFContext& InitRC2PDFContext(RC2PDFContext& context, Content::IPDFGraphics* graphics,
                                 RC2PDFDocumentCache* cache, IRefObject* fontSet);
// Empties the maps and the transform stack; the font set and the cache are left alone.
void DestroyRC2PDFContext(RC2PDFContext& context);

// Writes the prologue of `object`; true when it saved the graphics state, which the caller
// restores after the object.
bool RC2PDFWriteObjectBody(RC2PDFContext& context, ::TQ::Content::IRichObject* object);

// The image brush as a tiling pattern stream, or null when the brush yields no image.
IStreamObject* RC2PDFWritePatternBrush(RC2PDFContext& context, ::TQ::Content::IImageBrushEx* brush);

// The step of a cell meant to be shown once: far beyond its box, so that no viewer repeats it.
double RC2PDFSingleCellStep(double size);

}  // namespace PDF
}  // namespace TQ
