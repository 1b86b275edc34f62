#pragma once
// The EMF importer: plays a metafile the way a GDI device context would and writes what it
// draws into one new form XObject of the target document. It is the record reader and the
// record callback at once; the drawing records are spread over the files beside this one by
// what they draw (mapping, objects, paths, paint, shapes, bitmaps, text, clipping).

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/vector/common/import_fonts.h"
#include "engine/vector/emf/emf_reader.h"

namespace TQ {

class IStream;
struct tq_rect;

namespace PDF {

class IObjectFactory;
class IDOMService;
class IStreamObject;
class IObject;
class CFont;

namespace Content {
class CPDFGraphics;
}

class CGDIImporter;

// What the EMF importer needs of an EMF+ player attached to it.
class IEmfPlusPlayer {
 public:
  virtual ~IEmfPlusPlayer() = default;
  // Plays a block of EMF+ records; false when a GetDC record asks for the plain records after it.
  virtual bool ProcessRecords(const uint8_t* records, uint32_t length) = 0;
  // Closes the graphics state that holds the EMF+ clip, at the end of the metafile.
  virtual void ReleaseClipState() = 0;
};

// The EMF+ player of an importer (made when its flags ask for EMF+), or none while no player is
// built in: the EMF+ comments are then passed over and the plain records drawn.
std::unique_ptr<IEmfPlusPlayer> CreateEmfPlusPlayer(CGDIImporter& importer);

class CGDIImporter : public GDI::CEMFReader, public GDI::IEMFCallback {
 public:
  // Import flags.
  enum : uint32_t {
    FlagFontReport = 0x1,
    FlagRopReport = 0x2,
    FlagCosmeticHairline = 0x4000,
    FlagScaleDashes = 0x8000,
    FlagEmfPlus = 0x100000,
  };
  // Deepest SaveDC stack kept; older states are dropped first.
  static constexpr uint32_t kMaxSavedStates = 4096;
  // Path points and entries all saved states hold together at most.
  static constexpr size_t kMaxSavedElements = size_t{1} << 22;

  // A path of GDI point types: 6 starts a figure, 2 a line point, 4 a Bezier point; bit 0 closes.
  struct CPathData {
    std::vector<tq_point> points;
    std::vector<uint8_t> types;
    bool Empty() const { return points.empty(); }
    void Clear() {
      points.clear();
      types.clear();
    }
    void MoveTo(const tq_point& p);
    void LineTo(const tq_point* p, uint32_t count);
    void CurveTo(const tq_point* p, uint32_t count);
    void CloseFigure();
    void AddRect(double x, double y, double width, double height, const tq_matrix* matrix);
    // The rectangles of an RGNDATA block; with merge, vertically adjacent bands that line up
    // become one outline.
    void AddRegion(const GDI::EmfBytes& region, const tq_matrix* matrix, bool merge);
    static CPathData FromRect(const GDI::EmfRect& rect, const tq_matrix& matrix);
    // Multiplies the points from `first` on by the matrix.
    void Transform(const tq_matrix& matrix, size_t first);
  };

  // A clip or meta region shared between the current state and the saved copies of it, copied
  // only when one of them changes it: saving a state costs nothing per point of its clip.
  class CSharedPath {
   public:
    const CPathData& Get() const { return m_path ? *m_path : Empty(); }
    CPathData& Edit() {
      if (!m_path)
        m_path = std::make_shared<CPathData>();
      else if (m_path.use_count() > 1)
        m_path = std::make_shared<CPathData>(*m_path);
      return *m_path;
    }
    bool IsEmpty() const { return !m_path || m_path->Empty(); }
    const void* Identity() const { return m_path.get(); }
    void Reset() { m_path.reset(); }

   private:
    static const CPathData& Empty() {
      static const CPathData kEmpty;
      return kEmpty;
    }
    std::shared_ptr<CPathData> m_path;
  };

