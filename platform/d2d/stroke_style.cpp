// Stroke styles: the properties as given, and the checked shape our stroker and the Cairo bridge
// draw with.

#include <cmath>
#include <vector>

#include "platform/d2d/d2d_render_target.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/geometry_impl.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {

namespace {

// Holds a stroke style in two forms: the properties and dashes that the getters report back, and
// the StrokeShape that drawing uses. CreateStrokeStyle builds the shape first and makes the object
// only if that succeeds, so every style carries an accepted shape. Drawing code gets at it through
// StrokeShapeOf, and DefaultStrokeShape supplies one where there is no style. Nothing changes
// after construction.
class CStrokeStyle final : public TComObject<ID2D1StrokeStyle> {
 public:
  CStrokeStyle(ID2D1Factory* factory, const D2D1_STROKE_STYLE_PROPERTIES& p, std::vector<float> dashes,
               StrokeShape&& shape)
      : m_factory(factory), m_properties(p), m_dashes(std::move(dashes)), m_shape(std::move(shape)) {}

  void GetFactory(ID2D1Factory** factory) override { m_factory.CopyTo(factory); }
  D2D1_CAP_STYLE GetStartCap() override { return m_properties.startCap; }
  D2D1_CAP_STYLE GetEndCap() override { return m_properties.endCap; }
  D2D1_CAP_STYLE GetDashCap() override { return m_properties.dashCap; }
  float GetMiterLimit() override { return m_properties.miterLimit; }
  D2D1_LINE_JOIN GetLineJoin() override { return m_properties.lineJoin; }
  float GetDashOffset() override { return m_properties.dashOffset; }
  D2D1_DASH_STYLE GetDashStyle() override { return m_properties.dashStyle; }
  uint32_t GetDashesCount() override { return uint32_t(m_dashes.size()); }
  void GetDashes(float* dashes, uint32_t count) override {
    if (!dashes) return;
    // Fills the whole array asked for: with dashes 2 and 1 and a count of 4 the caller gets 2, 1,
    // 0, 0.
    for (uint32_t i = 0; i < count; ++i) dashes[i] = i < m_dashes.size() ? m_dashes[i] : 0;
  }

  const StrokeShape& Shape() const { return m_shape; }

 private:
  TComPtr<ID2D1Factory> m_factory;
  D2D1_STROKE_STYLE_PROPERTIES m_properties;
  std::vector<float> m_dashes;
  StrokeShape m_shape;
};

}  // namespace

// Null for a null style and for one of another class. The shape belongs to the style, so the
// pointer is good only while the style lives.
const StrokeShape* StrokeShapeOf(ID2D1StrokeStyle* style) {
  auto* s = dynamic_cast<CStrokeStyle*>(style);
  return s ? &s->Shape() : nullptr;
}

const StrokeShape& DefaultStrokeShape() {
  // Built once on first use and shared by all callers for the rest of the program.
  static const StrokeShape shape;
  return shape;
}

HRESULT CreateStrokeStyle(ID2D1Factory* factory, const D2D1_STROKE_STYLE_PROPERTIES& p, const float* dashes,
                          uint32_t dashCount, ID2D1StrokeStyle** strokeStyle) {
  if (!strokeStyle) return E_POINTER;
  *strokeStyle = nullptr;
  if (HRESULT hr = TakeStandInFault(StandInCall::CreateStrokeStyle); FAILED(hr)) return hr;
  // Dashes count only for a custom pattern.
  bool custom = p.dashStyle == D2D1_DASH_STYLE_CUSTOM;
  StrokeShape shape;
  // For a built-in pattern the caller's dashes are withheld, so they can neither affect the shape
  // nor make it fail.
  if (!MakeStrokeShape(CapKind(p.startCap), CapKind(p.endCap), CapKind(p.dashCap), JoinKind(p.lineJoin),
                       p.miterLimit, DashKind(p.dashStyle), custom ? dashes : nullptr, custom ? dashCount : 0,
                       p.dashOffset, shape))
    return E_INVALIDARG;
  std::vector<float> kept;
  // Copied, so the caller's array may go after the call. A built-in pattern keeps none and
  // GetDashesCount then reports 0.
  if (custom && dashes) kept.assign(dashes, dashes + dashCount);
  *strokeStyle = new CStrokeStyle(factory, p, std::move(kept), std::move(shape));
  return S_OK;
}

}  // namespace TQ::Platform::D2D
