// The content operators of the PDF renderer: paths, fills, strokes, clips, colours, graphics-state
// dictionaries and blend modes, marked and optional content, and the XObjects met by Do (forms
// are pushed as content levels, images drawn by the image code).

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/blend_mode.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

using namespace PDF::Content;

// A null operand gives an empty view, so callers can compare the result without a test of their
// own. The view borrows the operand's bytes and must not outlive them.
std::string_view Text(const PDF::COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Null and non-name objects both give an empty view, so a test such as NameOf(x) == "Form" needs
// no type check first. The view points into the name object's own string and holds no copy.
std::string_view NameOf(PDF::IObject* object) {
  if (!object || object->GetType() != PDF::ObjectName) return {};
  const AString& value = static_cast<PDF::IName*>(object)->GetValue();
  return std::string_view(value.data(), value.size());
}

// On failure the value is left untouched. Callers rely on this by presetting a default: a BBox
// entry that is not a number stays 0, and a font entry without a readable size keeps the current
// size.
bool NumberOf(PDF::IObject* object, float& value) {
  if (!object || object->GetType() != PDF::ObjectNumeric) return false;
  value = static_cast<float>(static_cast<PDF::INumeric*>(object)->GetReal());
  return true;
}

using D2D1::IsFinite;
// Content gives a + b·c as (a, b, c, d, e, f): row vectors times the matrix, the operand first.
using D2D1::Multiply;

// Rounding residue in a matrix, such as 0.0000004 where a quarter turn should give 0, becomes
// exactly 0. The bound itself, 0.00001, is kept. A NaN fails the comparison and comes back as NaN,
// which leaves it for the IsFinite test in the cm case.
float Clean(float v) { return std::fabs(v) < 0.00001f ? 0.0f : v; }

// The blend mode of a BM name: the device's blend-mode value, −1 for Normal and unknown names.
int32_t BlendModeFromName(std::string_view name) {
  struct Entry {
    std::string_view name;
    int32_t mode;
  };
  static constexpr Entry kModes[] = {
      {"Multiply", 0},    {"Screen", 1},      {"Darken", 2},      {"Lighten", 3},
      {"ColorBurn", 5},   {"ColorDodge", 9},  {"Overlay", 11},    {"SoftLight", 12},
      {"HardLight", 13},  {"Difference", 18}, {"Exclusion", 19},  {"Hue", 20},
      {"Saturation", 21}, {"Color", 22},      {"Luminosity", 23},
  };
  // Names are matched exactly and with case, so "multiply" is as unknown as a misspelt name and
  // ends up as Normal.
  for (const Entry& entry : kModes) {
    if (entry.name == name) return entry.mode;
  }
  return Blender::kNormal;
}

// A device space name: DeviceRGB (1), DeviceGray (2), DeviceCMYK (3); 0 for anything else.
int32_t DeviceFamilyOf(std::string_view name) {
  // The seventh character tells the names apart: DeviceRGB has R at index 6, DeviceGray G and
  // DeviceCMYK C, while DefaultRGB has t there and gives 0. The length test comes first so that
  // index 6 exists.
  if (name.size() < 7 || name[0] != 'D') return 0;
  switch (name[6]) {
    case 'R':
      return PDF::FamilyDeviceRGB;
    case 'G':
      return PDF::FamilyDeviceGray;
    case 'C':
      return PDF::FamilyDeviceCMYK;
    default:
      return 0;
  }
}

}  // namespace

