// The EMF+ importer's state: transforms, saved states and containers, the hand-over to plain EMF
// drawing, clipping, the object table and the selection of pens and brushes.

#include "engine/vector/emfplus/gdiplus_importer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_pen.h"

namespace TQ::PDF {

namespace {

// Keeps the GDI+ graphics state while EMF+ records play and turns it into PDF graphics state when
// something is drawn. The state setters only change m_state and mark the transform dirty;
// BeginDrawing later opens the clip, then sends the combined transform, and returns false when
// Usable finds that transform not finite or nearly singular. The open clip is one saved PDF state,
// so a record that changes the clip closes it and the next drawing opens it again. Pens and
// brushes come out of the object table, where the Create methods file what the callback's own
// operations made.
bool Usable(const tq_matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  return IsFinite(m) && std::isfinite(det) && std::fabs(det) >= 1e-12;
}

}  // namespace

CGDIPlusImporter::CGDIPlusImporter(IGDIPlusHost& host) : m_host(host), m_reader(this) {}

CGDIPlusImporter::~CGDIPlusImporter() = default;

// Cases 3 to 6 divide the dpi by the number of units in an inch: at 96 dpi, unit 6 gives 96 /
// 25.4, about 3.78. Case 1 ignores dpi: it is 1 when the lowest flag bit is set and otherwise
// follows the host's native resolution, so 192 gives 2. An unknown unit counts as 1 instead of
// failing.
double CGDIPlusImporter::UnitScale(uint32_t unit, double dpi, uint32_t emfPlusFlags, double nativeDpi) {
  switch (unit) {
    case 1:
      return (emfPlusFlags & 1) ? 1.0 : nativeDpi / 96.0;
    case 3:
      return dpi / 72.0;
    case 4:
      return dpi;
    case 5:
      return dpi / 300.0;
    case 6:
      return dpi / 25.4;
    default:
      return 1.0;
  }
}

tq_matrix CGDIPlusImporter::GetTransform(bool withoutDevice) const {
  const tq_point native = m_host.GetNativeResolution();
  double sx = UnitScale(m_state.pageUnit, m_dpiX, m_emfPlusFlags, native.x);
  double sy = UnitScale(m_state.pageUnit, m_dpiY, m_emfPlusFlags, native.y);
  // The page scale has no effect on unit 1, so a scale set while that unit is active shows only
  // once another unit is chosen.
  if (m_state.pageUnit != 1) {
    sx *= m_state.pageScale;
    sy *= m_state.pageScale;
  }
  // The order matters: a point goes through the world transform, then the page scale, then the
  // container, whose matrix already holds the page and world transforms of everything around it.
  // The device matrix comes last and is left out for clips and containers, because it is applied
  // again when those are drawn.
  tq_matrix result = m_state.world.Multiplied(tq_matrix::MakeScale(sx, sy)).Multiplied(m_state.container);
  if (!withoutDevice) result = result.Multiplied(m_host.GetDeviceMatrix());
  return result;
}

void CGDIPlusImporter::Header(uint32_t flags, uint32_t dpiX, uint32_t dpiY) {
  m_emfPlusFlags = flags;
  m_dpiX = dpiX;
  m_dpiY = dpiY;
  m_transformDirty = true;
}

void CGDIPlusImporter::GetDC() {
  // The plain records that follow must not draw inside the EMF+ clip. The dirty flag makes the
  // next EMF+ drawing send its transform again, since plain drawing may have set another.
  CloseClipState();
  m_transformDirty = true;
}

void CGDIPlusImporter::SetPageUnit(uint32_t unit) {
  m_state.pageUnit = unit;
  m_transformDirty = true;
}

void CGDIPlusImporter::SetPageScale(float scale) {
  m_state.pageScale = scale;
  m_transformDirty = true;
}

void CGDIPlusImporter::ResetWorldTransform() {
  m_state.world = tq_matrix();
  m_transformDirty = true;
}

void CGDIPlusImporter::SetWorldTransform(const tq_matrix& m) {
  m_state.world = m;
  m_transformDirty = true;
}

void CGDIPlusImporter::MultiplyWorldTransform(const tq_matrix& m, bool append) {
  m_state.world.Multiply(m, append);
  m_transformDirty = true;
}

void CGDIPlusImporter::TranslateWorldTransform(bool append, float dx, float dy) {
  m_state.world.Translate(dx, dy, append);
  m_transformDirty = true;
}

void CGDIPlusImporter::ScaleWorldTransform(bool append, float sx, float sy) {
  m_state.world.Scale(sx, sy, append);
  m_transformDirty = true;
}

void CGDIPlusImporter::RotateWorldTransform(bool append, float angle) {
  m_state.world.Rotate(angle, append);
  m_transformDirty = true;
}

// A second save under the same index overwrites the first, even at the limit, because the map does
// not grow. A save dropped at the limit leaves no entry, and Restore on an index without an entry
// changes nothing.
void CGDIPlusImporter::Save(uint32_t index) {
  auto found = m_saved.find(index);
  if (found != m_saved.end()) {
    found->second = m_state;
  } else if (m_saved.size() < kMaxSavedStates) {
    m_saved.emplace(index, m_state);
  }
}

void CGDIPlusImporter::Restore(uint32_t index) {
  auto found = m_saved.find(index);
  if (found == m_saved.end()) return;
  // The saved state is moved out and its entry erased, so one save serves one restore. The
  // restored state may carry another clip, which is why the open one is closed; ApplyClip builds
  // the restored clip at the next drawing.
  m_state = std::move(found->second);
  m_saved.erase(found);
  m_transformDirty = true;
  CloseClipState();
}

void CGDIPlusImporter::BeginContainer(uint32_t index, const tq_rect& dest, const tq_rect& src,
                                      uint32_t unit) {
  Save(index);
  // A source of zero size gives a container that cannot be drawn through: drawing stops until
  // the container ends (the combined transform is checked before every drawing).
  const float fx = float(dest.width) / float(src.width), fy = float(dest.height) / float(src.height);
  // Maps the source rectangle onto the destination and then through the surrounding transform.
  // With src 0,0,10,10 and dest 100,50,20,20 the factor is 2, so the point 5,5 becomes 10,10 and
  // then 110,60 before GetTransform(true) applies. This must be computed before the lines below
  // reset the world, unit and scale, because GetTransform reads them.
  tq_matrix container = tq_matrix::MakeTranslate(-src.x, -src.y)
                            .Multiplied(tq_matrix::MakeScale(fx, fy))
                            .Multiplied(tq_matrix::MakeTranslate(dest.x, dest.y))
                            .Multiplied(GetTransform(true));
  // The clip is not reset, so the surrounding clip stays in force inside the container;
  // EndContainer brings back the rest through Restore.
  m_state.container = container;
  m_state.world = tq_matrix();
  m_state.pageUnit = unit;
  m_state.pageScale = 1.0f;
  m_transformDirty = true;
}

// RestoreState undoes everything set since ApplyClip saved the state, the transform included,
// hence the dirty flag. The m_clipOpen test keeps saves and restores paired, so calling this twice
// does no harm.
void CGDIPlusImporter::CloseClipState() {
  if (!m_clipOpen) return;
  m_host.GetGraphics().RestoreState();
  m_transformDirty = true;
  m_clipOpen = false;
}

void CGDIPlusImporter::ReleaseClipState() { CloseClipState(); }

// Combines node with the current clip and changes node itself, so the caller must pass a region
// that nothing else relies on. It does not close an open clip: a caller that skips CloseClipState
// keeps drawing through the old one, because ApplyClip returns early while m_clipOpen is set.
void CGDIPlusImporter::CombineClip(CGDIPlusRegion* node, uint32_t mode) {
  if (mode > kCombineComplement) return;
  // Fixes the node to the transform of this moment, so later world or page changes do not move a
  // clip already set. The device matrix is left out because ApplyClip draws the outline under it.
  node->SetMatrix(GetTransform(true));
  ISmartPtr<CGDIPlusRegion>& clip = m_state.clip;
  // A clip combined record after record grows one level each time: past the depth limit it is
  // replaced by its outline, a single path node.
  if (clip && clip->Depth() >= CGDIPlusRegion::kMaxDepth) {
    auto outline = MakeRef<CGDIPlusPath>(false);
    clip->GetPath(*outline, m_host.GetDeviceBounds(), nullptr);
    // The outline comes out with the region matrices already applied, so the new node gets no
    // matrix of its own. The path is made even-odd, the same rule ApplyClip uses for an outline.
    clip = MakeRef<CPathRegion>(outline.Get(), nullptr);
  }
  // Builds a new root above the old clip instead of changing it, because saved states may still
  // hold the old one. The old clip is the left operand and the new node the right, which matters
  // for exclude and complement.
  auto combine = [&](CGDIPlusRegion* left) {
    return ISmartPtr<CGDIPlusRegion>(MakeRef<CCombineRegion>(mode, left, node, nullptr));
  };
  // A null clip means no limit at all, and each mode treats it as the whole plane. Intersecting
  // with it leaves just the node, a union stays unlimited, xor and exclude both leave the plane
  // without the node, and complement, the node minus everything, is empty.
  switch (mode) {
    case kCombineReplace:
      clip.Assign(node);
      break;
    case kCombineIntersect:
      clip = clip ? combine(clip.Get()) : ISmartPtr<CGDIPlusRegion>(node);
      break;
    case kCombineUnion:
      if (clip) clip = combine(clip.Get());
      break;
    case kCombineXor:
    case kCombineExclude:
      clip = clip ? combine(clip.Get()) : combine(MakeRef<CInfiniteRegion>().Get());
      break;
    case kCombineComplement:
      clip = clip ? combine(clip.Get()) : ISmartPtr<CGDIPlusRegion>(MakeRef<CEmptyRegion>());
      break;
  }
}

void CGDIPlusImporter::ApplyClip() {
  if (m_clipOpen || !m_state.clip || m_state.clip->IsInfinite()) return;
  CPathDataT outline;
  m_state.clip->GetPath(outline, m_host.GetDeviceBounds(), nullptr);
  if (!outline.Count()) return;
  // An outline that is not finite clips everything away rather than writing nonsense.
  for (uint32_t i = 0; i < outline.Count(); ++i) {
    if (!std::isfinite(outline.Points()[i].x) || !std::isfinite(outline.Points()[i].y)) {
      outline.Clear();
      AddRectToPath(outline, tq_rect(0, 0, 0, 0), nullptr);
      break;
    }
  }
  Content::CPDFGraphics& g = m_host.GetGraphics();
  // Saving comes first so that CloseClipState can undo both the clip and the matrix set here. The
  // outline holds coordinates without the device matrix, so that matrix alone must be active while
  // it is drawn.
  g.SaveState();
  m_host.SetTransform(m_host.GetDeviceMatrix());
  DrawPathData(g, outline);
  g.SetEvenOdd(true);
  g.EndPath(2);
  m_clipOpen = true;
  // The device matrix is still active at this point. Without the flag, BeginDrawing would skip
  // sending the full transform and the record would be drawn without its world and page scaling.
  m_transformDirty = true;
}

bool CGDIPlusImporter::BeginDrawing() {
  // The clip must come before the transform test, since opening it changes the active matrix and
  // sets the dirty flag.
  ApplyClip();
  if (m_transformDirty) {
    m_transformDirty = false;
    const tq_matrix t = GetTransform(false);
    // The result is kept, so with nothing changed each later record gets the same answer without a
    // new check. An unusable matrix is never sent to the host.
    m_transformValid = Usable(t);
    if (m_transformValid) m_host.SetTransform(t);
  }
  return m_transformValid;
}

// An offset that is not finite leaves the clip region as it was. The open clip is closed even
// then, and the next drawing opens it again.
void CGDIPlusImporter::OffsetClip(float dx, float dy) {
  CloseClipState();
  if (!m_state.clip || !std::isfinite(dx) || !std::isfinite(dy)) return;
  // The root may be shared with saved states: offset a copy.
  ISmartPtr<CGDIPlusRegion> moved = m_state.clip->Clone();
  tq_matrix m = moved->Matrix();
  m.Translate(dx, dy, false);
  moved->SetMatrix(m);
  m_state.clip = moved;
}

void CGDIPlusImporter::ResetClip() {
  CloseClipState();
  m_state.clip = nullptr;
}

void CGDIPlusImporter::SetClipRect(const tq_rect& rect, uint32_t mode) {
  CloseClipState();
  CombineClip(MakeRef<CRectRegion>(rect, nullptr).Get(), mode);
}

void CGDIPlusImporter::SetClipPath(uint32_t pathId, uint32_t mode) {
  CloseClipState();
  ISmartPtr<CGDIPlusPath> path = GetObject<CGDIPlusPath>(pathId, kGDIPlusPath);
  // A missing or empty path leaves the clip region unchanged, whatever the mode.
  if (!path || !path->Count()) return;
  CombineClip(MakeRef<CPathRegion>(path.Get(), nullptr).Get(), mode);
}

void CGDIPlusImporter::SetClipRegion(uint32_t regionId, uint32_t mode) {
  CloseClipState();
  ISmartPtr<CGDIPlusRegion> region = GetObject<CGDIPlusRegion>(regionId, kGDIPlusRegion);
  if (!region) return;
  // CombineClip sets the matrix of the region it gets. A clone keeps that change away from the
  // object in the table, which later records may use under another transform.
  CombineClip(region->Clone().Get(), mode);
}

// The kind decides how value is read: as the colour itself, or as the id of a brush in the object
// table. An id with no brush filed selects nothing and leaves the current paint in place.
void CGDIPlusImporter::SelectBrush(uint32_t value, uint32_t kind, bool stroke) {
  Content::CPDFGraphics& g = m_host.GetGraphics();
  if (kind == GDIPlus::kBrushArgb) return SelectArgbColor(g, value, stroke);
  ISmartPtr<CGDIPlusBrush> brush = GetObject<CGDIPlusBrush>(value, kGDIPlusBrush);
  if (brush) brush->Select(g, GetTransform(false), stroke, m_host.GetImportOptions());
}

// Sets line width, join, caps, dashes and paint for the next stroke. The result is half the line
// width when the pen's alignment is 1, so width 4 gives 2, and 0 otherwise; a missing pen, a pen
// without a brush or a width that is not finite also gives 0, with nothing set.
double CGDIPlusImporter::SelectPen(uint32_t penId, bool open) {
  ISmartPtr<CGDIPlusPen> pen = GetObject<CGDIPlusPen>(penId, kGDIPlusPen);
  if (!pen || !pen->brush) return 0;
  const float w = std::fabs(pen->width);
  if (!std::isfinite(w)) return 0;
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.SetLineWidth(w);
  // PDF numbers a round join 1 and a bevel 2, GDI+ the other way round, so the two values cross
  // over here. A miter limit below 1 is not valid in PDF and is replaced by 10.
  switch (pen->join) {
    case 0:
    case 3:
      g.SetLineJoin(0);
      g.SetMiterLimit(std::isfinite(pen->miterLimit) && pen->miterLimit >= 1 ? pen->miterLimit : 10.0f);
      break;
    case 1:
      g.SetLineJoin(2);
      break;
    case 2:
      g.SetLineJoin(1);
      break;
    default:
      break;
  }
  int r = 0;
  // PDF has a single cap style for both line ends and for every dash. A cap is therefore used only
  // when start, end and, on a dashed line, the dash cap agree; otherwise the ends are cut flat.
  if (pen->startCap == pen->endCap && (pen->lineStyle == 0 || pen->dashedLineCap == pen->startCap)) {
    if (pen->startCap == 1) {
      g.SetLineCap(2);
    } else if (pen->startCap == 2) {
      g.SetLineCap(1);
      r = pen->lineStyle != 0 ? 1 : 0;
    } else {
      g.SetLineCap(0);
    }
  } else {
    g.SetLineCap(0);
  }
  const float u = w > 0.1f ? w : 1.0f;
  // Round caps add half a width at each end of a dash, so r shortens dashes and widens gaps by one
  // width. At width 2 a dash of 6 and gap of 2 become 4 and 4, which the caps bring back to 6 and
  // 2. A dot becomes 0 long and its caps alone draw a circle.
  const float dash = float(3 - r) * u, gap = float(1 + r) * u, dot = float(1 - r) * u;
  std::vector<float> array;
  switch (pen->lineStyle) {
    case 1:
      array = {dash, gap};
      break;
    case 2:
      array = {dot, gap};
      break;
    case 3:
      array = {dash, gap, dot, gap};
      break;
    case 4:
      array = {dash, gap, dot, gap, dot, gap};
      break;
    case 5:
      // Custom dashes are given in line widths. An odd count, or one value that comes out negative
      // or not finite, drops the whole pattern and the line is drawn solid.
      if (pen->dashes.Count() && pen->dashes.Count() % 2 == 0) {
        for (uint32_t i = 0; i < pen->dashes.Count(); ++i) {
          const float v = (pen->dashes[i] + ((i & 1) ? float(r) : 0.0f)) * u;
          if (!std::isfinite(v) || v < 0) {
            array.clear();
            break;
          }
          array.push_back(v);
        }
      }
      break;
    default:
      break;
  }
  // A pattern of nothing but zeros would draw nothing at all.
  bool any = false;
  for (float v : array) any |= v > 0;
  if (!any) array.clear();
  // The offset is in line widths too: at width 4, an offset of 1.5 gives 6. A figure that is not
  // open, with dashes shortened for round caps, adds half a width and gives 8.
  float phase = std::isfinite(pen->dashOffset) ? pen->dashOffset * u : 0.0f;
  if (r && !open && !array.empty()) phase += u / 2;
  // Sent for a solid line as well, because an empty array clears the pattern an earlier pen left
  // behind.
  g.SetDash(array, array.empty() ? 0.0f : phase);
  const tq_matrix transform = GetTransform(false);
  pen->brush->Select(g, transform, true, m_host.GetImportOptions());
  // Filled custom caps are painted with the fill colour, so the pen's brush is selected a second
  // time for filling. This replaces any fill paint chosen before.
  if ((pen->customStartCap && pen->customStartCap->IsFilled()) ||
      (pen->customEndCap && pen->customEndCap->IsFilled()))
    pen->brush->Select(g, transform, false, m_host.GetImportOptions());
  return pen->alignment == 1 ? w / 2 : 0;
}

// Sets no paint or line style of its own, so SelectPen must have run for the same pen. Each cap
// gets the neighbouring point first and the end point second, which gives its direction; that is
// why fewer than two points draw nothing.
void CGDIPlusImporter::DrawLineCaps(uint32_t penId, const tq_point* points, uint32_t count) {
  if (count < 2) return;
  ISmartPtr<CGDIPlusPen> pen = GetObject<CGDIPlusPen>(penId, kGDIPlusPen);
  if (!pen) return;
  Content::CPDFGraphics& g = m_host.GetGraphics();
  const double w = std::fabs(pen->width);
  if (pen->customStartCap) pen->customStartCap->Draw(g, points[1], points[0], w);
  if (pen->customEndCap) pen->customEndCap->Draw(g, points[count - 2], points[count - 1], w);
}

// ---- create operations: made by the callback's own operations, filed here ----

ISmartPtr<CGDIPlusPen> CGDIPlusImporter::CreatePen(uint32_t id, const GDIPlus::SEMFPlusPenData& pen) {
  // The base class name is needed: a plain CreatePen call would be virtual and call this method
  // again without end.
  return Filed(id, IEMFPlusCallback::CreatePen(id, pen));
}
ISmartPtr<CGDIPlusObject> CGDIPlusImporter::CreateFont(uint32_t id, const uint8_t* family, uint32_t length,
                                                       uint32_t styleFlags, float emSize, uint32_t sizeUnit) {
  // Fonts, string formats and image attributes are returned as plain objects. Code that needs the
  // real class asks GetObject for it with the matching type number.
  return Filed(id, IEMFPlusCallback::CreateFont(id, family, length, styleFlags, emSize, sizeUnit));
}
ISmartPtr<CGDIPlusObject> CGDIPlusImporter::CreateStringFormat(uint32_t id,
                                                               const GDIPlus::SEMFPlusStringFormatData& f) {
  return Filed(id, IEMFPlusCallback::CreateStringFormat(id, f));
}
ISmartPtr<CGDIPlusObject> CGDIPlusImporter::CreateImageAttributes(uint32_t id, uint32_t wrapMode,
                                                                  uint32_t clampColor, uint32_t objectClamp) {
  return Filed(id, IEMFPlusCallback::CreateImageAttributes(id, wrapMode, clampColor, objectClamp));
}
ISmartPtr<CGDIPlusPath> CGDIPlusImporter::CreatePath(uint32_t id, uint32_t count, bool winding) {
  return Filed(id, IEMFPlusCallback::CreatePath(id, count, winding));
}
ISmartPtr<CGDIPlusRegion> CGDIPlusImporter::CreateEmptyRegion(uint32_t id) {
  // Whatever its shape, a region is filed as a region, so SetClipRegion can use any of them by id.
  return Filed(id, IEMFPlusCallback::CreateEmptyRegion(id));
}
ISmartPtr<CGDIPlusRegion> CGDIPlusImporter::CreateInfiniteRegion(uint32_t id) {
  return Filed(id, IEMFPlusCallback::CreateInfiniteRegion(id));
}
ISmartPtr<CGDIPlusRegion> CGDIPlusImporter::CreateRectRegion(uint32_t id, const tq_rect& rect) {
  return Filed(id, IEMFPlusCallback::CreateRectRegion(id, rect));
}
ISmartPtr<CGDIPlusRegion> CGDIPlusImporter::CreatePathRegion(uint32_t id, CGDIPlusPath* path) {
  return Filed(id, IEMFPlusCallback::CreatePathRegion(id, path));
}
ISmartPtr<CGDIPlusRegion> CGDIPlusImporter::CreateCombineRegion(uint32_t id, uint32_t mode,
                                                                CGDIPlusRegion* left, CGDIPlusRegion* right) {
  return Filed(id, IEMFPlusCallback::CreateCombineRegion(id, mode, left, right));
}
ISmartPtr<CGDIPlusBrush> CGDIPlusImporter::CreateSolidBrush(uint32_t id, uint32_t argb) {
  // Replaces whatever the id held before. A pen or clip that still holds a reference to the old
  // object keeps it alive.
  return Filed(id, IEMFPlusCallback::CreateSolidBrush(id, argb));
}
ISmartPtr<CGDIPlusBrush> CGDIPlusImporter::CreateHatchBrush(uint32_t id, uint32_t style, uint32_t fore,
                                                            uint32_t back) {
  return Filed(id, IEMFPlusCallback::CreateHatchBrush(id, style, fore, back));
}
ISmartPtr<CGDIPlusBrush> CGDIPlusImporter::CreateTextureBrush(uint32_t id, uint32_t flags,
                                                              CGDIPlusImage* image, uint32_t wrapMode,
                                                              const tq_matrix* matrix) {
  return Filed(id, IEMFPlusCallback::CreateTextureBrush(id, flags, image, wrapMode, matrix));
}
ISmartPtr<CGDIPlusBrush> CGDIPlusImporter::CreatePathGradientBrush(
    uint32_t id, const GDIPlus::SEMFPlusPathGradientData& g) {
  return Filed(id, IEMFPlusCallback::CreatePathGradientBrush(id, g));
}
ISmartPtr<CGDIPlusBrush> CGDIPlusImporter::CreateLinearGradientBrush(
    uint32_t id, const GDIPlus::SEMFPlusLinearGradientData& g) {
  return Filed(id, IEMFPlusCallback::CreateLinearGradientBrush(id, g));
}
ISmartPtr<CGDIPlusCustomLineCap> CGDIPlusImporter::CreateDefaultLineCap(
    uint32_t id, const GDIPlus::SEMFPlusLineCapData& c) {
  return Filed(id, IEMFPlusCallback::CreateDefaultLineCap(id, c));
}
ISmartPtr<CGDIPlusCustomLineCap> CGDIPlusImporter::CreateArrowLineCap(
    uint32_t id, const GDIPlus::SEMFPlusArrowCapData& c) {
  // Both kinds of cap share one class, so SelectPen and DrawLineCaps treat them alike.
  return Filed(id, IEMFPlusCallback::CreateArrowLineCap(id, c));
}

}  // namespace TQ::PDF
