/*
 * Renders a PDF soft mask into an alpha bitmap and works out where that bitmap lies on the device.
 * D2DSMask::Create draws the mask's group into an offscreen target one pixel larger on each side
 * than the visible area. MakeMaskBitmap then takes the target's pixels as they are or sends them
 * through ComputeMaskAlpha. The border ring carries the value that holds outside the group, so the
 * size, the DPI, the drawing offset and the final placement must all allow for the same ring.
 */
#include "engine/graphics/renderers/pdf/soft_mask.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/pattern_brushes.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Graphics {

using PDF::IArray;
using PDF::IDictionary;

// Converts BC to RGB in the group's own colour space, so the result can be painted as the group's
// backdrop. Missing resources, an empty BC or a space whose output is not RGB give opaque black.
D2D1_COLOR_F SoftMaskBackdrop(IDictionary* mask, IDictionary* group, PDF::IResources* resources) {
  IArray* bc = mask->GetArray("BC");
  if (!bc || bc->GetCount() == 0 || !resources) return {0, 0, 0, 1};
  const uint32_t n = std::min<uint32_t>(bc->GetCount(), ColorRecord::kMaxComponents);
  ISmartPtr<PDF::ICSTransformer> space;
  if (IDictionary* attributes = group->GetDictionary("Group"))
    if (PDF::IObject* cs = attributes->GetResolved("CS")) space = resources->GetColorSpace(cs);
  if (!space) {
    // Without a usable CS the number of BC entries picks the device space: 1 is grey, 4 is CMYK,
    // and other counts are taken as RGB.
    const int32_t family = n == 1 ? PDF::FamilyDeviceGray : n == 4 ? PDF::FamilyDeviceCMYK : PDF::FamilyDeviceRGB;
    space = resources->GetDefaultColorSpace(family);
  }
  if (!space || space->GetOutputKind() != PDF::OutputRGB) return {0, 0, 0, 1};
  ColorRecord in{};
  in.tag = ColorTagN;
  // The component count comes from the space, not from BC. Components that BC does not supply
  // become 0, so a single entry 0.5 in a three-component space reads as (0.5, 0, 0), and surplus
  // entries are ignored.
  in.count = static_cast<uint8_t>(std::min<uint32_t>(space->GetComponentCount(), ColorRecord::kMaxComponents));
  for (uint32_t i = 0; i < in.count; ++i) {
    PDF::INumeric* v = i < n ? bc->GetNumericAt(i) : nullptr;
    const double value = v ? v->GetReal() : 0;
    in.SetFloat(static_cast<int>(i), std::isfinite(value) ? static_cast<float>(value) : 0.0f);
  }
  ColorRecord out{};
  out.tag = ColorTagRGBFloat;
  space->ConvertColor(in, out, PDF::IntentRelativeColorimetric);
  // The finite test comes first because std::clamp hands a NaN back unchanged.
  auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  return {c(out.GetFloat(0)), c(out.GetFloat(1)), c(out.GetFloat(2)), 1};
}

void ComputeMaskAlpha(IWICBitmap* rendered, PDF::CPDFFunction* transfer, bool luminosity, bool border,
                      tq_vector<uint8_t>& alpha) {
  // An empty result is the failure signal: MakeMaskBitmap answers it with a null bitmap, and
  // Create turns that into ErrorLibrary.
  alpha.clear();
  uint32_t width = 0, height = 0;
  if (!rendered || FAILED(rendered->GetSize(&width, &height)) || width == 0 || height == 0) return;
  const WICRect all = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  TComPtr<IWICBitmapLock> lock;
  if (FAILED(rendered->Lock(&all, WICBitmapLockRead | WICBitmapLockWrite, lock.ReleaseAndGetAddressOf())) || !lock)
    return;
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  // The last row needs 4 * width bytes, not a whole stride. The sums are done in 64 bits so that
  // large sizes cannot wrap and pass the test.
  if (!data || stride < uint64_t{4} * width || uint64_t{stride} * (height - 1) + uint64_t{4} * width > size) return;
  alpha.resize(size_t{width} * height);
  // A transfer function maps each of the 256 possible values once.
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    float v = static_cast<float>(i) * 0.003921569f;
    // A function that fails, throws or returns a non-finite number leaves v as it was, so that
    // entry of the table stays the identity.
    if (transfer) {
      tq_array<float> outputs;
      try {
        if (transfer->Evaluate(&v, 1, outputs) && outputs.Count() > 0 && std::isfinite(outputs[0])) v = outputs[0];
      } catch (const IException&) {
      }
    }
    // Rounds to the nearest byte after clamping: an output of 0.5 gives 127.5 + 0.5 = 128, and an
    // output of 1.7 gives 255.
    table[i] = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* p = data + uint64_t{stride} * y;
    uint8_t* out = alpha.data() + size_t{width} * y;
    // The ring of border pixels holds the backdrop outside the group, which the mask takes as it
    // is: the transfer function applies to what the group painted.
    const bool borderRow = border && (y == 0 || y + 1 == height);
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      // The bytes are in B, G, R, A order, so p[2] is red. An opaque pure red pixel gives 0.299 *
      // 255 = 76.2, stored as 76.
      const float v = luminosity ? 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0] : p[3];
      const uint8_t value = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
      out[x] = borderRow || (border && (x == 0 || x + 1 == width)) ? value : table[value];
    }
  }
}

