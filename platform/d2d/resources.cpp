// Bitmaps, gradient stops, the blend effect and gradient meshes of the drawing stand-in, and the
// value checks shared by its classes.

#include <algorithm>
#include <cstring>

#include "platform/d2d/resources_impl.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {

// Turns Direct2D values into what Cairo takes and keeps the pixels, stops, effect inputs and
// patches that drawing reads later. A bitmap owns no pixels of its own: copies and mappings work
// on its pixel store, where writers finish with MarkDirty and a mapping holds a lock from Map
// until Unmap or destruction. Gradient stops are sorted and clamped once at construction, and
// AddTo relies on that when it feeds them to Cairo and lets Subdivide bend the linear-light
// stretches. The blend effect accepts a mode just when BlendOperator can map it, and its output
// image refers back to the live effect.
bool IsInvertible(const D2D1_MATRIX_3X2_F& m) {
  // InvertMatrix overwrites its argument, so the test runs on a copy and the caller's matrix stays
  // as it was.
  D2D1_MATRIX_3X2_F copy = m;
  return IsFinite(m) && D2D1::InvertMatrix(&copy);
}

cairo_matrix_t ToCairo(const D2D1_MATRIX_3X2_F& m) {
  cairo_matrix_t c;
  // Both libraries multiply row vectors, so the six numbers pass in the same order: _12, the share
  // of x that goes into y, lands in Cairo's yx, and _31 and _32 become the translation.
  cairo_matrix_init(&c, m._11, m._12, m._21, m._22, m._31, m._32);
  return c;
}

cairo_matrix_t Multiply(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  cairo_matrix_t r;
  cairo_matrix_multiply(&r, &a, &b);
  return r;
}

D2D1_COLOR_F Clamped(const D2D1_COLOR_F& c) {
  auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
}

bool IsFinite(const D2D1_GRADIENT_MESH_PATCH& p) {
  // Walks the patch as an array, which relies on the sixteen points lying one after another from
  // point00, ahead of the colours and edge modes.
  const D2D1_POINT_2F* points = &p.point00;
  for (int i = 0; i < 16; ++i) {
    if (!IsFinite(points[i])) return false;
  }
  return IsFinite(p.color00) && IsFinite(p.color03) && IsFinite(p.color30) && IsFinite(p.color33);
}

// Bitmaps.

CBitmap::CBitmap(ID2D1Factory* factory, CPixelStore* store, float dpiX, float dpiY, D2D1_ALPHA_MODE alphaMode,
                 D2D1_BITMAP_OPTIONS options)
    : TResource(factory),
      m_store(store),
      m_dpiX(dpiX),
      m_dpiY(dpiY),
      m_alphaMode(alphaMode),
      m_options(options) {}

// A bitmap released while still mapped gives back the lock Map took, or the store would stay
// locked for its other users.
CBitmap::~CBitmap() {
  if (m_mapped) m_store->Unlock(false);
}

D2D1_SIZE_F CBitmap::GetSize() {
  // Pixels become device-independent units of 1/96 inch: 300 pixels at 144 DPI give 300 * 96 / 144
  // = 200. The DPI must not be zero, as nothing here checks it.
  return {static_cast<float>(m_store->Width() * 96.0 / m_dpiX),
          static_cast<float>(m_store->Height() * 96.0 / m_dpiY)};
}

void CBitmap::GetDpi(float* dpiX, float* dpiY) {
  if (dpiX) *dpiX = m_dpiX;
  if (dpiY) *dpiY = m_dpiY;
}

