#pragma once
// The barcode encoder of the application: one symbology (1 PDF417, 2 QR code, 3 Data Matrix),
// its settings, and the bitmap of an encoded value. No symbology encoder is part of this build,
// so the application factory makes none and every operation refuses.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Barcode {

// The bitmap of an encoded value, in pixels.
class IBarcodeBitmap : public IRefObject {
 public:
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;

 protected:
  ~IBarcodeBitmap() = default;
};

class CBarcode final : public CRefCounter<IRefObject> {
 public:
  // Settings of one encoding.
  struct Settings {
    int32_t errorCorrection = 0;
    int32_t module = 0;
    // 1 PDF417, 3 the others.
    int32_t mode = 3;
    double width = 0;
    double height = 0;
    int32_t moduleWidth = 0;
  };

  explicit CBarcode(int32_t) { ThrowEngineError(ErrorNotImplemented); }

  Settings* GetSettings() { ThrowEngineError(ErrorNotImplemented); }
  // The bitmap of the encoded text; null when it cannot be encoded.
  ISmartPtr<IBarcodeBitmap> Encode(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
};

// The encoder the application factory makes for a symbology; null when it has none.
inline ISmartPtr<CBarcode> CreateBarcodeEncoder(int32_t) { return nullptr; }

}  // namespace Barcode
}  // namespace TQ
