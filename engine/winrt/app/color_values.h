#pragma once
// The public colour values (generated from the class list: five classes over tq_color) and the
// public quadrilateral.

#include "tq/uwp/tq_color.h"
#include "tq/uwp/tq_color_i_cmyk.h"
#include "tq/uwp/tq_color_i_g.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/tq_color_n.h"

namespace TQ::UWP {

// The public quadrilateral: the x and y of four corners, in the corner order of tq_quad.
struct Quad {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
  friend bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace TQ::UWP
