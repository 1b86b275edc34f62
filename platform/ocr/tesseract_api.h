#pragma once
// The recogniser's C interface, loaded on first use: the OCR engine is optional and most
// programs never ask for it.

#include <tesseract/capi.h>

namespace TQ::Platform {

#define TQ_TESSERACT_FUNCTIONS(X)      \
  X(TessBaseAPICreate)                 \
  X(TessBaseAPIDelete)                 \
  X(TessBaseAPIInit3)                  \
  X(TessBaseAPISetVariable)            \
  X(TessBaseAPISetImage)               \
  X(TessBaseAPISetSourceResolution)    \
  X(TessBaseAPIRecognize)              \
  X(TessBaseAPIGetIterator)            \
  X(TessBaseAPIClear)                  \
  X(TessBaseAPIEnd)                    \
  X(TessResultIteratorDelete)          \
  X(TessResultIteratorGetPageIterator) \
  X(TessResultIteratorNext)            \
  X(TessResultIteratorGetUTF8Text)     \
  X(TessPageIteratorBegin)             \
  X(TessPageIteratorIsAtBeginningOf)   \
  X(TessPageIteratorBoundingBox)       \
  X(TessDeleteText)

#define TQ_TESSERACT_POINTER(name) decltype(&::name) name;
struct TesseractApi {
  TQ_TESSERACT_FUNCTIONS(TQ_TESSERACT_POINTER)
};
#undef TQ_TESSERACT_POINTER

// The library's entry points, bound once per library name; null when it cannot be loaded.
const TesseractApi* Tesseract(const char* soname);

}  // namespace TQ::Platform
