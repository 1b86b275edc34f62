#pragma once
// IEnginePath: a path of closed figures (moves, lines, quadratic and cubic curves) held by the
// engine. It hands its figures over the way font programs hand over glyph outlines, through an
// IGlyphBuilder, so that one builder turns both into drawing geometry. CEnginePath records the
// figures it is given.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::Graphics {

class IEnginePath : public IRefObject {
 public:
  // BeginGlyph(0), the figures in order, EndGlyph. Every move starts a new figure; each figure
  // is closed, as a builder's contours are.
  virtual void BuildPath(IGlyphBuilder* builder) = 0;

 protected:
  ~IEnginePath() = default;
};

class CEnginePath final : public CRefCounter<IEnginePath> {
 public:
  CEnginePath() = default;

  void MoveTo(double x, double y);
  // A segment without a move first, or after a close, starts a figure where the last one started
  // ((0, 0) at first).
  void LineTo(double x, double y);
  void QuadTo(double cx, double cy, double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void ClosePath();

  size_t GetSegmentCount() const { return m_verbs.size(); }
  void BuildPath(IGlyphBuilder* builder) override;

 private:
  ~CEnginePath() override = default;

  enum Verb : uint8_t { VerbMove, VerbLine, VerbQuad, VerbCurve, VerbClose };
  void Add(Verb verb, std::initializer_list<double> coordinates);

  double m_startX = 0;
  double m_startY = 0;
  std::vector<uint8_t> m_verbs;
  std::vector<double> m_coordinates;
};

}  // namespace TQ::Graphics