// Runs one operator against the current graphics state. Path operators only extend m_path;
// painting operators settle a pending clip first, then paint and leave a fresh geometry behind.
// The state reference is taken before the operator runs, so cases that look at the state after a
// restore or after drawing read m_states.current again instead of using it.
void CD2DRendererPDF::Dispatch(IOperator* op, uint32_t& counter) {
  PDFGraphicsState& state = *m_states.current;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  switch (op->GetType()) {
    case OpId_m: {
      auto* o = static_cast<Operator_m*>(op);
      m_path.MoveTo(o->x, o->y, true);
      break;
    }
    case OpId_l: {
      auto* o = static_cast<Operator_l*>(op);
      m_path.LineTo(o->x, o->y);
      break;
    }
    case OpId_c: {
      auto* o = static_cast<Operator_c*>(op);
      m_path.CurveTo(o->x1, o->y1, o->x2, o->y2, o->x3, o->y3);
      break;
    }
    case OpId_v: {
      auto* o = static_cast<Operator_v*>(op);
      // v names no first control point: the current point stands in for it, so the curve leaves in
      // the direction of its second control point.
      const D2D1_POINT_2F from = m_path.current;
      m_path.CurveTo(from.x, from.y, o->x2, o->y2, o->x3, o->y3);
      break;
    }
    case OpId_y: {
      auto* o = static_cast<Operator_y*>(op);
      // y names no second control point: the end point is passed twice.
      m_path.CurveTo(o->x1, o->y1, o->x3, o->y3, o->x3, o->y3);
      break;
    }
    case OpId_h:
      m_path.Close(true);
      break;
    case OpId_re: {
      auto* o = static_cast<Operator_re*>(op);
      m_path.Rectangle(o->x, o->y, o->width, o->height);
      break;
    }
    case OpId_n:
      // n paints nothing, yet it is what turns a preceding W into a clip, as in "re W n". A path
      // still open afterwards is ended and replaced, so its segments cannot join the next path.
      ApplyPendingClip(false);
      if (m_path.sink) m_path.End(true, false);
      m_path.NewGeometry(m_factory.Get());
      break;
    case OpId_f:
    case OpId_F:
      ApplyPendingClip(false);
      FillPath(false, false, false);
      break;
    case OpId_f_a:
      ApplyPendingClip(false);
      FillPath(true, false, false);
      break;
    case OpId_B:
      ApplyPendingClip(false);
      FillPath(false, true, false);
      break;
    case OpId_B_a:
      ApplyPendingClip(false);
      FillPath(true, true, false);
      break;
    case OpId_b:
      // The closing has to happen here as well as in FillPath. When a clip is pending, the clip
      // ends the path, and FillPath then finds no open sink on which it could still close the
      // figure.
      ApplyPendingClip(true);
      FillPath(false, true, true);
      break;
    case OpId_b_a:
      ApplyPendingClip(true);
      FillPath(true, true, true);
      break;
    case OpId_S:
      ApplyPendingClip(false);
      StrokePath(false);
      break;
    case OpId_s:
      ApplyPendingClip(true);
      StrokePath(true);
      break;
    case OpId_W:
      // W marks the path for clipping wherever it comes (even before the path is built): the
      // clip is made by the next painting operator, from the whole path.
      m_pendingClip = PendingClipWinding;
      break;
    case OpId_W_a:
      m_pendingClip = PendingClipEvenOdd;
      break;
    case OpId_q:
      Save();
      break;
    case OpId_Q:
      Restore();
      // Restore brings back a blend mode without passing through SetBlendMode, so the suppression
      // that depends on the mode is worked out again, from the state that is current after the
      // restore.
      m_suppressed = (m_flags & RenderFlagSkipBlendModes) && m_states.current->blendMode != Blender::kNormal;
      break;
    case OpId_cm: {
      auto* o = static_cast<Operator_cm*>(op);
      const D2D1_MATRIX_3X2_F m = {Clean(o->a), Clean(o->b), Clean(o->c), Clean(o->d), Clean(o->e), Clean(o->f)};
      // A product that leaves the float range would poison every later transform: such a cm is
      // passed over.
      if (!IsFinite(Multiply(m, state.ctm))) break;
      state.Concat(dc, m);
      break;
    }
    case OpId_w:
      state.stroke.SetLineWidth(static_cast<Operator_w*>(op)->lineWidth);
      break;
    case OpId_J:
      state.stroke.SetLineCap(static_cast<Operator_J*>(op)->lineCap);
      break;
    case OpId_j:
      state.stroke.SetLineJoin(static_cast<Operator_j*>(op)->lineJoin);
      break;
    case OpId_M:
      state.stroke.SetMiterLimit(static_cast<Operator_M*>(op)->miterLimit);
      break;
    case OpId_i:
      state.stroke.SetFlatness(static_cast<Operator_i*>(op)->flatness);
      break;
    case OpId_d: {
      auto* o = static_cast<Operator_d*>(op);
      // A missing array leaves the dash pattern as it was. An empty array goes on and sets zero
      // lengths, which in PDF means a solid line. Entries that are not numbers are skipped.
      if (!o->array) break;
      tq_vector<float> lengths;
      for (const PDF::COperandValue value : *o->array) {
        if (value.kind == PDF::OperandNumber) lengths.push_back(value.number);
      }
      state.stroke.SetDashes(lengths.data(), static_cast<uint32_t>(lengths.size()));
      state.stroke.SetDashPhase(o->phase);
      break;
    }
    case OpId_ri:
      state.SetRenderingIntent(Text(static_cast<Operator_ri*>(op)->name));
      break;
    case OpId_gs:
      SetGraphicsState(static_cast<Operator_gs*>(op)->name);
      break;
    case OpId_CS:
      SetColorSpace(true, static_cast<Operator_CS*>(op)->name);
      break;
    case OpId_cs:
      SetColorSpace(false, static_cast<Operator_cs*>(op)->name);
      break;
    case OpId_G:
      SetDeviceColor(true, PDF::FamilyDeviceGray, &static_cast<Operator_G*>(op)->gray, 1);
      break;
    case OpId_g:
      SetDeviceColor(false, PDF::FamilyDeviceGray, &static_cast<Operator_g*>(op)->gray, 1);
      break;
    case OpId_RG: {
      auto* o = static_cast<Operator_RG*>(op);
      const float components[] = {o->r, o->g, o->b};
      SetDeviceColor(true, PDF::FamilyDeviceRGB, components, 3);
      break;
    }
    case OpId_rg: {
      auto* o = static_cast<Operator_rg*>(op);
      const float components[] = {o->r, o->g, o->b};
      SetDeviceColor(false, PDF::FamilyDeviceRGB, components, 3);
      break;
    }
    case OpId_K: {
      auto* o = static_cast<Operator_K*>(op);
      const float components[] = {o->c, o->m, o->y, o->k};
      SetDeviceColor(true, PDF::FamilyDeviceCMYK, components, 4);
      break;
    }
    case OpId_k: {
      auto* o = static_cast<Operator_k*>(op);
      const float components[] = {o->c, o->m, o->y, o->k};
      SetDeviceColor(false, PDF::FamilyDeviceCMYK, components, 4);
      break;
    }
    case OpId_SC:
      SetColor(true, op);
      break;
    case OpId_SCN:
      SetColor(true, op);
      break;
    case OpId_scn:
      SetColor(false, op);
      break;
    case OpId_sh:
      if (!IsPainting()) break;
      // The mode has to be settled before anything is drawn, because this call first flushes what
      // was painted under the former mode.
      SyncBlendMode();
      try {
        Shade(*static_cast<Operator_sh*>(op));
      } catch (const IException&) {
        // A shading that cannot be made is left out; the rest of the page goes on.
        FlushPainted(nullptr);
      }
      break;
    case OpId_Do:
      DoXObject(static_cast<Operator_Do*>(op), counter);
      break;
    case OpId_BI:
      if (!IsPainting()) break;
      try {
        DrawInlineImage(*static_cast<Operator_BI*>(op), counter);
      } catch (const IException&) {
        AddStatus(DrawStatusImage);
      }
      // This is reached after a caught failure too, since part of the image may already be on the
      // target. With a matrix of (200, 0, 0, 100, 50, 60) the flushed box runs from (50, 60) to
      // (250, 160).
      if (m_blender.IsActive()) {
        // An image fills the unit square of its user space.
        const D2D1_RECT_F box = TransformRectF(D2D1::RectF(0, 0, 1, 1), m_states.current->ctm);
        FlushPainted(&box);
      }
      break;
    case OpId_BMC:
    case OpId_BDC:
      BeginMarkedContent(op);
      break;
    case OpId_EMC:
      EndMarkedContent();
      break;
    case OpId_BT:
      state.text.BeginText();
      break;
    case OpId_ET:
      EndText();
      break;
    case OpId_Tc:
      state.text.charSpacing = static_cast<Operator_Tc*>(op)->charSpacing;
      break;
    case OpId_Tw:
      state.text.wordSpacing = static_cast<Operator_Tw*>(op)->wordSpacing;
      break;
    case OpId_Tz:
      state.text.SetHorizontalScaling(static_cast<Operator_Tz*>(op)->horizontalScale);
      break;
    case OpId_TL:
      state.text.leading = static_cast<Operator_TL*>(op)->leading;
      break;
    case OpId_Ts:
      state.text.rise = static_cast<Operator_Ts*>(op)->rise;
      break;
    case OpId_Tr:
      state.text.renderMode = static_cast<Operator_Tr*>(op)->renderMode;
      break;
    case OpId_Tf: {
      auto* o = static_cast<Operator_Tf*>(op);
      PDF::IResources* resources = CurrentResources();
      PDF::CFont* font = nullptr;
      try {
        font = o->font.bytes ? resources->GetFont(Text(o->font)) : nullptr;
      } catch (const IException&) {
        AddStatus(DrawStatusFont);
      }
      // After a failed lookup the font is set to null rather than left alone, so that the text
      // that follows is not shown with the previous font's glyphs and widths. The size is taken
      // over either way.
      state.text.SetFont(font, o->size);
      break;
    }
    case OpId_Td: {
      auto* o = static_cast<Operator_Td*>(op);
      state.text.MoveLine(o->tx, o->ty);
      break;
    }
    case OpId_TD: {
      auto* o = static_cast<Operator_TD*>(op);
      // TD is Td that also sets the leading, with the sign turned: "0 -14 TD" moves down by 14 and
      // makes the leading 14, so each later T* moves down by the same step.
      state.text.leading = -o->ty;
      state.text.MoveLine(o->tx, o->ty);
      break;
    }
    case OpId_Tm: {
      auto* o = static_cast<Operator_Tm*>(op);
      state.text.SetMatrix({o->a, o->b, o->c, o->d, o->e, o->f});
      break;
    }
    case OpId_T_a:
      state.text.NextLine();
      break;
    case OpId_Tj:
    case OpId_q_1:
    case OpId_q_2:
    case OpId_TJ: {
      // A long string is one operator but much work: it weighs a sixteenth of its bytes more.
      uint64_t bytes = 0;
      // Glyph procedures may show text of their own: each operator gathers what it paints.
      TextPainted painted;
      // The destructor puts the outer gatherer back however this case is left, even by an
      // exception that the catch below does not take. The exchange installs the new gatherer and
      // hands the old one to the struct in one step; a nested text operator does the same one
      // level deeper.
      struct Gather {
        TextPainted*& current;
        TextPainted* outer;
        ~Gather() { current = outer; }
      } gather{m_textPainted, std::exchange(m_textPainted, &painted)};
      try {
        // The text is handed on even when nothing is being painted, as showing it also moves the
        // text position for the strings that follow. Only the request for a blend layer depends on
        // painting.
        BlendLayerScope blended(m_deviceContext.Get(), IsPainting() ? VectorBlendMode() : Blender::kNormal);
        switch (op->GetType()) {
          case OpId_Tj:
            bytes = static_cast<Operator_Tj*>(op)->text.length;
            ShowText(static_cast<Operator_Tj*>(op)->text);
            break;
          case OpId_q_1:
            bytes = static_cast<Operator_q_1*>(op)->text.length;
            state.text.NextLine();
            ShowText(static_cast<Operator_q_1*>(op)->text);
            break;
          case OpId_q_2: {
            auto* o = static_cast<Operator_q_2*>(op);
            bytes = o->text.length;
            // The two spacings are set before the string is shown and stay in the text state
            // afterwards, just as if Tw and Tc had been given.
            state.text.wordSpacing = o->aw;
            state.text.charSpacing = o->ac;
            state.text.NextLine();
            ShowText(o->text);
            break;
          }
          default: {
            auto* o = static_cast<Operator_TJ*>(op);
            if (o->array) bytes = o->array->size;
            ShowTextArray(*o);
            break;
          }
        }
      } catch (const IException&) {
        // A font whose program or maps cannot be read loses its text, not the page.
        AddStatus(DrawStatusFont);
        // The exception may have come after some glyphs were drawn, so the box gathered so far
        // cannot be taken as complete.
        painted.unknown = true;
      }
      // The division is whole: a string of 1600 bytes adds 100, one of 15 bytes adds nothing. For
      // TJ the array's size takes the place of the byte count.
      AddWeight(bytes / 16);
      // Unknown outranks the box: when the painted area is not known the flush gets no bounds.
      // Text that painted nothing, such as a hidden string, causes no flush at all.
      if (painted.unknown) {
        FlushPainted(nullptr);
      } else if (painted.any) {
        FlushPainted(&painted.box);
      }
      break;
    }
    case OpId_d0: {
      auto* o = static_cast<Operator_d0*>(op);
      state.SetGlyphWidth(o->wx, o->wy, false);
      break;
    }
    case OpId_d1: {
      auto* o = static_cast<Operator_d1*>(op);
      state.SetGlyphWidth(o->wx, o->wy, true);
      break;
    }
    default:
      // BX, EX, MP, DP and unknown operators draw nothing.
      break;
  }
}

