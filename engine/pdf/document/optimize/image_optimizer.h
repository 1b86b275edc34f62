#pragma once
// The settings of the optimizer's image step, one object per image class: colour (1), greyscale
// (2) and bitonal (4). They say which images are downsampled and by how much, which compression
// and quality re-encoded images get and which class images are converted to.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

// Image classes.
enum ImageClass : int32_t {
  ImageClassColor = 1,
  ImageClassGray = 2,
  ImageClassBitonal = 4,
};

// Compression codes of the settings: the image compression kinds, and one that keeps what the
// image has.
constexpr int32_t kKeepCompression = 255;

class IImageOptimizer : public IRefObject {
 public:
  virtual int32_t GetCompression() = 0;
  // 0 none, 4 Flate, 8 DCT, 9 JPEG 2000 and 255 (keep); 6 (CCITT) only for bitonal images.
  // Another code raises ErrorInvalidParam and keeps the setting.
  virtual void SetCompression(int32_t code) = 0;
  virtual int32_t GetQuality() = 0;
  virtual void SetQuality(int32_t quality) = 0;
  virtual uint32_t GetPixelThreshold() = 0;
  // Images of at least this many pixels are downsampled; below 255 raises ErrorInvalidParam.
  virtual void SetPixelThreshold(uint32_t pixels) = 0;
  virtual uint32_t GetTargetSize() = 0;
  // From 15 pixels on, the scale is derived from it: images come out about this many pixels.
  virtual void SetTargetSize(uint32_t pixels) = 0;
  virtual double GetScale() = 0;
  // Strictly between 0.01 and 0.99, else ErrorInvalidParam.
  virtual void SetScale(double scale) = 0;
  // The resampling filter kind of the bitmap resizer.
  virtual int32_t GetFilter() = 0;
  virtual void SetFilter(int32_t filter) = 0;
  // The class images of this class are converted to.
  virtual int32_t GetColorClass() = 0;
  virtual void SetColorClass(int32_t imageClass) = 0;

 protected:
  ~IImageOptimizer() = default;
};

class CImageOptimizer final : public CRefCounter<IImageOptimizer> {
 public:
  explicit CImageOptimizer(int32_t imageClass) : m_class(imageClass), m_colorClass(imageClass) {}

  int32_t GetCompression() override { return m_compression; }
  void SetCompression(int32_t code) override;
  int32_t GetQuality() override { return m_quality; }
  void SetQuality(int32_t quality) override { m_quality = quality; }
  uint32_t GetPixelThreshold() override { return m_pixelThreshold; }
  void SetPixelThreshold(uint32_t pixels) override;
  uint32_t GetTargetSize() override { return m_targetSize; }
  void SetTargetSize(uint32_t pixels) override { m_targetSize = pixels; }
  double GetScale() override { return m_scale; }
  void SetScale(double scale) override;
  int32_t GetFilter() override { return m_filter; }
  void SetFilter(int32_t filter) override { m_filter = filter; }
  int32_t GetColorClass() override { return m_colorClass; }
  void SetColorClass(int32_t imageClass) override { m_colorClass = imageClass; }

  int32_t GetClass() const { return m_class; }
  // The factor that takes an image of width x height pixels below the threshold, or 0 when it
  // stays as it is.
  double DownsampleFactor(uint32_t width, uint32_t height) const;

 private:
  uint32_t m_pixelThreshold = 0xFFFFFF;
  uint32_t m_targetSize = 0;
  double m_scale = 0.5;
  int32_t m_filter = 4;
  int32_t m_quality = 75;
  int32_t m_compression = kKeepCompression;
  int32_t m_class;
  int32_t m_colorClass;
};

}  // namespace PDF
}  // namespace TQ
