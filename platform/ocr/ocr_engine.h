#pragma once
// The OCR engine of the optional OCR module: recognition of a grey bitmap into lines of text
// with their rectangles and a box for every character. The recogniser is loaded on the first
// request; without it, or without the data of the languages asked for, there is no engine.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TQ::Platform {

// Pixels of the recognised bitmap, y downwards.
struct OcrRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// What one bitmap gave. Lines come in reading order; characters are counted over all lines in
// order, so the k-th character of the whole result is the k-th of the lines' texts put end to end.
class IOcrResult {
 public:
  virtual ~IOcrResult() = default;
  virtual void Rewind() = 0;
  // The next line's text and rectangle; false (and empty text) after the last line.
  virtual bool NextLine(std::u16string& text, OcrRect& rect) = 0;
  // The box of character `index`; false beyond the last.
  virtual bool GetCharBox(uint32_t index, OcrRect& box) = 0;
};

class IOcrEngine {
 public:
  static constexpr int32_t kKindOcr = 1;

  virtual ~IOcrEngine() = default;
  // 1 for an OCR engine.
  virtual int32_t GetKind() = 0;
  // Bitmaps narrower or lower than this many pixels are not worth recognising.
  virtual uint32_t GetMinImageSize() = 0;
  // Recognises 8-bit grey samples (rows of `stride` bytes, 0 black); `resolution` in dots per inch,
  // 0 when unknown. Null when nothing could be read.
  virtual std::unique_ptr<IOcrResult> Recognize(const uint8_t* grey, uint32_t width, uint32_t height,
                                                uint32_t stride, uint32_t resolution) = 0;
};

struct OcrEngineOptions {
  // The recogniser's shared library.
  std::string library = "libtesseract.so.5";
  // Folder of the language data; empty for the recogniser's own default.
  std::string dataPath;
  // Languages joined by '+', as the recogniser names them.
  std::string languages = "eng+ell";
};

// A new engine, or null when the library or the language data cannot be loaded.
std::unique_ptr<IOcrEngine> CreateOcrEngine(const OcrEngineOptions& options = {});

}  // namespace TQ::Platform
