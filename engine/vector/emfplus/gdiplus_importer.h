/*
 * Receives decoded EMF+ records as callbacks and draws them through a host that supplies the PDF
 * graphics, the device matrix and the resolution. PlayEmfPlus hands a block to the reader, which
 * calls back into the overrides here; these change the current state, file objects by id or draw
 * with both. Drawing records start with BeginDrawing, which brings the PDF clip and transform up
 * to date. State, saved states and objects last from one block to the next, so blocks must be
 * played in order on the same importer, with plain EMF drawing in between.
 */
#pragma once
// Draws the EMF+ records of a metafile into the form its EMF import is building: the GDI+
// graphics state (page unit and scale, world and container transforms, clip), saved states, the
// object table, and the drawing and text records.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/vector/emfplus/emfplus_callback.h"
#include "engine/vector/emfplus/emfplus_reader.h"
#include "engine/vector/emfplus/gdiplus_object_table.h"
#include "engine/vector/emfplus/gdiplus_region.h"

namespace TQ::PDF {

class IGDIPlusHost;
class CGDIPlusBrush;

class CGDIPlusImporter final : public GDIPlus::IEMFPlusCallback {
 public:
  // Saved states and containers kept at once; further saves are dropped.
  static constexpr size_t kMaxSavedStates = 4096;

  // The host is held by reference and must outlive the importer.
  explicit CGDIPlusImporter(IGDIPlusHost& host);
  ~CGDIPlusImporter();
  // The reader is built with a pointer to this importer, so a copy's reader would still call back
  // into the first one.
  CGDIPlusImporter(const CGDIPlusImporter&) = delete;
  CGDIPlusImporter& operator=(const CGDIPlusImporter&) = delete;

  // One block of EMF+ records; false when it ended with GetDC (plain records follow).
  bool PlayEmfPlus(const uint8_t* records, uint32_t length) {
    return m_reader.ProcessRecords(records, length);
  }
  // Lets the owner close a clip that is still open, so that the saved PDF state is not left
  // without its restore. Does nothing when no clip is open.
  void ReleaseClipState();

  // Pass true for clips and containers, whose coordinates stay free of the device matrix, and
  // false for drawing and for selecting paint.
  tq_matrix GetTransform(bool withoutDevice) const;
  static double UnitScale(uint32_t unit, double dpi, uint32_t emfPlusFlags, double nativeDpi);

  // The id is the slot number in the table; nested objects, with ids above 255, are kept alive
  // only by whoever holds the returned reference.
  void SetObject(uint32_t id, CGDIPlusObject* object) { m_objects.SetObject(id, object); }
  template <class T = CGDIPlusObject>
  ISmartPtr<T> GetObject(uint32_t id, uint32_t type) const {
    // T and type must name the same class: only the type number is checked, and the cast to T
    // relies on it.
    return m_objects.GetObject<T>(id, type);
  }

  // Changes the matrix of node, so pass a fresh region or a clone. Close an open clip before
  // calling.
  void CombineClip(CGDIPlusRegion* node, uint32_t mode);
  // Opens the current clip in the PDF, at most once until CloseClipState runs. BeginDrawing calls
  // it, and it leaves the transform dirty.
  void ApplyClip();
  // Pass open as false for closed figures; it only affects where a pattern with round dashes
  // starts. The result is half the line width for a pen of alignment 1, else 0.
  double SelectPen(uint32_t penId, bool open);
  void SelectBrush(uint32_t value, uint32_t kind, bool stroke);
  // Call after SelectPen, which sets the colours the caps are drawn in.
  void DrawLineCaps(uint32_t penId, const tq_point* points, uint32_t count);

  // IEMFPlusCallback: state and transforms.
  void Header(uint32_t flags, uint32_t dpiX, uint32_t dpiY) override;
  // Ends the run of EMF+ drawing by closing the clip, so that plain records start outside it.
  void GetDC() override;
  void SetPageUnit(uint32_t unit) override;
  void SetPageScale(float scale) override;
  void ResetWorldTransform() override;
  void SetWorldTransform(const tq_matrix& m) override;
  // With append true, m is applied after the present world transform, otherwise before it. The
  // translate, scale and rotate records follow the same rule.
  void MultiplyWorldTransform(const tq_matrix& m, bool append) override;
  void TranslateWorldTransform(bool append, float dx, float dy) override;
  void ScaleWorldTransform(bool append, float sx, float sy) override;
  void RotateWorldTransform(bool append, float angle) override;
  // Copies the whole state, but the clip region is shared with the copy, not cloned.
  void Save(uint32_t index) override;
  // Uses up the saved state: a second restore of the same index does nothing.
  void Restore(uint32_t index) override;
  // The arguments dest and src define the mapping, and unit becomes the page unit inside the
  // container, with a page scale of 1.
  void BeginContainer(uint32_t index, const tq_rect& dest, const tq_rect& src, uint32_t unit) override;
  // Without parameters the coordinates carry on unchanged inside the container, so a save is all
  // it needs.
  void BeginContainerNoParams(uint32_t index) override { Save(index); }
  // Containers and plain saves share one map, so either kind of record can end what the other
  // began under the same index.
  void EndContainer(uint32_t index) override { Restore(index); }

