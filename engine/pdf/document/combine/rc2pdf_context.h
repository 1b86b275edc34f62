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
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {
class IRichObject;
class IImageBrushEx;
class ISubText;
class CTextStyle;
}  // namespace Content
namespace PDF {

class IDictionary;
class IObject;
class IStreamObject;
namespace Content {
class IPDFGraphics;
class IPDFExtState;
}  // namespace Content
struct RC2PDFTextContext;
class RC2PDFTextFonts;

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
  // The CTM the soft mask in force was set under: the same mask set under another places it
  // anew.
  tq_matrix softMaskMatrix;
  Content::IPDFExtState* extStateInForce = nullptr;
  // A text written with its glyphs added to the clip, which the group it masks finds in force.
  const void* clipInForce = nullptr;
  // Set by RC2PDFWriteObjectBody: the state it saved was saved inside the object's marked
  // sequence (for its clip or mask), so it is restored before the sequence ends.
  bool savedInsideMark = false;
  // Set by the writer of a collection before an object that a matrix of enormous coefficients
  // follows: the object keeps its matrix inside a saved state, so that the later one is placed
  // against the group's own space, not through the product of what was left in force.
  bool keepMatrixSaved = false;
  // The fonts made for typed text, made when the first such run is written.
  std::shared_ptr<RC2PDFTextFonts> textFonts;
  // The resources the content was read with, which a form without resources of its own draws
  // with; not owned, may be null.
  IDictionary* sourceResources = nullptr;
};

// One element of the pending text-show array: the codes shown, then the number that follows them.
struct RC2PDFTextElement {
  AString bytes;
  double adjustment = 0;
};

// Produces the pieces of one run in turn: each piece is the codes of the font it has set; false
// when the run has no piece left.
class IRC2PDFPieceWriter {
 public:
  virtual bool NextPiece(RC2PDFTextContext& context, AString& bytes) = 0;

 protected:
  ~IRC2PDFPieceWriter() = default;
};

// What the writer keeps while it writes one text object.
struct RC2PDFTextContext {
  RC2PDFContext* writer = nullptr;
  Content::IPDFGraphics* graphics = nullptr;
  // The format last applied.
  ::TQ::Content::CTextStyle* format = nullptr;
  IRC2PDFPieceWriter* pieces = nullptr;
  std::vector<RC2PDFTextElement> pending;
  // A piece was added as an element of its own since the last flush.
  bool pendingPiece = false;
  // The next show begins a new line.
  bool lineStart = false;
  bool lineBreakPending = false;
  // The text's glyphs are added to the clip; with `clipOnly` they are not painted.
  bool clipText = false;
  bool clipOnly = false;
  // Every run starts an array element of its own.
  bool singleRun = false;
  // The content's y axis points up, as the rise is written.
  bool riseSign = true;
  double opacity = 1.0;
  // The line matrix of the text object as written so far.
  tq_matrix lineMatrix;
};

// Shows the pending text ("'", "Tj", "TJ", "T*" as it asks) and empties it; answers whether a
// line break was pending.
bool RC2PDFFlushText(RC2PDFTextContext& context);
// Appends the run's pieces to the pending text, its adjustment before the first.
void RC2PDFWriteTextRun(RC2PDFTextContext& context, ::TQ::Content::ISubText* run);
// Applies the run's text format (rendering mode, paints, scaling, rise, spacings) when it is not
// the current one.
void RC2PDFWriteTextBlock(RC2PDFTextContext& context, ::TQ::Content::ISubText* run);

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

// A matrix of coefficients so large that a product with another keeps none of the digits a float
// holds of its smaller ones: its `cm` is never left in force, nor one before it.
bool RC2PDFEnormousMatrix(const tq_matrix& matrix);

}  // namespace PDF
}  // namespace TQ
