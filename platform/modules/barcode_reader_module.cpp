#include "platform/modules/barcode_reader_module.h"

// The reader hands out its text as UTF-8.
#define ZX_USE_UTF8 1

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {

int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text) {
  *text = nullptr;
  try {
    const ZXing::ImageView image(luminance, width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    switch (format) {
      case TQBarcodePDF417:
        hints.setFormats(ZXing::BarcodeFormat::PDF417);
        break;
      case TQBarcodeQRCode:
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        break;
      default:
        hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
        break;
    }
    hints.setBinarizer(binarizer == TQBarcodeLocalAverage ? ZXing::Binarizer::LocalAverage
                                                          : ZXing::Binarizer::GlobalHistogram);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) {
      // Our own bitmaps have no quiet zone.
      hints.setIsPure(true);
      result = ZXing::ReadBarcode(image, hints);
    }
    if (!result.isValid()) return 0;
    const std::string read = result.text();
    char* copy = static_cast<char*>(std::malloc(read.size() + 1));
    if (!copy) return -1;
    std::memcpy(copy, read.c_str(), read.size() + 1);
    *text = copy;
    return 1;
  } catch (...) {
    return -1;
  }
}

void tq_barcode_release(char* text) { std::free(text); }
}
