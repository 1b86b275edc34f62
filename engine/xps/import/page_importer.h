#pragma once
// PDF content (a page, or a form, tiling-pattern cell, soft-mask group or Type 3 glyph) as
// fixed-page markup. The operators are walked once in order with a stack of graphics states;
// paths, glyph runs, images and canvases are written through the canvas writer, images and
// fonts become resource parts, and shadings and visual brushes that may be drawn again go into
// the package's shared dictionary under keys of the conversion. Every element keeps PDF user
// space through its RenderTransform; the canvas the content is run on places that space.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/richcontent/pdf_state.h"
#include "engine/xps/import/draw_items.h"
#include "engine/xps/import/text_state.h"

namespace TQ {
namespace PDF {
class IDictionary;
class IObject;
class IResources;
class IStreamObject;
class IXOImage;
namespace Content {
class CContentStream;
class IContentStream;
class IOperator;
}  // namespace Content
}  // namespace PDF
namespace XPS::Import {

class CImportCache;

// One graphics state of the importer.
class CPDFState final : public CRefCounter<IRefObject> {
 public:
  // Canvases a state opened, closed again when it is popped.
  enum CanvasKind : int32_t { CanvasClip = 0, CanvasSoftMask = 1, CanvasTransform = 2 };

  CPDFState();
  // The copy q makes: the canvases opened stay with the state that opened them.
  CPDFState(const CPDFState& other);

  PDF::PDFStateRecord fill;
  PDF::PDFStateRecord stroke;
  double lineWidth = 1;
  double dashPhase = 0;
  tq_vector<double> dash;
  int32_t lineJoin = 0;
  int32_t lineCap = 0;
  double miterLimit = 10;
  tq_vector<int32_t> canvasKinds;
  // User space in the space of the importer's first canvas.
  tq_matrix ctm;
  // The space of the current canvas in that of the first canvas.
  tq_matrix space;
  CTextState text;

 private:
  ~CPDFState() override = default;
};

class CPDFPageImporter {
 public:
  // `inlineBrushes` writes gradients and visual brushes in place (nested content) instead of
  // into the shared dictionary.
  CPDFPageImporter(PDF::Content::IContentStream* content, PDF::IResources* resources, CImportCache* cache,
                   bool inlineBrushes);
  ~CPDFPageImporter();
  CPDFPageImporter(const CPDFPageImporter&) = delete;
  CPDFPageImporter& operator=(const CPDFPageImporter&) = delete;

  // The page box in XPS units, or the bounding box of nested content.
  void SetPageRect(const tq_rect& rect) { m_pageRect = rect; }
  void Run(ICanvas* canvas);

  // --- what the text state draws through ---
  CPDFState& State() { return *m_states.back(); }
  ICanvas* Canvas() { return m_canvas.Get(); }
  CImportCache* Cache() { return m_cache; }
  PDF::IResources* Resources() { return m_resources; }
  // A matrix of user space as the RenderTransform of an element of the current canvas.
  tq_matrix ElementTransform(const tq_matrix& userToRoot) const;
  // The brush of a colour state; `opacity` gets the opacity the element itself must carry
  // (patterns), the colour's alpha being written with the colour. False when nothing was written.
  bool PaintBrush(IBrush* brush, PDF::PDFStateRecord& record, double& opacity);
  void ApplyStrokeStyle(IPathItem* item);
  // A clip canvas over `clip` (in user space), with a transform canvas under it first when user
  // space is not the current canvas's.
  void PushClip(IPath* clip);
  // The visual brush of content with a bounding box; false when nothing was written (empty or
  // content already being converted).
  // `paint`, when given, is the colour state the content starts with (glyphs of Type 3 fonts
  // draw in the colour of the text); otherwise it starts from the default state.
  bool VisualBrush(IBrush* brush, const void* object, PDF::Content::IContentStream* content,
                   PDF::IResources* resources, const tq_rect& box, const tq_matrix& transform, bool tile,
                   const PDF::PDFStateRecord* paint = nullptr);
  // The visual brush of a Type 3 glyph procedure over the font's box.
  bool GlyphBrush(IBrush* brush, PDF::IStreamObject* procedure, PDF::IResources* resources,
                  const tq_rect& box);
  // The page's relationship to a font or image part, once per part.
  void RelateOnce(const AString& part);

 private:
  void Dispatch(PDF::Content::IOperator* op);
  void PushState();
  void PopState();
  void OpenCanvas(int32_t kind);
  void CloseCanvas();
  void LinkDictionary();

  IPath* Path();
  void PathOperator(PDF::Content::IOperator* op);
  void PaintPath(int32_t id);
  void ColorOperator(PDF::Content::IOperator* op);
  void ExtGState(std::string_view name);
  void SoftMask(PDF::IObject* entry);
  void XObject(std::string_view name);
  void DrawImage(PDF::IXOImage* image);
  void InlineImage(PDF::Content::IOperator* op);
  // A unit-square path filled with the image part (or, for a stencil, with the fill colour
  // through the part as its opacity mask).
  void PlaceImage(const AString& part, uint32_t width, uint32_t height, double resolution, bool stencil);
  void DrawForm(PDF::IObject* stream);
  void PaintShading(std::string_view name);
  bool ShadingBrush(IBrush* brush, PDF::IDictionary* shading, const void* cacheObject,
                    PDF::PDFStateRecord& record, const tq_matrix& transform);
  bool TilingBrush(IBrush* brush, PDF::IDictionary* pattern);
  // The image part of an image object (cached), with its resolution.
  AString ImagePart(PDF::IXOImage* image, double& resolution);
  // A grey or RGB JPEG image stored as it is; false for anything else.
  bool JpegPart(PDF::IXOImage* image, AString& part);

  PDF::Content::IContentStream* m_content;
  PDF::IResources* m_resources;
  CImportCache* m_cache;
  tq_vector<ISmartPtr<ICanvas>> m_canvasStack;
  ISmartPtr<ICanvas> m_canvas;
  tq_vector<ISmartPtr<CPDFState>> m_states;
  ISmartPtr<IPath> m_path;
  tq_point m_currentPoint{0, 0};
  bool m_dictionaryLinked = false;
  bool m_inline;
  // A W or W* waiting for the painting operator: 1 non-zero, 2 even-odd.
  int32_t m_pendingClip = 0;
  tq_rect m_pageRect{0, 0, 0, 0};
  tq_set<AString> m_relatedParts;
};

}  // namespace XPS::Import
}  // namespace TQ
