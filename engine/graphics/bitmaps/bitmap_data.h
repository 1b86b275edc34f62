#pragma once
// The interfaces through which raster images travel between decoders, PDF image objects,
// renderers and the drawing context: the pixels of a bitmap and its palette.
//
// Pixel format word: bits 0-3 bits per component (1, 2, 4 or 8), bits 4-7 components per pixel,
// bits 8 and up the colour model (0x100 grey, 0x200 palette indices, 0x400 R-G-B order, 0x800
// B-G-R order, 0x8000 CMYK). Rows are (bits x components x width + 7) / 8 bytes, one after
// another; sub-byte pixels are packed most significant bits first.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;
struct ColorRecord;
struct tq_rect;

namespace Graphics {

class CRGBHelper;
class IBitmapDataEx;

// Pixel formats in use.
enum BitmapFormat : uint32_t {
  BitmapGray1 = 273,
  BitmapGray2 = 274,
  BitmapGray4 = 276,
  BitmapGray8 = 280,
  BitmapIndexed1 = 529,
  BitmapIndexed2 = 530,
  BitmapIndexed4 = 532,
  BitmapIndexed8 = 536,
  BitmapRGB = 1080,
  BitmapRGBA = 1096,
  BitmapBGR = 2104,
  BitmapBGRA = 2120,
  BitmapCMYK = 32840,
};

// The palette of a bitmap (the bitmap object itself). Kinds: 0 none, 280 grey entries of one
// byte, 2120 entries B, G, R, A, 32840 entries C, M, Y, K.
class IPaletteData {
 public:
  virtual uint32_t GetCount() = 0;
  virtual uint32_t GetKind() = 0;
  // The palette as its source gave it when one was kept, else the palette bytes.
  virtual const uint8_t* GetData() = 0;
  // 2 to 256 entries; kind 280 without bytes takes the default grey ramp of that many entries.
  virtual void SetPalette(uint32_t kind, uint32_t count, const uint8_t* bytes) = 0;

 protected:
  ~IPaletteData() = default;
};

class IBitmapData : public IRefObject {
 public:
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual double GetResolution() = 0;
  // Values of 20 dpi or less are ignored.
  virtual void SetResolution(double dpi) = 0;
  virtual uint32_t GetFormat() = 0;
  virtual IPaletteData* GetPalette() = 0;
  // All pixel rows when the stream keeps them in its own memory, else null.
  virtual uint8_t* GetBuffer() = 0;
  // Row y, straight in the pixels or in a row buffer that PutRow writes back; -1 frees the row
  // buffer and gives null.
  virtual uint8_t* GetRow(int32_t y) = 0;
  // A new reference, or null.
  virtual ISmartPtr<IRefObject> GetAttachment() = 0;
  // New bitmaps: the source never changes.
  virtual ISmartPtr<IBitmapDataEx> ConvertTo(uint32_t format) = 0;
  virtual ISmartPtr<IBitmapDataEx> CropRect(const tq_rect& rect) = 0;
  // 90, 180 or 270 degrees.
  virtual ISmartPtr<IBitmapDataEx> Rotate(int32_t angle) = 0;
  // Null when the result would be empty or too large.
  virtual ISmartPtr<IBitmapDataEx> Scale(int32_t filterKind, double factor) = 0;
  // Encodes the bitmap as an image file of `containerKind`; quality 0-100.
  virtual void Save(IStream* stream, int32_t containerKind, int32_t quality) = 0;
  // B, G, R, A bytes with the colour multiplied by alpha, what renderers draw; `softMask` (a
  // grey bitmap of the same size) gives the alpha when present.
  virtual void ReadBGRA(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                        IBitmapDataEx* softMask) = 0;
  // One byte per sample of a grey bitmap, rows and columns advancing by `step`.
  virtual void ReadGray(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                        uint32_t step) = 0;
  // The grey samples as the coverage of `colour` (an RGB record), in B, G, R, A.
  virtual void ReadStencil(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                           const ColorRecord& colour) = 0;
  // A bitmap of `format` from an R, G, B, A source; `grey` asks for grey levels.
  virtual ISmartPtr<IBitmapDataEx> FromRGBA(IBitmapDataEx* source, uint32_t format, bool invert,
                                            bool grey) = 0;
  virtual void SetColorKey(uint32_t key) = 0;
  // A minimum and a maximum per component; another length is ignored.
  virtual void SetColorKeyRanges(const tq_array<uint8_t>& ranges) = 0;
  // Whether a key is set, and the key.
  virtual bool GetColorKey(uint32_t& key) = 0;
  virtual const tq_array<uint8_t>* GetColorKeyRanges() = 0;
  virtual bool IsInverted() = 0;
  virtual void SetInverted(bool inverted) = 0;
  // Handed to the CMYK colour converter.
  virtual int32_t GetTransformOption() = 0;
  // The frame after this one in a multi-frame image (rendered pages, decoded pages of a file),
  // with a new reference; null after the last.
  virtual ISmartPtr<IBitmapDataEx> GetNextFrame() = 0;

 protected:
  ~IBitmapData() = default;
};

class IBitmapDataEx : public IBitmapData {
 public:
  // Without the lower limit of SetResolution.
  virtual void SetResolutionExact(double dpi) = 0;
  virtual uint32_t GetBitsPerComponent() = 0;
  // The pixel rows; borrowed.
  virtual IStream* GetStream() = 0;
  virtual void SetAttachment(IRefObject* attachment) = 0;
  // The palette bytes and the palette in its source colour form (reported instead when not
  // empty); borrowed.
  virtual void GetPaletteArrays(tq_array<uint8_t>*& palette, tq_array<uint8_t>*& sourcePalette) = 0;
  // Takes over the caller's reference.
  virtual void SetColorConverter(CRGBHelper* converter) = 0;
  virtual ISmartPtr<IBitmapDataEx> Crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  // An R, G, B, A bitmap with the mask's grey samples as alpha.
  virtual ISmartPtr<IBitmapDataEx> ApplySoftMask(IBitmapDataEx* mask) = 0;
  // A B, G, R, A bitmap with the colours multiplied by the mask.
  virtual ISmartPtr<IBitmapDataEx> CombineWithMask(IBitmapDataEx* mask, int32_t filterKind) = 0;
  // Writes the row buffer back as row y: 1 when written, 0 when rows are reached directly.
  virtual int32_t PutRow(uint32_t y) = 0;
  // Links `next` (a reference is kept; null unlinks) as the frame after this one, releasing the
  // frame held before. A link that would lead back to this bitmap raises ErrorInvalidParam.
  virtual void SetNextFrame(IBitmapDataEx* next) = 0;

 protected:
  ~IBitmapDataEx() = default;
};

}  // namespace Graphics
}  // namespace TQ
