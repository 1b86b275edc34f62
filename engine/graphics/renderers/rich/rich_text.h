#pragma once
// CRCText: draws one text object of a rich content page through the rich content renderer, or
// collects its glyph outlines as a clip (text masks). It keeps a PDF-like text state (text and
// line matrices, size, scaling, rise, spacing, leading) that the runs' styles and placements set.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace Content {
class CTextStyle;
class IBrush;
class IPen;
class IRichContent;
class ISubText;
}  // namespace Content
namespace PDF {
class CFont;
class IDictionary;
class IResources;
class IStreamObject;
}  // namespace PDF
namespace Content {
class IRichContentEx;
}
namespace OS {
class CDWriteLibrary;
}
namespace Graphics {

class CContentFontDrawer;
class CD2DRendererRichContent;
class PDFGraphicsState;
class XPSGlyphsMeasure;

class CRCText {
 public:
  CRCText(ID2D1DeviceContext* deviceContext, CD2DRendererRichContent* renderer,
          Content::IRichContent* content, bool clipMode);
  ~CRCText();
  CRCText(const CRCText&) = delete;
  CRCText& operator=(const CRCText&) = delete;

  // Draws the whole text object; `defaultBrush` asks for opaque black where a style has neither
  // fill nor stroke.
  void DrawText(Content::IRichObject* text, bool defaultBrush);
  // In clip mode: the collected outlines as one geometry (non-zero winding), or null.
  TComPtr<ID2D1Geometry> CombineClipGeometry();

 private:
  void SetRunStyle(Content::CTextStyle* style);
  void DrawRun(Content::ISubText* run, Content::CTextStyle* style);
  // A run of one U+000A: the line matrix moves down by the leading.
  void NewLine();
  // Codes of a PDF font, drawn from the outlines of its program.
  void DrawPDFText(Content::ISubText* run, PDF::CFont* font);
  // A run over a font part of an XPS package, its glyphs placed by the glyph measurer.
  void DrawXPSText(Content::ISubText* run, Content::CTextStyle* style);
  // Codes of a Type 3 font: each glyph procedure, converted to rich content once per renderer,
  // walked under the glyph's matrix.
  void DrawType3Text(std::string_view string, PDF::CFont* font);
  Content::IRichContentEx* GlyphContent(PDF::IDictionary* font, uint32_t code, PDF::IStreamObject* procedure,
                                        PDF::IResources* fontResources, bool& ownColours);
  // Characters (or, with `glyphIndex`, 16-bit glyph codes) through a content font drawer.
  void DrawCharacters(Content::ISubText* run, CContentFontDrawer* drawer, bool glyphIndex);
  // Characters one by one from the pen, a line feed moving to the next line.
  void ShowCharacters(const char16_t* characters, uint32_t count, CContentFontDrawer* drawer);
  // One line shaped by the text services and drawn as glyphs in visual order; false (nothing
  // drawn) when its analysis finds no right-to-left level or the services cannot shape it in the
  // drawer's face.
  bool DrawShapedLine(const char16_t* characters, uint32_t count, CContentFontDrawer* drawer);
  // Draws (or collects) one glyph at the pen and moves the pen by its advance and `spacing`.
  void ShowGlyph(CContentFontDrawer* drawer, uint32_t code, bool glyphIndex, double spacing,
                 std::vector<TComPtr<ID2D1Geometry>>& batch);
  void FlushGlyphs(std::vector<TComPtr<ID2D1Geometry>>& batch);
  // Fills and strokes (or, in clip mode, collects) the glyphs of a run.
  void Paint(ID2D1Geometry* geometry);

  TComPtr<ID2D1DeviceContext> m_deviceContext;
  TComPtr<ID2D1Factory> m_factory;
  CD2DRendererRichContent* m_renderer;
  Content::IRichContent* m_content;
  bool m_clipMode;
  bool m_defaultBrush = false;
  // Shaping asked for by the text's content (its format flag 0x40), and the paragraph's direction.
  OS::CDWriteLibrary* m_shaping = nullptr;
  bool m_rightToLeft = false;
  // Fill-only glyphs of faces are drawn as glyph runs while this holds for the run.
  bool m_glyphRuns = false;
  bool m_haveStyle = false;
  // The text state; its matrices are those of the text object's space.
  ISmartPtr<PDFGraphicsState> m_state;
  ISmartPtr<XPSGlyphsMeasure> m_xpsGlyphs;
  D2D1_MATRIX_3X2_F m_lineMatrix = {1, 0, 0, 1, 0, 0};
  Content::IBrush* m_fillPaint = nullptr;
  Content::IBrush* m_strokePaint = nullptr;
  Content::IPen* m_stylePen = nullptr;
  TComPtr<ID2D1Brush> m_fill;
  TComPtr<ID2D1Brush> m_stroke;
  std::vector<TComPtr<ID2D1Geometry>> m_clips;
  // The placed glyphs of the run being drawn, kept between runs so that its storage is made once.
  tq_vector<TComPtr<ID2D1Geometry>> m_glyphBatch;
};

}  // namespace Graphics
}  // namespace TQ