  // Clipping.
  void OffsetClip(float dx, float dy) override;
  // Drops the clip region of the current state only; saved states keep theirs.
  void ResetClip() override;
  void SetClipPath(uint32_t pathId, uint32_t mode) override;
  void SetClipRect(const tq_rect& rect, uint32_t mode) override;
  // Works on a clone, so the region in the object table can be used again.
  void SetClipRegion(uint32_t regionId, uint32_t mode) override;

  // Drawing.
  void Clear(uint32_t argb) override;
  void DrawLines(uint32_t penId, const tq_point* points, uint32_t count) override;
  void DrawPolygon(uint32_t penId, const tq_point* points, uint32_t count) override;
  void DrawBeziers(uint32_t penId, const tq_point* points, uint32_t count) override;
  void DrawClosedCurve(uint32_t penId, const tq_point* points, uint32_t count, float tension) override;
  void DrawCurve(uint32_t penId, const tq_point* points, uint32_t count, float tension, uint32_t offset,
                 uint32_t segments) override;
  void DrawArc(uint32_t penId, float start, float sweep, const tq_rect& rect) override;
  void DrawEllipse(uint32_t penId, const tq_rect& rect) override;
  void DrawPie(uint32_t penId, float start, float sweep, const tq_rect& rect) override;
  void DrawRects(uint32_t penId, const tq_rect* rects, uint32_t count) override;
  void DrawPath(uint32_t penId, uint32_t pathId) override;
  void FillPolygon(uint32_t brush, const tq_point* points, uint32_t count, uint32_t brushKind) override;
  void FillClosedCurve(uint32_t brush, const tq_point* points, uint32_t count, float tension, bool winding,
                       uint32_t brushKind) override;
  void FillEllipse(uint32_t brush, const tq_rect& rect, uint32_t brushKind) override;
  void FillPie(uint32_t brush, const tq_rect& rect, uint32_t brushKind, float start, float sweep) override;
  void FillRects(uint32_t brush, const tq_rect* rects, uint32_t count, uint32_t brushKind) override;
  void FillRegion(uint32_t brush, uint32_t regionId, uint32_t brushKind) override;
  void FillPath(uint32_t brush, uint32_t pathId, uint32_t brushKind) override;
  void DrawImagePoints(uint32_t imageId, const tq_point* points, uint32_t count, const tq_rect& src,
                       uint32_t srcUnit, uint32_t attributesId) override;
  void DrawImage(uint32_t imageId, const tq_rect& dest, const tq_rect& src, uint32_t srcUnit,
                 uint32_t attributesId) override;

  // Text.
  void DrawString(const uint8_t* text, uint32_t length, uint32_t fontId, uint32_t brush, uint32_t brushKind,
                  const tq_rect& layout, uint32_t formatId) override;
  void DrawDriverString(const uint8_t* glyphs, uint32_t count, uint32_t fontId, uint32_t brush,
                        uint32_t brushKind, const tq_point* positions, uint32_t options,
                        const tq_matrix* matrix) override;

  // Create operations: the objects are made by the callback's own operations and filed here.
  ISmartPtr<CGDIPlusPen> CreatePen(uint32_t id, const GDIPlus::SEMFPlusPenData& pen) override;
  ISmartPtr<CGDIPlusImage> CreateCompressedImage(uint32_t id, const uint8_t* data, uint32_t length) override;
  ISmartPtr<CGDIPlusImage> CreateBitmapImage(uint32_t id, int32_t width, int32_t height, int32_t stride,
                                             uint32_t pixelFormat, const uint8_t* pixels,
                                             const uint8_t* palette) override;
  ISmartPtr<CGDIPlusImage> CreateMetafileImage(uint32_t id, uint32_t type, const uint8_t* data,
                                               uint32_t size) override;
  ISmartPtr<CGDIPlusObject> CreateFont(uint32_t id, const uint8_t* family, uint32_t length,
                                       uint32_t styleFlags, float emSize, uint32_t sizeUnit) override;
  ISmartPtr<CGDIPlusObject> CreateStringFormat(uint32_t id,
                                               const GDIPlus::SEMFPlusStringFormatData& f) override;
  ISmartPtr<CGDIPlusObject> CreateImageAttributes(uint32_t id, uint32_t wrapMode, uint32_t clampColor,
                                                  uint32_t objectClamp) override;
  ISmartPtr<CGDIPlusPath> CreatePath(uint32_t id, uint32_t count, bool winding) override;
  ISmartPtr<CGDIPlusRegion> CreateEmptyRegion(uint32_t id) override;
  ISmartPtr<CGDIPlusRegion> CreateInfiniteRegion(uint32_t id) override;
  ISmartPtr<CGDIPlusRegion> CreateRectRegion(uint32_t id, const tq_rect& rect) override;
  ISmartPtr<CGDIPlusRegion> CreatePathRegion(uint32_t id, CGDIPlusPath* path) override;
  ISmartPtr<CGDIPlusRegion> CreateCombineRegion(uint32_t id, uint32_t mode, CGDIPlusRegion* left,
                                                CGDIPlusRegion* right) override;
  ISmartPtr<CGDIPlusBrush> CreateSolidBrush(uint32_t id, uint32_t argb) override;
  ISmartPtr<CGDIPlusBrush> CreateHatchBrush(uint32_t id, uint32_t style, uint32_t fore,
                                            uint32_t back) override;
  ISmartPtr<CGDIPlusBrush> CreateTextureBrush(uint32_t id, uint32_t flags, CGDIPlusImage* image,
                                              uint32_t wrapMode, const tq_matrix* matrix) override;
  ISmartPtr<CGDIPlusBrush> CreatePathGradientBrush(uint32_t id,
                                                   const GDIPlus::SEMFPlusPathGradientData& g) override;
  ISmartPtr<CGDIPlusBrush> CreateLinearGradientBrush(uint32_t id,
                                                     const GDIPlus::SEMFPlusLinearGradientData& g) override;
  ISmartPtr<CGDIPlusCustomLineCap> CreateDefaultLineCap(uint32_t id,
                                                        const GDIPlus::SEMFPlusLineCapData& c) override;
  ISmartPtr<CGDIPlusCustomLineCap> CreateArrowLineCap(uint32_t id,
                                                      const GDIPlus::SEMFPlusArrowCapData& c) override;

