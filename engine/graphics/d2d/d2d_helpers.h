#pragma once
// Small pieces shared by the drawing contexts and the renderers over Direct2D: the platform error,
// interface queries, matrices and colours in Direct2D's form.

#include <cstdint>

#include "platform/d2d/d2d1.h"

namespace TQ {

struct ColorRecord;
struct tq_matrix;

namespace Graphics {

// A platform call failed where the caller has no engine error to give: carries the platform's
// result code.
class CPlatformError {
 public:
  explicit CPlatformError(HRESULT code) noexcept : m_code(code) {}
  HRESULT GetCode() const noexcept { return m_code; }

 private:
  HRESULT m_code;
};

[[noreturn]] void ThrowPlatformError(HRESULT code);

// The object as the interface, replacing what `out` held: null for no object and for an object
// without the interface; any other failure raises the platform error.
void AsD2DRenderTarget(TComPtr<ID2D1RenderTarget>& out, IUnknown* object);
void AsD2DBitmapRenderTarget(TComPtr<ID2D1BitmapRenderTarget>& out, IUnknown* object);
void AsD2DDeviceContext(TComPtr<ID2D1DeviceContext>& out, IUnknown* object);

// out = a × b (a applied first); out may be a or b.
void D2DMatrixMultiply(D2D1_MATRIX_3X2_F& out, const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b);
D2D1_MATRIX_3X2_F ToD2DMatrix(const tq_matrix& m);
void FromD2DMatrix(const D2D1_MATRIX_3X2_F& d, tq_matrix& m);
constexpr D2D1_MATRIX_3X2_F D2DIdentity() { return {1, 0, 0, 1, 0, 0}; }

// The 8-bit RGB form of a colour record, at `alpha`.
D2D1_COLOR_F ToD2DColor(const ColorRecord& colour, float alpha);

// Line styles 2 dotted, 3 dashed, 4 dash-dot, 5 dash-dot-dot; anything else solid.
D2D1_DASH_STYLE DashStyleOf(int32_t lineStyle);

}  // namespace Graphics
}  // namespace TQ