// --- paths ---

void CD2DRendererPDF::FillPath(bool evenOdd, bool stroke, bool close) {
  // After W the path has been ended already: the painting paints the clipped shape itself.
  if (m_path.sink) {
    if (close) m_path.Close(true);
    m_path.End(evenOdd, false);
  }
  PDFGraphicsState& state = *m_states.current;
  // Rectangles and single segments get the snapped drawing only when the matrix turns by a
  // multiple of 90 degrees. Under any other angle their edges do not run along pixel rows, and
  // they are drawn as general geometry.
  const bool rightAngle = D2DMatrixToDoubles(state.ctm).IsRightAngleRotation();
  const bool isRectangle = m_path.IsRectangle() && rightAngle;
  const bool isSegment = m_path.IsSegment() && rightAngle;
  // The geometry and the two shape flags are taken before NewGeometry, since from there on m_path
  // belongs to the next path. The exchange comes ahead of the painting test so that a hidden path
  // is used up as well and does not leak into the next visible one.
  TComPtr<ID2D1Geometry> geometry = m_path.geometry;
  m_path.NewGeometry(m_factory.Get());
  if (!geometry || !IsPainting()) return;

  SyncBlendMode();
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  // The scopes nest: the blend layer outside, the soft mask within it, and a brush's own layer
  // innermost around the drawing call. Their order of declaration is also what lets them close in
  // reverse.
  BlendLayerScope blended(dc, VectorBlendMode());
  D2D1_RECT_F reach;
  // The mask layer is limited to the device bounds of the path where these can be found; otherwise
  // it is opened without bounds. The stroke is not counted here, because it is painted under a
  // mask layer of its own.
  const bool bounded = state.softMask && PathDeviceBounds(geometry.Get(), false, reach);
  LayerScope maskScope(dc, state.softMask.Get(), bounded ? &reach : nullptr);
  PDF::IObject* tiling = state.fill.TilingPattern();
  const bool background = m_suppressBackground && isRectangle && IsBackgroundFill(geometry.Get());
  // The text-background modes leave out (or outline) fills that lie under text.
  const bool underText = (m_flags & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground)) &&
                         MeetsTextRects(geometry.Get());
  try {
    if (background) {
      // A widget's background is left to the caller; its border and content are drawn.
    } else if (underText) {
    } else if (!tiling || !FillTilingPattern(tiling, geometry.Get())) {
      // This branch serves plain colours and shadings, and also a tiling pattern for which
      // FillTilingPattern returned false. The layer is declared before the brush is asked for
      // because GetPaintBrush may fill it with a clip that has to last until the drawing call is
      // done.
      LayerScope brushLayer;
      TComPtr<ID2D1Brush> brush = GetPaintBrush(false, brushLayer);
      if (brush && isRectangle) {
        D2D1_RECT_F bounds = {};
        geometry->GetBounds(nullptr, &bounds);
        bool whole = true;
        if (m_flags & RenderFlagNoSnap) {
        } else if (m_partialEdges) {
          // SnapFillRect alone can report that the edges do not fall on whole pixels. The result
          // decides about aliasing below: aliased drawing would turn a partly covered edge pixel
          // into a full or an empty one.
          whole = SnapFillRect(bounds, state.ctm);
        } else {
          SnapRect(bounds, state.ctm, true);
        }
        AntialiasScope aliased(dc, D2D1_ANTIALIAS_MODE_ALIASED, whole);
        dc->FillRectangle(bounds, brush.Get());
      } else if (brush) {
        dc->FillGeometry(geometry.Get(), brush.Get(), nullptr);
      }
    }
  } catch (const IException&) {
    // A pattern that cannot be made leaves its fill out; plain colours have nothing to fail.
    if (!state.fill.pattern) throw;
  }
  // The stroke takes the soft mask on its own, once.
  maskScope.End();
  // An outlined background takes the fill's paint if the operator only fills. If the operator
  // strokes as well, as B does, the last argument is false and the normal stroke paint is used, so
  // that one outline is drawn and not two.
  if (underText && (m_flags & RenderFlagOutlineTextBackground))
    StrokeGeometry(geometry.Get(), isRectangle, isSegment, !stroke);
  else if (stroke)
    StrokeGeometry(geometry.Get(), isRectangle, isSegment, false);
  if (m_blender.IsActive()) {
    D2D1_RECT_F painted;
    // The bounds include the line width whenever a stroke or outline may have been drawn. If they
    // cannot be found, null is passed, as for text of unknown extent.
    FlushPainted(PathDeviceBounds(geometry.Get(), stroke || underText, painted) ? &painted : nullptr);
  }
}