// Shared end of CopyFromBitmap and CopyFromRenderTarget. Nothing is scaled, clipped or converted:
// the formats must match and the whole rectangle must fit both stores, and all checks come before
// the first write, so a refused copy changes no pixel. A null source rectangle means the whole
// source, a null point the top left corner.
HRESULT CBitmap::CopyPixels(const D2D1_POINT_2U* destPoint, CPixelStore* source, const D2D1_RECT_U* srcRect) {
  if (!source) return E_INVALIDARG;
  if (source->Format() != m_store->Format()) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  D2D1_RECT_U r = srcRect ? *srcRect : D2D1_RECT_U{0, 0, source->Width(), source->Height()};
  if (r.left > r.right || r.top > r.bottom || r.right > source->Width() || r.bottom > source->Height()) {
    return E_INVALIDARG;
  }
  D2D1_POINT_2U d = destPoint ? *destPoint : D2D1_POINT_2U{0, 0};
  // The edges were checked to be in order, so these unsigned differences cannot wrap. Being 64
  // bits wide, they also keep the sums below from wrapping: a point at x = 4294967295 with width 2
  // is refused instead of coming out as 1.
  uint64_t width = r.right - r.left, height = r.bottom - r.top;
  if (d.x + width > m_store->Width() || d.y + height > m_store->Height()) return E_INVALIDARG;
  // An empty rectangle succeeds without marking the store dirty, but it has already had to pass
  // the bounds checks.
  if (width == 0 || height == 0) return S_OK;
  uint32_t bpp = m_store->BytesPerPixel();
  const uint8_t* from = source->Data();
  uint8_t* to = m_store->Data();
  for (uint64_t y = 0; y < height; ++y) {
    // The two stores may have different strides, so each row is located on its own. memmove is
    // used because source and destination can be the same store, where the two spans of a row may
    // overlap.
    std::memmove(to + (d.y + y) * m_store->Stride() + static_cast<size_t>(d.x) * bpp,
                 from + (r.top + y) * source->Stride() + static_cast<size_t>(r.left) * bpp, width * bpp);
  }
  m_store->MarkDirty();
  return S_OK;
}

HRESULT CBitmap::CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                                const D2D1_RECT_U* srcRect) {
  return CopyPixels(destPoint, PixelStoreOf(bitmap), srcRect);
}

HRESULT CBitmap::CopyFromRenderTarget(const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
                                      const D2D1_RECT_U* srcRect) {
  if (!renderTarget) return E_INVALIDARG;
  TComPtr<ID2D1DeviceContext> context;
  // Only a device context can name the image it draws to, so a target without that interface is
  // refused.
  if (FAILED(TComPtr<ID2D1RenderTarget>(renderTarget).As(&context))) return E_INVALIDARG;
  TComPtr<ID2D1Image> image;
  context->GetTarget(image.ReleaseAndGetAddressOf());
  return CopyPixels(destPoint, PixelStoreOf(image.Get()), srcRect);
}

// The first source row belongs to the top of the rectangle, not to the top of the bitmap, so
// srcData holds just the rectangle. It must supply pitch bytes for each row but the last, which
// needs only rowBytes.
HRESULT CBitmap::CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) {
  if (!srcData) return E_INVALIDARG;
  D2D1_RECT_U r = dstRect ? *dstRect : D2D1_RECT_U{0, 0, m_store->Width(), m_store->Height()};
  if (r.left > r.right || r.top > r.bottom || r.right > m_store->Width() || r.bottom > m_store->Height()) {
    return E_INVALIDARG;
  }
  uint32_t bpp = m_store->BytesPerPixel();
  size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
  // A smaller pitch would make neighbouring source rows overlap. Ten pixels of 4 bytes need a
  // pitch of at least 40.
  if (pitch < rowBytes) return E_INVALIDARG;
  uint8_t* to = m_store->Data();
  const auto* from = static_cast<const uint8_t*>(srcData);
  for (uint32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(to + static_cast<size_t>(y) * m_store->Stride() + static_cast<size_t>(r.left) * bpp,
                from + static_cast<size_t>(y - r.top) * pitch, rowBytes);
  }
  m_store->MarkDirty();
  return S_OK;
}

HRESULT CBitmap::GetSurface(IDXGISurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  return CreateSurfaceOver(m_store.Get(), surface);
}

// Gives read access to the store's own memory, not a copy. One mapping can be open at a time, and
// the result is cleared first so that a failed call leaves a null pointer.
HRESULT CBitmap::Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) {
  if (!mappedRect) return E_INVALIDARG;
  *mappedRect = {0, nullptr};
  // The bitmap must have been created for CPU reading and READ must be the one flag asked for;
  // adding a write flag fails too.
  if ((m_options & D2D1_BITMAP_OPTIONS_CPU_READ) == 0 || (options & D2D1_MAP_OPTIONS_READ) == 0 ||
      (options & ~D2D1_MAP_OPTIONS_READ) != 0) {
    return E_INVALIDARG;
  }
  if (m_mapped) return D2DERR_WRONG_STATE;
  // Comes before the lock, so an injected failure leaves nothing to undo.
  if (HRESULT fault = TakeStandInFault(StandInCall::MapBitmap); FAILED(fault)) return fault;
  if (!m_store->TryLock(false)) return D2DERR_WRONG_STATE;
  m_mapped = true;
  *mappedRect = {m_store->Stride(), m_store->Data()};
  return S_OK;
}

