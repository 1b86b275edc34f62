#pragma once
// A DXF drawing becomes one new form XObject of a document: lines, arcs, circles and polylines
// are stroked with the form's initial graphics state, in drawing units as form units. The box is
// what the content paints, or an A4 page when nothing is painted.

#include <array>
#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/vector/dxf/dxf_reader.h"

namespace TQ {

class IStream;

namespace PDF {

class IObjectFactory;
class IDOMService;
class IStreamObject;

namespace Content {
class CPDFGraphics;
}

// What one import met: entity records read (all and by kind) and entities drawn.
struct DXFImportCounts {
  uint32_t read = 0;
  uint32_t drawn = 0;
  std::array<uint32_t, DXF::KindCount> byKind{};
};

class CDXFImporter : public DXF::IDXFCallback, public DXF::CDXFReader {
 public:
  CDXFImporter(IObjectFactory* factory, IDOMService* dom, IStream* stream);
  ~CDXFImporter() override;

  // Reads the drawing into a new form; 0 (failures raise).
  int32_t Import();
  IStreamObject* GetForm() const { return m_form; }
  const DXFImportCounts& Counts() const { return m_counts; }

  void OnHeader() override {}
  void OnTables() override {}
  void OnEntity(DXF::IEntity* entity) override;

  static double VectorAngle(const tq_point& from, const tq_point& to);

 private:
  // The outline of one entity is collected first and written only when every point is a
  // number the content can hold, so that a damaged entity costs itself alone.
  struct Segment {
    uint8_t kind;  // 0 move, 1 line, 2 curve (three points), 3 close
    uint32_t first;
  };
  void Move(const tq_point& p);
  void Line(const tq_point& p);
  void Curves(const tq_array<tq_point>& points);
  void Close();
  bool Flush();
  void DrawBulgeArc(const tq_point& from, const tq_point& to, double bulge);
  // A polyline vertex: a move for the first, else a line or the previous vertex's bulge arc.
  void Vertex(const tq_point& p, double bulge);
  void EndPolyline(bool closed);

  IObjectFactory* m_factory;
  IDOMService* m_dom;
  IStreamObject* m_form = nullptr;
  ISmartPtr<Content::CPDFGraphics> m_graphics;
  int32_t m_result = 0;

  ISmartPtr<DXF::IEntity> m_polyline;
  tq_point m_first;
  tq_point m_previous;
  double m_previousBulge = 0;
  uint32_t m_vertices = 0;
  // x is mirrored for the outline being built (an extrusion of 0, 0, -1).
  double m_mirror = 1;

  tq_array<tq_point> m_points;
  tq_array<Segment> m_segments;
  DXFImportCounts m_counts;
};

// Runs an import and returns its form, or raises the reader's error (a form that would show
// nothing raises ErrorInvalidFormat). A resolution other than 0 and 72 gives the drawing that many
// units per inch through the form's matrix; the content keeps the drawing's own numbers.
IStreamObject* RunDXFImport(IObjectFactory* factory, IDOMService* dom, IStream* stream, uint32_t resolution);

// What the last import on this thread met, also when it failed.
const DXFImportCounts& LastDXFImportCounts();

}  // namespace PDF
}  // namespace TQ