void CD2DRendererPDF::StrokePath(bool close) {
  if (m_path.sink) {
    if (close) m_path.Close(true);
    m_path.End(false, false);
  }
  // Annotation content is treated as if it were never at a right angle, so its rectangles and
  // lines go through the general route of StrokeGeometry and are not snapped.
  const bool rightAngle =
      !m_annotationContent && D2DMatrixToDoubles(m_states.current->ctm).IsRightAngleRotation();
  const bool isRectangle = m_path.IsRectangle() && rightAngle;
  const bool isSegment = m_path.IsSegment() && rightAngle;
  TComPtr<ID2D1Geometry> geometry = m_path.geometry;
  m_path.NewGeometry(m_factory.Get());
  if (!geometry || !IsPainting()) return;
  SyncBlendMode();
  BlendLayerScope blended(m_deviceContext.Get(), VectorBlendMode());
  StrokeGeometry(geometry.Get(), isRectangle, isSegment, false);
  if (m_blender.IsActive()) {
    D2D1_RECT_F painted;
    FlushPainted(PathDeviceBounds(geometry.Get(), true, painted) ? &painted : nullptr);
  }
}

// Strokes by one of three routes: general geometry is drawn as it is, a rectangle is redrawn from
// snapped corners, and a single segment is shifted as a whole. The caller answers for the two
// shape flags, which must be true only under a right-angled matrix. With outlineMode set, the line
// marks the edge of a fill that was left out.
void CD2DRendererPDF::StrokeGeometry(ID2D1Geometry* geometry, bool isRectangle, bool isSegment, bool outlineMode) {
  PDFGraphicsState& state = *m_states.current;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  ID2D1StrokeStyle* style = state.stroke.GetStrokeStyle(m_factory.Get(), dc, static_cast<float>(m_hairlineWidth));
  D2D1_RECT_F reach;
  const bool bounded = state.softMask && PathDeviceBounds(geometry, true, reach);
  LayerScope maskScope(dc, state.softMask.Get(), bounded ? &reach : nullptr);
  LayerScope brushLayer;
  TComPtr<ID2D1Brush> brush;
  try {
    // An outline stands in for a fill and so borrows the fill's paint, or the text colour within
    // annotation content.
    if (!outlineMode) {
      brush = GetPaintBrush(true, brushLayer);
    } else if (m_annotationContent) {
      brush = TComPtr<ID2D1Brush>(GetTextBrush());
    } else {
      brush = GetPaintBrush(false, brushLayer);
    }
  } catch (const IException&) {
    const PaintParams& paint = outlineMode ? state.fill : state.strokePaint;
    // The paint tested is the one the brush was asked from. With a pattern the failure is
    // swallowed, the brush stays null and the method returns below without drawing; a failure with
    // a plain colour is passed on.
    if (!paint.pattern) throw;
  }
  if (!style || !brush) return;
  const float width = state.stroke.effectiveWidth;
  if (!isRectangle && !isSegment) {
    dc->DrawGeometry(geometry, brush.Get(), width, style);
    return;
  }
  const bool snap = !(m_flags & RenderFlagNoSnap);
  // Snapping needs the line width as it comes out on the device, because where a line's centre
  // should lie depends on how many pixels the line covers.
  const float deviceWidth = static_cast<float>(D2DMatrixToDoubles(state.ctm).ScaleLength(width));
  AntialiasScope perPrimitive(dc, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, true);
  D2D1_RECT_F bounds = {};
  geometry->GetBounds(nullptr, &bounds);
  if (isRectangle) {
    D2D1_POINT_2F a = {bounds.left, bounds.top};
    D2D1_POINT_2F b = {bounds.right, bounds.bottom};
    if (snap) {
      SnapStrokePoint(a, state.ctm, deviceWidth);
      SnapStrokePoint(b, state.ctm, deviceWidth);
    }
    // The two corners were snapped separately, so they are put in order again before they serve as
    // left, top, right and bottom.
    D2D1_RECT_F rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (outlineMode) {
      // The outline is drawn inside the fill it replaces. With a width of 2, edges at 10 and 110
      // move to 12 and 108, and the line centred on 12 covers 11 to 13.
      rect = {rect.left + width, rect.top + width, rect.right - width, rect.bottom - width};
    }
    dc->DrawRectangle(rect, brush.Get(), width, style);
    return;
  }
  D2D1_POINT_2F start = {bounds.left, bounds.top};
  D2D1_POINT_2F snapped = start;
  if (snap) SnapStrokePoint(snapped, state.ctm, deviceWidth);
  D2D1_MATRIX_3X2_F move = D2D1::IdentityMatrix();
  // A height below 0.001 means a horizontal line, which moves only in y; otherwise the line moves
  // only in x. For a line at y = 10.3 snapped to 10.5, the shift is 0.2 down the y axis and both
  // ends keep their x, so the length does not change. The shift is made by a transform since a
  // finished Direct2D geometry cannot be edited.
  if (std::fabs(bounds.bottom - bounds.top) < 0.001f) {
    move._32 = snapped.y - start.y;
  } else {
    move._31 = snapped.x - start.x;
  }
  TransformScope moved(dc, move);
  dc->DrawGeometry(geometry, brush.Get(), width, style);
}

