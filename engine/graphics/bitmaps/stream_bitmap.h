#pragma once
// The engine's raster image: pixel rows kept in an engine stream (normally a memory stream),
// with a format, a palette, transparency by colour key or key ranges, a resolution and an
// inversion flag.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ {
namespace Graphics {

class CStreamBitmap final : public CRefCounter<IBitmapDataEx>, public IPaletteData {
 public:
  static constexpr int32_t kType = 6;

  // A bitmap of `width` x `height` pixels of `format` over the rows in `stream` (a reference is
  // kept). No stream raises ErrorInvalidParam.
  CStreamBitmap(IStream* stream, uint32_t width, uint32_t height, uint32_t format);
  ~CStreamBitmap() override;

  // Bytes of one row of the format and width; 64-bit, so it cannot wrap.
  static uint64_t RowSize(uint32_t format, uint32_t width);

  int32_t GetType() const override { return kType; }

  uint32_t GetWidth() override { return m_width; }
  uint32_t GetHeight() override { return m_height; }
  double GetResolution() override { return m_resolution; }
  void SetResolution(double dpi) override;
  uint32_t GetFormat() override { return m_format; }
  IPaletteData* GetPalette() override { return this; }
  uint8_t* GetBuffer() override;
  uint8_t* GetRow(int32_t y) override;
  ISmartPtr<IRefObject> GetAttachment() override { return m_attachment; }
  ISmartPtr<IBitmapDataEx> ConvertTo(uint32_t format) override;
  ISmartPtr<IBitmapDataEx> CropRect(const tq_rect& rect) override;
  ISmartPtr<IBitmapDataEx> Rotate(int32_t angle) override;
  ISmartPtr<IBitmapDataEx> Scale(int32_t filterKind, double factor) override;
  void Save(IStream* stream, int32_t containerKind, int32_t quality) override;
  void ReadBGRA(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                IBitmapDataEx* softMask) override;
  void ReadGray(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                uint32_t step) override;
  void ReadStencil(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                   const ColorRecord& colour) override;
  ISmartPtr<IBitmapDataEx> FromRGBA(IBitmapDataEx* source, uint32_t format, bool invert, bool grey) override;
  void SetColorKey(uint32_t key) override;
  void SetColorKeyRanges(const tq_array<uint8_t>& ranges) override;
  bool GetColorKey(uint32_t& key) override;
  const tq_array<uint8_t>* GetColorKeyRanges() override;
  bool IsInverted() override { return m_inverted; }
  void SetInverted(bool inverted) override { m_inverted = inverted; }
  int32_t GetTransformOption() override { return m_transformOption; }
  ISmartPtr<IBitmapDataEx> GetNextFrame() override { return m_next; }

  void SetResolutionExact(double dpi) override { m_resolution = dpi; }
  uint32_t GetBitsPerComponent() override { return GetFormat() & 0xF; }
  IStream* GetStream() override { return m_stream.Get(); }
  void SetAttachment(IRefObject* attachment) override { m_attachment.Assign(attachment); }
  void GetPaletteArrays(tq_array<uint8_t>*& palette, tq_array<uint8_t>*& sourcePalette) override;
  void SetColorConverter(CRGBHelper* converter) override;
  ISmartPtr<IBitmapDataEx> Crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
  ISmartPtr<IBitmapDataEx> ApplySoftMask(IBitmapDataEx* mask) override;
  ISmartPtr<IBitmapDataEx> CombineWithMask(IBitmapDataEx* mask, int32_t filterKind) override;
  int32_t PutRow(uint32_t y) override;
  void SetNextFrame(IBitmapDataEx* next) override;

  uint32_t GetCount() override;
  uint32_t GetKind() override { return m_paletteKind; }
  const uint8_t* GetData() override;
  // Kind 32840 takes C, M, Y, K entries: they are kept as the source palette and drawn through
  // the CMYK colour converter.
  void SetPalette(uint32_t kind, uint32_t count, const uint8_t* bytes) override;

  // A new, empty bitmap whose rows live in a smart stream sized for the format, in memory up to
  // `memoryLimit` bytes (0: the larger of 8 MB and 64 KB per unit of the cache budget) and in a
  // temporary file beyond.
  static ISmartPtr<CStreamBitmap> CreateEmpty(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t memoryLimit = 0);
  // The memory limit of bitmaps decoded from image files: the larger of that default and 4 MB
  // per unit of the cache budget (128 MB with the defaults), so that a photo is decoded into
  // memory, as an image tool does, while the engine's budget allows.
  static uint32_t DecodedMemoryLimit();
  // Sets the palette kind without touching the palette arrays (filled through GetPaletteArrays).
  void SetPaletteKind(uint32_t kind) { m_paletteKind = kind; }
  // The option handed to the CMYK colour converter (a rendering intent).
  void SetTransformOption(int32_t option) { m_transformOption = option; }