  class CGdiObject {
   public:
    virtual ~CGdiObject() = default;
    // 0 palette, 1 brush, 2 pen, 3 font.
    virtual int32_t GetType() const = 0;
  };
  class CPalette : public CGdiObject {
   public:
    int32_t GetType() const override { return 0; }
    std::vector<uint32_t> entries;
  };
  class CBrush : public CGdiObject {
   public:
    int32_t GetType() const override { return 1; }
    uint32_t style = 0;
    GDI::EmfColor color{255, 255, 255, 0};
    uint32_t hatch = 0;
    ISmartPtr<Graphics::IBitmapDataEx> bitmap;
    bool monochrome = false;
    bool Paints() const { return style != 1; }
  };
  class CPen : public CBrush {
   public:
    CPen() { color = {0, 0, 0, 0}; }
    int32_t GetType() const override { return 2; }
    uint32_t penStyle = 0;
    uint32_t width = 1;
    std::vector<uint32_t> entries;
    bool Paints() const { return (penStyle & 0xF) != 5 && style != 1; }
  };
  class CFontObject : public CGdiObject {
   public:
    CFontObject();
    int32_t GetType() const override { return 3; }
    // LOGFONTW.
    std::array<uint8_t, 92> logfont{};
    int32_t Height() const;
    int32_t Width() const;
    int32_t Escapement() const;
    int32_t Weight() const;
    bool Italic() const { return logfont[20] != 0; }
    bool Underline() const { return logfont[21] != 0; }
    bool StrikeOut() const { return logfont[22] != 0; }
    uint8_t CharSet() const { return logfont[23]; }
    std::u16string FaceName() const;
  };

  struct CDCState {
    tq_matrix world;
    uint32_t mapMode = 1;
    int32_t windowOrgX = 0, windowOrgY = 0;
    int32_t viewportOrgX = 0, viewportOrgY = 0;
    int32_t windowExtX = 1, windowExtY = 1;
    int32_t viewportExtX = 1, viewportExtY = 1;
    GDI::EmfColor bkColor{255, 255, 255, 0};
    uint32_t bkMode = 2;
    GDI::EmfColor textColor{0, 0, 0, 0};
    int32_t brushOrgX = 0, brushOrgY = 0;
    uint32_t polyFillMode = 0;
    float miterLimit = 0;
    uint32_t textAlign = 0;
    CPalette palette;
    CBrush brush;
    CPen pen;
    CSharedPath clip;
    CSharedPath meta;
    CFontObject font;
    uint32_t rop2 = 13;
  };

  CGDIImporter(IObjectFactory* target, IDOMService* dom, IStream* stream, uint32_t flags, double resolution);
  ~CGDIImporter() override;

  // Plays the metafile; returns the status bits (0 on success).
  uint32_t Import();
  bool IsRetryable() const { return m_retry; }
  // The form XObject, made when the header was read.
  IStreamObject* GetForm() const { return m_form; }
  uint32_t GetStatus() const { return m_status; }
  uint32_t GetFlags() const { return m_flags; }
  void AddStatus(uint32_t bits) { m_status |= bits; }
  Content::CPDFGraphics* GetGraphics() const { return m_graphics.Get(); }
  IDOMService* GetDOM() const { return m_dom; }
  IObjectFactory* GetTarget() const { return m_target; }
  const tq_matrix& GetDeviceMatrix() const { return m_deviceMatrix; }
  const tq_matrix& GetLayoutMatrix() const { return m_layoutMatrix; }
  double GetResolutionX() const { return m_resolutionX; }
  double GetResolutionY() const { return m_resolutionY; }
  double GetDeviceWidth() const { return m_deviceWidth; }
  double GetDeviceHeight() const { return m_deviceHeight; }
  // The header's bounds, in device units.
  const GDI::EmfRect& GetBounds() const { return m_bounds; }
  // The builder that chooses the codes of text in `font` for the whole import (EMF+ text too);
  // the fonts are finished when the import ends. Null when the font makes none.
  IFontBuilder* GetFontBuilder(CFont* font);
  const CDCState& GetState() const { return m_state; }
  // Nesting of metafiles imported from inside another import (EMF+ metafile images).
  uint32_t GetDepth() const { return m_depth; }
  void SetDepth(uint32_t depth) { m_depth = depth; }

  // Mapping (shared with the EMF+ player).
  tq_matrix GetPageTransform(const CDCState& state) const;
  tq_matrix GetWorldPage() const;
  tq_matrix GetTotalTransform() const;
  void ApplyTransform();
  bool SetTransform(const tq_matrix& matrix);
  static tq_matrix MatrixFromXForm(const GDI::EmfXForm& xform);
  // The PDF colour of a COLORREF (palette indices resolved through the selected palette).
  ColorRecord ColorRefToColor(const GDI::EmfColor& color) const;
  // Restores the pushed clip state when there is one; the transform, brush and pen are re-applied.
  void PopClipState();