void CD2DRendererPDF::ApplyPendingClip(bool close) {
  if (m_pendingClip == PendingClipNone) return;
  const bool evenOdd = m_pendingClip == PendingClipEvenOdd;
  // The mark is cleared before the clip is tried. If the path turns out to be unusable, the W is
  // dropped with it and does not fall on the next path.
  m_pendingClip = PendingClipNone;
  if (close && m_path.sink && !m_path.pathEnded) m_path.Close(true);
  Clip(evenOdd);
}

void CD2DRendererPDF::Clip(bool evenOdd) {
  // Without an open path there is nothing to clip by, and the clip stays as it was. Otherwise this
  // call ends the path but leaves its geometry in m_path, where the painting operator that follows
  // picks it up.
  if (m_path.pathEnded || !m_path.sink) return;
  m_path.End(evenOdd, false);
  PDFGraphicsState& state = *m_states.current;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  if (!m_path.geometry) return;
  if (m_path.IsRectangle() && D2DMatrixToDoubles(state.ctm).IsRightAngleRotation()) {
    D2D1_RECT_F bounds = {};
    m_path.geometry->GetBounds(nullptr, &bounds);
    // A clip on the page takes in every pixel it touches, whole, as the peers clip; fills keep
    // the nearest edges. Inside groups, edges within pixels cover them in part.
    if (m_flags & RenderFlagNoSnap) {
    } else if (m_partialEdges) {
      SnapFillRect(bounds, state.ctm);
    } else {
      SnapRect(bounds, state.ctm);
    }
    // The entry is given the matrix in force now together with the rectangle, which is in user
    // space; a later cm must not move a clip that has been made.
    state.AddClip(dc, ClipEntry::FromRect(bounds, state.ctm));
  } else {
    state.AddClip(dc, ClipEntry::FromGeometry(m_path.geometry.Get(), state.ctm));
  }
}

// --- paints ---

TComPtr<ID2D1Brush> CD2DRendererPDF::GetPaintBrush(bool stroke, LayerScope& layer) {
  PDFGraphicsState& state = *m_states.current;
  // An uncoloured glyph of filled text paints its strokes too in the text's fill colour.
  const bool strokePaint = stroke && !(state.uncolouredGlyph && state.text.renderMode == 0);
  // The paint is held by reference because its brush is cached in it. A null result means there is
  // nothing to paint with, and callers skip their drawing.
  PaintParams& paint = strokePaint ? state.strokePaint : state.fill;
  PDF::IResources* resources = CurrentResources();
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  TComPtr<ID2D1Brush> brush(paint.GetBrush(dc, resources, m_patternBase, this, m_settings));
  if (!brush) return brush;
  // Opacity is set at each use and not when the brush is made, since a cached brush can outlive a
  // change of alpha or group opacity.
  brush->SetOpacity(paint.EffectiveOpacity());
  PDF::IObject* pattern = paint.pattern;
  if (!pattern) return brush;
  // The brush is cached with the paint: its transform is made afresh from the brush's own space
  // each time, never from what an earlier painting left on it.
  D2D1_MATRIX_3X2_F device = D2D1::IdentityMatrix();
  dc->GetTransform(&device);
  const D2D1_MATRIX_3X2_F inverse = MatrixToD2D(InvertD2DMatrix(device));
  // With row vectors the leftmost matrix acts first: brush space, pattern space, the space the
  // pattern is anchored in, then the inverse of the target's transform. Direct2D applies the
  // target's transform to brushes too, and the inverse cancels it. With a base scale of 2 and a
  // further cm of 3 the target scales by 6; the brush gets 2/6, which comes out as 2, so cm does
  // not stretch the pattern.
  const D2D1_MATRIX_3X2_F transform =
      Multiply(Multiply(Multiply(paint.brushMatrix, paint.patternMatrix), m_patternBase), inverse);
  brush->SetTransform(transform);
  if (PDF::IDictionary* shadingPattern = PDF::AsDictionary(pattern)) {
    PDF::IDictionary* shading = PDF::AsDictionary(shadingPattern->GetResolved("Shading"));
    PDF::IArray* box = shading ? shading->GetArray("BBox") : nullptr;
    if (box && box->GetCount() >= 4) {
      float v[4] = {};
      for (uint32_t i = 0; i < 4; ++i) NumberOf(box->GetResolvedAt(i), v[i]);
      // The box may name any two opposite corners: [100 50 0 0] becomes 0, 0, 100, 50.
      const D2D1_RECT_F rect = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                                std::max(v[1], v[3])};
      // The box lies in shading space: under the pattern matrix, not the brush's own space.
      const D2D1_MATRIX_3X2_F boxTransform = Multiply(Multiply(paint.patternMatrix, m_patternBase), inverse);
      // The clip goes into the caller's scope object, as one local to this method would be gone
      // before the brush is used.
      layer = LayerScope(dc, nullptr, boxTransform, &rect);
    }
  }
  return brush;
}