HRESULT CBitmap::Unmap() {
  if (!m_mapped) return D2DERR_WRONG_STATE;
  m_store->Unlock(false);
  m_mapped = false;
  return S_OK;
}

// Gradient stops.

namespace {

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToStored(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

struct Rgba {
  double r, g, b, a;
};
// Premultiplied-free interpolation in linear light, back to stored values.
Rgba MixLinear(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b, double t) {
  auto mix = [t](double x, double y) { return ToStored(ToLinear(x) + (ToLinear(y) - ToLinear(x)) * t); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), a.a + (b.a - a.a) * t};
}
// The colour that straight interpolation between two neighbouring stops shows halfway; Subdivide
// compares the true curve with it.
Rgba MixStored(const Rgba& a, const Rgba& b) {
  return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}
// Alpha is left out because MixLinear already changes it in a straight line, so it never calls for
// an extra stop.
double Distance(const Rgba& a, const Rgba& b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// Added stops are never closer than this along the gradient, so that a gradient holds at most
// twice its own stops and the stops' cost (Cairo inserts each by a linear search) stays bounded.
constexpr double kFinestStop = 1.0 / 4096;

// Stops between t0 and t1 (exclusive) until straight interpolation in stored values is within a
// third of a level of the linear-light curve.
void Subdivide(cairo_pattern_t* gradient, const D2D1_GRADIENT_STOP& s0, const D2D1_GRADIENT_STOP& s1,
               double t0, const Rgba& c0, double t1, const Rgba& c1, float opacity, int depth) {
  // The product is the gap a midpoint stop would leave on either side, measured along the gradient
  // and not in t, so stops that are close together get few additions or none.
  if ((s1.position - s0.position) * (t1 - t0) / 2 < kFinestStop) return;
  double tm = (t0 + t1) / 2;
  Rgba cm = MixLinear(s0.color, s1.color, tm);
  // From black to white the midpoint is about 0.735 on the curve but 0.5 in a straight line, far
  // over the limit of 0.0013, so a stop is added. The depth limit ends the halving at steps of
  // 1/1024 in t.
  if (depth >= 10 || Distance(cm, MixStored(c0, c1)) <= 1.0 / (3 * 255)) return;
  // Left half, midpoint, right half: the stops reach Cairo in rising order. Opacity is applied
  // only as a stop is added, so the colours handed down stay unscaled.
  Subdivide(gradient, s0, s1, t0, c0, tm, cm, opacity, depth + 1);
  double position = s0.position + (s1.position - s0.position) * tm;
  cairo_pattern_add_color_stop_rgba(gradient, position, cm.r, cm.g, cm.b, cm.a * opacity);
  Subdivide(gradient, s0, s1, tm, cm, t1, c1, opacity, depth + 1);
}

}  // namespace

CGradientStops::CGradientStops(ID2D1Factory* factory, std::vector<D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma,
                               D2D1_EXTEND_MODE extend)
    : TResource(factory), m_stops(std::move(stops)), m_gamma(gamma), m_extend(extend) {
  // Stops at equal positions mark a hard edge, and their given order decides which colour lies on
  // which side, so the sort must be stable. Positions must not be NaN, which would break the
  // ordering.
  std::stable_sort(
      m_stops.begin(), m_stops.end(),
      [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
  for (auto& stop : m_stops) stop.color = Clamped(stop.color);
}

void CGradientStops::GetGradientStops(D2D1_GRADIENT_STOP* stops, uint32_t count) {
  if (!stops) return;
  // Entries beyond the stored stops are left untouched.
  for (uint32_t i = 0; i < count && i < m_stops.size(); ++i) stops[i] = m_stops[i];
}

cairo_extend_t CGradientStops::CairoExtend() const {
  switch (m_extend) {
    case D2D1_EXTEND_MODE_WRAP:
      return CAIRO_EXTEND_REPEAT;
    case D2D1_EXTEND_MODE_MIRROR:
      return CAIRO_EXTEND_REFLECT;
    default:
      return CAIRO_EXTEND_PAD;
  }
}

void CGradientStops::AddTo(cairo_pattern_t* gradient, float opacity) const {
  for (size_t i = 0; i < m_stops.size(); ++i) {
    const D2D1_GRADIENT_STOP& s = m_stops[i];
    // Two stops at one position have no stretch between them to bend, and other gammas already
    // match Cairo's straight interpolation of stored values.
    if (i > 0 && m_gamma == D2D1_GAMMA_1_0 && s.position > m_stops[i - 1].position) {
      const D2D1_GRADIENT_STOP& p = m_stops[i - 1];
      Subdivide(gradient, p, s, 0, {p.color.r, p.color.g, p.color.b, p.color.a}, 1,
                {s.color.r, s.color.g, s.color.b, s.color.a}, opacity, 0);
    }
    cairo_pattern_add_color_stop_rgba(gradient, s.position, s.color.r, s.color.g, s.color.b,
                                      s.color.a * opacity);
  }
}

// The blend effect.

bool BlendOperator(uint32_t mode, cairo_operator_t* op) {
  switch (mode) {
    case D2D1_BLEND_MODE_MULTIPLY:
      *op = CAIRO_OPERATOR_MULTIPLY;
      return true;
    case D2D1_BLEND_MODE_SCREEN:
      *op = CAIRO_OPERATOR_SCREEN;
      return true;
    case D2D1_BLEND_MODE_DARKEN:
      *op = CAIRO_OPERATOR_DARKEN;
      return true;
    case D2D1_BLEND_MODE_LIGHTEN:
      *op = CAIRO_OPERATOR_LIGHTEN;
      return true;
    case D2D1_BLEND_MODE_COLOR_BURN:
      *op = CAIRO_OPERATOR_COLOR_BURN;
      return true;
    case D2D1_BLEND_MODE_COLOR_DODGE:
      *op = CAIRO_OPERATOR_COLOR_DODGE;
      return true;
    case D2D1_BLEND_MODE_OVERLAY:
      *op = CAIRO_OPERATOR_OVERLAY;
      return true;
    case D2D1_BLEND_MODE_SOFT_LIGHT:
      *op = CAIRO_OPERATOR_SOFT_LIGHT;
      return true;
    case D2D1_BLEND_MODE_HARD_LIGHT:
      *op = CAIRO_OPERATOR_HARD_LIGHT;
      return true;
    case D2D1_BLEND_MODE_DIFFERENCE:
      *op = CAIRO_OPERATOR_DIFFERENCE;
      return true;
    case D2D1_BLEND_MODE_EXCLUSION:
      *op = CAIRO_OPERATOR_EXCLUSION;
      return true;
    case D2D1_BLEND_MODE_HUE:
      *op = CAIRO_OPERATOR_HSL_HUE;
      return true;
    case D2D1_BLEND_MODE_SATURATION:
      *op = CAIRO_OPERATOR_HSL_SATURATION;
      return true;
    case D2D1_BLEND_MODE_COLOR:
      *op = CAIRO_OPERATOR_HSL_COLOR;
      return true;
    case D2D1_BLEND_MODE_LUMINOSITY:
      *op = CAIRO_OPERATOR_HSL_LUMINOSITY;
      return true;
    default:
      // The operator stays unwritten here, so callers may read it only after true.
      return false;
  }
}

void CBlendEffect::SetInput(uint32_t index, ID2D1Image* input, bool) {
  // An index past the two inputs is ignored. The invalidate flag has no use, since no drawn result
  // is kept here.
  if (index < 2) m_inputs[index] = input;
}

void CBlendEffect::GetInput(uint32_t index, ID2D1Image** input) {
  if (!input) return;
  *input = nullptr;
  if (index < 2) m_inputs[index].CopyTo(input);
}

HRESULT CBlendEffect::SetValue(uint32_t index, uint32_t value) {
  cairo_operator_t op;
  // The operator found is thrown away; the call only proves that the mode has one. With the
  // initial MULTIPLY this keeps m_mode drawable, and a refused value leaves the old mode in place.
  if (index != D2D1_BLEND_PROP_MODE || !BlendOperator(value, &op)) return E_INVALIDARG;
  m_mode = static_cast<D2D1_BLEND_MODE>(value);
  return S_OK;
}

void CBlendEffect::GetOutput(ID2D1Image** outputImage) {
  // Each call makes a new image that holds this effect, not a snapshot, so later changes of input
  // or mode show through it.
  if (outputImage) *outputImage = new CEffectImage(m_factory.Get(), this);
}

HRESULT CGradientMesh::GetPatches(uint32_t startIndex, D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count) {
  if (!patches && count > 0) return E_INVALIDARG;
  // All or nothing: with 4 patches, start 3 and count 1 pass, while count 2 fails and copies none.
  // The 64-bit sum keeps a huge start from wrapping into range.
  if (static_cast<uint64_t>(startIndex) + count > m_patches.size()) return E_INVALIDARG;
  std::copy_n(m_patches.begin() + startIndex, count, patches);
  return S_OK;
}

}  // namespace TQ::Platform::D2D
