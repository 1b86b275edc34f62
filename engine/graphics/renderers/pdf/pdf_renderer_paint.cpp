// The renderer's shadings (sh), tiling patterns drawn cell by cell, soft masks of graphics-state
// dictionaries and transparency groups drawn whole and composited once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/renderers/pdf/pattern_brushes.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/pdf/soft_mask.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

constexpr double kMinCellStep = 0.01;    // device pixels
constexpr uint64_t kMaxCells = 65536;    // cells drawn one by one for one fill
constexpr double kCellByCellSize = 64;   // device pixels of a step from which cells are drawn directly
constexpr uint32_t kMaxGroupSize = 4096;  // pixels a side of a transparency group's bitmap
constexpr size_t kMaxCachedMasks = 16;

PDF::IDictionary* DictionaryOf(PDF::IObject* object) {
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == PDF::ObjectDictionary || type == PDF::ObjectStream ? static_cast<PDF::IDictionary*>(object)
                                                                    : nullptr;
}

using D2D1::IsFinite;

double Number(PDF::IDictionary* dictionary, const char* key, double fallback) {
  PDF::INumeric* n = dictionary->GetNumeric(key);
  const double v = n ? n->GetReal() : fallback;
  return std::isfinite(v) ? v : fallback;
}

D2D1_RECT_F Intersection(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const D2D1_RECT_F& r) { return !(r.right > r.left) || !(r.bottom > r.top); }

// Device pixels of the vector (x, y) of DIPs.
double PixelLength(ID2D1RenderTarget* deviceContext, double x, double y) {
  float dpiX = 96, dpiY = 96;
  deviceContext->GetDpi(&dpiX, &dpiY);
  return std::hypot(x * dpiX / 96, y * dpiY / 96);
}

}  // namespace

// The device rectangle (DIPs) that can show anything: the page clip, else the whole target.
static D2D1_RECT_F VisibleDeviceRect(ID2D1RenderTarget* deviceContext, const PageClip& clip) {
  const D2D1_SIZE_F size = deviceContext->GetSize();
  D2D1_RECT_F target = D2D1::RectF(0, 0, size.width, size.height);
  if (clip.hasRect && clip.applied) {
    const tq_rect& r = clip.deviceRect;
    target = Intersection(target, D2D1::RectF(static_cast<float>(r.x), static_cast<float>(r.y),
                                              static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)));
  }
  return target;
}

void CD2DRendererPDF::FlushPainted(const D2D1_RECT_F* deviceBounds) {
  if (!m_blender.IsActive()) return;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  if (!deviceBounds || !IsFinite(*deviceBounds)) {
    m_blender.FlushAfterPaint(nullptr);
    return;
  }
  // Antialiased and snapped edges reach into the pixel next to the box: two pixels are kept
  // around it.
  float dpiX = 96, dpiY = 96;
  dc->GetDpi(&dpiX, &dpiY);
  const float marginX = 2 * 96 / dpiX, marginY = 2 * 96 / dpiY;
  const D2D1_RECT_F widened = {deviceBounds->left - marginX, deviceBounds->top - marginY,
                               deviceBounds->right + marginX, deviceBounds->bottom + marginY};
  const D2D1_RECT_F area = Intersection(widened, VisibleDeviceRect(dc, m_pageClip));
  if (!IsFinite(area)) {
    m_blender.FlushAfterPaint(nullptr);
  } else if (!IsEmpty(area)) {
    m_blender.FlushAfterPaint(&area);
  }
}

bool CD2DRendererPDF::PathDeviceBounds(ID2D1Geometry* geometry, bool stroke, D2D1_RECT_F& bounds) const {
  const PDFGraphicsState& state = *m_states.current;
  if (!geometry || !IsFinite(state.ctm) || FAILED(geometry->GetBounds(&state.ctm, &bounds))) return false;
  if (!IsFinite(bounds)) return false;
  if (stroke) {
    // Half the line width in device units (the CTM's largest stretch is at most its Frobenius
    // norm), beyond which only a miter or a square cap reaches.
    const D2D1_MATRIX_3X2_F& m = state.ctm;
    const double stretch = std::sqrt(double(m._11) * m._11 + double(m._12) * m._12 + double(m._21) * m._21 +
                                     double(m._22) * m._22);
    double reach = std::numbers::sqrt2;
    const D2D1_LINE_JOIN join = state.stroke.lineJoin;
    if (join == D2D1_LINE_JOIN_MITER || join == D2D1_LINE_JOIN_MITER_OR_BEVEL)
      reach = std::max<double>(reach, state.stroke.miterLimit);
    const double half = 0.5 * std::fabs(double(state.stroke.effectiveWidth)) * stretch * reach + 1;
    if (!std::isfinite(half)) return false;
    bounds = {static_cast<float>(bounds.left - half), static_cast<float>(bounds.top - half),
              static_cast<float>(bounds.right + half), static_cast<float>(bounds.bottom + half)};
  }
  return IsFinite(bounds);
}

