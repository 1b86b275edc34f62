#pragma once
// Path geometry of fixed-page markup, abbreviated path data or PathGeometry elements, streamed
// into a path receiver while its bounds and whether it is an axis-aligned rectangle are found.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Graphics {
class IPathSaver;
}
namespace XML {
class Node;
}
namespace XPS {

class ResourceScope;

class GeometryReader {
 public:
  // Paint modes handed to the receiver's end: 3 stroke, 4 fill, 5 both; 0 reads bounds only.
  GeometryReader(const ResourceScope* scope, Graphics::IPathSaver* receiver);

  // The property `property` of `element` ("Data" of a Path, "Clip" of any element). Markup that
  // cannot be read as geometry raises ErrorInvalidFormat.
  void ReadGeometry(XML::Node* element, const tq_matrix& matrix, const char16_t* property, int32_t paintMode);
  // Abbreviated path data alone.
  void ReadPathData(const char16_t* text);

  // Every point read, control points included; empty when none.
  tq_rect GetBounds() const;
  bool IsRectangle() const { return m_rectState == 1; }
  const tq_point& GetCurrentPoint() const { return m_current; }

 private:
  void ReadPathGeometry(XML::Node* geometry);
  void ReadFigure(XML::Node* figure);
  void ReadSegment(XML::Node* segment, char16_t kind);
  void Include(const tq_point& p);
  // The end of an arc and the box its ellipse can reach around it.
  void IncludeArc(const tq_point& end, const tq_point& radii);
  void StartFigure();
  void TestLinePoint(const tq_point& previous, const tq_point& p);
  void Finish(bool evenOdd, int32_t mode);

  const ResourceScope* m_scope;
  Graphics::IPathSaver* m_receiver;
  tq_matrix m_geometry;
  tq_point m_current{0, 0};
  int32_t m_paintMode = 0;
  int m_rectState = 0;
  uint32_t m_linePoints = 0;
  double m_minX, m_minY, m_maxX, m_maxY;
};

}  // namespace XPS
}  // namespace TQ