TComPtr<ID2D1Bitmap> MakeMaskBitmap(IWICBitmap* rendered, PDF::CPDFFunction* transfer, bool luminosity,
                                    float dpiX, float dpiY, ID2D1RenderTarget* deviceContext, bool* empty) {
  if (empty) *empty = false;
  TComPtr<ID2D1Bitmap> bitmap;
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // An alpha mask without a transfer function needs no pixel work, so the rendered bitmap is used
  // directly. Its pixels are not inspected, and `empty` stays false even if they are all
  // transparent.
  if (!luminosity && !transfer) return BitmapFromWicBitmap(deviceContext, rendered, 1, 1);
  tq_vector<uint8_t> alpha;
  ComputeMaskAlpha(rendered, transfer, luminosity, true, alpha);
  uint32_t width = 0, height = 0;
  if (alpha.empty() || FAILED(rendered->GetSize(&width, &height))) return bitmap;
  // The border ring counts too: a luminosity mask with a backdrop that is not black is not empty
  // even when the group paints black everywhere, because it still lets paint through outside the
  // group.
  if (empty) *empty = std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 0; });
  const D2D1_BITMAP_PROPERTIES properties = {{DXGI_FORMAT_A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, dpiX, dpiY};
  // The pitch equals the width because ComputeMaskAlpha packs its rows. A failed call leaves the
  // bitmap null, which Create checks.
  deviceContext->CreateBitmap(D2D1::SizeU(width, height), alpha.data(), width, properties,
                              bitmap.ReleaseAndGetAddressOf());
  return bitmap;
}