  bool OnHeader(const uint8_t* header) override;

  // GDI::IEMFCallback
  bool AcceptsEmfPlus(const uint8_t* comment) override;
  bool PlayEmfPlus(const uint8_t* records, uint32_t length) override;
  int32_t AddSpoolFont(const uint8_t* data, uint32_t length, bool type1, uint32_t id1, uint32_t id2,
                       bool delta) override;
  void DeleteObject(uint32_t index) override;
  void SelectObject(uint32_t index) override;
  void SetLayout(uint32_t layout) override;
  void SaveDC() override;
  void RestoreDC(int32_t index) override;
  void SetBkColor(const GDI::EmfColor& color) override { m_state.bkColor = color; }
  void SetBkMode(uint32_t mode) override { m_state.bkMode = mode; }
  void SetTextColor(const GDI::EmfColor& color) override { m_state.textColor = color; }
  void SetTextAlign(uint32_t flags) override { m_state.textAlign = flags; }
  void SetTextJustification(int32_t, int32_t) override {}
  void SetMapperFlags(uint32_t) override {}
  void SetROP2(uint32_t mode) override { m_state.rop2 = mode; }
  void CreatePalette(uint32_t index, uint32_t version, uint32_t count, const uint8_t* entries) override;
  void CreateBrushIndirect(uint32_t index, uint32_t style, const GDI::EmfColor& color,
                           uint32_t hatch) override;
  void CreateDIBPatternBrush(uint32_t index, const GDI::EmfDib& dib) override;
  void CreateMonoBrush(uint32_t index, const GDI::EmfDib& dib) override;
  void SetBrushOrg(const GDI::EmfPoint& point) override;
  void CreatePen(uint32_t index, uint32_t style, const GDI::EmfPoint& width,
                 const GDI::EmfColor& color) override;
  void ExtCreatePen(uint32_t index, const GDI::EmfDib& dib, uint32_t style, uint32_t width,
                    uint32_t brushStyle, const GDI::EmfColor& color, uint32_t hatch, uint32_t entryCount,
                    const uint8_t* entries) override;
  void ExtCreateFontIndirect(uint32_t index, const uint8_t* font, uint32_t size) override;
  void SetMapMode(uint32_t mode) override;
  void SetWindowOrg(const GDI::EmfPoint& point) override;
  void SetViewportOrg(const GDI::EmfPoint& point) override;
  void SetWindowExt(const GDI::EmfPoint& size) override;
  void SetViewportExt(const GDI::EmfPoint& size) override;
  void ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) override;
  void ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) override;
  void SetWorldTransform(const GDI::EmfXForm& xform) override;
  void ModifyWorldTransform(const GDI::EmfXForm& xform, uint32_t mode) override;
  void SetArcDirection(uint32_t direction) override { m_arcDirection = direction; }
  void MoveTo(const GDI::EmfPoint& point) override;
  void LineTo(const GDI::EmfPoint& point) override;
  void PolylineTo(const tq_point* points, uint32_t count) override;
  void Polyline(const tq_point* points, uint32_t count) override;
  void PolyPolyline(const tq_point* points, const uint32_t* counts, uint32_t count,
                    uint32_t polygons) override;
  void PolyBezierTo(const tq_point* points, uint32_t count) override;
  void PolyBezier(const tq_point* points, uint32_t count) override;
  void PolyDraw(const tq_point* points, const uint8_t* types, uint32_t count) override;
  void ArcTo(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) override;
  void Arc(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) override;
  void AngleArc(const GDI::EmfPoint& centre, uint32_t radius, float start, float sweep) override;
  void SetPolyFillMode(uint32_t mode) override { m_state.polyFillMode = mode; }
  void Rectangle(const GDI::EmfRect& box) override;
  void Ellipse(const GDI::EmfRect& box) override;
  void RoundRect(const GDI::EmfRect& box, const GDI::EmfPoint& corner) override;
  void Chord(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) override;
  void Pie(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) override;
  void Polygon(const tq_point* points, uint32_t count) override;
  void PolyPolygon(const tq_point* points, const uint32_t* counts, uint32_t count,
                   uint32_t polygons) override;
  void SetMiterLimit(float limit) override;
  void BeginPath() override;
  void EndPath() override { m_pathOpen = false; }
  void AbortPath() override;
  void CloseFigure() override { m_path.CloseFigure(); }
  void FlattenPath() override {}
  void WidenPath() override {}
  void FillPath() override;
  void StrokePath() override;
  void StrokeAndFillPath() override;
  void FillRgn(uint32_t brush, const GDI::EmfBytes& region) override;
  void FrameRgn(uint32_t brush, int32_t width, int32_t height, const GDI::EmfBytes& region) override;
  void InvertRgn(const GDI::EmfBytes&) override {}
  void PaintRgn(const GDI::EmfBytes& region) override;
  void ExcludeClipRect(const GDI::EmfRect& rect) override;
  void ExtSelectClipRgn(uint32_t mode, const GDI::EmfBytes& region) override;
  void IntersectClipRect(const GDI::EmfRect& rect) override;
  void OffsetClipRgn(const GDI::EmfPoint& offset) override;
  void SelectClipPath(uint32_t mode) override;
  void SetMetaRgn() override;
  void SetStretchBltMode(uint32_t) override {}
  void AlphaBlend(const GDI::EmfBlt& blt) override;
  void BitBlt(const GDI::EmfBlt& blt) override;
  void StretchBlt(const GDI::EmfBlt& blt) override;
  void TransparentBlt(const GDI::EmfBlt& blt) override;
  void MaskBlt(const GDI::EmfBlt& blt) override;
  void PlgBlt(const GDI::EmfBlt& blt) override;
  void SetDIBitsToDevice(const GDI::EmfBlt& blt) override;
  void StretchDIBits(const GDI::EmfBlt& blt) override;
  void SetPixel(const GDI::EmfPoint& point, const GDI::EmfColor& color) override;
  void ExtFloodFill(const GDI::EmfPoint&, const GDI::EmfColor&, uint32_t) override {}
  void GradientFillRect(const GDI::EmfVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                        uint32_t rectCount, uint32_t mode) override;
  void GradientFillTriangle(const GDI::EmfVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                            uint32_t triangleCount) override;
  void TextOutA(const GDI::EmfText& text) override;
  void TextOutW(const GDI::EmfText& text) override;

