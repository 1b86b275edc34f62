/*
 * Records a path as two parallel lists, verbs and a flat run of coordinates, and replays them into
 * a glyph builder. The drawing methods append through Add, and BuildPath walks both lists in step.
 * That works only while each verb stores exactly what the replay consumes: two doubles for a move
 * or line, four for a quadratic, six for a cubic, none for a close.
 */
#include "engine/graphics/engine_path.h"

namespace TQ::Graphics {

void CEnginePath::Add(Verb verb, std::initializer_list<double> coordinates) {
  // On an empty path LineTo(5, 5) thus stores a move to (0, 0) first. The nested call cannot
  // recurse again, since a move skips this test.
  if (verb != VerbMove && verb != VerbClose && (m_verbs.empty() || m_verbs.back() == VerbClose))
    Add(VerbMove, {m_startX, m_startY});
  if (verb == VerbMove) {
    m_startX = coordinates.begin()[0];
    m_startY = coordinates.begin()[1];
  }
  m_verbs.push_back(verb);
  m_coordinates.insert(m_coordinates.end(), coordinates);
}

void CEnginePath::MoveTo(double x, double y) { Add(VerbMove, {x, y}); }
void CEnginePath::LineTo(double x, double y) { Add(VerbLine, {x, y}); }
void CEnginePath::QuadTo(double cx, double cy, double x, double y) { Add(VerbQuad, {cx, cy, x, y}); }
void CEnginePath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  Add(VerbCurve, {x1, y1, x2, y2, x3, y3});
}
void CEnginePath::ClosePath() {
  if (!m_verbs.empty() && m_verbs.back() != VerbClose) Add(VerbClose, {});
}

void CEnginePath::BuildPath(IGlyphBuilder* builder) {
  if (!builder) return;
  builder->BeginGlyph(0);
  const double* c = m_coordinates.data();
  for (uint8_t verb : m_verbs) {
    switch (verb) {
      case VerbMove:
        builder->MoveTo(c[0], c[1]);
        c += 2;
        break;
      case VerbLine:
        builder->LineTo(c[0], c[1]);
        c += 2;
        break;
      case VerbQuad:
        builder->QuadTo(c[0], c[1], c[2], c[3]);
        c += 4;
        break;
      case VerbCurve:
        builder->CurveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
        c += 6;
        break;
      default:
        builder->ClosePath();
        break;
    }
  }
  builder->EndGlyph();
}

}  // namespace TQ::Graphics
