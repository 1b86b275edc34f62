// The render target of the drawing stand-in: one Cairo context per drawing pass over the target's
// pixel store, the world transform kept here (Cairo's own matrix stays the identity; geometry
// reaches Cairo in device pixels), one stack of clips and layers, and the brushes, bitmaps,
// effects and meshes drawn through it.

#include "platform/d2d/render_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/mesh_rasterizer.h"

namespace TQ::Platform::D2D {
namespace {

constexpr size_t kMaskCacheSize = 8;
// Bytes of coverage the mask cache keeps at most.
constexpr uint64_t kMaskCacheBytes = uint64_t{64} << 20;

// Bounds larger than this are taken as "no bounds".
constexpr float kUnbounded = 1e37f;

struct DevicePoint {
  double x, y;
};

// The polygon clipped to the guard band (Sutherland-Hodgman against each side).
std::vector<DevicePoint> ClipToGuardBand(std::vector<DevicePoint> polygon) {
  const double limit = kDeviceGuardBand;
  for (int side = 0; side < 4 && !polygon.empty(); ++side) {
    auto inside = [&](const DevicePoint& p) {
      switch (side) {
        case 0:
          return p.x >= -limit;
        case 1:
          return p.x <= limit;
        case 2:
          return p.y >= -limit;
        default:
          return p.y <= limit;
      }
    };
    auto cross = [&](const DevicePoint& a, const DevicePoint& b) {
      double edge = (side == 0 || side == 2) ? -limit : limit;
      if (side < 2) {
        double t = (edge - a.x) / (b.x - a.x);
        return DevicePoint{edge, a.y + (b.y - a.y) * t};
      }
      double t = (edge - a.y) / (b.y - a.y);
      return DevicePoint{a.x + (b.x - a.x) * t, edge};
    };
    std::vector<DevicePoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const DevicePoint& current = polygon[i];
      const DevicePoint& previous = polygon[(i + polygon.size() - 1) % polygon.size()];
      if (inside(current)) {
        if (!inside(previous)) out.push_back(cross(previous, current));
        out.push_back(current);
      } else if (inside(previous)) {
        out.push_back(cross(previous, current));
      }
    }
    polygon = std::move(out);
  }
  return polygon;
}

bool CompositeOperator(D2D1_COMPOSITE_MODE mode, cairo_operator_t* op) {
  switch (mode) {
    case D2D1_COMPOSITE_MODE_SOURCE_OVER:
      *op = CAIRO_OPERATOR_OVER;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_OVER:
      *op = CAIRO_OPERATOR_DEST_OVER;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_IN:
      *op = CAIRO_OPERATOR_IN;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_IN:
      *op = CAIRO_OPERATOR_DEST_IN;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_OUT:
      *op = CAIRO_OPERATOR_OUT;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_OUT:
      *op = CAIRO_OPERATOR_DEST_OUT;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_ATOP:
      *op = CAIRO_OPERATOR_ATOP;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_ATOP:
      *op = CAIRO_OPERATOR_DEST_ATOP;
      return true;
    case D2D1_COMPOSITE_MODE_XOR:
      *op = CAIRO_OPERATOR_XOR;
      return true;
    case D2D1_COMPOSITE_MODE_PLUS:
      *op = CAIRO_OPERATOR_ADD;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_COPY:
    case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY:
      *op = CAIRO_OPERATOR_SOURCE;
      return true;
    default:
      return false;
  }
}

bool SameMatrix(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

CRenderTarget::~CRenderTarget() {
  if (m_record && m_drawing) --m_record->openPasses;
  if (m_cr) {
    while (!m_stack.empty()) {
      PopEntry(m_stack.back(), -1);
      m_stack.pop_back();
    }
    cairo_destroy(m_cr);
    ClipChanged();
  }
  for (auto& cached : m_masks) cairo_surface_destroy(cached.mask);
}

D2D1_RECT_F CRenderTarget::DeviceBox(const D2D1_RECT_F& r) const {
  const cairo_matrix_t toDevice = WorldToDevice();
  DevicePoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (auto& p : corners) {
    cairo_matrix_transform_point(&toDevice, &p.x, &p.y);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
}

void CRenderTarget::AddQuad(const D2D1_RECT_F& r, const cairo_matrix_t& toDevice) {
  DevicePoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  bool inside = true;
  for (auto& p : corners) {
    cairo_matrix_transform_point(&toDevice, &p.x, &p.y);
    inside = inside && std::fabs(p.x) <= kDeviceGuardBand && std::fabs(p.y) <= kDeviceGuardBand;
  }
  if (inside) {
    cairo_move_to(m_cr, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(m_cr, corners[i].x, corners[i].y);
    cairo_close_path(m_cr);
    return;
  }
  std::vector<DevicePoint> points = ClipToGuardBand({corners, corners + 4});
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      cairo_move_to(m_cr, points[i].x, points[i].y);
    } else {
      cairo_line_to(m_cr, points[i].x, points[i].y);
    }
  }
  cairo_close_path(m_cr);
}

// Passes.

void CRenderTarget::BeginDraw() {
  if (m_drawing) {
    Fail(D2DERR_WRONG_STATE);
    return;
  }
  if (m_record && m_record->Closed()) {
    // A closed list takes no more drawing.
    Fail(D2DERR_WRONG_STATE);
    return;
  }
  m_drawing = true;
  if (m_record) ++m_record->openPasses;
  if (CPixelStore* store = Store()) {
    // A page that begins with a clear of the whole target never pays for clearing reused memory.
    m_storeOwesClear = store->OwesClear();
    m_cr = cairo_create(store->SurfaceOwingClear());
    ClipChanged();
    CheckCairo();
  } else if (CSurfaceImage* surface = SurfaceImage()) {
    m_cr = cairo_create(surface->Surface());
    ClipChanged();
    CheckCairo();
  }
}

HRESULT CRenderTarget::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  GetTags(tag1, tag2);
  if (!m_drawing) {
    HRESULT pending = FAILED(m_error) ? m_error : D2DERR_WRONG_STATE;
    m_error = S_OK;
    return pending;
  }
  if (!m_stack.empty()) Fail(D2DERR_PUSH_POP_UNBALANCED);
  if (m_record && !m_recordStack.empty()) {
    // What was pushed and left open is closed in the list as well, so that it replays balanced.
    Fail(D2DERR_PUSH_POP_UNBALANCED);
    while (!m_recordStack.empty()) {
      const bool layer = m_recordStack.back();
      m_recordStack.pop_back();
      m_record->Add(m_world, m_antialias, m_textAntialias, [layer](ID2D1DeviceContext* target) {
        if (layer) {
          target->PopLayer();
        } else {
          target->PopAxisAlignedClip();
        }
      });
    }
  }
  if (m_cr) {
    // What was drawn inside layers left open stays, composed as their pops would have done.
    while (!m_stack.empty()) {
      PopEntry(m_stack.back(), -1);
      m_stack.pop_back();
    }
    CheckCairo();
    cairo_surface_flush(cairo_get_target(m_cr));
    cairo_destroy(m_cr);
    ClipChanged();
    m_cr = nullptr;
  }
  if (m_record) --m_record->openPasses;
  m_drawing = false;
  HRESULT result = m_error;
  m_error = S_OK;
  CPixelStore* store = Store();
  if ((store && store->DeviceRemoved())) result = D2DERR_RECREATE_TARGET;
  if (HRESULT fault = TakeStandInFault(StandInCall::EndDraw); FAILED(fault)) result = fault;
  return result;
}

void CRenderTarget::SetTarget(ID2D1Image* image) {
  if (m_drawing) {
    Fail(D2DERR_WRONG_STATE);
    return;
  }
  auto* list = dynamic_cast<CCommandList*>(image);
  if ((image && !dynamic_cast<CBitmap*>(image) && !list && !dynamic_cast<CSurfaceImage*>(image)) ||
      (list && list->Closed())) {
    Fail(E_INVALIDARG);
    return;
  }
  m_record = list;
  m_recordStack.clear();
  m_target = image;
}

// Clips and layers.

void CRenderTarget::PushAxisAlignedClip(const D2D1_RECT_F& r, D2D1_ANTIALIAS_MODE antialiasMode) {
  if (Record([r, antialiasMode](ID2D1DeviceContext* target) {
        target->PushAxisAlignedClip(r, antialiasMode);
      })) {
    if (m_drawing) RecordPush(false);
    return;
  }
  if (!Ready()) return;
  cairo_save(m_cr);
  ClipChanged();
  m_stack.push_back(Entry{});
  if (!IsFinite(r) || !WorldOk()) {
    ClipOutEverything();
    CheckCairo();
    return;
  }
  // Under a rotation or skew the clip is the rectangle's device bounding box.
  cairo_matrix_t toDevice = WorldToDevice();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int corner = 0; corner < 4; ++corner) {
    double x = (corner & 1) ? r.right : r.left, y = (corner & 2) ? r.bottom : r.top;
    cairo_matrix_transform_point(&toDevice, &x, &y);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  auto clamp = [](double v) { return std::clamp(v, -kDeviceGuardBand, kDeviceGuardBand); };
  cairo_set_antialias(m_cr, CairoAntialias(antialiasMode));
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, clamp(x0), clamp(y0), clamp(x1) - clamp(x0), clamp(y1) - clamp(y0));
  cairo_clip(m_cr);
  ClipChanged();
  CheckCairo();
}

