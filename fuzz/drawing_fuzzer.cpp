// Bytes → calls of the drawing stand-in: transforms, fills, strokes, clips, layers, brushes,
// bitmaps, blend effects and meshes with whatever numbers the bytes make (NaN, infinities, huge
// and singular values included). Cairo's status is checked after every call in this build (a
// failure aborts); at the end the clip and layer stack must be balanced again and a fresh pass
// must end cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/d2d1.h"

namespace {

// Treats the input bytes as a small program of drawing calls. CReader turns them into numbers,
// points and colours, Step takes one byte to pick a call and more for its arguments, and Session
// carries the target, current brush, current bitmap and a record of open clips and layers from one
// step to the next. The entry point builds a 48 by 40 target with a starting brush and bitmap,
// runs at most 256 steps, then pops what the record says is open. A last plain pass has to end
// with success or out of memory, otherwise the process aborts.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  // Past the end this yields 0 instead of failing, so a step that starts on the last byte still
  // gets all its arguments. Number() then reads kind 0 and value 0 and returns -64 * 1 * 0.37 =
  // -23.68.
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Half of the numbers are raw bit patterns; the others small values that draw something.
  float Number() {
    uint8_t kind = Byte();
    // The top bit of the first byte picks the form. When set, the next four bytes, highest first,
    // become the float's bits, which is how NaN and infinities arise: 7f 80 00 00 is +infinity.
    if (kind & 0x80) {
      uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    // Bytes 01 4a give (74 - 64) * 2 * 0.37 = 7.4. The results run from -189.44 to 565.36, so many
    // shapes touch the small target.
    return (static_cast<int>(Byte()) - 64) * ((kind & 7) + 1) * 0.37f;
  }
  // Braced lists are evaluated left to right, so x is read before y with any compiler. Ordinary
  // call arguments carry no such promise, so keep the braces here and in the readers below.
  D2D1_POINT_2F Point() { return {Number(), Number()}; }
  D2D1_RECT_F Rect() { return {Number(), Number(), Number(), Number()}; }
  D2D1_MATRIX_3X2_F Matrix() { return {Number(), Number(), Number(), Number(), Number(), Number()}; }
  // Components stay within 0 to 1 here; case 4 of Step is where a red value outside that range
  // comes from.
  D2D1_COLOR_F Colour() { return {Byte() / 255.0f, Byte() / 255.0f, Byte() / 255.0f, Byte() / 255.0f}; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// What lasts between steps of one input. Members are destroyed in reverse order, so the bitmap and
// brush references go before those to the target and factory.
struct Session {
  TComPtr<ID2D1Factory1> factory;
  TComPtr<ID2D1RenderTarget> target;
  TComPtr<ID2D1DeviceContext> context;
  TComPtr<ID2D1Brush> brush;
  TComPtr<ID2D1Bitmap> bitmap;
  // Innermost entry last. It has to follow the pushes and pops made on the target, because the
  // closing code relies on it to choose the matching pop.
  std::vector<bool> stack;  // true: layer
  bool drawing = false;
};

TComPtr<ID2D1GradientStopCollection> Stops(Session& s, CReader& in) {
  // All three stops are read even when fewer are used, so the bytes consumed here do not depend on
  // the count that follows.
  D2D1_GRADIENT_STOP stops[3] = {
      {in.Number(), in.Colour()}, {in.Number(), in.Colour()}, {in.Number(), in.Colour()}};
  TComPtr<ID2D1GradientStopCollection> collection;
  // Passes one to three stops. The remainders for gamma and extend mode reach one past the last
  // enumerator, so invalid values are tried too.
  s.target->CreateGradientStopCollection(stops, 1 + in.Byte() % 3, static_cast<D2D1_GAMMA>(in.Byte() % 3),
                                         static_cast<D2D1_EXTEND_MODE>(in.Byte() % 4),
                                         collection.ReleaseAndGetAddressOf());
  return collection;
}

void MakeBrush(Session& s, CReader& in) {
  D2D1_BRUSH_PROPERTIES properties = {in.Number(), in.Matrix()};
  // An odd byte swaps the raw opacity and matrix for an opacity within 0 to 1 and the identity
  // transform, giving brushes that are likely to paint.
  if (in.Byte() & 1) properties = D2D1::BrushProperties(in.Byte() / 255.0f);
  TComPtr<ID2D1Brush> made;
  switch (in.Byte() % 5) {
    case 0: {
      TComPtr<ID2D1SolidColorBrush> b;
      s.target->CreateSolidColorBrush(in.Colour(), &properties, b.ReleaseAndGetAddressOf());
      made = b.Get();
      break;
    }
    case 1: {
      auto stops = Stops(s, in);
      TComPtr<ID2D1LinearGradientBrush> b;
      s.target->CreateLinearGradientBrush({in.Point(), in.Point()}, &properties, stops.Get(),
                                          b.ReleaseAndGetAddressOf());
      made = b.Get();
      break;
    }
    case 2: {
      auto stops = Stops(s, in);
      TComPtr<ID2D1RadialGradientBrush> b;
      s.target->CreateRadialGradientBrush({in.Point(), in.Point(), in.Number(), in.Number()}, &properties,
                                          stops.Get(), b.ReleaseAndGetAddressOf());
      made = b.Get();
      break;
    }
    case 3: {
      auto stops = Stops(s, in);
      TComPtr<ID2D1RadialGradientBrush> b;
      s.context->CreateTwoCircleGradientBrush({in.Point(), in.Number(), in.Point(), in.Number()}, &properties,
                                              stops.Get(), b.ReleaseAndGetAddressOf());
      made = b.Get();
      break;
    }
    default: {
      // Tiles the current bitmap, which may be the output of an earlier compatible target from
      // case 20 of Step.
      auto bitmapProperties = D2D1::BitmapBrushProperties(
          static_cast<D2D1_EXTEND_MODE>(in.Byte() % 4), static_cast<D2D1_EXTEND_MODE>(in.Byte() % 4),
          static_cast<D2D1_BITMAP_INTERPOLATION_MODE>(in.Byte() % 3));
      TComPtr<ID2D1BitmapBrush> b;
      s.target->CreateBitmapBrush(s.bitmap.Get(), &bitmapProperties, &properties, b.ReleaseAndGetAddressOf());
      made = b.Get();
      break;
    }
  }
  // A refused brush leaves the previous one in place, so later fills still have something to paint
  // with.
  if (made) s.brush = made;
}

// Runs one call picked by a byte modulo 22. Nothing checks that the call suits the current state:
// pops without pushes and drawing outside a pass are part of the test.
void Step(Session& s, CReader& in) {
  ID2D1RenderTarget* t = s.target.Get();
  switch (in.Byte() % 22) {
    case 0:
      t->BeginDraw();
      s.drawing = true;
      break;
    case 1:
      t->EndDraw();
      s.drawing = false;
      // Ending the pass drops the record of open clips and layers, so the closing code does not
      // pop them again.
      s.stack.clear();
      break;
    case 2:
      t->SetTransform(in.Matrix());
      break;
    case 3:
      t->FillRectangle(in.Rect(), s.brush.Get());
      break;
    case 4: {
      D2D1_COLOR_F c = in.Colour();
      if (in.Byte() & 1) c.r = in.Number();
      t->Clear(&c);
      break;
    }
    case 5:
      t->PushAxisAlignedClip(in.Rect(), static_cast<D2D1_ANTIALIAS_MODE>(in.Byte() % 3));
      s.stack.push_back(false);
      break;
    case 6:
      t->PopAxisAlignedClip();
      // The pop is issued regardless, but the record shrinks only if its innermost entry is a
      // clip. With a layer innermost, the entry stays for a later layer pop.
      if (!s.stack.empty() && !s.stack.back()) s.stack.pop_back();
      break;
    case 7: {
      TComPtr<ID2D1RectangleGeometry> mask;
      // With an even byte the mask stays null and the layer has no geometric mask.
      if (in.Byte() & 1) s.factory->CreateRectangleGeometry(in.Rect(), mask.ReleaseAndGetAddressOf());
      auto params = D2D1::LayerParameters(in.Byte() & 1 ? in.Rect() : D2D1::InfiniteRect(), mask.Get(),
                                          static_cast<D2D1_ANTIALIAS_MODE>(in.Byte() % 2), in.Matrix(),
                                          in.Number(), in.Byte() & 1 ? s.brush.Get() : nullptr,
                                          in.Byte() & 1 ? D2D1_LAYER_OPTIONS_GROUP : D2D1_LAYER_OPTIONS_NONE);
      t->PushLayer(params, nullptr);
      s.stack.push_back(true);
      break;
    }
    case 8:
    case 9: {
      uint8_t mode = in.Byte();
      if (mode & 1) {
        // One byte picks both the path and the mode: 29 is odd, so the layer is popped with blend
        // mode 29 % 26 = 3.
        s.context->PopLayerWithBlend(static_cast<D2D1_BLEND_MODE>(mode % 26));
      } else {
        t->PopLayer();
      }
      if (!s.stack.empty() && s.stack.back()) s.stack.pop_back();
      break;
    }
    case 10:
      t->SetAntialiasMode(static_cast<D2D1_ANTIALIAS_MODE>(in.Byte() % 3));
      break;
    case 11:
      MakeBrush(s, in);
      break;
    case 12: {
      // Both rectangles are read even if null is passed for them below, and the destination comes
      // first.
      D2D1_RECT_F destination = in.Rect(), source = in.Rect();
      t->DrawBitmap(s.bitmap.Get(), in.Byte() & 1 ? &destination : nullptr, in.Number(),
                    static_cast<D2D1_BITMAP_INTERPOLATION_MODE>(in.Byte() % 3),
                    in.Byte() & 1 ? &source : nullptr);
      break;
    }
    case 13: {
      TComPtr<ID2D1Effect> effect;
      s.context->CreateEffect(CLSID_D2D1Blend, effect.ReleaseAndGetAddressOf());
      effect->SetInput(0, s.bitmap.Get());
      effect->SetInput(1, s.bitmap.Get());
      effect->SetValue(D2D1_BLEND_PROP_MODE, in.Byte() % 26);
      D2D1_POINT_2F offset = in.Point();
      D2D1_RECT_F part = in.Rect();
      s.context->DrawImage(effect.Get(), &offset, in.Byte() & 1 ? &part : nullptr,
                           static_cast<D2D1_INTERPOLATION_MODE>(in.Byte() % 7),
                           static_cast<D2D1_COMPOSITE_MODE>(in.Byte() % 14));
      break;
    }
    case 14: {
      D2D1_GRADIENT_MESH_PATCH patch;
      // Relies on the patch declaring its 16 control points in a row from point00 to point33, so
      // points[5] is point11.
      D2D1_POINT_2F* points = &patch.point00;
      for (int i = 0; i < 16; ++i) points[i] = in.Point();
      patch.color00 = in.Colour();
      patch.color03 = in.Colour();
      patch.color30 = in.Colour();
      patch.color33 = in.Colour();
      patch.topEdgeMode = patch.leftEdgeMode = patch.bottomEdgeMode = patch.rightEdgeMode =
          D2D1_PATCH_EDGE_MODE_ANTIALIASED;
      TComPtr<ID2D1GradientMesh> mesh;
      s.context->CreateGradientMesh(&patch, 1, mesh.ReleaseAndGetAddressOf());
      s.context->DrawGradientMesh(mesh.Get());
      break;
    }
    case 15:
      t->DrawLine(in.Point(), in.Point(), s.brush.Get(), in.Number());
      break;
    case 16:
      t->DrawRectangle(in.Rect(), s.brush.Get(), in.Number());
      break;
    case 17:
      t->FillEllipse({in.Point(), in.Number(), in.Number()}, s.brush.Get());
      break;
    case 18: {
      TComPtr<ID2D1RectangleGeometry> geometry;
      s.factory->CreateRectangleGeometry(in.Rect(), geometry.ReleaseAndGetAddressOf());
      TComPtr<ID2D1TransformedGeometry> moved;
      D2D1_MATRIX_3X2_F m = in.Matrix();
      s.factory->CreateTransformedGeometry(geometry.Get(), &m, moved.ReleaseAndGetAddressOf());
      // If the transformed geometry could not be made, the plain rectangle is filled instead.
      t->FillGeometry(moved ? static_cast<ID2D1Geometry*>(moved.Get()) : geometry.Get(), s.brush.Get(),
                      in.Byte() & 1 ? s.brush.Get() : nullptr);
      break;
    }
    case 19:
      t->SetDpi(in.Number(), in.Number());
      break;
    case 20: {
      // A compatible target drawn into and taken as the bitmap of later calls.
      D2D1_SIZE_F size = {in.Byte() / 4.0f, in.Byte() / 4.0f};
      TComPtr<ID2D1BitmapRenderTarget> compatible;
      if (SUCCEEDED(t->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                                    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                    compatible.ReleaseAndGetAddressOf()))) {
        compatible->BeginDraw();
        compatible->SetTransform(in.Matrix());
        compatible->FillRectangle(in.Rect(), s.brush.Get());
        compatible->EndDraw();
        TComPtr<ID2D1Bitmap> bitmap;
        // The session's reference keeps the bitmap usable after the compatible target is released
        // at the end of this case.
        if (SUCCEEDED(compatible->GetBitmap(bitmap.ReleaseAndGetAddressOf()))) s.bitmap = bitmap;
      }
      break;
    }
    // Reached for remainder 21. Unlike case 7 it passes an explicit layer object, with no mask and
    // an opacity within 0 to 1.
    default: {
      TComPtr<ID2D1Layer> layer;
      t->CreateLayer(nullptr, layer.ReleaseAndGetAddressOf());
      t->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                         D2D1::IdentityMatrix(), in.Byte() / 255.0f),
                   layer.Get());
      s.stack.push_back(true);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session s;
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, s.factory.ReleaseAndGetAddressOf())))
    return 0;
  TComPtr<IWICImagingFactory> wic;
  TComPtr<IWICBitmap> pixels;
  WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf());
  CReader in(data, size);
  // The first byte is spent on the target's format, alpha only or premultiplied BGRA, so steps
  // begin at the second byte.
  bool alpha = in.Byte() & 1;
  wic->CreateBitmap(48, 40, alpha ? GUID_WICPixelFormat8bppAlpha : GUID_WICPixelFormat32bppPBGRA,
                    WICBitmapCacheOnDemand, pixels.ReleaseAndGetAddressOf());
  s.factory->CreateWicBitmapRenderTarget(pixels.Get(), D2D1::RenderTargetProperties(),
                                         s.target.ReleaseAndGetAddressOf());
  if (!s.target || FAILED(s.target.As(&s.context))) return 0;
  TComPtr<ID2D1SolidColorBrush> solid;
  s.target->CreateSolidColorBrush(D2D1::ColorF(0.2f, 0.4f, 0.6f, 0.8f), nullptr,
                                  solid.ReleaseAndGetAddressOf());
  s.brush = solid.Get();
  uint32_t texels[6] = {0xff0000ffu, 0x80008000u, 0xffff0000u, 0u, 0x40404040u, 0xffffffffu};
  // Three texels of four bytes make the row pitch of 12.
  s.target->CreateBitmap({3, 2}, texels, 12, D2D1::BitmapProperties(), s.bitmap.ReleaseAndGetAddressOf());

  // Every step consumes at least one byte, so the loop ends with the input; the cap bounds the
  // time spent on long inputs.
  for (int steps = 0; steps < 256 && !in.Done(); ++steps) Step(s, in);

  // Balance: pop what is open, end the pass; a fresh pass must then end cleanly.
  if (s.drawing) {
    // Clips and layers nest, so they are closed innermost first: a clip followed by a layer is
    // undone as PopLayer, then PopAxisAlignedClip.
    for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it) {
      if (*it) {
        s.target->PopLayer();
      } else {
        s.target->PopAxisAlignedClip();
      }
    }
    s.target->EndDraw();
  }
  s.target->EndDraw();  // clears what misuse outside a pass left
  s.target->BeginDraw();
  s.target->FillRectangle({0, 0, 8, 8}, s.brush.Get());
  // The fuzzed transform and brush stay: a fill they make too large for memory fails cleanly.
  const HRESULT ended = s.target->EndDraw();
  // Errors from the fuzzed steps were collected by the EndDraw before this pass, so any other
  // result means that state leaked into it.
  if (ended != S_OK && ended != E_OUTOFMEMORY) std::abort();
  return 0;
}
