#pragma once
// The document's settings for the automatic choice of compression when an image is made from a
// bitmap: which kinds of pixels may become JPEG, from what size, at what quality, and whether a
// JPEG choice is first checked against lossless compression.

#include <cstdint>

namespace TQ {
namespace PDF {

class IRasterOptions {
 public:
  // JPEG for 24-bit RGB and 32-bit RGB-with-alpha bitmaps (off by default).
  virtual bool GetJpegForColour() = 0;
  virtual void SetJpegForColour(bool jpeg) = 0;
  // JPEG for 32-bit CMYK bitmaps (off by default).
  virtual bool GetJpegForCmyk() = 0;
  virtual void SetJpegForCmyk(bool jpeg) = 0;
  // JPEG for 8-bit grey bitmaps (off by default).
  virtual bool GetJpegForGrey() = 0;
  virtual void SetJpegForGrey(bool jpeg) = 0;
  // A width or height below it never gets JPEG (100 by default); 0 is stored as 1.
  virtual uint32_t GetMinJpegSize() = 0;
  virtual void SetMinJpegSize(uint32_t size) = 0;
  // 1 to 100 (75 by default); 0 is stored as 1 and anything above 100 as 100.
  virtual uint32_t GetJpegQuality() = 0;
  virtual void SetJpegQuality(uint32_t quality) = 0;
  // A JPEG choice becomes Flate when Flate shrinks the pixels far enough (on by default).
  virtual bool GetRatioCheck() = 0;
  virtual void SetRatioCheck(bool check) = 0;

 protected:
  ~IRasterOptions() = default;
};

}  // namespace PDF
}  // namespace TQ