void CRenderTarget::PushLayer(const D2D1_LAYER_PARAMETERS& p, ID2D1Layer* layer) {
  if (m_record) {
    // The list keeps the mask and a copy of the opacity brush; the layer object is the replaying
    // target's business.
    TComPtr<ID2D1Geometry> mask(p.geometricMask);
    TComPtr<ID2D1Brush> opacityBrush = CopyBrush(p.opacityBrush);
    const bool foreignBrush = p.opacityBrush && !opacityBrush;
    if (Record([p, mask, opacityBrush, foreignBrush](ID2D1DeviceContext* target) {
          D2D1_LAYER_PARAMETERS kept = p;
          kept.geometricMask = mask.Get();
          kept.opacityBrush = opacityBrush.Get();
          // A brush of no known kind lets nothing through, as it would on a target.
          if (foreignBrush) kept.opacity = 0;
          target->PushLayer(kept, nullptr);
        }) &&
        m_drawing)
      RecordPush(true);
    return;
  }
  if (!Ready()) return;
  auto* layerObject = layer ? dynamic_cast<CLayer*>(layer) : nullptr;
  cairo_save(m_cr);
  ClipChanged();
  m_stack.push_back(Entry{});
  Entry& entry = m_stack.back();
  entry.layer = true;
  if (layer && !layerObject) {
    Fail(E_INVALIDARG);
    ClipOutEverything();
    return;
  }
  if (layerObject) {
    if (layerObject->inUse) {
      Fail(D2DERR_LAYER_ALREADY_IN_USE);
      ClipOutEverything();
      return;
    }
    layerObject->inUse = true;
    entry.layerObject = layer;
  }
  cairo_matrix_t toDevice = WorldToDevice();
  D2D1_MATRIX_3X2_F maskToDevice = D2D1::Multiply(p.maskTransform, WorldToDeviceF());
  if (!IsOpacity(p.opacity) || !IsFinite(p.contentBounds) || !WorldOk() ||
      (p.geometricMask && !IsInvertible(maskToDevice))) {
    ClipOutEverything();
    CheckCairo();
    return;
  }
  // Content bounds, in world space at the time of the push.
  const D2D1_RECT_F& b = p.contentBounds;
  if (b.left > -kUnbounded || b.top > -kUnbounded || b.right < kUnbounded || b.bottom < kUnbounded) {
    D2D1_RECT_F bounded = {std::max(b.left, -kUnbounded), std::max(b.top, -kUnbounded),
                           std::min(b.right, kUnbounded), std::min(b.bottom, kUnbounded)};
    cairo_new_path(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    AddQuad(bounded, toDevice);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
    ClipChanged();
  }
  entry.opacity = p.opacity;
  entry.group = p.opacity < 1 || p.opacityBrush || (p.layerOptions & D2D1_LAYER_OPTIONS_GROUP);
  if (p.opacityBrush) {
    IBrushSource* source = BrushSourceOf(p.opacityBrush);
    entry.opacityMask = source ? source->MakePattern(toDevice, DeviceArea()) : nullptr;
    if (!entry.opacityMask) {
      // A brush that draws nothing lets nothing through.
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
  }
  if (p.geometricMask) {
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    cairo_new_path(m_cr);
    if (!AppendGeometryPath(m_cr, p.geometricMask, maskToDevice, &rule)) {
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
    cairo_set_fill_rule(m_cr, rule);
    if (!entry.group || !Store()) {
      // A mask alone is a clip; so is a group's on a surface that keeps vectors, where it stays
      // the path it is instead of coverage at the surface's resolution.
      cairo_set_antialias(m_cr, CairoAntialias(p.maskAntialiasMode));
      cairo_clip(m_cr);
      ClipChanged();
      CheckCairo();
      if (!entry.group) return;
      cairo_push_group(m_cr);
      ClipChanged();
      CheckCairo();
      return;
    }
    // The group covers the mask's extent only; the mask itself is applied at the pop.
    double x0, y0, x1, y1;
    cairo_fill_extents(m_cr, &x0, &y0, &x1, &y1);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
    cairo_clip(m_cr);
    ClipChanged();
    entry.mask = MaskFor(p.geometricMask, maskToDevice, p.maskAntialiasMode);
    if (!entry.mask) {
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
  }
  if (entry.group) cairo_push_group(m_cr);
  ClipChanged();
  CheckCairo();
}

// The geometric mask as 8-bit coverage over the part of the target it touches, kept for the next
// pushes of the same geometry under the same transform (the renderers pop and push their clips
// around every block).
cairo_surface_t* CRenderTarget::MaskFor(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                                        D2D1_ANTIALIAS_MODE antialias) {
  for (auto& cached : m_masks) {
    if (cached.geometry.Get() == geometry && cached.antialias == antialias &&
        SameMatrix(cached.toDevice, toDevice)) {
      cached.lastUse = ++m_maskClock;
      return cairo_surface_reference(cached.mask);
    }
  }
  const D2D1_SIZE_U size = TargetSize();
  cairo_t* cr = cairo_create(TargetSurface());
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  if (!AppendGeometryPath(cr, geometry, toDevice, &rule)) {
    cairo_destroy(cr);
    return nullptr;
  }
  double x0, y0, x1, y1;
  cairo_set_fill_rule(cr, rule);
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  int left = std::max(0, static_cast<int>(std::floor(x0)));
  int top = std::max(0, static_cast<int>(std::floor(y0)));
  int right = std::min(static_cast<int>(size.width), static_cast<int>(std::ceil(std::min(x1, 1e9))));
  int bottom = std::min(static_cast<int>(size.height), static_cast<int>(std::ceil(std::min(y1, 1e9))));
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, right - left), std::max(1, bottom - top));
  cairo_surface_set_device_offset(mask, -left, -top);
  cairo_t* maskCr = cairo_create(mask);
  cairo_set_antialias(maskCr, CairoAntialias(antialias));
  cairo_set_fill_rule(maskCr, rule);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_append_path(maskCr, path);
  cairo_path_destroy(path);
  cairo_fill(maskCr);
  bool ok = cairo_status(maskCr) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(maskCr);
  cairo_destroy(cr);
  if (!ok) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  // The oldest go while the cache is full in entries or in bytes; a mask larger than the byte
  // budget is not kept.
  auto bytesOf = [](cairo_surface_t* surface) {
    return uint64_t(cairo_image_surface_get_stride(surface)) *
           uint64_t(cairo_image_surface_get_height(surface));
  };
  const uint64_t bytes = bytesOf(mask);
  if (bytes > kMaskCacheBytes) return mask;
  uint64_t kept = bytes;
  for (const CachedMask& cached : m_masks) kept += bytesOf(cached.mask);
  while (!m_masks.empty() && (m_masks.size() >= kMaskCacheSize || kept > kMaskCacheBytes)) {
    auto oldest =
        std::min_element(m_masks.begin(), m_masks.end(),
                         [](const CachedMask& a, const CachedMask& b) { return a.lastUse < b.lastUse; });
    kept -= bytesOf(oldest->mask);
    cairo_surface_destroy(oldest->mask);
    m_masks.erase(oldest);
  }
  m_masks.push_back({TComPtr<ID2D1Geometry>(geometry), toDevice, antialias, mask, ++m_maskClock});
  return cairo_surface_reference(mask);
}

void CRenderTarget::Pop(bool layer, int blendMode) {
  if (m_record) {
    if (!m_drawing) {
      Fail(D2DERR_WRONG_STATE);
      return;
    }
    if (!RecordPop(layer)) return;
    Record([layer, blendMode](ID2D1DeviceContext* target) {
      if (!layer) {
        target->PopAxisAlignedClip();
      } else if (blendMode >= 0) {
        target->PopLayerWithBlend(static_cast<D2D1_BLEND_MODE>(blendMode));
      } else {
        target->PopLayer();
      }
    });
    return;
  }
  if (!Ready()) return;
  if (m_stack.empty() || m_stack.back().layer != layer) {
    Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  if (blendMode >= 0 && (!BlendOperator(static_cast<uint32_t>(blendMode), &op) || !m_stack.back().group)) {
    // The content was drawn straight onto the target, or the mode is not drawn: plain pop.
    Fail(D2DERR_WRONG_STATE);
    blendMode = -1;
  }
  const bool group = m_stack.back().group, drawnAll = m_stack.back().drawnAll;
  double drawn[4];
  std::copy_n(m_stack.back().drawn, 4, drawn);
  PopEntry(m_stack.back(), blendMode);
  m_stack.pop_back();
  // What a group composed counts as drawn into the group around it.
  if (group && drawnAll) {
    NoteDrawnAll();
  } else if (group && drawn[0] <= drawn[2]) {
    NoteDrawn(drawn[0], drawn[1], drawn[2], drawn[3]);
  }
}

void CRenderTarget::RestateOperator() {
  // Cairo's PDF surface writes a blend mode once and takes it as set until it writes another, also
  // across the restores of the graphics state that its clip changes write, after which the page
  // is back in Normal: a second object under the same mode would be composed normally. A speck
  // under Normal that no one can see, inside the clip, makes it write the mode again.
  double x0, y0, x1, y1;
  cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
  if (!(x0 < x1) || !(y0 < y1)) return;
  cairo_save(m_cr);
  cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(m_cr, 0, 0, 0, 1.0 / 128);
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, x0, y0, 1.0 / 32, 1.0 / 32);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
}

void CRenderTarget::PopEntry(Entry& entry, int blendMode) {
  // Outside the box of what was drawn the group is clear, which composes to nothing whatever the
  // mode: only the box is composed.
  const bool boxed = entry.group && !entry.drawnAll;
  if (boxed && !(entry.drawn[0] <= entry.drawn[2] && entry.drawn[1] <= entry.drawn[3])) {
    cairo_pattern_destroy(cairo_pop_group(m_cr));
    ClipChanged();
  } else if (entry.group) {
    if (boxed) {
      cairo_new_path(m_cr);
      cairo_rectangle(m_cr, std::floor(entry.drawn[0]) - 1, std::floor(entry.drawn[1]) - 1,
                      std::ceil(entry.drawn[2]) - std::floor(entry.drawn[0]) + 2,
                      std::ceil(entry.drawn[3]) - std::floor(entry.drawn[1]) + 2);
      cairo_clip(m_cr);
      ClipChanged();
    }
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    if (entry.mask) {
      cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source_surface(m_cr, entry.mask, 0, 0);
      cairo_paint(m_cr);
    }
    // A surface that keeps vectors takes an opacity mask as a mask of its own: composited into
    // the group, it would turn the group into an image of the surface's resolution.
    const bool ownMask = entry.opacityMask && !Store();
    if (entry.opacityMask && !ownMask) {
      cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source(m_cr, entry.opacityMask);
      cairo_paint(m_cr);
    }
    cairo_pop_group_to_source(m_cr);
    if (ownMask) {
      cairo_push_group(m_cr);
      cairo_mask(m_cr, entry.opacityMask);
      cairo_pop_group_to_source(m_cr);
    }
    ClipChanged();
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (blendMode >= 0) BlendOperator(static_cast<uint32_t>(blendMode), &op);
    if (op != CAIRO_OPERATOR_OVER && !Store()) RestateOperator();
    cairo_set_operator(m_cr, op);
    if (boxed) {
      // The clip set inside the group went with it: the box again, on the target.
      cairo_new_path(m_cr);
      cairo_rectangle(m_cr, std::floor(entry.drawn[0]) - 1, std::floor(entry.drawn[1]) - 1,
                      std::ceil(entry.drawn[2]) - std::floor(entry.drawn[0]) + 2,
                      std::ceil(entry.drawn[3]) - std::floor(entry.drawn[1]) + 2);
      cairo_clip(m_cr);
      ClipChanged();
    }
    cairo_paint_with_alpha(m_cr, entry.opacity);
  }
  cairo_restore(m_cr);
  ClipChanged();
  if (entry.mask) cairo_surface_destroy(entry.mask);
  if (entry.opacityMask) cairo_pattern_destroy(entry.opacityMask);
  entry.mask = nullptr;
  entry.opacityMask = nullptr;
  if (auto* layerObject = dynamic_cast<CLayer*>(entry.layerObject.Get())) layerObject->inUse = false;
  CheckCairo();
}

void CRenderTarget::Clear(const D2D1_COLOR_F* color) {
  D2D1_COLOR_F c = color ? *color : D2D1_COLOR_F{0, 0, 0, 0};
  if (Record([c](ID2D1DeviceContext* target) { target->Clear(&c); })) return;
  // Without a clip or layer, the clear writes every pixel of the store: what the reused memory
  // held does not matter.
  if (m_storeOwesClear && m_drawing && m_cr && m_stack.empty() && IsFinite(c)) {
    CPixelStore* store = Store();
    if (store && cairo_get_target(m_cr) == store->SurfaceOwingClear()) {
      store->Overwritten();
      m_storeOwesClear = false;
    }
  }
  if (!Ready()) return;
  if (!IsFinite(c)) return;
  c = Clamped(c);
  NoteDrawnAll();
  // Nothing or opaque white over a whole image without a clip: every byte of it takes one value,
  // which the C library writes faster than Cairo's fill.
  const bool white = c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1;
  const bool none = c.a == 0;
  cairo_surface_t* whole = cairo_get_target(m_cr);
  if ((white || none) && m_stack.empty() && whole == cairo_get_group_target(m_cr) &&
      cairo_surface_get_type(whole) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(whole) == CAIRO_FORMAT_ARGB32) {
    cairo_surface_flush(whole);
    if (unsigned char* pixels = cairo_image_surface_get_data(whole)) {
      const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(whole)) *
                           static_cast<size_t>(cairo_image_surface_get_height(whole));
      std::memset(pixels, white ? 0xFF : 0, bytes);
      cairo_surface_mark_dirty(whole);
      CheckCairo();
      return;
    }
  }
  cairo_save(m_cr);
  ClipChanged();
  cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
  ClipChanged();
  CheckCairo();
}

// Shapes.

void CRenderTarget::FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) {
  if (m_record) {
    TComPtr<ID2D1Brush> kept = CopyBrush(brush);
    Record([rect, kept](ID2D1DeviceContext* target) { target->FillRectangle(rect, kept.Get()); });
    return;
  }
  if (!Ready() || !IsFinite(rect) || !WorldOk()) return;
  const D2D1_RECT_F drawn = DeviceBox(rect);
  if (!SetSource(brush, nullptr, &drawn)) return;
  cairo_new_path(m_cr);
  AddQuad(rect, WorldToDevice());
  FillPath(CAIRO_FILL_RULE_WINDING, nullptr);
}

