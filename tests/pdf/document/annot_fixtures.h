#pragma once
// Pages of many annotations without a stored appearance, for the tests and benchmarks of drawing
// and flattening appearances built from geometry.

#include <string>
#include <vector>

#include "tests/common/make_pdf.h"

namespace TQ::Testing {

// One 600 × 600 page of `count` red 8 × 8 squares on a 10-point grid (repeating after 3,600).
inline std::string SquaresWithoutAppearance(int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string kids;
  for (int i = 0; i < count; ++i) {
    const int x = (i % 60) * 10, y = (i / 60 % 60) * 10;
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(x) + " " +
                      std::to_string(y) + " " + std::to_string(x + 8) + " " + std::to_string(y + 8) +
                      "] /C [1 0 0] /F 4 >>");
    kids += std::to_string(4 + i) + " 0 R ";
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Annots [" + kids + "] >>";
  return MakePdf(objects);
}

}  // namespace TQ::Testing
