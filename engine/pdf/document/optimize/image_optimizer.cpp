#include "engine/pdf/document/optimize/image_optimizer.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

void CImageOptimizer::SetCompression(int32_t code) {
  switch (code) {
    case 0:
    case 4:
    case 8:
    case 9:
    case kKeepCompression:
      break;
    case 6:
      if (m_class == ImageClassBitonal) break;
      [[fallthrough]];
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  m_compression = code;
}

void CImageOptimizer::SetPixelThreshold(uint32_t pixels) {
  if (pixels < 255) ThrowEngineError(ErrorInvalidParam);
  m_pixelThreshold = pixels;
}

void CImageOptimizer::SetScale(double scale) {
  // Written so that NaN is refused.
  if (!(scale > 0.01 && scale < 0.99)) ThrowEngineError(ErrorInvalidParam);
  m_scale = scale;
}

double CImageOptimizer::DownsampleFactor(uint32_t width, uint32_t height) const {
  const double pixels = double(width) * double(height);
  if (width == 0 || height == 0 || pixels < double(m_pixelThreshold)) return 0;
  // A target size gives the factor whose square takes the image to that many pixels.
  double factor = m_targetSize < 15 ? m_scale : std::sqrt(double(m_targetSize) / pixels);
  const uint32_t shorter = std::min(width, height);
  // The shorter side becomes one pixel rather than none.
  if (shorter * factor < 1.0) factor = 1.0 / shorter;
  return factor > 0.99 ? 0 : factor;
}

}  // namespace PDF
}  // namespace TQ