ID2D1Brush* CD2DRendererPDF::GetTextBrush() {
  // The brush is made on first use and then kept. It is fully opaque, with colour bytes scaled
  // from 0–255 to 0–1, so 51 gives 0.2. If creation fails the member stays null, the caller gets
  // null, and the next call tries again.
  if (!m_textBrush) {
    const ColorRecord& colour = m_settings.textColor;
    TComPtr<ID2D1SolidColorBrush> brush;
    m_deviceContext->CreateSolidColorBrush(
        {colour.data[0] / 255.0f, colour.data[1] / 255.0f, colour.data[2] / 255.0f, 1.0f}, nullptr,
        brush.ReleaseAndGetAddressOf());
    m_textBrush = brush;
  }
  return m_textBrush.Get();
}

PDF::ICSTransformer* CD2DRendererPDF::StandardColorSpace(int32_t family) {
  // Families 1 to 3 map to slots 0 to 2, and the range test keeps the index inside them. The
  // pointer returned is borrowed: the slot holds the reference, so a caller that keeps the space
  // must take one too.
  if (family < PDF::FamilyDeviceRGB || family > PDF::FamilyDeviceCMYK) return nullptr;
  ISmartPtr<PDF::ICSTransformer>& space = m_standardSpaces[family - 1];
  if (!space) space = CurrentResources()->GetDefaultColorSpace(family);
  return space.Get();
}

void CD2DRendererPDF::SetColorSpace(bool stroke, const PDF::COperandText& name) {
  PDFGraphicsState& state = *m_states.current;
  // An uncoloured glyph takes its colour from the text that shows it, so colour operators inside
  // its procedure are ignored. SetDeviceColor and SetColor begin with the same test.
  if (state.uncolouredGlyph) return;
  PaintParams& paint = stroke ? state.strokePaint : state.fill;
  const std::string_view text = Text(name);
  ISmartPtr<PDF::ICSTransformer> space;
  if (const int32_t family = DeviceFamilyOf(text)) {
    space.Assign(StandardColorSpace(family));
  } else {
    space = CurrentResources()->GetColorSpaceByName(text);
  }
  // A name that leads to no space leaves the paint's current space and colour in force.
  if (space) paint.SetColorSpace(space);
}

void CD2DRendererPDF::SetDeviceColor(bool stroke, int32_t family, const float* components, int32_t count) {
  PDFGraphicsState& state = *m_states.current;
  if (state.uncolouredGlyph) return;
  PaintParams& paint = stroke ? state.strokePaint : state.fill;
  // The space is replaced only when its family differs, so a run of rg operators changes just the
  // colour. If the space cannot be had, the colour is not set either, since its components would
  // be read in the wrong space.
  if (!paint.colorSpace || paint.colorSpace->GetFamily() != family) {
    ISmartPtr<PDF::ICSTransformer> space(StandardColorSpace(family));
    if (!space) return;
    paint.SetColorSpace(space);
  }
  paint.SetColor(components, static_cast<uint32_t>(count));
}

void CD2DRendererPDF::SetColor(bool stroke, IOperator* op) {
  PDFGraphicsState& state = *m_states.current;
  if (state.uncolouredGlyph) return;
  PaintParams& paint = stroke ? state.strokePaint : state.fill;
  int32_t count = 0;
  float components[64] = {};
  PDF::COperandText pattern{0, nullptr};
  // The three operator types share their field names but no base that offers them, so a generic
  // lambda reads each one. The count is clamped to the buffer's 64 entries, and those not read
  // stay 0.
  auto read = [&](const auto& o) {
    count = std::clamp(o.count, 0, 64);
    for (int32_t i = 0; i < count; ++i) components[i] = o.GetComponent(i);
    pattern = o.pattern;
  };
  switch (op->GetType()) {
    case OpId_SC:
      read(*static_cast<Operator_SC*>(op));
      break;
    case OpId_SCN:
      read(*static_cast<Operator_SCN*>(op));
      break;
    default:
      read(*static_cast<Operator_scn*>(op));
      break;
  }
  const bool patternSpace = paint.colorSpace && paint.colorSpace->GetFamily() == PDF::FamilyPattern;
  if (count > 0 && paint.colorSpace) {
    // Missing operands count as 0 and extra ones are dropped, so that a space converts exactly
    // its own number of components. The colour of an uncoloured pattern keeps what it was given.
    const uint32_t own = paint.colorSpace->GetComponentCount();
    // In a space of three components, the operands 0.2 0.4 are set as 0.2, 0.4, 0, and of five
    // operands the first three are used. In a pattern space, or in one that reports no components,
    // the count given is kept.
    const uint32_t needed = patternSpace || own == 0 ? static_cast<uint32_t>(count) : std::min<uint32_t>(own, 64);
    paint.SetColor(components, needed);
  }
  // A pattern name counts only while the paint's space is a pattern space. An operator that
  // carries just a name has a count of 0 and skips the colour above, so an underlying colour set
  // earlier is not overwritten with zeros.
  if (pattern.bytes && patternSpace) {
    paint.SetPattern(LookupResource(PDF::ResourcePattern, pattern));
  }
}

// --- graphics-state dictionaries and blend modes ---

