#pragma once
// Two-dimensional barcodes: a symbology kind (1 PDF417, 2 QR code, 3 Data Matrix), the encoding
// options of that kind, the one-bit bitmap of an encoded text and the text read back from a
// bitmap. Symbols are encoded by libzint and read by libzxing.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"

struct zint_symbol;

namespace TQ {
namespace Barcode {

enum BarcodeKind : int32_t {
  BarcodeKindPDF417 = 1,
  BarcodeKindQRcode = 2,
  BarcodeKindDataMatrix = 3,
};

// How the symbol is sized into the bitmap.
enum SizeMode : int32_t {
  // PDF417 stretched over the whole bitmap; the square kinds as SizeModeFit.
  SizeModeFill = 1,
  // Square modules, as large as the bitmap allows.
  SizeModeFit = 2,
  // Modules of the set module width and height.
  SizeModeFixed = 3,
};

// The largest bitmap area, in pixels, that an encoding may ask for.
constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 28;

// Options common to every kind. The setters store what they are given; sizes are checked when a
// symbol is rendered.
class IEncodeOptions {
 public:
  virtual int32_t GetBitmapWidth() = 0;
  virtual void SetBitmapWidth(int32_t value) = 0;
  virtual int32_t GetBitmapHeight() = 0;
  virtual void SetBitmapHeight(int32_t value) = 0;
  virtual int32_t GetModuleWidth() = 0;
  virtual void SetModuleWidth(int32_t value) = 0;
  virtual int32_t GetModuleHeight() = 0;
  virtual void SetModuleHeight(int32_t value) = 0;
  virtual int32_t GetSizeMode() = 0;
  virtual void SetSizeMode(int32_t value) = 0;

 protected:
  ~IEncodeOptions() = default;
};

class IEncodePDF417 : public IEncodeOptions {
 public:
  // 1 PDF417, 2 truncated, 3 HIBC, 4 MicroPDF417, 5 HIBC MicroPDF417; others as 1.
  virtual int32_t GetVariant() = 0;
  virtual void SetVariant(int32_t value) = 0;
  // -1 lets the encoder choose.
  virtual int32_t GetErrorCorrection() = 0;
  virtual void SetErrorCorrection(int32_t value) = 0;
  // Data columns, at most 22; 0 lets the encoder choose.
  virtual int32_t GetColumns() = 0;
  virtual void SetColumns(int32_t value) = 0;

  virtual ~IEncodePDF417() = default;
  // Writes the symbology and options of these settings into `symbol`.
  virtual void FillSymbol(zint_symbol* symbol) = 0;
  // Whether the symbol may be stretched to fill the bitmap.
  virtual bool CanStretch() = 0;
};

class IEncodeQRcode : public IEncodeOptions {
 public:
  // 2 HIBC QR, anything else plain QR.
  virtual int32_t GetVariant() = 0;
  virtual void SetVariant(int32_t value) = 0;
  // Setting the level clears the symbol size: only one of the two is in force.
  virtual int32_t GetErrorCorrection() = 0;
  virtual void SetErrorCorrection(int32_t value) = 0;
  // Modules per side asked for (0 lets the encoder choose); setting it clears the level.
  virtual int32_t GetSymbolSize() = 0;
  virtual void SetSymbolSize(int32_t value) = 0;

  virtual ~IEncodeQRcode() = default;
  virtual void FillSymbol(zint_symbol* symbol) = 0;
  virtual bool CanStretch() = 0;
};

class IEncodeDataMatrix : public IEncodeOptions {
 public:
  // The encoder's size number; 0 lets it choose.
  virtual int32_t GetSymbolSize() = 0;
  virtual void SetSymbolSize(int32_t value) = 0;
  virtual uint8_t GetSquareOnly() = 0;
  virtual void SetSquareOnly(uint8_t value) = 0;

  virtual ~IEncodeDataMatrix() = default;
  virtual void FillSymbol(zint_symbol* symbol) = 0;
  virtual bool CanStretch() = 0;
};

// The barcode object's side of an options object.
class IEncodeOptionsEx {
 public:
  // Deletes the options object and the encoder symbol it holds.
  virtual void Destroy() = 0;
  // The symbol of `text` as a new one-bit bitmap. No text raises ErrorInvalidParam; text the
  // encoder refuses, or a bitmap size that cannot hold the symbol, ErrorInvalidUse.
  virtual ISmartPtr<Graphics::IBitmapDataEx> Render(const char16_t* text) = 0;

 protected:
  ~IEncodeOptionsEx() = default;
};

class IBarcode : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // The options of the kind, made with their defaults on first call; owned by the barcode.
  virtual IEncodeOptions* GetEncodeOptions() = 0;
  virtual ISmartPtr<Graphics::IBitmapData> Encode(const char16_t* text) = 0;
  // The text of the symbol in `bitmap`; null when none is found.
  virtual ISmartPtr<IStr> Decode(Graphics::IBitmapData* bitmap) = 0;

 protected:
  ~IBarcode() = default;
};

class CBarcode final : public CRefCounter<IBarcode> {
 public:
  // The settings a form field's paper metadata gives.
  struct FormSettings {
    int32_t errorCorrection = 0;
    // Module height for PDF417, module side for the other kinds.
    int32_t module = 0;
    int32_t mode = SizeModeFixed;
    int32_t width = 0;
    int32_t height = 0;
    int32_t moduleWidth = 0;
  };

  // A kind other than 1, 2 or 3 raises ErrorInvalidParam.
  explicit CBarcode(int32_t kind);
  ~CBarcode() override;
  CBarcode(const CBarcode&) = delete;
  CBarcode& operator=(const CBarcode&) = delete;

  int32_t GetKind() override { return m_kind; }
  IEncodeOptions* GetEncodeOptions() override;
  ISmartPtr<Graphics::IBitmapData> Encode(const char16_t* text) override;
  ISmartPtr<IStr> Decode(Graphics::IBitmapData* bitmap) override;

 private:
  int32_t m_kind;
  IEncodeOptions* m_options = nullptr;
  IEncodeOptionsEx* m_optionsEx = nullptr;
};

// Writes a form field's settings into the options of `barcode`.
void ApplyFormSettings(IBarcode& barcode, const CBarcode::FormSettings& settings);

// The barcode object the application factory makes for `kind` (one is made directly when no
// application runs).
ISmartPtr<IBarcode> CreateBarcodeEncoder(int32_t kind);

}  // namespace Barcode
}  // namespace TQ