ISmartPtr<D2DSMask> D2DSMask::Create(ID2D1RenderTarget* deviceContext, IDictionary* mask, PDF::IResources* resources,
                                     CD2DRendererPDF* renderer, const tq_rect& deviceClip) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  if (!mask) ThrowEngineError(ErrorInvalidFormat);
  PDF::IStreamObject* group = mask->GetStream("G");
  if (!group) ThrowEngineError(ErrorInvalidFormat);
  PDF::IName* subtype = group->GetName("Subtype");
  // A missing Subtype is accepted; one that is present must be Form.
  if (subtype && subtype->GetValue() != "Form") ThrowEngineError(ErrorInvalidFormat);
  PDF::CXOForm* form = PDF::CXOForm::FromStream(group);
  if (!form) ThrowEngineError(ErrorInvalidFormat);

  CContentInUse* inUse = renderer ? renderer->GetContentInUse() : nullptr;
  // The scope has to live until the function returns, since it marks the group as in use while
  // RenderNested runs. If the group's content leads back to this mask, the inner call gets null
  // instead of recursing without end.
  CContentInUseScope scope(inUse, group);
  if (inUse && !scope.Entered()) return nullptr;

  PDF::IName* s = mask->GetName("S");
  // A missing S, or one with another value, selects the alpha channel.
  const bool luminosity = s && s->GetValue() == "Luminosity";
  D2D1_MATRIX_3X2_F device;
  deviceContext->GetTransform(&device);
  float dpiX = 96, dpiY = 96;
  deviceContext->GetDpi(&dpiX, &dpiY);
  tq_rect box{};
  if (!form->GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  const D2D1_MATRIX_3X2_F toDevice = D2D1::Multiply(MatrixToD2D(formMatrix), device);
  // The group's device box, limited to what the clip lets through; a box that is empty, lies
  // outside or is not finite gives a one-pixel mask.
  const D2D1_RECT_F bounds = TransformRectF(
      D2D1::RectF(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.x + box.width),
                  static_cast<float>(box.y + box.height)),
      toDevice);
  const D2D1_RECT_F clip = D2D1::RectF(static_cast<float>(deviceClip.x), static_cast<float>(deviceClip.y),
                                       static_cast<float>(deviceClip.x + deviceClip.width),
                                       static_cast<float>(deviceClip.y + deviceClip.height));
  D2D1_RECT_F area = {std::max(bounds.left, clip.left), std::max(bounds.top, clip.top),
                      std::min(bounds.right, clip.right), std::min(bounds.bottom, clip.bottom)};
  // The comparisons are negated so that a NaN edge fails them as well. The zero area that follows
  // makes w and h 0, which later selects the one-pixel size and the device's own DPI.
  if (!(area.right > area.left) || !(area.bottom > area.top) || !std::isfinite(area.left) ||
      !std::isfinite(area.top) || !std::isfinite(area.right) || !std::isfinite(area.bottom))
    area = {0, 0, 0, 0};
  const double w = area.right - area.left, h = area.bottom - area.top;
  const uint32_t limit = std::max<uint32_t>(1, std::min(kMaxMaskSize, deviceContext->GetMaximumBitmapSize()));
  const auto pixels = [&](double dips, float dpi) {
    // Rounds up and holds the result between 1 and the limit: 100.3 DIPs at 96 DPI take 101
    // pixels.
    return static_cast<uint32_t>(std::clamp(std::ceil(dips * dpi / 96), 1.0, static_cast<double>(limit)));
  };
  const uint32_t width = pixels(w, dpiX), height = pixels(h, dpiY);
  // The mask's DPI makes its pixels cover the area exactly; a border pixel on every side holds
  // the value outside the group.
  const float maskDpiX = w > 0 ? static_cast<float>(width / w * 96) : dpiX;
  // When the size limit applies, the DPI drops and the pixels grow. With a limit of 2000, an area
  // of 3000 DIPs gets 2000 / 3000 * 96 = 64 DPI, and one border pixel is then 1.5 DIPs wide.
  const float maskDpiY = h > 0 ? static_cast<float>(height / h * 96) : dpiY;
  const double borderX = 96.0 / maskDpiX, borderY = 96.0 / maskDpiY;

  ISmartPtr<CD2DBitmapContext> offscreen =
      CreateOffscreenContext(deviceContext, width + 2, height + 2, maskDpiX, maskDpiY);
  // The shift follows the device transform and puts the area's top left corner one border pixel
  // inside the target, leaving the ring free on all four sides.
  const D2D1_MATRIX_3X2_F place = D2D1::Multiply(
      toDevice, D2D1::TranslationMatrix(static_cast<float>(borderX - area.left), static_cast<float>(borderY - area.top)));
  const tq_matrix placement = D2DMatrixToDoubles(place);
  const D2D1_COLOR_F backdrop = SoftMaskBackdrop(mask, group, resources);
  RenderNested(offscreen.Get(), renderer, form, resources, &placement, w > 0 && h > 0 ? 1 : 0, box,
               luminosity ? &backdrop : nullptr, true);

  PDF::CPDFFunction::Ptr transfer;
  if (PDF::IObject* tr = mask->GetResolved("TR")) {
    transfer.reset(PDF::CPDFFunction::Create(tr));
    // The identity function changes nothing.
    if (transfer && transfer->GetType() == 1) transfer.reset();
  }
  ISmartPtr<D2DSMask> result = MakeRef<D2DSMask>();
  result->bitmap = MakeMaskBitmap(offscreen->GetWICBitmap(), transfer.get(), luminosity, maskDpiX, maskDpiY,
                                  deviceContext, &result->empty);
  if (!result->bitmap) ThrowEngineError(ErrorLibrary);
  // Undoes the shift used for drawing: the bitmap's origin is the outer corner of the border, one
  // mask pixel up and left of the area.
  result->placement =
      D2D1::TranslationMatrix(static_cast<float>(area.left - borderX), static_cast<float>(area.top - borderY));
  return result;
}

}  // namespace TQ::Graphics
