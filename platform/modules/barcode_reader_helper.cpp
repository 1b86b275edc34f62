// The process that reads barcodes for the barcode-reading module: the symbol library reads hostile
// pictures out of bounds in some of its decoders, so it runs here, apart from the program that
// asked. Requests arrive on standard input, one after another, each answered on standard output:
//   request: int32 width, height, format, binarizer, then width x height bytes of luminance;
//   answer:  int32 status (1 read, 0 none, -1 failed), uint32 length, then the UTF-8 text.
// The process ends when its input does.

// The reader hands out its text as UTF-8.
#define ZX_USE_UTF8 1

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/helper_process.h"
#include "platform/modules/barcode_reader_module.h"

namespace {

int ReadSymbol(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
               std::string& text) {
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
    text = result.text();
    return 1;
  } catch (...) {
    return -1;
  }
}

}  // namespace

int main() {
  std::vector<uint8_t> pixels;
  for (;;) {
    int32_t request[4];
    if (!TQ::Platform::ReceiveAll(STDIN_FILENO, request, sizeof request)) return 0;
    const int64_t count = int64_t{request[0]} * request[1];
    if (request[0] <= 0 || request[1] <= 0 || count > TQBarcodeMaxPixels) return 1;
    pixels.resize(static_cast<size_t>(count));
    if (!TQ::Platform::ReceiveAll(STDIN_FILENO, pixels.data(), pixels.size())) return 1;
    std::string text;
    const int32_t status = ReadSymbol(pixels.data(), request[0], request[1], request[2], request[3], text);
    if (text.size() > TQBarcodeMaxText) text.resize(TQBarcodeMaxText);
    const uint32_t length = status == 1 ? static_cast<uint32_t>(text.size()) : 0;
    if (!TQ::Platform::SendAll(STDOUT_FILENO, &status, sizeof status) ||
        !TQ::Platform::SendAll(STDOUT_FILENO, &length, sizeof length) ||
        !TQ::Platform::SendAll(STDOUT_FILENO, text.data(), length))
      return 1;
  }
}
