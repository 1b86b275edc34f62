#pragma once
// What the figure tests share: a page with shape groups made by the factory, their "tqshape"
// keys written directly, and the children's paths read back as plain figures.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/geometry/tq_point.h"

namespace TQ::Content {
class IPath;
class IRichGroupEx;
class IShapeObject;
}  // namespace TQ::Content

namespace TQ::Testing {

struct ShapeSegment {
  int32_t kind = 0;
  bool stroked = false;
  std::vector<double> values;  // line: x y; cubic: 6 values; arc: x y rx ry sweep
};
struct ShapeFigure {
  bool closed = false, filled = false;
  tq_point start;
  std::vector<ShapeSegment> segments;
};
using ShapeChild = std::vector<ShapeFigure>;

std::vector<ShapeFigure> ReadFigures(Content::IPath* path);
// The figures of every child of the group (an empty list for a child without path).
std::vector<ShapeChild> ReadChildren(Content::IRichGroupEx* group);

// One shape case: the type, the box (placed at (-W/2, -H/2)), the angle, the first child's pen
// width (0: no pen) and family keys; a key "P0x" goes to "x" of the nested block "P0".
struct ShapeCase {
  int32_t code;
  double width, height, angle, pen;
  std::vector<std::pair<std::string, double>> keys;
  std::string Line() const;
};

class CShapePage {
 public:
  CShapePage();
  // A new shape group of the case, loaded from its keys and rebuilt.
  Content::IShapeObject* Make(const ShapeCase& shape);
  Content::IRichContentEx* Content() { return m_page.Get(); }

 private:
  Content::CRCHolder m_holder;
  ISmartPtr<Content::IRichContentEx> m_page;
};

// A decimal-comma locale built into a scratch folder for LC_NUMERIC; inactive when the host
// cannot make one.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  bool Active() const { return m_active; }

 private:
  std::string m_dir;
  bool m_active = false;
};

// Runs the geometry script over the cases; false when numpy is missing.
bool ExpectedOutlines(const std::vector<ShapeCase>& cases, std::vector<std::vector<ShapeChild>>& expected);

}  // namespace TQ::Testing