void CD2DRendererPDF::SetGraphicsState(const PDF::COperandText& name) {
  // Each entry is applied only when it is present with the expected type, so a dictionary changes
  // just what it names and the rest of the state stays. A name that does not lead to a dictionary
  // changes nothing.
  PDF::IDictionary* gs = PDF::AsDictionary(LookupResource(PDF::ResourceExtGState, name));
  if (!gs) return;
  PDFGraphicsState& state = *m_states.current;
  float value = 0;
  if (NumberOf(gs->GetResolved("LW"), value)) state.stroke.SetLineWidth(value);
  if (NumberOf(gs->GetResolved("LC"), value)) state.stroke.SetLineCap(static_cast<int32_t>(value));
  if (NumberOf(gs->GetResolved("LJ"), value)) state.stroke.SetLineJoin(static_cast<int32_t>(value));
  if (NumberOf(gs->GetResolved("ML"), value)) state.stroke.SetMiterLimit(value);
  if (PDF::IObject* intent = gs->GetResolved("RI"); intent && intent->GetType() == PDF::ObjectName) {
    state.SetRenderingIntent(NameOf(intent));
  }
  // The entry holds the lengths as an inner array, then the phase: [[3 2] 1] gives dashes of 3,
  // gaps of 2 and a start 1 into the pattern. A missing phase counts as 0, and a missing inner
  // array sets no lengths.
  if (PDF::IArray* dash = gs->GetArray("D")) {
    tq_vector<float> lengths;
    if (PDF::IArray* numbers = dash->GetArrayAt(0)) {
      for (uint32_t i = 0; i < numbers->GetCount(); ++i) {
        if (NumberOf(numbers->GetResolvedAt(i), value)) lengths.push_back(value);
      }
    }
    float phase = 0;
    if (dash->GetCount() > 1) NumberOf(dash->GetResolvedAt(1), phase);
    state.stroke.SetDashes(lengths.data(), static_cast<uint32_t>(lengths.size()));
    state.stroke.SetDashPhase(phase);
  }
  if (NumberOf(gs->GetResolved("FL"), value)) state.stroke.SetFlatness(value);
  if (NumberOf(gs->GetResolved("CA"), value)) state.strokePaint.SetAlpha(value);
  if (NumberOf(gs->GetResolved("ca"), value)) state.fill.SetAlpha(value);
  if (PDF::IObject* mask = gs->GetResolved("SMask")) {
    try {
      SetSoftMask(mask);
    } catch (const IException&) {
      // A mask that cannot be made is not applied.
      AddStatus(DrawStatusMask);
    }
  }
  if (PDF::IArray* font = gs->GetArray("Font"); font && font->GetCount() > 1) {
    // The size starts from the current one, so an entry that is not a number keeps it. A font that
    // cannot be read is set as null, as in the Tf case.
    float size = state.text.fontSize;
    NumberOf(font->GetResolvedAt(1), size);
    PDF::CFont* object = nullptr;
    try {
      if (PDF::IDictionary* dictionary = font->GetDictionaryAt(0)) object = PDF::CFont::FromDictionary(dictionary);
    } catch (const IException&) {
      AddStatus(DrawStatusFont);
    }
    state.text.SetFont(object, size);
  }
  // Without a readable BM entry the blend mode is not touched; it does not fall back to Normal.
  if (std::string_view mode; PDF::ReadBlendMode(gs->GetResolved("BM"), mode))
    SetBlendMode(BlendModeFromName(mode));
  if (PDF::IObject* sa = gs->GetResolved("SA"); sa && sa->GetType() == PDF::ObjectBoolean) {
    state.strokeAdjustment = static_cast<PDF::IBoolean*>(sa)->GetValue();
  }
}

void CD2DRendererPDF::SetBlendMode(int32_t mode) {
  PDFGraphicsState& state = *m_states.current;
  // Taken at every level: a form may go back to Normal as well as the page.
  state.blendMode = mode;
  if (m_blender.IsActive()) {
    SyncBlendMode();
  } else if (mode != Blender::kNormal && !m_vectorBlend) {
    AddStatus(DrawStatusBlend);
  }
  // With the skip flag set, content under a mode other than Normal is suppressed until a gs or Q
  // brings Normal back.
  m_suppressed = mode != Blender::kNormal && (m_flags & RenderFlagSkipBlendModes);
}

int32_t CD2DRendererPDF::VectorBlendMode() const {
  // Gives the mode for a BlendLayerScope. Without vector blending it is always Normal, as the mode
  // is then either handled by the blender or not at all.
  return m_vectorBlend && m_states.current ? m_states.current->blendMode : Blender::kNormal;
}

void CD2DRendererPDF::SyncBlendMode() {
  if (!m_blender.IsActive() || !m_states.current) return;
  const int32_t mode = m_states.current->blendMode;
  // Flushing is costly, so it happens only on a real change and not before each painting operator.
  if (!m_blender.ModeDiffers(mode)) return;
  SetActive(false);
  // What has been painted so far belongs to the former mode, so it is flushed before the new one
  // is stored; the other way round it would be blended with the wrong mode. Drawing is inactive
  // during the flush and is resumed after it.
  m_blender.FlushCurrent();
  SetActive(true);
  m_blender.blendMode = mode;
}

// --- marked content ---

void CD2DRendererPDF::BeginMarkedContent(IOperator* op) {
  if (m_hiddenDepth != 0) {
    // Inside hidden content each BMC and BDC is counted whatever its tag, because an EMC does not
    // say which of them it closes. A hidden BDC gives 1, a BMC within it 2, and two EMCs lead back
    // to 0 and visible content.
    ++m_hiddenDepth;
    return;
  }
  if (op->GetType() != OpId_BDC) return;
  auto* o = static_cast<Operator_BDC*>(op);
  // Only optional content that names an entry of the Properties resources can hide anything. Other
  // marks are not counted, which is why EndMarkedContent ignores an EMC at depth 0.
  if (Text(o->tag) != "OC" || !o->propertyName.bytes) return;
  bool visible = true;
  try {
    PDF::IDictionary* group = PDF::AsDictionary(LookupResource(PDF::ResourceProperties, o->propertyName));
    visible = !group || IsContentVisible(group);
  } catch (const CException& e) {
    // A property list that cannot be read hides nothing; the rest of the page is drawn.
    if (e.GetCode() == ErrorNotImplemented || e.GetCode() == ErrorOutOfMemory) throw;
  }
  if (!visible) {
    m_hiddenDepth = 1;
    m_visible = false;
  }
}

void CD2DRendererPDF::EndMarkedContent() {
  if (m_hiddenDepth == 0) return;
  if (--m_hiddenDepth == 0) m_visible = true;
}

// --- XObjects ---

