// The matrix helpers of the drawing stand-in's records.

#include "platform/d2d/d2d_types.h"

#include <cmath>

namespace D2D1 {

D2D1_MATRIX_3X2_F RotationMatrix(float degrees, D2D1_POINT_2F center) {
  double radians = degrees * (M_PI / 180.0);
  float c = static_cast<float>(std::cos(radians));
  float s = static_cast<float>(std::sin(radians));
  // The last pair is the centre minus its rotated image, which keeps the centre fixed: 90 degrees
  // about (10, 0) gives about {0, 1, -1, 0, 10, -10}, taking (11, 0) to (10, 1).
  return {c, s, -s, c, center.x - c * center.x + s * center.y, center.y - s * center.x - c * center.y};
}

bool InvertMatrix(D2D1_MATRIX_3X2_F* m) {
  double a = m->_11, b = m->_12, c = m->_21, d = m->_22, e = m->_31, f = m->_32;
  double det = a * d - b * c;
  // A NaN or infinite linear entry makes det non-finite, so only the translation needs its own
  // test.
  if (!std::isfinite(det) || det == 0 || !std::isfinite(e) || !std::isfinite(f)) return false;
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  double ie = -(e * ia + f * ic), iff = -(e * ib + f * id);
  D2D1_MATRIX_3X2_F r = {static_cast<float>(ia), static_cast<float>(ib), static_cast<float>(ic),
                         static_cast<float>(id), static_cast<float>(ie), static_cast<float>(iff)};
  // Dividing by a tiny det can leave float's range; *m is written after this check.
  if (!std::isfinite(r._11) || !std::isfinite(r._12) || !std::isfinite(r._21) || !std::isfinite(r._22) ||
      !std::isfinite(r._31) || !std::isfinite(r._32)) {
    return false;
  }
  *m = r;
  return true;
}

}  // namespace D2D1