void CRenderTarget::DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, float width,
                                  ID2D1StrokeStyle* style) {
  if (!Drawing()) return;
  TComPtr<ID2D1RectangleGeometry> geometry;
  HRESULT made = CreateRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush, float width,
                                         ID2D1StrokeStyle* style) {
  if (!Drawing()) return;
  TComPtr<ID2D1RoundedRectangleGeometry> geometry;
  HRESULT made = CreateRoundedRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush) {
  if (!Drawing()) return;
  TComPtr<ID2D1RoundedRectangleGeometry> geometry;
  HRESULT made = CreateRoundedRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  FillMade(made, geometry.Get(), brush);
}

void CRenderTarget::DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, float width,
                                ID2D1StrokeStyle* style) {
  if (!Drawing()) return;
  TComPtr<ID2D1EllipseGeometry> geometry;
  HRESULT made = CreateEllipseGeometry(Factory(), ellipse, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) {
  if (!Drawing()) return;
  TComPtr<ID2D1EllipseGeometry> geometry;
  HRESULT made = CreateEllipseGeometry(Factory(), ellipse, geometry.ReleaseAndGetAddressOf());
  FillMade(made, geometry.Get(), brush);
}

void CRenderTarget::DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, float width,
                             ID2D1StrokeStyle* style) {
  if (!Drawing() || !IsFinite(point0) || !IsFinite(point1)) return;
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(CreatePathGeometry(Factory(), path.ReleaseAndGetAddressOf()))) return;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) return;
  sink->BeginFigure(point0, D2D1_FIGURE_BEGIN_HOLLOW);
  sink->AddLine(point1);
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  DrawGeometry(path.Get(), brush, width, style);
}

