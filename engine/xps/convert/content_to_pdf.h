#pragma once
// The markup of one fixed page, or of one VisualBrush visual, written as PDF content: a content
// walker whose handlers draw canvases, paths and glyph runs through the PDF drawing interface.
// Paint, clips and opacity masks come from the paint writers; fonts and images go through the
// import context shared by every page of one conversion.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/content_walker.h"
#include "engine/xps/paint_writer.h"

namespace TQ {
namespace PDF {
class CFont;
class IFontBuilder;
namespace Content {
class CPDFGraphics;
}
}  // namespace PDF
namespace XPS {

class CPage;
class CResources;
class XPSImportContext;
struct XPSFontEntry;

class CContentToPDF final : public CContentWalker {
 public:
  CContentToPDF(CPage* page, PDF::Content::CPDFGraphics* graphics, XPSImportContext* context);
  // A visual drawn into `graphics` under the scope `scope` (copied): no page and no page box.
  CContentToPDF(PDF::Content::CPDFGraphics* graphics, XML::Node* element, CResources* resources,
                const char* partName, XPSImportContext* context, const ResourceScope& scope);
  ~CContentToPDF() override;

  // Draws the whole page; the caller made the PDF page the page's size times 0.75.
  void ConvertPage();
  // The matrix from markup units of a page of `box` (Width, Height) into its PDF page: y turned
  // upward, 72/96.
  static tq_matrix PageMatrix(const tq_rect& box);

  void OnTransformChanged(const tq_matrix* transform) override;
  bool WalkChildren(XML::Node* element) override;
  bool OnGlyphs(XML::Node* element) override;
  bool OnPath(XML::Node* element) override;

 private:
  struct Segment;
  bool WriteClip(XML::Node* element);
  void ClipToQuad(bool& saved, const tq_point* points);
  void ReadStroke(XML::Node* element, double& thickness, bool apply);
  void WriteGlyphRun(const tq_vector<Graphics::GlyphItem>& items, const Graphics::GlyphRunInfo& run);
  bool ProgramOf(XPSFontEntry& entry);
  PDF::CFont* GetPDFFont(XPSFontEntry& entry, int32_t kind, PDF::IFontBuilder*& builder);
  // 0 no WinAnsi code, 1 WinAnsi, `space` for a lone blank.
  static int32_t IsWinAnsiCluster(const Graphics::GlyphItem& item, int32_t space);
  void WriteSegment(const tq_vector<Graphics::GlyphItem>& items, size_t first, size_t end, int32_t kind,
                    PDF::IFontBuilder* builder, const Graphics::GlyphRunInfo& run);
  void Codes(const tq_vector<Graphics::GlyphItem>& items, size_t i, size_t end, int32_t kind,
             PDF::IFontBuilder* builder, AString& out, size_t& next);

  ISmartPtr<CPage> m_page;
  PDF::Content::CPDFGraphics* m_graphics;
  XPSImportContext* m_context;
  ISmartPtr<CResources> m_resources;
  AString m_partName;
  tq_rect m_pageBox{0, 0, 1, 1};
  tq_matrix m_base;
  double m_running = 1;
  PaintWriter m_fill;
  PaintWriter m_strokePaint;
  PaintWriter m_mask;
  ISmartPtr<Graphics::IGlyphsMeasure> m_measure;
  tq_matrix m_textMatrix;
};

}  // namespace XPS
}  // namespace TQ