 private:
  // Where row y starts in the stream; checks the row and the bitmap's shape.
  uint64_t RowOffset(uint64_t y);
  // A rectangle that does not lie inside the bitmap raises ErrorInvalidParam.
  void CheckRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;
  // Entries of the drawn palette; every palette read goes through PaletteBGRA or PaletteGrey,
  // which take an index past the count as the last entry.
  uint32_t PaletteEntries() const;
  // B, G, R, A of an entry (grey entries repeated); false without a palette.
  bool PaletteBGRA(uint32_t index, uint8_t bgra[4]) const;
  // The grey level of an entry (colour entries by their luminance); false without a palette.
  bool PaletteGrey(uint32_t index, uint8_t& grey) const;
  // A grey sample through the palette, or scaled to 0..255 without one.
  uint8_t GreyLevel(uint32_t sample) const;
  // Converts `count` pixels between C, M, Y, K and R, G, B bytes through the CMYK colour
  // converter (the cached one for CMYK to RGB), as part of `imagePixels` converted alike.
  void ConvertCMYKRow(const uint8_t* source, uint8_t* target, uint32_t count, bool toCmyk,
                      uint64_t imagePixels);
  bool IsKeyed(const uint8_t* row, uint32_t x) const;
  // One row of B, G, R, A without a mask, colour keys applied when asked; `scratch` holds a
  // converted CMYK row.
  void ReadRowBGRA(const uint8_t* row, uint32_t x, uint32_t width, uint8_t* out, tq_array<uint8_t>& scratch,
                   bool keys);
  // A bitmap of the same size and these pixels' format with every setting of this one.
  ISmartPtr<CStreamBitmap> CopyWithSettings(uint32_t width, uint32_t height);
  ISmartPtr<IBitmapDataEx> ConvertToRGB();
  ISmartPtr<IBitmapDataEx> ConvertByRows(uint32_t format,
                                         void (*convert)(const uint8_t*, uint8_t*, uint32_t));
  ISmartPtr<IBitmapDataEx> ConvertRGBToGrey8();
  ISmartPtr<IBitmapDataEx> ConvertCMYK(uint32_t format);
  ISmartPtr<IBitmapDataEx> RepackIndexed(uint32_t format);
  // R, G, B to grey of 1, 2 or 4 bits (dithered to the even ramp of levels) or to palette indices
  // of 1, 2, 4 or 8 bits (through the colour quantizer).
  ISmartPtr<IBitmapDataEx> QuantizeRGB(uint32_t format);
  // Grey or palette indices to fewer bits: the palette reduced by the colour quantizer.
  ISmartPtr<IBitmapDataEx> ReduceIndexed(uint32_t format);
  // Sets a quantized palette of `count` entries (grey bytes, or B, G, R, A) on this bitmap.
  void SetQuantizedPalette(bool grey, const uint8_t* entries, uint32_t count);
  ISmartPtr<IBitmapDataEx> ReadAllBGRA(IBitmapDataEx* softMask);
  // A soft mask of another size scaled to this bitmap's size by an integer factor.
  ISmartPtr<IBitmapDataEx> MaskAtImageSize(IBitmapDataEx* mask);
  // The image and a mask of another size both resampled to the larger width and height, combined.
  ISmartPtr<IBitmapDataEx> CombineResampled(IBitmapDataEx* mask, int32_t filterKind);

  ISmartPtr<CRGBHelper> m_converter;
  ISmartPtr<IStream> m_stream;
  uint32_t m_width;
  uint32_t m_height;
  uint32_t m_format;
  uint64_t m_rowSize;
  uint32_t m_paletteKind = 0;
  tq_array<uint8_t> m_palette;
  tq_array<uint8_t> m_sourcePalette;
  tq_array<uint8_t> m_row;
  bool m_inverted = false;
  bool m_keyed = false;
  uint32_t m_key = 0;
  tq_array<uint8_t> m_keyRanges;
  int32_t m_transformOption = 2;
  double m_resolution = 72;
  ISmartPtr<IRefObject> m_attachment;
  ISmartPtr<IBitmapDataEx> m_next;
};

}  // namespace Graphics
}  // namespace TQ