void CRenderTarget::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float width,
                                 ID2D1StrokeStyle* style) {
  if (m_record) {
    TComPtr<ID2D1Geometry> shape(geometry);
    TComPtr<ID2D1Brush> kept = CopyBrush(brush);
    TComPtr<ID2D1StrokeStyle> keptStyle(style);
    Record([shape, kept, width, keptStyle](ID2D1DeviceContext* target) {
      target->DrawGeometry(shape.Get(), kept.Get(), width, keptStyle.Get());
    });
    return;
  }
  if (!Ready() || !geometry || !std::isfinite(width) || width < 0 || !WorldOk()) return;
  IBrushSource* source = nullptr;
  if (!SetSource(brush, &source)) return;
  D2D1_COLOR_F colour;
  bool tooLarge = false;
  if (m_antialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE && source->SolidColour(&colour) &&
      StrokeByCoverage(geometry, width, style, colour, tooLarge)) {
    CheckCairo();
    return;
  }
  if (tooLarge) {
    // The general route would outline it the same way.
    Fail(E_OUTOFMEMORY);
    return;
  }
  NoteDrawnAll();
  cairo_new_path(m_cr);
  // A stroke that cannot be drawn at all is a failure of the pass, never a silent success.
  if (!StrokeGeometry(m_cr, geometry, WorldToDeviceF(), width, style, &tooLarge) && tooLarge)
    Fail(E_OUTOFMEMORY);
  cairo_new_path(m_cr);
  CheckCairo();
}

