#pragma once
// Bitmap drawing over Direct2D: an engine bitmap is cut into tiles that fit the device's bitmap
// limit and the tile pixel budget; each tile is resampled to the device resolution by the
// engine's resampler where the device would scale it badly, and drawn as a device bitmap. The
// drawing contexts' DrawBitmap and the PDF renderer's images share these pieces.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {

struct tq_matrix;

namespace Graphics {

class IBitmapData;
class IDrawingContext;

// Pixels that one tile buffer may hold: 0x40000, or 2048 per 64 KB of the memory service's cache
// budget when that is more. Read afresh each time, so a changed budget applies to the next image.
uint64_t ImageTilePixels();

// Grows `buffer` to hold at least `bytes` (it never shrinks) and gives its data. More than the
// pixel budget of images in 32-bit pixels raises ErrorOutOfMemory.
uint8_t* GrowPixelBuffer(std::vector<uint8_t>& buffer, uint64_t bytes);

// Whether a scale factor (device pixels per image pixel) is one the engine resamples for:
// shrinking clearly (0.01 < k < 0.99) or, unless `noEnlarge`, enlarging clearly (k > 1.01).
bool IsResampleScale(double k, bool noEnlarge);

// The lengths in device pixels of the vectors (width, 0) and (0, height) mapped by `device`
// (translation ignored) at `dpi`; 0 for non-finite results.
void DeviceExtent(const tq_matrix& device, double width, double height, double dpi, double& lx, double& ly);

// `mask`'s grey samples (or the alpha of a colour bitmap) as one alpha byte per pixel, scaled to
// width × height (each at most the mask's own) with a resampler of `filterKind`, into `out`.
// The mask is read in strips of rows bounded by the tile pixel budget (`strip` holds one), so a
// large mask never costs its own size again. Shrinking more than 8 times a way goes through
// averaged boxes first (ReadBoxedMask). ErrorOutOfMemory when the result passes the pixel
// budget of images.
void ReadScaledMask(IBitmapData* mask, uint32_t width, uint32_t height, int32_t filterKind,
                    std::vector<uint8_t>& strip, std::vector<uint8_t>& out);

// ReadScaledMask's route for shrinking more than 8 times a way: boxes of bx × by samples
// averaged as the rows come (a 1-bit grey mask by counting its set bits), then filtered to
// width × height into `result`.
void ReadBoxedMask(IBitmapData* mask, uint32_t bx, uint32_t by, uint32_t width, uint32_t height,
                   int32_t filterKind, std::vector<uint8_t>& strip, uint8_t* result);

// The state of one bitmap drawing call; it lives on the caller's stack.
struct ResampledBitmapDrawer {
  // The context must have a Direct2D device context (else the platform error E_POINTER).
  ResampledBitmapDrawer(IDrawingContext* context, bool noResample);
  // A drawer straight onto a device context (a renderer's target) with a filter kind of its own.
  ResampledBitmapDrawer(ID2D1DeviceContext* deviceContext, int32_t filterKind, bool noResample);

  // The context's filter kind, or the one given.
  int32_t FilterKind() const;

  ISmartPtr<IDrawingContext> context;
  int32_t filterKind = 4;
  TComPtr<ID2D1DeviceContext> device;
  // Tile pixels as read, and as resampled; both only grow.
  std::vector<uint8_t> source;
  std::vector<uint8_t> destination;
  bool noResample;
  // Images that are only ever shrunk by the resampler (PDF images without Interpolate).
  bool noEnlarge = false;
  // The interpolation of images drawn without resampling (a D2D1_BITMAP_INTERPOLATION_MODE);
  // -1 lets the filter kind decide.
  int32_t interpolation = -1;
};

// Draws `bitmap` with its pixel grid on (0, 0)–(width, height) of the space `matrix` × the device
// transform, masked by `mask` (any size, stretched over the bitmap) and at `opacity`.
void DrawBitmapResampled(ResampledBitmapDrawer& drawer, IBitmapData* bitmap, const tq_matrix* matrix,
                         IBitmapData* mask, double opacity);

// True when a width × height bitmap drawn under `device` is to be resampled by the engine, with
// the device pixels per bitmap pixel in scaleX and scaleY. Never with filter kind 1 (box), nor
// for a device area past 8 × the tile pixel budget.
bool NeedsResample(ResampledBitmapDrawer& drawer, uint32_t width, uint32_t height, double& scaleX,
                   double& scaleY, const tq_matrix& device, int32_t filterKind);

// An alpha bitmap brush of `mask` whose pixels lie on (0, 0)–(pixel width, pixel height) of the
// brush space; the mask is resampled down to at most maxWidth × maxHeight (its device size).
// Null when no bitmap could be made.
void MakeMaskBrush(ResampledBitmapDrawer& drawer, TComPtr<ID2D1BitmapBrush>& brush, IBitmapData* mask,
                   uint32_t maxWidth, uint32_t maxHeight);

}  // namespace Graphics
}  // namespace TQ