  // Hatch and DIB pattern brushes paint through tiling patterns made once per key.
  struct PatternKey {
    Graphics::IBitmapDataEx* bitmap = nullptr;  // held by `held`
    ISmartPtr<Graphics::IBitmapDataEx> held;
    uint32_t hatchOrMonochrome = 0;
    GDI::EmfColor foreground;
    GDI::EmfColor background;
    uint32_t bkMode = 0;
    int32_t originX = 0, originY = 0;
    bool operator<(const PatternKey& o) const;
  };
  // The pattern of a hatch or DIB pattern brush under the current DC state; null when none.
  IObject* GetBrushPattern(const CBrush& brush);
  IObject* CreateBrushPattern(const PatternKey& key);

  // Decodes a DIB (BITMAPINFO and bits) into an engine bitmap; none when it cannot.
  ISmartPtr<Graphics::IBitmapDataEx> DecodeDIB(const GDI::EmfDib& dib, bool monochrome) const;

 private:
  class CGlyphBuilder;

  // The figure a record builds, and the arc pieces it appends: emptied, never shrunk, so that
  // records of shapes allocate nothing once these have grown.
  CPathData& Scratch() {
    m_scratch.Clear();
    return m_scratch;
  }
  tq_array<tq_point>& ScratchCurves() const {
    m_curves.SetCount(0);
    return m_curves;
  }