void CD2DRendererPDF::Shade(const PDF::Content::Operator_sh& op) {
  if (!IsPainting()) return;
  SyncBlendMode();
  PDF::IDictionary* shading = DictionaryOf(LookupResource(PDF::ResourceShading, op.name));
  if (!shading) return;
  PDFGraphicsState& state = *m_states.current;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  BlendLayerScope blended(dc, VectorBlendMode());
  if (!IsFinite(state.ctm)) return;
  const D2D1_RECT_F visible = VisibleDeviceRect(dc, m_pageClip);
  if (IsEmpty(visible)) return;
  // The shading is painted in the current user space, with the fill's colour space as the
  // fallback and its opacity; the fill's own brush stays as it is.
  PaintParams paint;
  paint.colorSpace = state.fill.colorSpace;
  paint.renderingIntent = state.fill.renderingIntent;
  TComPtr<ID2D1Brush> brush;
  try {
    MakeShadingBrush(paint, brush, shading, dc, CurrentResources(), state.ctm, visible);
  } catch (const IException& e) {
    // A shading whose data cannot be read is left out; the page goes on.
    if (e.GetCode() == ErrorBreakProcessing) throw;
    return;
  }
  if (!brush) return;
  brush->SetTransform(paint.brushMatrix);
  brush->SetOpacity(state.fill.EffectiveOpacity());
  PDF::IArray* box = shading->GetArray("BBox");
  D2D1_RECT_F painted = visible;
  if (box && box->GetCount() >= 4) {
    float v[4];
    for (uint32_t i = 0; i < 4; ++i) {
      PDF::INumeric* n = box->GetNumericAt(i);
      v[i] = n ? static_cast<float>(n->GetReal()) : 0;
    }
    const D2D1_RECT_F rect = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    painted = TransformRectF(rect, state.ctm);
    LayerScope maskScope(dc, state.softMask.Get(), &painted);
    if (IsFinite(rect)) dc->FillRectangle(rect, brush.Get());
  } else {
    LayerScope maskScope(dc, state.softMask.Get(), &visible);
    // Everything the clip lets through: the visible device rectangle back in user space.
    TComPtr<ID2D1RectangleGeometry> rectangle;
    TComPtr<ID2D1TransformedGeometry> transformed;
    const D2D1_MATRIX_3X2_F back = MatrixToD2D(InvertD2DMatrix(state.ctm));
    if (SUCCEEDED(m_factory->CreateRectangleGeometry(visible, rectangle.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(m_factory->CreateTransformedGeometry(rectangle.Get(), &back, transformed.ReleaseAndGetAddressOf())))
      dc->FillGeometry(transformed.Get(), brush.Get(), nullptr);
  }
  FlushPainted(&painted);
}

bool CD2DRendererPDF::FillTilingPattern(PDF::IObject* pattern, ID2D1Geometry* geometry) {
  if (!pattern || pattern->GetType() != PDF::ObjectStream || !geometry) return false;
  auto* stream = static_cast<PDF::IStreamObject*>(pattern);
  PDFGraphicsState& state = *m_states.current;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  const double u = std::fabs(Number(stream, "XStep", 0)), v = std::fabs(Number(stream, "YStep", 0));
  // A zero step is a broken pattern: nothing is painted (the brush would refuse it too).
  if (!(u > 0) || !(v > 0)) return true;
  if (Number(stream, "TilingType", 1) == 3) return false;
  const D2D1_MATRIX_3X2_F p = D2D1::Multiply(state.fill.patternMatrix, m_patternBase);
  D2D1_MATRIX_3X2_F inverse = p;
  if (!IsFinite(p) || !D2D1::InvertMatrix(&inverse)) return false;
  const double stepX = PixelLength(dc, p._11 * u, p._12 * u), stepY = PixelLength(dc, p._21 * v, p._22 * v);
  if (!(stepX >= kMinCellStep) || !(stepY >= kMinCellStep)) return false;
  if (stepX < kCellByCellSize && stepY < kCellByCellSize) return false;
  PDF::CXOForm* form = PDF::CXOForm::FromStream(stream);
  tq_rect box{};
  if (!form || !form->GetBBox(box)) return true;
  PDF::Content::IContentStream* content = form->GetContentStream();
  if (!content) return true;

  // The cells to draw: those meeting the path's device bounds within the visible rectangle.
  D2D1_RECT_F bounds = {};
  if (FAILED(geometry->GetBounds(&state.ctm, &bounds)) || !IsFinite(bounds)) return true;
  const D2D1_RECT_F seen = Intersection(bounds, VisibleDeviceRect(dc, m_pageClip));
  if (IsEmpty(seen)) return true;
  const D2D1_RECT_F area = TransformRectF(seen, inverse);
  const double i0 = std::floor((area.left - (box.x + box.width)) / u), i1 = std::ceil((area.right - box.x) / u);
  const double j0 = std::floor((area.top - (box.y + box.height)) / v), j1 = std::ceil((area.bottom - box.y) / v);
  if (!std::isfinite(i0) || !std::isfinite(i1) || !std::isfinite(j0) || !std::isfinite(j1)) return false;
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > static_cast<double>(kMaxCells)) return false;

  PDF::IResources* resources = form->GetResources(false);
  if (!resources) resources = CurrentResources();
  const void* key = static_cast<PDF::IDictionary*>(stream);
  const D2D1_MATRIX_3X2_F base = m_patternBase;
  const bool uncoloured = Number(stream, "PaintType", 1) == 2;
  Save();
  PDFGraphicsState& fillState = *m_states.current;
  fillState.AddClip(dc, ClipEntry::FromGeometry(geometry, fillState.ctm));
  // The mask of the fill is around the whole pattern already; an uncoloured cell fills and strokes
  // in the fill's colour, a coloured one starts from black.
  fillState.softMask = nullptr;
  if (uncoloured) {
    fillState.strokePaint.SetColorSpace(fillState.fill.colorSpace);
    fillState.strokePaint.color = fillState.fill.color;
  }
  for (PaintParams* paint : {&fillState.fill, &fillState.strokePaint}) {
    paint->pattern = nullptr;
    paint->brush.Reset();
    if (!uncoloured) {
      paint->SetColorSpace(ISmartPtr<PDF::ICSTransformer>(StandardColorSpace(PDF::FamilyDeviceGray)));
      const float black = 0;
      paint->SetColor(&black, 1);
    }
  }
  uint64_t cells = 0;
  try {
    for (double j = j0; j <= j1; ++j) {
      for (double i = i0; i <= i1; ++i) {
        const D2D1_MATRIX_3X2_F cell = D2D1::Multiply(
            D2D1::TranslationMatrix(static_cast<float>(i * u), static_cast<float>(j * v)), p);
        Save();
        PDFGraphicsState& cellState = *m_states.current;
        cellState.ctm = cell;
        cellState.Concat(dc, D2D1::IdentityMatrix());
        cellState.AddClip(dc, ClipEntry::FromRect(RectToD2D(box), cell));
        m_patternBase = cell;
        RunContentAtOnce(MakeRef<RenderContext>(content, resources, cell, static_cast<int32_t>(m_states.Depth()),
                                                nullptr),
                         key);
        m_patternBase = base;
        Restore();
        ++cells;
      }
    }
  } catch (...) {
    m_patternBase = base;
    m_states.RestoreTo(dc, m_states.Depth() - 1);
    throw;
  }
  AddWeight(cells);
  Restore();
  return true;
}

void CD2DRendererPDF::SetSoftMask(PDF::IObject* value) {
  PDFGraphicsState& state = *m_states.current;
  if (PDF::IDictionary* mask = DictionaryOf(value)) {
    const D2D1_RECT_F visible = VisibleDeviceRect(m_deviceContext.Get(), m_pageClip);
    const tq_rect clip(visible.left, visible.top, std::max(0.0f, visible.right - visible.left),
                       std::max(0.0f, visible.bottom - visible.top));
    D2D1_MATRIX_3X2_F transform;
    m_deviceContext->GetTransform(&transform);
    const auto same = [&](const MaskCacheEntry& e) {
      return e.mask == mask && std::memcmp(&e.transform, &transform, sizeof transform) == 0 &&
             std::memcmp(&e.visible, &visible, sizeof visible) == 0;
    };
    if (auto hit = std::find_if(m_maskCache.begin(), m_maskCache.end(), same); hit != m_maskCache.end()) {
      state.softMask = hit->softMask;
      return;
    }
    ISmartPtr<D2DSMask> created = D2DSMask::Create(m_deviceContext.Get(), mask, CurrentResources(), this, clip);
    // A group that is being drawn already (a mask that reaches itself) leaves the mask as it is.
    if (!created) return;
    state.softMask = created;
    if (m_maskCache.size() >= kMaxCachedMasks) m_maskCache.erase(m_maskCache.begin());
    m_maskCache.push_back({mask, transform, visible, created});
    // The group's operators count against the block like the operators of the page.
    if (PDF::CXOForm* group = PDF::CXOForm::FromStream(mask->GetStream("G")))
      if (PDF::Content::IContentStream* content = group->GetContentStream()) AddWeight(content->GetOperators()->Count());
    return;
  }
  if (value && value->GetType() == PDF::ObjectName && static_cast<PDF::IName*>(value)->GetValue() == "None")
    state.softMask = nullptr;
}

bool CD2DRendererPDF::DrawTransparencyGroup(PDF::IXOForm* form) {
  PDFGraphicsState& state = *m_states.current;
  PDF::IDictionary* dictionary = form ? form->GetDictionary() : nullptr;
  PDF::IDictionary* group = dictionary ? dictionary->GetDictionary("Group") : nullptr;
  PDF::IName* subtype = group ? group->GetName("S") : nullptr;
  if (!subtype || subtype->GetValue() != "Transparency") return false;
  const float opacity = state.fill.EffectiveOpacity();
  if (!(opacity < 1) && state.blendMode == -1 && !state.softMask) return false;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  // A group that reaches itself is drawn once: the inner call finds it in use and skips it.
  CContentInUseScope inUse(m_inUse.Get(), dictionary);
  if (!inUse.Entered()) return true;
  SyncBlendMode();
  tq_rect box{};
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  const D2D1_MATRIX_3X2_F toDevice = D2D1::Multiply(MatrixToD2D(formMatrix), state.ctm);
  if (!form->GetBBox(box) || !IsFinite(toDevice)) return true;
  // The group is drawn once, isolated, into a bitmap over the visible part of its box, and that
  // bitmap is composited with the opacity, the soft mask and the blend mode.
  D2D1_RECT_F area = Intersection(TransformRectF(RectToD2D(box), toDevice), VisibleDeviceRect(dc, m_pageClip));
  if (!IsFinite(area) || IsEmpty(area)) return true;
  area = {std::floor(area.left), std::floor(area.top), std::ceil(area.right), std::ceil(area.bottom)};
  if (KeepsVectors(dc) && DrawVectorGroup(form, group, box, area, opacity)) return true;
  float dpiX = 96, dpiY = 96;
  dc->GetDpi(&dpiX, &dpiY);
  const double w = area.right - area.left, h = area.bottom - area.top;
  const uint32_t limit = std::max<uint32_t>(1, std::min(kMaxGroupSize, dc->GetMaximumBitmapSize()));
  const auto pixels = [&](double dips, float dpi) {
    return static_cast<uint32_t>(std::clamp(std::ceil(dips * dpi / 96 - 0.001), 1.0, static_cast<double>(limit)));
  };
  const uint32_t width = pixels(w, dpiX), height = pixels(h, dpiY);
  const float groupDpiX = static_cast<float>(width / w * 96), groupDpiY = static_cast<float>(height / h * 96);
  const tq_matrix placement =
      D2DMatrixToDoubles(D2D1::Multiply(toDevice, D2D1::TranslationMatrix(-area.left, -area.top)));
  try {
    ISmartPtr<CD2DBitmapContext> offscreen = CreateOffscreenContext(dc, width, height, groupDpiX, groupDpiY);
    RenderNested(offscreen.Get(), this, form, CurrentResources(), &placement, 1, box, nullptr, true,
                 &state.fill, &state.strokePaint);
    TComPtr<ID2D1Bitmap> bitmap = BitmapFromWicBitmap(dc, offscreen->GetWICBitmap(), 1, 1);
    if (PDF::Content::IContentStream* content = form->GetContentStream())
      AddWeight(content->GetOperators()->Count());
    if (!bitmap) return true;
    LayerScope maskScope(dc, state.softMask.Get(), &area);
    TransformScope device(dc);
    device.Set(D2D1::IdentityMatrix());
    dc->DrawBitmap(bitmap.Get(), &area, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  } catch (const IException& e) {
    if (e.GetCode() == ErrorBreakProcessing) throw;
    AddStatus(DrawStatusMask);
    return true;
  }
  FlushPainted(&area);
  return true;
}

bool CD2DRendererPDF::DrawVectorGroup(PDF::IXOForm* form, PDF::IDictionary* group, const tq_rect& box,
                                      const D2D1_RECT_F& area, float opacity) {
  // A knockout group composes each of its objects with the group's backdrop, not with one
  // another, which a layer cannot do.
  PDFGraphicsState& outer = *m_states.current;
  PDF::IObject* knockout = group->GetResolved("K");
  if (knockout && knockout->GetType() == PDF::ObjectBoolean &&
      static_cast<PDF::IBoolean*>(knockout)->GetValue())
    return false;
  PDF::Content::IContentStream* content = form->GetContentStream();
  if (!content || content->GetOperators()->Count() == 0) return true;
  PDF::IResources* resources = form->GetResources(false);
  if (!resources) resources = CurrentResources();
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  const D2D1_MATRIX_3X2_F base = m_patternBase;
  // The group starts isolated, as the bitmap does: transparent, in the Normal mode, opaque and
  // unmasked; what it holds is composed once with the opacity and the mode when the layer ends.
  BlendLayerScope layer(dc, VectorBlendMode(), opacity, &area);
  // The soft mask inside the blended layer: masking the group's colours before they blend is
  // masking the blend, as for any object.
  LayerScope maskScope(dc, outer.softMask.Get(), &area);
  const uint32_t depth = static_cast<uint32_t>(m_states.Depth());
  Save();
  // Back to the state of the Do, whose clips were pushed inside the layer's: they go first.
  const auto leave = [&] {
    m_patternBase = base;
    m_states.RestoreTo(dc, depth);
    m_suppressed = (m_flags & RenderFlagSkipBlendModes) && m_states.current->blendMode != Blender::kNormal;
  };
  try {
    PDFGraphicsState& state = *m_states.current;
    state.blendMode = Blender::kNormal;
    state.softMask = nullptr;
    state.fill.groupOpacity = 1;
    state.strokePaint.groupOpacity = 1;
    state.fill.SetAlpha(1);
    state.strokePaint.SetAlpha(1);
    state.Concat(dc, MatrixToD2D(formMatrix));
    const D2D1_RECT_F rect = RectToD2D(box);
    if (D2DMatrixToDoubles(state.ctm).IsRightAngleRotation()) {
      state.AddClip(dc, ClipEntry::FromRect(rect, state.ctm));
    } else {
      TComPtr<ID2D1RectangleGeometry> clip;
      if (SUCCEEDED(m_factory->CreateRectangleGeometry(rect, clip.ReleaseAndGetAddressOf())))
        state.AddClip(dc, ClipEntry::FromGeometry(clip.Get(), state.ctm));
    }
    m_patternBase = state.ctm;
    RunContentAtOnce(
        MakeRef<RenderContext>(content, resources, base, static_cast<int32_t>(m_states.Depth()), nullptr),
        nullptr);
  } catch (const IException& e) {
    leave();
    if (e.GetCode() == ErrorBreakProcessing) throw;
    AddStatus(DrawStatusContent);
    return true;
  } catch (...) {
    leave();
    throw;
  }
  leave();
  return true;
}

}  // namespace TQ::Graphics