void CRenderTarget::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) {
  if (m_record) {
    TComPtr<ID2D1Geometry> shape(geometry);
    TComPtr<ID2D1Brush> kept = CopyBrush(brush);
    TComPtr<ID2D1Brush> keptOpacity = CopyBrush(opacityBrush);
    Record([shape, kept, keptOpacity](ID2D1DeviceContext* target) {
      target->FillGeometry(shape.Get(), kept.Get(), keptOpacity.Get());
    });
    return;
  }
  if (!Ready() || !geometry || !WorldOk()) return;
  // A brush that reads the device area reads only the geometry's box of it.
  D2D1_RECT_F bounds = {0, 0, 0, 0};
  IBrushSource* reader = brush ? BrushSourceOf(brush) : nullptr;
  const bool bounded = reader && reader->NeedsDeviceArea() &&
                       SUCCEEDED(geometry->GetBounds(nullptr, &bounds)) && bounds.left <= bounds.right &&
                       bounds.top <= bounds.bottom;
  if (bounded) bounds = DeviceBox(bounds);
  if (!SetSource(brush, nullptr, bounded ? &bounds : nullptr)) return;
  // Runs of glyphs in a plain colour come from their cached coverage.
  D2D1_COLOR_F colour;
  if (!opacityBrush && m_antialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE &&
      BrushSourceOf(brush)->SolidColour(&colour) && FillGlyphRun(geometry, colour)) {
    CheckCairo();
    return;
  }
  // A shape that would keep the scan converter busy for seconds is left undrawn, and the pass
  // reports it, as it does a stroke too large to outline.
  double left = 0, top = 0, right = 0, bottom = 0;
  cairo_clip_extents(m_cr, &left, &top, &right, &bottom);
  if (!FillWithinWork(geometry, WorldToDeviceF(), top, bottom)) {
    Fail(E_OUTOFMEMORY);
    return;
  }
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  cairo_new_path(m_cr);
  if (!AppendGeometryPath(m_cr, geometry, WorldToDeviceF(), &rule)) {
    cairo_new_path(m_cr);
    CheckCairo();
    return;
  }
  FillPath(rule, opacityBrush);
}

// Bitmaps, images and meshes.

cairo_pattern_t* CRenderTarget::BitmapPattern(CBitmap* bitmap, double originX, double originY,
                                              cairo_filter_t filter) {
  cairo_matrix_t pixelToWorld;
  cairo_matrix_init(&pixelToWorld, 96.0 / bitmap->DpiX(), 0, 0, 96.0 / bitmap->DpiY(), originX, originY);
  cairo_matrix_t deviceToPixel = Multiply(pixelToWorld, WorldToDevice());
  if (cairo_matrix_invert(&deviceToPixel) != CAIRO_STATUS_SUCCESS || !ImageMatrixFits(deviceToPixel))
    return nullptr;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap->PixelStore()->Surface());
  cairo_pattern_set_matrix(pattern, &deviceToPixel);
  cairo_pattern_set_filter(pattern, filter);
  return pattern;
}