  // Drawing steps shared by the records.
  bool BeginDrawing();
  bool CanDraw() const;
  void SetBrushPaint(const CBrush& brush, bool stroke);
  bool SelectBrushByIndex(uint32_t index);
  void ApplyBrush();
  void ApplyPen();
  void WritePath(const tq_point* points, const uint8_t* types, size_t count);
  void WritePath(const CPathData& path) {
    WritePath(path.points.data(), path.types.data(), path.points.size());
  }
  // The path a shape is appended to instead of being drawn, with the matrix for its new points.
  CPathData* GetPathTarget(tq_matrix& matrix);
  void PaintClosed(bool fill, bool stroke);
  // 5 fill and stroke, 4 fill, 3 stroke, 0 nothing.
  int32_t ClosedPaintMode() const;
  bool ClosedPreamble();
  void StrokeOpen(const CPathData& figure);
  void DrawFigure(const CPathData& figure, int32_t paintMode);
  void AppendArc(CPathData& path, const tq_point& centre, const tq_point& radii, double startAngle,
                 double endAngle, bool fromCurrent) const;
  bool ArcGeometry(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end,
                   tq_point& centre, tq_point& radii, double& a0, double& a1) const;
  void EllipsePath(CPathData& path, const GDI::EmfRect& box) const;
  void AddShape(CPathData& figure, int32_t paintMode);
  // Clip combination: mode 1 AND, 2 OR, 3 XOR, 4 DIFF, 5 COPY.
  void CombineClip(CPathData& clip, const CPathData* with, uint32_t mode);
  void DrawBitmap(const tq_matrix& destination, const tq_matrix& source, const GDI::EmfDib& dib, uint32_t rop,
                  const GDI::EmfDib* mask, const GDI::EmfColor* transparent, double opacity, bool useAlpha);
  // The raster-mask emulation of the transparency idioms (import flag 0x1000) is active.
  bool MaskActive() const { return m_maskBitmap || m_maskRectSet; }
  static double GetMaskCoverage(Graphics::IBitmapDataEx* bitmap);
  // Clips to the collected mask path (saving the state first unless `saved`), then empties it.
  void ClipToMaskPath(bool& saved);
  CFont* RequestFont(const std::u16string& face, int32_t weight, bool italic, bool unicode);
  void FillQuad(const tq_matrix& matrix, double x0, double y0, double x1, double y1,
                const GDI::EmfColor& color);

  IObjectFactory* m_target;
  IDOMService* m_dom;
  IStreamObject* m_form = nullptr;
  ISmartPtr<Content::CPDFGraphics> m_graphics;
  std::unique_ptr<IEmfPlusPlayer> m_emfPlus;
  double m_resolutionX;
  double m_resolutionY;
  double m_deviceWidth = 0;
  double m_deviceHeight = 0;
  GDI::EmfRect m_bounds;
  CDCState m_state;
  struct SavedState {
    CDCState state;
    size_t cost;  // elements this copy added to what the saved states hold
  };
  std::deque<SavedState> m_saved;  // the newest last
  size_t m_savedCost = 0;
  std::map<uint32_t, std::unique_ptr<CGdiObject>> m_objects;
  CPathData m_path;
  CPathData m_scratch;
  mutable tq_array<tq_point> m_curves;
  bool m_pathOpen = false;
  tq_matrix m_deviceMatrix;
  tq_matrix m_layoutMatrix;
  uint32_t m_layout = 0;
  tq_point m_current{0, 0};
  bool m_transformDirty = true;
  bool m_brushDirty = true;
  bool m_penDirty = true;
  bool m_clipPushed = false;
  uint32_t m_arcDirection = 1;
  uint32_t m_flags;
  uint32_t m_status = 0;
  bool m_retry = false;
  uint32_t m_depth = 0;
  std::map<std::u16string, std::u16string> m_fontSubstitutions;
  std::set<std::u16string> m_fontNames;
  std::set<std::string> m_spoolDigests;
  std::map<PatternKey, IObject*> m_patterns;  // the document owns the patterns
  // The builder of each font text used, finished (widths, subset) when the content is written.
  ImportFontBuilders m_fontBuilders;
  // Raster-mask state: the held bitmap of a first SRCINVERT, the destination of a first
  // PATINVERT, the shapes drawn meanwhile (form space), the coverage of a pattern brush, and
  // whether the last masked bitmap was 1-bit.
  ISmartPtr<Graphics::IBitmapDataEx> m_maskBitmap;
  bool m_maskRectSet = false;
  CPathData m_maskPath;
  double m_coverage = 1.0;
  bool m_maskMono = false;
};

}  // namespace PDF
}  // namespace TQ
