#pragma once
// The OCR text layer: every image that a content stream draws and that is large enough goes to
// an OCR engine, and the recognised text is written as invisible text (render mode 3) over the
// characters of the image, so that a scanned page can be searched and its text extracted.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IFontFile;
namespace Graphics {
class IBitmapDataEx;
}
namespace Platform {
class IOcrEngine;
}
namespace PDF {

class CFont;
class IResources;
class IXOImage;

namespace Content {

class CPDFGraphics;
class IContentStream;

// What a run of ImportOcrTextOfImages keeps between images: the transformation from image
// space to the graphics' space, the matrices saved by q, the graphics that receives the text,
// and the two fonts the text is written with (made on first need and used for every line).
struct ContentImportState {
  // Destroying the state frees the saved matrices and releases the graphics.
  ContentImportState();
  ~ContentImportState();
  ContentImportState(const ContentImportState&) = delete;
  ContentImportState& operator=(const ContentImportState&) = delete;

  tq_matrix matrix;
  tq_vector<tq_matrix> saved;
  ISmartPtr<CPDFGraphics> graphics;
  CFont* simpleFont = nullptr;
  CFont* compositeFont = nullptr;
  // The composite font's program, whose advances its widths are written from when the document
  // is saved.
  ISmartPtr<IFontFile> compositeProgram;
  // Forms entered so far and how deep; a walk that reaches the limits skips further forms.
  uint32_t formDepth = 0;
  uint32_t formEntries = 0;
  // Images whose text could not be read (damaged data, too large), skipped.
  uint32_t skippedImages = 0;
};

void InitContentImportState(ContentImportState& state, CPDFGraphics* graphics);
// True when any image produced text. Without resources nothing is done.
bool ImportOcrTextOfImages(ContentImportState& state, Platform::IOcrEngine* engine, IContentStream* content,
                           IResources* resources);
// True when the engine returned a result for the image drawn into the unit square of
// state.matrix.
bool ImportOcrTextOfImage(ContentImportState& state, Platform::IOcrEngine* engine, IXOImage* image);

// The `width` × `height` pixels of the raster as packed 8-bit grey over white, what the OCR engine
// reads best: premultiplied colour that does not cover shows the white paper.
std::vector<uint8_t> GreySamples(Graphics::IBitmapDataEx* raster, uint32_t width, uint32_t height);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
