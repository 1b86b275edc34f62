/*
 * Converts between the engine's matrices, colours and line styles and their Direct2D forms, and
 * wraps interface queries so callers can tell an unsupported interface from a real failure by null
 * against a thrown CPlatformError.
 */
#include "engine/graphics/d2d/d2d_helpers.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::Graphics {

namespace {

// A missing interface is an ordinary answer and gives null, while other failures throw. `out` is
// released before the query, so the caller needs its own reference if `out` holds the last one to
// `object`.
template <class I>
void QueryInto(TComPtr<I>& out, IUnknown* object) {
  out.Reset();
  if (!object) return;
  const HRESULT hr = object->QueryInterface(I::kIID, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
  if (hr == E_NOINTERFACE) {
    out.Reset();
    return;
  }
  if (FAILED(hr)) ThrowPlatformError(hr);
}

}  // namespace

void ThrowPlatformError(HRESULT code) { throw CPlatformError(code); }

void AsD2DRenderTarget(TComPtr<ID2D1RenderTarget>& out, IUnknown* object) { QueryInto(out, object); }
void AsD2DBitmapRenderTarget(TComPtr<ID2D1BitmapRenderTarget>& out, IUnknown* object) {
  QueryInto(out, object);
}
void AsD2DDeviceContext(TComPtr<ID2D1DeviceContext>& out, IUnknown* object) { QueryInto(out, object); }

void D2DMatrixMultiply(D2D1_MATRIX_3X2_F& out, const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  out = D2D1::Multiply(a, b);
}

D2D1_MATRIX_3X2_F ToD2DMatrix(const tq_matrix& m) {
  return {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
          static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

// Values that came through ToD2DMatrix return with float precision only.
void FromD2DMatrix(const D2D1_MATRIX_3X2_F& d, tq_matrix& m) {
  m.a = d._11, m.b = d._12, m.c = d._21, m.d = d._22, m.e = d._31, m.f = d._32;
}

// Scales bytes to 0..1, so 51 becomes 0.2 and 255 becomes 1.0. Opacity comes from `alpha` alone;
// the record's tag is not read.
D2D1_COLOR_F ToD2DColor(const ColorRecord& colour, float alpha) {
  return {colour.data[0] / 255.0f, colour.data[1] / 255.0f, colour.data[2] / 255.0f, alpha};
}

D2D1_DASH_STYLE DashStyleOf(int32_t lineStyle) {
  switch (lineStyle) {
    case 2:
      return D2D1_DASH_STYLE_DOT;
    case 3:
      return D2D1_DASH_STYLE_DASH;
    case 4:
      return D2D1_DASH_STYLE_DASH_DOT;
    case 5:
      return D2D1_DASH_STYLE_DASH_DOT_DOT;
    default:
      return D2D1_DASH_STYLE_SOLID;
  }
}

}  // namespace TQ::Graphics