bool CRenderTarget::CoverOwedStore(ID2D1Bitmap* bitmapInterface, const D2D1_RECT_F* destination, float opacity,
                                   const D2D1_RECT_F* source) {
  if (!m_drawing || !m_cr || !m_stack.empty() || opacity != 1) return false;
  CPixelStore* target = Store();
  auto* bitmap = dynamic_cast<CBitmap*>(bitmapInterface);
  if (!target || !bitmap || cairo_get_target(m_cr) != target->SurfaceOwingClear()) return false;
  CPixelStore* store = bitmap->PixelStore();
  if (!store || store == target || store->Format() != DXGI_FORMAT_B8G8R8A8_UNORM ||
      target->Format() != DXGI_FORMAT_B8G8R8A8_UNORM || store->Width() != target->Width() ||
      store->Height() != target->Height()) {
    return false;
  }
  // Pixel for pixel, unscaled and unmoved.
  const cairo_matrix_t toDevice = WorldToDevice();
  if (toDevice.xx != 1 || toDevice.yy != 1 || toDevice.xy != 0 || toDevice.yx != 0 || toDevice.x0 != 0 ||
      toDevice.y0 != 0) {
    return false;
  }
  const float width = static_cast<float>(store->Width()), height = static_cast<float>(store->Height());
  const D2D1_SIZE_F dipSize = bitmap->GetSize();
  const D2D1_RECT_F whole{0, 0, width, height};
  auto isWhole = [&](const D2D1_RECT_F& r) {
    return r.left == whole.left && r.top == whole.top && r.right == whole.right && r.bottom == whole.bottom;
  };
  if (source && !isWhole(*source)) return false;
  if (destination ? !isWhole(*destination) : (dipSize.width != width || dipSize.height != height)) return false;
  // Only opaque pixels hide what lies under them.
  const uint8_t* data = store->Data();
  const size_t stride = store->Stride();
  // A row's pixels are and-ed together, two to a word in four lanes, before the alphas are looked
  // at: no branch per pixel, and the check runs once per picture shown.
  const size_t rowBytes = size_t{store->Width()} * 4;
  for (uint32_t y = 0; y < store->Height(); ++y) {
    const uint8_t* row = data + y * stride;
    uint64_t all[4] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
    size_t at = 0;
    for (; at + 32 <= rowBytes; at += 32) {
      uint64_t words[4];
      std::memcpy(words, row + at, sizeof words);
      all[0] &= words[0], all[1] &= words[1], all[2] &= words[2], all[3] &= words[3];
    }
    for (; at < rowBytes; at += 4) {
      uint32_t pixel;
      std::memcpy(&pixel, row + at, sizeof pixel);
      all[0] &= pixel | 0xFFFFFFFF00000000u;
    }
    const uint64_t both = all[0] & all[1] & all[2] & all[3];
    if ((both >> 56) != 0xFFu || ((both >> 24) & 0xFFu) != 0xFFu) return false;
  }
  target->Overwritten();
  m_storeOwesClear = false;
  return true;
}