bool CD2DRendererPDF::DoXObject(Operator_Do* op, uint32_t& counter) {
  // The result is true only when a form was pushed as a new content level, whose operators are
  // still to be run. An image that was drawn, a hidden object and an unknown subtype all give
  // false.
  if (!IsPainting()) return false;
  SyncBlendMode();
  PDF::IStreamObject* stream = PDF::AsStream(LookupResource(PDF::ResourceXObject, op->name));
  if (!stream) return false;
  if (PDF::IDictionary* oc = PDF::AsDictionary(stream->GetResolved("OC")); oc && !IsContentVisible(oc)) {
    return false;
  }
  const std::string_view subtype = NameOf(stream->GetResolved("Subtype"));
  if (subtype == "Form") {
    PDF::CXOForm* form = PDF::CXOForm::FromStream(stream);
    return form && PushForm(m_deviceContext.Get(), form);
  }
  if (subtype != "Image") return false;
  try {
    BlendLayerScope blended(m_deviceContext.Get(), VectorBlendMode());
    auto* image = dynamic_cast<PDF::IXOImageEx*>(PDF::GetXObject(stream));
    if (image) DrawImageXObject(image, counter);
  } catch (const IException&) {
    // Damaged image data loses that image, not the page.
    AddStatus(DrawStatusImage);
  }
  // By now the blend layer has closed with the try block. The flush also follows a damaged image,
  // which may have been drawn in part.
  if (m_blender.IsActive()) {
    const D2D1_RECT_F box = TransformRectF(D2D1::RectF(0, 0, 1, 1), m_states.current->ctm);
    FlushPainted(&box);
  }
  return false;
}

bool CD2DRendererPDF::PushForm(ID2D1RenderTarget* deviceContext, PDF::IXOForm* form) {
  if (!form || !m_states.current) return false;
  PDF::IDictionary* key = form->GetDictionary();
  // A form that is being drawn already (directly or through a pattern, mask or glyph) is not
  // entered again, and nesting stops at the content limit.
  if (!m_inUse->CanEnter(key)) return false;
  PDF::Content::IContentStream* content = form->GetContentStream();
  if (!content) ThrowEngineError(ErrorInvalidFormat);
  // A form without operators pushes no level. If its stream was also invalid, the emptiness comes
  // from damage, and the status says so.
  if (content->GetOperators()->Count() == 0) {
    if (!content->IsValid()) AddStatus(DrawStatusContent);
    return false;
  }
  PDF::IResources* resources = form->GetResources(false);
  // A form without resources of its own looks its names up in those of the content that draws it.
  if (!resources) resources = CurrentResources();

  PDFGraphicsState& outer = *m_states.current;
  tq_rect box;
  const bool hasBox = form->GetBBox(box);
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  const D2D1_MATRIX_3X2_F matrix = MatrixToD2D(formMatrix);
  // The form's matrix acts first, then the matrix outside. The product is tested before anything
  // is saved or pushed, so a form with an unusable matrix can be left with nothing to undo.
  const D2D1_MATRIX_3X2_F ctm = Multiply(matrix, outer.ctm);
  if (!IsFinite(ctm)) return false;
  if (hasBox && m_pageClip.hasRect && m_pageClip.applied) {
    const tq_rect device = TransformRectToBounds(box, ctm, false);
    const tq_rect& clip = m_pageClip.deviceRect;
    // A form whose box lies wholly off the page clip is skipped. The comparisons are strict, so a
    // box that just touches it is still drawn: with a clip from 0 to 600, a box starting at 600
    // stays and one at 601 goes.
    if (device.x > clip.x + clip.width || device.y > clip.y + clip.height || device.x + device.width < clip.x ||
        device.y + device.height < clip.y) {
      return false;
    }
  }
  // True means that the group has been drawn here in full, so no content level is needed for it.
  if (DrawTransparencyGroup(form)) return false;

  Save();
  // Save changes what m_states.current refers to, so the state is fetched again. All changes below
  // go to the saved level and are undone when it is restored.
  PDFGraphicsState& state = *m_states.current;
  if (state.softMask && state.softMask->bitmap) {
    // The mask applies to the form as a whole: once around it, not again to each object inside.
    D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();
    deviceContext->GetTransform(&transform);
    state.AddClip(deviceContext, ClipEntry::FromOpacityBitmap(state.softMask->bitmap.Get(), transform,
                                                              state.softMask->placement,
                                                              state.softMask->maskMatrix));
    state.softMask = nullptr;
  }
  if (PDF::IDictionary* group = form->GetDictionary()->GetDictionary("Group")) {
    if (NameOf(group->GetResolved("S")) == "Transparency") {
      // The opacity in force outside is kept as the group's, apart from the alpha that a gs inside
      // the form may set for its own objects.
      state.fill.groupOpacity = state.fill.EffectiveOpacity();
      state.strokePaint.groupOpacity = state.strokePaint.EffectiveOpacity();
    }
  }
  state.Concat(deviceContext, matrix);
  // The key is entered only after the last early return. A form that was turned away must not stay
  // marked as in use, or it could not be drawn later.
  m_inUse->Enter(key);
  // The context takes the old pattern base and the depth after Save, so it has to be made before
  // m_patternBase is overwritten below.
  PushContext(MakeRef<RenderContext>(content, resources, m_patternBase, static_cast<int32_t>(m_states.Depth()),
                                     nullptr),
              key);
  // Patterns used inside the form are anchored to the form's own space, not to that of the page.
  m_patternBase = state.ctm;

  if (hasBox) {
    // The box clips as it stands: content drawn beyond it by less than a pixel stays out too.
    const tq_matrix ctmDoubles = D2DMatrixToDoubles(state.ctm);
    const D2D1_RECT_F rect = {static_cast<float>(box.x), static_cast<float>(box.y),
                              static_cast<float>(box.x + box.width), static_cast<float>(box.y + box.height)};
    // The box is in form space, and the matrix already includes the form's. Under a slanted or
    // freely rotated matrix it is no longer upright on the device, so it is clipped as a path
    // instead of a rectangle.
    if (ctmDoubles.IsRightAngleRotation()) {
      state.AddClip(deviceContext, ClipEntry::FromRect(rect, state.ctm));
    } else {
      D2DPath path;
      path.Init(false);
      path.NewGeometry(m_factory.Get());
      path.RectangleFromRecord({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
      path.End(false, false);
      state.AddClip(deviceContext, ClipEntry::FromGeometry(path.geometry.Get(), state.ctm));
    }
  }
  return true;
}

}  // namespace TQ::Graphics
