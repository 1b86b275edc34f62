#pragma once
// The C face of the barcode-reading module (libtq-barcode-reader.so). The engine loads it on the
// first read. The symbol reader, a C++ library that brings along the shared C++ runtime, runs in
// a process of its own (tq-barcode-reader) that the module starts once and feeds one picture
// after another. Only plain C types cross, and no exception leaves the module.

#include <stdint.h>

extern "C" {

// The symbologies and binarizers a read can ask for.
enum TQBarcodeFormat { TQBarcodePDF417 = 1, TQBarcodeQRCode = 2, TQBarcodeDataMatrix = 3 };
enum TQBarcodeBinarizer { TQBarcodeLocalAverage = 1, TQBarcodeGlobalHistogram = 2 };
// The most pixels a picture may have and the longest text an answer carries.
enum : int64_t { TQBarcodeMaxPixels = int64_t{1} << 28 };
enum : uint32_t { TQBarcodeMaxText = 1u << 24 };

// Reads one symbol of `format` from `width` x `height` bytes of luminance, row after row, tried
// first as a photographed symbol and then as a pure one. 1 and *text (UTF-8, null-terminated,
// released by tq_barcode_release) when a symbol was read, 0 when none was, -1 when the module ran
// out of memory or failed.
int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text);
void tq_barcode_release(char* text);
}