void CRenderTarget::DrawBitmap(ID2D1Bitmap* bitmapInterface, const D2D1_RECT_F* destination, float opacity,
                               D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source) {
  if (m_record) {
    TComPtr<ID2D1Bitmap> kept(bitmapInterface);
    const bool hasDestination = destination != nullptr, hasSource = source != nullptr;
    const D2D1_RECT_F dst = destination ? *destination : D2D1_RECT_F{},
                      src = source ? *source : D2D1_RECT_F{};
    Record([=](ID2D1DeviceContext* target) {
      target->DrawBitmap(kept.Get(), hasDestination ? &dst : nullptr, opacity, interpolation,
                         hasSource ? &src : nullptr);
    });
    return;
  }
  // An opaque picture laid one to one over the whole target replaces it: copied, not blended.
  const bool opaqueCover = m_storeOwesClear && CoverOwedStore(bitmapInterface, destination, opacity, source);
  if (!Ready() || !WorldOk() || !IsOpacity(opacity) || opacity == 0) return;
  auto* bitmap = dynamic_cast<CBitmap*>(bitmapInterface);
  if (!bitmap) return;
  CPixelStore* store = bitmap->PixelStore();
  D2D1_SIZE_F dipSize = bitmap->GetSize();
  D2D1_RECT_F dst = destination ? *destination : D2D1_RECT_F{0, 0, dipSize.width, dipSize.height};
  D2D1_RECT_F src =
      source ? *source
             : D2D1_RECT_F{0, 0, static_cast<float>(store->Width()), static_cast<float>(store->Height())};
  if (!IsFinite(dst) || !IsFinite(src)) return;
  // The source is kept inside the bitmap.
  src.left = std::max(src.left, 0.0f);
  src.top = std::max(src.top, 0.0f);
  src.right = std::min(src.right, static_cast<float>(store->Width()));
  src.bottom = std::min(src.bottom, static_cast<float>(store->Height()));
  if (src.right <= src.left || src.bottom <= src.top || dst.right == dst.left || dst.bottom == dst.top)
    return;
  // Source pixels → destination (world) → device. A whole-pixel source is cut out, so that the
  // padding repeats its own edge pixels and no seam shows between tiles.
  cairo_surface_t* surface = store->Surface();
  cairo_surface_t* cut = nullptr;
  double sx = src.left, sy = src.top;
  if (src.left == std::floor(src.left) && src.top == std::floor(src.top) &&
      src.right == std::floor(src.right) && src.bottom == std::floor(src.bottom)) {
    cut = cairo_surface_create_for_rectangle(surface, src.left, src.top, src.right - src.left,
                                             src.bottom - src.top);
    surface = cut;
    sx = sy = 0;
  }
  cairo_matrix_t pixelToWorld;
  cairo_matrix_init(&pixelToWorld, (dst.right - dst.left) / (src.right - src.left), 0, 0,
                    (dst.bottom - dst.top) / (src.bottom - src.top), 0, 0);
  cairo_matrix_t shift;
  cairo_matrix_init_translate(&shift, -sx, -sy);
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, dst.left, dst.top);
  cairo_matrix_t deviceToPixel = Multiply(Multiply(Multiply(shift, pixelToWorld), place), WorldToDevice());
  if (cairo_matrix_invert(&deviceToPixel) != CAIRO_STATUS_SUCCESS || !ImageMatrixFits(deviceToPixel)) {
    if (cut) cairo_surface_destroy(cut);
    return;
  }
  // Cairo's image library samples through 16.16 fixed point: a skewed image whose device extent
  // passes its range makes it fail for good (as out of memory). Such an image is sampled here,
  // over the part of the target it can reach, and that is drawn instead.
  cairo_surface_t* sampled = nullptr;
  int sampledX = 0, sampledY = 0;
  const cairo_matrix_t toDevice = WorldToDevice();
  if (toDevice.xy != 0 || toDevice.yx != 0) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int corner = 0; corner < 4; ++corner) {
      double x = (corner & 1) ? dst.right : dst.left, y = (corner & 2) ? dst.bottom : dst.top;
      cairo_matrix_transform_point(&toDevice, &x, &y);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    constexpr double kFixedRange = 32767;
    if (!(x0 > -kFixedRange && y0 > -kFixedRange && x1 < kFixedRange && y1 < kFixedRange)) {
      cairo_matrix_t deviceToStore = deviceToPixel;
      if (cut) {
        cairo_matrix_t back;
        cairo_matrix_init_translate(&back, src.left, src.top);
        deviceToStore = Multiply(deviceToPixel, back);
      }
      const cairo_rectangle_int_t area = DeviceArea();
      // The corners may lie anywhere (or nowhere, when the transform overflows): each is held to a
      // range an int takes before it is compared with the target's area.
      const auto toInt = [](double v) {
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1e9, 1e9));
      };
      const int left = std::max(area.x, toInt(std::floor(x0)));
      const int top = std::max(area.y, toInt(std::floor(y0)));
      const int right = std::min(area.x + area.width, toInt(std::ceil(x1)));
      const int bottom = std::min(area.y + area.height, toInt(std::ceil(y1)));
      if (cut) cairo_surface_destroy(cut);
      if (right <= left || bottom <= top) return;
      sampled = SampleImage(store, deviceToStore, src, left, top, right - left, bottom - top);
      if (!sampled) {
        Fail(E_OUTOFMEMORY);
        return;
      }
      sampledX = left;
      sampledY = top;
    }
  }
  cairo_pattern_t* pattern;
  if (sampled) {
    pattern = cairo_pattern_create_for_surface(sampled);
    cairo_surface_destroy(sampled);
    cairo_matrix_init_translate(&deviceToPixel, -sampledX, -sampledY);
  } else {
    pattern = cairo_pattern_create_for_surface(surface);
    if (cut) cairo_surface_destroy(cut);
  }
  cairo_pattern_set_matrix(pattern, &deviceToPixel);
  // A whole-pixel cut placed one to one on whole device pixels covers its quad exactly: no edge
  // needs padding, and the image library copies rows instead of sampling every pixel.
  const bool oneToOne = cut && deviceToPixel.xx == 1 && deviceToPixel.yy == 1 && deviceToPixel.xy == 0 &&
                        deviceToPixel.yx == 0 && deviceToPixel.x0 == std::floor(deviceToPixel.x0) &&
                        deviceToPixel.y0 == std::floor(deviceToPixel.y0);
  // A surface that keeps images takes the bitmap itself, sampled by whoever shows it: padded, it
  // would be another, larger image.
  cairo_pattern_set_extend(pattern, oneToOne || !Store() ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, interpolation == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                        ? CAIRO_FILTER_NEAREST
                                        : CAIRO_FILTER_BILINEAR);
  cairo_save(m_cr);
  ClipChanged();
  cairo_set_antialias(m_cr, CairoAntialias(m_antialias));
  cairo_set_operator(m_cr, opaqueCover && oneToOne && opacity >= 1 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  cairo_set_source(m_cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_new_path(m_cr);
  AddQuad(dst, WorldToDevice());
  NotePathDrawn();
  if (opacity >= 1) {
    cairo_fill(m_cr);
  } else {
    cairo_clip(m_cr);
    ClipChanged();
    cairo_paint_with_alpha(m_cr, opacity);
  }
  cairo_restore(m_cr);
  ClipChanged();
  CheckCairo();
}

// The store's pixels inside `src` (its edges repeated beyond) sampled at the centres of the device
// pixels [x, x + width) × [y, y + height), nearest sample, into a new image of the store's format.
cairo_surface_t* CRenderTarget::SampleImage(CPixelStore* store, const cairo_matrix_t& deviceToStore,
                                            const D2D1_RECT_F& src, int x, int y, int width, int height) {
  const bool alpha = store->Format() == DXGI_FORMAT_A8_UNORM;
  cairo_surface_t* image =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_surface_flush(image);
  uint8_t* out = cairo_image_surface_get_data(image);
  const int outStride = cairo_image_surface_get_stride(image);
  const uint8_t* in = store->Data();
  const size_t inStride = store->Stride();
  const int bytes = alpha ? 1 : 4;
  const double minX = std::floor(src.left), minY = std::floor(src.top);
  const double maxX = std::ceil(src.right) - 1, maxY = std::ceil(src.bottom) - 1;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      double u = x + column + 0.5, v = y + row + 0.5;
      cairo_matrix_transform_point(&deviceToStore, &u, &v);
      const double su = std::clamp(std::floor(u), minX, maxX), sv = std::clamp(std::floor(v), minY, maxY);
      if (!std::isfinite(su) || !std::isfinite(sv)) continue;
      std::memcpy(out + static_cast<size_t>(row) * outStride + static_cast<size_t>(column) * bytes,
                  in + static_cast<size_t>(sv) * inStride + static_cast<size_t>(su) * bytes, bytes);
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

void CRenderTarget::DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset,
                              const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolationMode,
                              D2D1_COMPOSITE_MODE compositeMode) {
  if (auto* list = dynamic_cast<CCommandList*>(image)) {
    // A list is drawn call by call onto this target (which may itself record them), offset and
    // cut to the image rectangle as a bitmap would be.
    if (!Drawing() || !list->Closed()) {
      if (!list->Closed()) Fail(D2DERR_WRONG_STATE);
      return;
    }
    D2D1_POINT_2F offset = targetOffset ? *targetOffset : D2D1_POINT_2F{0, 0};
    if (!IsFinite(offset) || (imageRectangle && !IsFinite(*imageRectangle))) return;
    if (imageRectangle) {
      offset.x -= imageRectangle->left;
      offset.y -= imageRectangle->top;
    }
    const D2D1_MATRIX_3X2_F world = m_world;
    const D2D1_MATRIX_3X2_F base = D2D1::Multiply(D2D1::TranslationMatrix(offset.x, offset.y), world);
    if (imageRectangle) {
      SetTransform(base);
      PushAxisAlignedClip(*imageRectangle, D2D1_ANTIALIAS_MODE_ALIASED);
    }
    list->Replay(this, base);
    if (imageRectangle) PopAxisAlignedClip();
    SetTransform(world);
    return;
  }
  if (m_record) {
    TComPtr<ID2D1Image> kept(image);
    const bool hasOffset = targetOffset != nullptr, hasRectangle = imageRectangle != nullptr;
    const D2D1_POINT_2F offset = targetOffset ? *targetOffset : D2D1_POINT_2F{};
    const D2D1_RECT_F rectangle = imageRectangle ? *imageRectangle : D2D1_RECT_F{};
    Record([=](ID2D1DeviceContext* target) {
      target->DrawImage(kept.Get(), hasOffset ? &offset : nullptr, hasRectangle ? &rectangle : nullptr,
                        interpolationMode, compositeMode);
    });
    return;
  }
  if (!Ready() || !image || !WorldOk()) return;
  cairo_operator_t op;
  if (!CompositeOperator(compositeMode, &op)) return;
  D2D1_POINT_2F offset = targetOffset ? *targetOffset : D2D1_POINT_2F{0, 0};
  if (!IsFinite(offset) || (imageRectangle && !IsFinite(*imageRectangle))) return;
  cairo_filter_t filter = interpolationMode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                              ? CAIRO_FILTER_NEAREST
                              : CAIRO_FILTER_BILINEAR;
  // The inputs, and the image's extent in its own DIPs.
  CBitmap* inputs[2] = {nullptr, nullptr};
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  if (auto* bitmap = dynamic_cast<CBitmap*>(image)) {
    inputs[0] = bitmap;
  } else if (auto* output = dynamic_cast<CEffectImage*>(image)) {
    inputs[0] = dynamic_cast<CBitmap*>(output->Effect()->Input(0));
    inputs[1] = dynamic_cast<CBitmap*>(output->Effect()->Input(1));
    if (!inputs[0] || !inputs[1]) return;
    BlendOperator(output->Effect()->Mode(), &blend);
  } else {
    return;
  }
  D2D1_RECT_F extent = {0, 0, 0, 0};
  for (CBitmap* input : inputs) {
    if (!input) continue;
    D2D1_SIZE_F size = input->GetSize();
    extent.right = std::max(extent.right, size.width);
    extent.bottom = std::max(extent.bottom, size.height);
  }
  if (imageRectangle) {
    extent = {std::max(extent.left, imageRectangle->left), std::max(extent.top, imageRectangle->top),
              std::min(extent.right, imageRectangle->right), std::min(extent.bottom, imageRectangle->bottom)};
  }
  if (extent.right <= extent.left || extent.bottom <= extent.top) return;
  // Image point p is drawn at p − extent's corner + offset.
  double originX = offset.x - (imageRectangle ? extent.left : 0),
         originY = offset.y - (imageRectangle ? extent.top : 0);
  D2D1_RECT_F region = {static_cast<float>(extent.left + originX), static_cast<float>(extent.top + originY),
                        static_cast<float>(extent.right + originX),
                        static_cast<float>(extent.bottom + originY)};
  cairo_save(m_cr);
  ClipChanged();
  cairo_set_antialias(m_cr, CairoAntialias(m_antialias));
  cairo_new_path(m_cr);
  AddQuad(region, WorldToDevice());
  NotePathDrawn();
  cairo_clip(m_cr);
  ClipChanged();
  cairo_pattern_t* first = BitmapPattern(inputs[0], originX, originY, filter);
  cairo_pattern_t* second = inputs[1] ? BitmapPattern(inputs[1], originX, originY, filter) : nullptr;
  if (first && (second || !inputs[1])) {
    if (second) {
      // The blend of source over backdrop, then composed onto the target as one image.
      cairo_push_group(m_cr);
      ClipChanged();
      cairo_set_source(m_cr, first);
      cairo_paint(m_cr);
      cairo_set_operator(m_cr, blend);
      cairo_set_source(m_cr, second);
      cairo_paint(m_cr);
      cairo_pop_group_to_source(m_cr);
      ClipChanged();
    } else {
      cairo_set_source(m_cr, first);
    }
    cairo_set_operator(m_cr, op);
    cairo_paint(m_cr);
  }
  if (first) cairo_pattern_destroy(first);
  if (second) cairo_pattern_destroy(second);
  cairo_restore(m_cr);
  ClipChanged();
  CheckCairo();
}

void CRenderTarget::DrawGradientMesh(ID2D1GradientMesh* meshInterface) {
  if (m_record) {
    TComPtr<ID2D1GradientMesh> kept(meshInterface);
    Record([kept](ID2D1DeviceContext* target) { target->DrawGradientMesh(kept.Get()); });
    return;
  }
  if (!Ready() || !WorldOk()) return;
  auto* mesh = dynamic_cast<CGradientMesh*>(meshInterface);
  if (!mesh || mesh->Patches().empty()) return;
  // The mesh is drawn into pixels of its own over the part of its bounds the clips let
  // through, and those are painted over the target.
  const D2D1_MATRIX_3X2_F toDevice = WorldToDeviceF();
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& patch : mesh->Patches()) {
    const D2D1_POINT_2F* q = &patch.point00;
    for (int i = 0; i < 16; ++i) {
      const D2D1_POINT_2F p = D2D1::TransformPoint(toDevice, q[i]);
      left = std::min(left, static_cast<double>(p.x));
      right = std::max(right, static_cast<double>(p.x));
      top = std::min(top, static_cast<double>(p.y));
      bottom = std::max(bottom, static_cast<double>(p.y));
    }
  }
  if (!(left <= right) || !(top <= bottom)) return;
  const cairo_rectangle_int_t area = DeviceArea();
  const double x0 = std::max(static_cast<double>(area.x), std::floor(left) - 1);
  const double y0 = std::max(static_cast<double>(area.y), std::floor(top) - 1);
  const double x1 = std::min(static_cast<double>(area.x) + area.width, std::ceil(right) + 1);
  const double y1 = std::min(static_cast<double>(area.y) + area.height, std::ceil(bottom) + 1);
  if (!(x1 > x0) || !(y1 > y0)) return;
  MeshPixels pixels;
  pixels.x = static_cast<int>(x0);
  pixels.y = static_cast<int>(y0);
  pixels.width = static_cast<int>(x1 - x0);
  pixels.height = static_cast<int>(y1 - y0);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    Fail(E_OUTOFMEMORY);
    return;
  }
  cairo_surface_flush(image);
  pixels.data = cairo_image_surface_get_data(image);
  pixels.stride = cairo_image_surface_get_stride(image);
  RasterizeGradientMesh(mesh->Patches().data(), mesh->Patches().size(), toDevice, kDeviceGuardBand, pixels);
  cairo_surface_mark_dirty(image);
  NoteDrawn(pixels.x, pixels.y, static_cast<double>(pixels.x) + pixels.width,
            static_cast<double>(pixels.y) + pixels.height);
  cairo_save(m_cr);
  ClipChanged();
  cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(m_cr, image, pixels.x, pixels.y);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
  ClipChanged();
  cairo_surface_destroy(image);
  CheckCairo();
}

HRESULT CreateTarget(ID2D1Factory* factory, ID2D1Device* device, CBitmap* target, float dpiX, float dpiY,
                     ID2D1DeviceContext** context) {
  if (!context) return E_POINTER;
  *context = static_cast<ID2D1DeviceContext*>(new CRenderTarget(factory, device, target, dpiX, dpiY));
  return S_OK;
}

}  // namespace TQ::Platform::D2D
