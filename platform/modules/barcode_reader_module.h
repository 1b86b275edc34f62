#pragma once
// The C face of the barcode-reading module (libtq-barcode-reader.so). The module is the one place
// that links the symbol reader, a C++ library that brings along the shared C++ runtime; the engine
// loads it on the first read, so programs that never read a symbol load neither. Only plain C
// types cross, and no exception leaves the module.

#include <stdint.h>

extern "C" {

// The symbologies and binarizers a read can ask for.
enum TQBarcodeFormat { TQBarcodePDF417 = 1, TQBarcodeQRCode = 2, TQBarcodeDataMatrix = 3 };
enum TQBarcodeBinarizer { TQBarcodeLocalAverage = 1, TQBarcodeGlobalHistogram = 2 };

// Reads one symbol of `format` from `width` x `height` bytes of luminance, row after row, tried
// first as a photographed symbol and then as a pure one. 1 and *text (UTF-8, null-terminated,
// released by tq_barcode_release) when a symbol was read, 0 when none was, -1 when the module ran
// out of memory or failed.
int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text);
void tq_barcode_release(char* text);
}