  // Cardinal spline through the points as cubic curves (MoveTo first).
  void CardinalToBeziers(const tq_point* points, uint32_t count, bool closed, float tension);

 private:
  // Everything Save copies and Restore brings back. The object table and the header values stay
  // outside it, so a restore does not undo objects created since.
  struct SState {
    uint32_t pageUnit = 1;
    float pageScale = 1.0f;
    tq_matrix world;
    // The full transform around the innermost container, without the device matrix. It is the
    // identity outside containers.
    tq_matrix container;
    // Null means no clipping. The region may be shared with saved states, so replace it instead of
    // changing it in place.
    ISmartPtr<CGDIPlusRegion> clip;
  };

  struct STextContext;
  struct STextLine;
  bool PrepareFont(STextContext& context, const char16_t* text, uint32_t count, const CGDIPlusFont& font,
                   bool glyphMode);
  // Takes the brush and kind the same way as SelectBrush does: a colour or an object id.
  void SelectTextPaint(const STextContext& context, uint32_t brush, uint32_t kind);
  double BuildTextRun(const STextContext& context, const char16_t* text, uint32_t count, double limit,
                      STextLine* line, bool glyphMode, bool measure, bool trimSpaces,
                      const CGDIPlusStringFormat& format, uint32_t* used = nullptr);
  double BreakLines(const char16_t* text, uint32_t count, const STextContext& context, double maxWidth,
                    double maxHeight, const CGDIPlusStringFormat& format, std::vector<STextLine>& lines);
  void FillQuads(const std::vector<tq_point>& quads);

  // The preamble of every drawing record: clip, then the transform when it changed. False when
  // the transform is singular or not finite: the record draws nothing.
  bool BeginDrawing();
  // Must run before the clip changes hands to plain drawing, and marks the transform dirty because
  // the restore brings back an older matrix.
  void CloseClipState();
  void AppendEllipse(const tq_rect& rect);
  void AppendPie(const tq_rect& rect, float start, float sweep);
  void FillCurrentPath(bool evenOdd);
  void DrawImageObject(uint32_t imageId, const tq_matrix& dest, const tq_rect& src, uint32_t attributesId);
  template <class T>
  ISmartPtr<T> Filed(uint32_t id, ISmartPtr<T> object) {
    // The table takes its own reference, so the object stays alive in its slot after the caller
    // lets go of the returned one.
    SetObject(id, object.Get());
    return object;
  }

  IGDIPlusHost& m_host;
  // Built before the members below it, so its constructor must not call back into the importer.
  GDIPlus::CEMFPlusReader m_reader;
  // With this default, unit 1 has a scale of 1 until Header brings the real flags.
  uint32_t m_emfPlusFlags = 1;
  uint32_t m_dpiX = 96;
  uint32_t m_dpiY = 96;
  SState m_state;
  // Keyed by the index in the record, not by nesting depth, so restoring an outer index leaves
  // entries made after it in place.
  std::map<uint32_t, SState> m_saved;
  // Set by whatever changes the transform or the active PDF matrix, and cleared only in
  // BeginDrawing. A new method that touches either must set it, or later records draw with the old
  // matrix.
  bool m_transformDirty = false;
  // The last result of BeginDrawing's check, valid while m_transformDirty is false.
  bool m_transformValid = true;
  // True between the SaveState in ApplyClip and the RestoreState in CloseClipState; no other code
  // may change it, or the two lose their balance.
  bool m_clipOpen = false;
  CGDIPlusObjectTable m_objects;
};

}  // namespace TQ::PDF
