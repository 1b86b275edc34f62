/*
 * Cuts an area out of PDF content or, in inverted mode, keeps what the area covers and takes out
 * the rest. InitContentRemovalState or InitContentProcessState must first put the area into a
 * CContentProcessState; ProcessContentOperators then runs a CAreaProcessor over the operators. The
 * processor plays them in order, tracking matrix, line width, text state and pattern colours, and
 * sends them to a second operator list, replaced or left out where they meet the area; the content
 * is overwritten from that list only when something changed. Forms are walked by recursion on the
 * same state, pattern cells by a new processor with its own state.
 */
#include "engine/pdf/content/processors/content_process_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/area_sample_painter.h"
#include "engine/pdf/content/processors/pdf_path_sink.h"
#include "engine/pdf/content/processors/remove_ref_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_mark.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

// The view points into the operand's own bytes. Callers that go on to rename the operand copy the
// name first. An operand without bytes gives an empty view.
std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// A NaN or infinity taken into a matrix would spread to every later position, so such a number
// counts as 0.
double Finite(double value) { return std::isfinite(value) ? value : 0; }

// One line for what the redaction takes out whole because it cannot cut it.
void LogDropped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: Redaction removes " << what << " it cannot cut\n";
}

// Placements of forms one run cuts; past them a placement that meets the area goes whole.
constexpr uint32_t kMaxFormWalks = 4096;
// Fills of more segments than this are not handed to the geometry library, which would refuse.
constexpr size_t kMaxCutSegments = 16384;
// Tiles of a pattern folded into its cell; a painting that reaches more loses the cell whole.
constexpr double kMaxPatternTiles = 1024;

// Comparisons with NaN are false, so a geometry test on such a quad would give an answer that
// means nothing. Callers test here first and choose the outcome themselves.
bool IsFinite(const tq_quad& quad) {
  for (const tq_point& p : quad.p)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Direct values and null pass straight through, so callers still have to test the result for null
// and for its type.
IObject* Resolved(IObject* value) {
  if (value && value->GetType() == ObjectIndirect) return static_cast<IIndirect*>(value)->Resolve();
  return value;
}

// A missing value, one of another type and a non-finite one all give the fallback. Callers pick
// one that fails their next test, such as -1 for a line width or 0 for an image side.
double Number(IObject* value, double fallback) {
  value = Resolved(value);
  if (!value || value->GetType() != ObjectNumeric) return fallback;
  const double v = static_cast<INumeric*>(value)->GetReal();
  return std::isfinite(v) ? v : fallback;
}

// The resources a form or pattern draws with: its own Resources (`own` set), else `inherited`.
IResources* StreamResources(IStreamObject* stream, IResources* inherited, bool& own) {
  // A stream may leave out its Resources and draw with those of the content that places it, which
  // is why the inherited set is the answer when there is no dictionary here.
  IObject* value = Resolved(stream->Get("Resources"));
  IResources* resources = value && value->GetType() == ObjectDictionary
                              ? GetContentResources(static_cast<IDictionary*>(value), stream)
                              : nullptr;
  // Callers trim unused entries only when this is set: inherited resources also serve the content
  // they came from.
  own = resources != nullptr;
  return own ? resources : inherited;
}

// The unit square under `matrix`, in quad-point order.
tq_quad UnitSquare(const tq_matrix& matrix) {
  // Images are drawn into the unit square of the current matrix, so the result is the image's
  // footprint on the page, turned or skewed as the matrix has it.
  tq_quad quad{{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
  matrix.TransformQuad(quad);
  return quad;
}

// The points run top left, top right, bottom left, bottom right. Walking the outline therefore
// takes them as 0, 1, 3, 2; in plain order the sides would cross.
tq_quad RectQuad(const tq_rect& r) {
  return tq_quad{{{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x, r.y}, {r.x + r.width, r.y}}};
}

// For a turned quad this is the upright box around it, which covers more than the quad does.
tq_rect QuadBounds(const tq_quad& quad) {
  double left = quad.p[0].x, right = left, bottom = quad.p[0].y, top = bottom;
  for (const tq_point& p : quad.p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
  return tq_rect(left, bottom, right - left, top - bottom);
}

// Whether a point lies in a convex quadrilateral (quad-point order), edges included.
bool QuadContains(const tq_quad& quad, const tq_point& p) {
  // Points 2 and 3 change places to make a ring. A point inside has every edge on the same side,
  // so all cross products share one sign, whichever way the ring runs.
  const tq_point ring[4] = {quad.p[0], quad.p[1], quad.p[3], quad.p[2]};
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const tq_point& a = ring[i];
    const tq_point& b = ring[(i + 1) % 4];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    // A cross product of about 0 means the point is on the line of this edge. It has no side to
    // compare, which is what lets points on the edges count as inside.
    if (std::fabs(cross) < 1e-9) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign && s != sign) return false;
    sign = s;
  }
  return true;
}

// The parameter range [t0, t1] of segment a→b inside a convex polygon (Cyrus–Beck); false when
// it stays outside.
bool SegmentInside(const std::vector<tq_point>& ring, const tq_point& a, const tq_point& b, double& t0,
                   double& t1) {
  // The range starts as the whole segment and each edge can only narrow it. With the unit square,
  // a = (-1, 0.5) and b = (3, 0.5), the left edge raises t0 to 0.25 and the right edge lowers t1
  // to 0.5.
  t0 = 0;
  t1 = 1;
  const size_t n = ring.size();
  // Orientation of the ring.
  double area = 0;
  for (size_t i = 0; i < n; ++i) area += ring[i].x * ring[(i + 1) % n].y - ring[(i + 1) % n].x * ring[i].y;
  // A ring without area has no inward side to measure from.
  if (std::fabs(area) < 1e-12) return false;
  const double orient = area > 0 ? 1 : -1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  for (size_t i = 0; i < n; ++i) {
    const tq_point& p = ring[i];
    const tq_point& q = ring[(i + 1) % n];
    // Inward normal.
    const double nx = -(q.y - p.y) * orient, ny = (q.x - p.x) * orient;
    // num is the signed distance of a from the edge, scaled by the edge's length and positive
    // inside; den is how fast that distance grows along the segment.
    const double num = nx * (a.x - p.x) + ny * (a.y - p.y);
    const double den = nx * dx + ny * dy;
    // The segment runs parallel to this edge, so it is on one side for its whole length: outside
    // ends the search, inside leaves the range alone. Dividing by den would overflow here.
    if (std::fabs(den) < 1e-15) {
      if (num < 0) return false;
      continue;
    }
    const double t = -num / den;
    // A growing distance means the segment enters across this edge, so the range cannot start
    // before t; a shrinking one means it leaves there.
    if (den > 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    // Equal ends pass: a segment that only touches a corner gives a range of length 0, which
    // callers have to allow for.
    if (t0 > t1) return false;
  }
  return true;
}

// A convex quadrilateral grown by `d` on every side: each edge moved out by `d`, the corners where
// the moved edges meet.
std::vector<tq_point> GrownRing(const tq_quad& quad, double d) {
  std::vector<tq_point> ring = {quad.p[0], quad.p[1], quad.p[3], quad.p[2]};
  // Written as a negation so that a NaN distance also returns the ring as it is.
  if (!(d > 0)) return ring;
  double area = 0;
  for (size_t i = 0; i < 4; ++i) area += ring[i].x * ring[(i + 1) % 4].y - ring[(i + 1) % 4].x * ring[i].y;
  if (std::fabs(area) < 1e-12) return ring;
  // The sign of the area tells which way the ring runs. The normals below are multiplied by it, so
  // they point outwards for both directions.
  const double orient = area > 0 ? 1 : -1;
  // Each edge as a point on it and its direction, moved outwards.
  tq_point base[4], dir[4];
  for (size_t i = 0; i < 4; ++i) {
    const tq_point& a = ring[i];
    const tq_point& b = ring[(i + 1) % 4];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length < 1e-12) return ring;
    dir[i] = {(b.x - a.x) / length, (b.y - a.y) / length};
    // Outward normal.
    const tq_point normal{dir[i].y * orient, -dir[i].x * orient};
    base[i] = {a.x + normal.x * d, a.y + normal.y * d};
  }
  std::vector<tq_point> grown(4);
  for (size_t i = 0; i < 4; ++i) {
    // Corner i lies between edge i and the edge before it; adding 3 modulo 4 steps back one
    // without going below zero.
    const size_t p = (i + 3) % 4;
    // The moved previous edge meets the moved edge i at corner i.
    const double cross = dir[p].x * dir[i].y - dir[p].y * dir[i].x;
    if (std::fabs(cross) < 1e-12) return ring;
    // Solves for the point where the two moved lines cross. For the unit square and d = 0.5,
    // corner (0, 1) has a moved top edge at y = 1.5 and a moved left edge at x = -0.5, so t is 1.5
    // and the corner becomes (-0.5, 1.5).
    const double t = ((base[i].x - base[p].x) * dir[i].y - (base[i].y - base[p].y) * dir[i].x) / cross;
    grown[i] = {base[p].x + dir[p].x * t, base[p].y + dir[p].y * t};
  }
  return grown;
}

// Walks one content stream, and the forms it draws, against the area. The graphics state it
// follows is partly in the shared state (matrix, line width, text) and partly here (pattern
// colours and floors). An instance must not outlive the state it refers to.
class CAreaProcessor {
 public:
  // The state must already hold an area region, as it is dereferenced at once;
  // ProcessContentOperators checks for that. The quads are copied because the point and segment
  // tests work on each of them, while the bounds serve as a cheap first test.
  CAreaProcessor(CContentProcessState& state) : m_state(state) {
    tq_array<tq_quad>& quads = state.areaRegion->GetQuads();
    for (uint32_t i = 0; i < quads.Count(); ++i) m_area.push_back(quads[i]);
    state.areaRegion->GetBounds(m_areaBounds);
    m_areaBounds.Normalize();
  }

  // Rewrites `content`; the counts of the XObjects it draws go to `usage`, those of the patterns
  // it selects to `patterns`.
  bool Process(CContentStream& content, IResources* resources, ResourceUsage& usage,
               CRemoveRefState& patterns);

 private:
  struct PathPoint {
    tq_point point;  // page space
    int32_t kind;    // 0 move, 1 line, 2 close
  };

  // A quad that is not finite counts as meeting the area here and as not contained below. In both
  // modes it is then neither kept nor dropped on its position alone, but goes on to be cut.
  bool QuadMeetsArea(const tq_quad& quad) const {
    if (!IsFinite(quad)) return true;
    return m_state.areaRegion->IntersectsQuad(quad);
  }
  // Each corner may lie in a different quad of the area, so an object that spans two adjoining
  // quads is still found to be inside.
  bool AreaContainsQuad(const tq_quad& quad) const {
    if (!IsFinite(quad)) return false;
    for (const tq_point& p : quad.p) {
      bool inside = false;
      for (const tq_quad& area : m_area) inside = inside || QuadContains(area, p);
      if (!inside) return false;
    }
    return true;
  }

  void Keep(CContentStream& out, IOperator* op) { out.AddOperator(op); }
  // Leaving an operator out takes no work on the output; the flag is what makes Process write the
  // shorter list back. A removal that did not raise it would be lost.
  void Drop() { m_state.changed = true; }

  // A marked-content sequence open in the content being rewritten: where its opening operator
  // went in the output, whether its properties carry text that stands for what it shows
  // (ActualText, Alt, E), and whether anything had changed before it opened.
  struct OpenMark {
    // The index stays right while the sequence is open, because the output only grows behind it.
    uint32_t outIndex;
    bool replacementText;
    bool changedBefore;
  };
  void OpenMarkedContent(CContentStream& out, IOperator* op, IResources* resources, std::vector<OpenMark>& marks);
  // A sequence in which anything was taken out loses its replacement text: it would still tell
  // what was removed.
  void CloseMarkedContent(CContentStream& out, std::vector<OpenMark>& marks);

  // Returns true when the operator's replacement is already in the output; on false the caller
  // keeps the original operator.
  bool TextOperator(CContentStream& out, IOperator* op, IResources* resources);
  bool RemoveGlyphsInArea(const COperandText& text);
  // The offset is multiplied from the left, so it is measured in the units of the current line.
  // Both matrices move together: a new line starts from where the last line began, not from where
  // its text ended.
  void NextLine(double tx, double ty) {
    m_state.textLineMatrix = tq_matrix(1, 0, 0, 1, tx, ty).Multiplied(m_state.textLineMatrix);
    m_state.textMatrix = m_state.textLineMatrix;
  }
  void EmitPieces(CContentStream& out);

  void DecidePath(CContentStream& out, IOperator* paint);
  void KeepPending(CContentStream& out, IOperator* paint);
  bool CutFill(CContentStream& out, bool evenOdd);
  bool CutStroke(CContentStream& out, std::vector<IOperator*>& pending);
  bool PendingBounds(tq_rect& bounds) const;
  ISmartPtr<Graphics::IPathHelper> BuildPendingPathGeometry(bool filled, bool close, bool nonZero);

  void DoOperator(CContentStream& out, Operator_Do* op, IResources* resources, ResourceUsage& usage);
  void ImageDo(CContentStream& out, Operator_Do* op, IStreamObject* image, IResources* resources,
               ResourceUsage& usage);
  void FormDo(CContentStream& out, Operator_Do* op, IStreamObject* form, IResources* resources,
              ResourceUsage& usage);
  void InlineImage(CContentStream& out, Operator_BI* op);
  bool PaintImage(IStreamObject* image, IDOMService* dom, const CPixelCoverage& coverage);

  // A tiling pattern chosen as the fill or stroke colour: the name operand of the scn or SCN that
  // chose it, the content and resources that operator stands in, the pattern counts of that walk
  // and the space the pattern's matrix starts from.
  struct PatternPaint {
    // Points into the selecting operator, so giving the name a new value makes that operator
    // select the copy. It is null when the current colour is not a named pattern.
    COperandText* name = nullptr;
    CContentStream* content = nullptr;
    IResources* resources = nullptr;
    CRemoveRefState* uses = nullptr;
    // Taken when the colour is selected, not when it paints, since a form drawn later has a base
    // of its own but can still paint with an inherited colour.
    tq_matrix base;
  };
  void SelectColor(CContentStream& out, IOperator* op, IResources* resources, CRemoveRefState& patterns);
  // Painting with the fill or stroke colour reaches the area over `painted` (page space).
  void PaintsArea(bool fill, bool stroke, const tq_rect& painted);
  void CutPattern(PatternPaint& paint, const tq_rect& painted);
  // None leaves the pattern alone, Part cuts the cell by a region, Whole empties the cell.
  enum class CellCut { None, Part, Whole };
  CellCut CellArea(IStreamObject* pattern, const tq_matrix& base, const tq_rect& painted,
                   ISmartPtr<Graphics::CRegion>& cell) const;
  bool CutCell(IStreamObject* copy, IResources* resources, Graphics::IRegion* cell);

  // Pushes to both stacks in one step so that their entries stay paired. The text states have a
  // stack of their own, which callers push separately.
  void SaveGraphicsState() {
    m_state.matrixStack.emplace_back(m_state.transformationMatrix, m_state.lineWidth);
    m_patternStack.emplace_back(m_fillPattern, m_strokePattern);
  }
  void RestoreGraphicsState() {
    m_state.transformationMatrix = m_state.matrixStack.back().first;
    m_state.lineWidth = m_state.matrixStack.back().second;
    m_state.matrixStack.pop_back();
    // The matrix stack belongs to the state and may hold entries that this processor did not push,
    // so the two depths can differ.
    if (m_patternStack.empty()) return;
    m_fillPattern = m_patternStack.back().first;
    m_strokePattern = m_patternStack.back().second;
    m_patternStack.pop_back();
  }

  CContentProcessState& m_state;
  // In the same space as the content's starting matrix: page space for a page, cell space when a
  // pattern cell is walked.
  std::vector<tq_quad> m_area;
  tq_rect m_areaBounds{0, 0, 0, 0};
  // Depths of the matrix and text stacks below which Q pops nothing (raised inside forms).
  size_t m_matrixFloor = 0;
  uint32_t m_textFloor = 1;
  // The space patterns chosen in the content being walked start from: the page's, or a form's
  // where it is drawn.
  tq_matrix m_baseMatrix;
  PatternPaint m_fillPattern, m_strokePattern;
  std::vector<std::pair<PatternPaint, PatternPaint>> m_patternStack;
  // The page-space bounds of the glyphs the last shown string lost.
  tq_rect m_removedGlyphs{0, 0, 0, 0};
};

// Returns whether this content changed, nested forms included. Path operators are held back until
// their painting operator shows what becomes of them; everything else is settled as it comes.
bool CAreaProcessor::Process(CContentStream& content, IResources* resources, ResourceUsage& usage,
                             CRemoveRefState& patterns) {
  tq_array<IOperator*>& ops = *content.GetOperators();
  CContentImporter out(&content);
  const bool changedBefore = m_state.changed;
  // Cleared so that the flag answers for this content alone. The earlier value is merged back at
  // the end, which lets FormDo tell an untouched form from one that was cut even if the page had
  // changed before.
  m_state.changed = false;
  const size_t matrixFloor = m_matrixFloor;
  const uint32_t textFloor = m_textFloor;
  m_matrixFloor = m_state.matrixStack.size();
  m_textFloor = m_state.textStates.Depth();
  m_state.pendingPath.clear();
  m_state.pendingClip = nullptr;
  std::vector<OpenMark> marks;
  for (uint32_t i = 0; i < ops.Count(); ++i) {
    IOperator* op = ops[i];
    switch (op->GetType()) {
      case OpId_m:
      case OpId_l:
      case OpId_c:
      case OpId_v:
      case OpId_y:
      case OpId_h:
      case OpId_re:
        m_state.pendingPath.push_back(op);
        break;
      case OpId_W:
      case OpId_W_a:
        // Clips are kept as they are: the painting operator that follows decides the rest.
        m_state.pendingClip = op;
        break;
      case OpId_n:
        // The path paints nothing, so there is nothing to cut. It may still set a clip, which
        // later painting depends on, so path, clip and operator go out in their original order.
        for (IOperator* p : m_state.pendingPath) Keep(out, p);
        if (m_state.pendingClip) Keep(out, m_state.pendingClip);
        Keep(out, op);
        m_state.pendingPath.clear();
        m_state.pendingClip = nullptr;
        break;
      case OpId_b:
      case OpId_B:
      case OpId_b_a:
      case OpId_B_a:
      case OpId_f:
      case OpId_F:
      case OpId_f_a:
      case OpId_s:
      case OpId_S:
        DecidePath(out, op);
        break;
      case OpId_cm: {
        const auto* cm = static_cast<Operator_cm*>(op);
        // The new matrix comes first in the product, so its operands are in the units of the
        // matrix already in force: under a scale of 2, a move by 10 shifts the page position by
        // 20.
        m_state.transformationMatrix =
            tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f).Multiplied(m_state.transformationMatrix);
        Keep(out, op);
        break;
      }
      case OpId_w:
        m_state.lineWidth = Finite(static_cast<Operator_w*>(op)->lineWidth);
        Keep(out, op);
        break;
      case OpId_q:
        SaveGraphicsState();
        m_state.textStates.Push();
        Keep(out, op);
        break;
      case OpId_Q:
        // An extra Q is ignored: the base state (and a form's own) is never popped.
        if (m_state.matrixStack.size() > m_matrixFloor) RestoreGraphicsState();
        // Checked apart from the matrix stack because the two have their own depths and floors.
        if (m_state.textStates.Depth() > m_textFloor) m_state.textStates.Pop();
        Keep(out, op);
        break;
      case OpId_cs:
      case OpId_CS:
      case OpId_SC:
      case OpId_scn:
      case OpId_SCN:
      case OpId_g:
      case OpId_G:
      case OpId_rg:
      case OpId_RG:
      case OpId_k:
      case OpId_K:
        SelectColor(out, op, resources, patterns);
        break;
      case OpId_gs: {
        // A graphics state dictionary can carry text settings as well as a line width; the text
        // state takes its part here and the width is read below.
        m_state.textStates.Apply(op, resources);
        if (resources) {
          IObject* gs = Resolved(
              resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
          if (gs && (gs->GetType() == ObjectDictionary || gs->GetType() == ObjectStream)) {
            // The fallback of -1 marks a dictionary without a usable width, which leaves the
            // current one in force. A width of 0 is a real setting and is taken.
            const double width = Number(static_cast<IDictionary*>(gs)->Get("LW"), -1);
            if (width >= 0) m_state.lineWidth = width;
          }
        }
        Keep(out, op);
        break;
      }
      case OpId_Do:
        DoOperator(out, static_cast<Operator_Do*>(op), resources, usage);
        break;
      case OpId_BI:
        InlineImage(out, static_cast<Operator_BI*>(op));
        break;
      case OpId_BDC:
      case OpId_BMC:
        OpenMarkedContent(out, op, resources, marks);
        break;
      case OpId_EMC:
        // A closing operator without an open sequence is passed on as it stands.
        if (!marks.empty()) CloseMarkedContent(out, marks);
        Keep(out, op);
        break;
      default:
        // Whatever has no case of its own passes through here, and what TextOperator does not
        // replace is kept.
        if (!TextOperator(out, op, resources)) Keep(out, op);
        break;
    }
  }
  // Sequences left open end with the content.
  while (!marks.empty()) CloseMarkedContent(out, marks);
  // A path left without its painting operator draws nothing; it stays as it was.
  for (IOperator* p : m_state.pendingPath) Keep(out, p);
  if (m_state.pendingClip) Keep(out, m_state.pendingClip);
  m_state.pendingPath.clear();
  m_state.pendingClip = nullptr;
  // Unbalanced q inside this content end with it.
  while (m_state.matrixStack.size() > m_matrixFloor) RestoreGraphicsState();
  while (m_state.textStates.Depth() > m_textFloor) m_state.textStates.Pop();
  m_matrixFloor = matrixFloor;
  m_textFloor = textFloor;
  // Unchanged content is not written back, so it keeps its original operators and is not marked as
  // modified.
  const bool changed = m_state.changed;
  m_state.changed = changedBefore || changed;
  if (changed) {
    // The list is emptied before the output is inserted, so the new operators take the place of
    // the old ones instead of following them.
    content.Clear();
    out.Insert(content, false, true);
    content.SetModified();
  }
  return changed;
}

// ---- marked content --------------------------------------------------------------------------

namespace {

constexpr const char* kReplacementTextKeys[] = {"ActualText", "Alt", "E"};

bool HasReplacementText(const Operator_BDC* op, IResources* resources) {
  // Properties stand either directly in the operator or under a name in the resources. When both
  // could apply, the direct dictionary decides alone.
  if (op->properties) {
    for (const char* key : kReplacementTextKeys)
      if (OperandDictHasKey(op->properties, key)) return true;
    return false;
  }
  if (!op->propertyName.bytes || !resources) return false;
  IObject* named = Resolved(resources->GetResource(ResourceProperties, NameOf(op->propertyName)));
  // Stream objects pass as well, since they too are read through the dictionary interface.
  if (!named || (named->GetType() != ObjectDictionary && named->GetType() != ObjectStream)) return false;
  for (const char* key : kReplacementTextKeys)
    if (static_cast<IDictionary*>(named)->Get(key)) return true;
  return false;
}

}  // namespace

void CAreaProcessor::OpenMarkedContent(CContentStream& out, IOperator* op, IResources* resources,
                                       std::vector<OpenMark>& marks) {
  const bool replacement =
      op->GetType() == OpId_BDC && HasReplacementText(static_cast<Operator_BDC*>(op), resources);
  // The flag is set aside and cleared so that on closing it tells whether anything changed inside
  // this sequence. The index is the output's count, read before the operator is added.
  marks.push_back({out.GetOperators()->Count(), replacement, m_state.changed});
  m_state.changed = false;
  Keep(out, op);
}

void CAreaProcessor::CloseMarkedContent(CContentStream& out, std::vector<OpenMark>& marks) {
  const OpenMark mark = marks.back();
  marks.pop_back();
  const bool inside = m_state.changed;
  // A change inside also counts for the sequence around this one: when an inner sequence loses a
  // glyph, the outer one loses its replacement text too.
  m_state.changed = mark.changedBefore || inside;
  // A sequence that only shows text next to a removal keeps its replacement text, as does one that
  // had none to lose.
  if (!inside || !mark.replacementText) return;
  tq_array<IOperator*>& ops = *out.GetOperators();
  const auto* old = static_cast<Operator_BDC*>(ops[mark.outIndex]);
  // The tag is carried over in both branches, so the sequence keeps its role and its closing
  // operator still has a partner.
  const std::string_view tag(old->tag.bytes ? old->tag.bytes : "", old->tag.length);
  if (old->properties) {
    // The same properties (structure, layers) without the replacement text.
    COperandDict* kept = COperandValue::NewDict(out).dict;
    for (const COperandDictNode* node = old->properties->first; node; node = node->next) {
      bool replacementKey = false;
      for (const char* key : kReplacementTextKeys)
        replacementKey = replacementKey || std::string_view(node->key) == key;
      if (!replacementKey) OperandDictInsert(kept, node->key, node->value, out);
    }
    Operator_BDC* made = out.NewOp_BDC();
    made->tag = out.NewString(tag);
    made->properties = kept;
  } else {
    // A named property list is shared with other content: the sequence keeps its tag only.
    out.AddOp_BMC(tag);
  }
  // Both branches append the new opening operator at the end of the output. It is moved over the
  // old one and the last slot cut off; left at the end, it would open a second sequence that
  // nothing closes.
  ops[mark.outIndex] = ops[ops.Count() - 1];
  ops.SetCount(ops.Count() - 1);
}

// ---- text ------------------------------------------------------------------------------------

bool CAreaProcessor::TextOperator(CContentStream& out, IOperator* op, IResources* resources) {
  // The reference is to the current text state, so the line leading and spacings set through it
  // below apply to later operators as well.
  TextGState& text = m_state.textStates.Top();
  switch (op->GetType()) {
    case OpId_BT:
      // Each text object starts with both matrices at identity; positions from an earlier one must
      // not carry over.
      m_state.textMatrix = tq_matrix();
      m_state.textLineMatrix = tq_matrix();
      return false;
    case OpId_Tf:
    case OpId_Tc:
    case OpId_Tw:
    case OpId_Tz:
    case OpId_TL:
    case OpId_Ts:
    case OpId_Tr:
      m_state.textStates.Apply(op, resources);
      return false;
    case OpId_Td: {
      const auto* td = static_cast<Operator_Td*>(op);
      NextLine(td->tx, td->ty);
      return false;
    }
    case OpId_TD: {
      const auto* td = static_cast<Operator_TD*>(op);
      // This operator also sets the leading, to the negated vertical offset: moving by (0, -12)
      // makes the leading 12, which later line breaks use.
      text.leading = -td->ty;
      NextLine(td->tx, td->ty);
      return false;
    }
    case OpId_Tm: {
      const auto* tm = static_cast<Operator_Tm*>(op);
      m_state.textMatrix = tq_matrix(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      m_state.textLineMatrix = m_state.textMatrix;
      return false;
    }
    case OpId_T_a:
      NextLine(0, -text.leading);
      return false;
    case OpId_Tj:
      m_state.textSeen = true;
      // When no glyph was hit, the gathered pieces are thrown away and the original operator
      // stays. They must be cleared, or the next string would be emitted with them.
      if (!RemoveGlyphsInArea(static_cast<Operator_Tj*>(op)->text)) {
        m_state.textPieces.clear();
        return false;
      }
      EmitPieces(out);
      return true;
    case OpId_q_1: {
      m_state.textSeen = true;
      NextLine(0, -text.leading);
      if (!RemoveGlyphsInArea(static_cast<Operator_q_1*>(op)->text)) {
        m_state.textPieces.clear();
        return false;
      }
      // The operator also moves to the next line, which TJ does not, so that move has to be
      // written out in front of the pieces.
      out.AddOp_T_a();
      EmitPieces(out);
      return true;
    }
    case OpId_q_2: {
      m_state.textSeen = true;
      const auto* quote = static_cast<Operator_q_2*>(op);
      // The spacings must be set before the glyphs are measured, since this operator shows its own
      // string with them.
      text.wordSpacing = quote->aw;
      text.charSpacing = quote->ac;
      NextLine(0, -text.leading);
      if (!RemoveGlyphsInArea(quote->text)) {
        m_state.textPieces.clear();
        return false;
      }
      // The replacement writes out both spacings as operators, because they stay in force for the
      // text that follows, not just for this string.
      out.AddOp_Tw(quote->aw);
      out.AddOp_Tc(quote->ac);
      out.AddOp_T_a();
      EmitPieces(out);
      return true;
    }
    case OpId_TJ: {
      m_state.textSeen = true;
      const COperandArray* array = static_cast<Operator_TJ*>(op)->array;
      if (!array) return false;
      bool removed = false;
      for (const COperandValue value : *array) {
        const TextGState& top = m_state.textStates.Top();
        if (value.kind == OperandNumber) {
          const double n = Finite(value.number);
          // An adjustment is in thousandths of the font size and moves against the writing
          // direction: at size 10, a number of -500 moves the pen forward by 5. Horizontal scaling
          // applies to horizontal writing only.
          double w = top.fontSize * -0.001;
          if (!top.vertical) w *= top.horizontalScale;
          const double shift = Finite(n * w);
          if (top.vertical) {
            m_state.textMatrix.Translate(0, shift, false);
          } else {
            m_state.textMatrix.Translate(shift, 0, false);
          }
          // A number before the first string needs a piece with no bytes to hold it.
          if (m_state.textPieces.empty()) m_state.textPieces.emplace_back();
          // Added to what a removed glyph may have left there, so one number carries both
          // movements.
          m_state.textPieces.back().second += n;
        } else if (value.kind == OperandString) {
          // The call stands first so that it also runs after an earlier string lost a glyph; the
          // other way round, the rest of the array would go unchecked.
          removed = RemoveGlyphsInArea(value.text) || removed;
        }
      }
      if (!removed) {
        m_state.textPieces.clear();
        return false;
      }
      EmitPieces(out);
      return true;
    }
    default:
      return false;
  }
}

// Writes the pieces of the last string or array as one TJ operator, each piece being the bytes
// kept followed by the adjustment after them.
void CAreaProcessor::EmitPieces(CContentStream& out) {
  std::vector<std::pair<std::string_view, double>> pieces;
  for (const auto& [bytes, adjustment] : m_state.textPieces) pieces.emplace_back(bytes, adjustment);
  out.AddOp_TJ(pieces);
  m_state.textPieces.clear();
  m_state.changed = true;
  // The removed glyphs would have been painted with the current colours.
  const int32_t mode = m_state.textStates.Top().renderMode;
  PaintsArea(mode == 0 || mode == 2 || mode == 4 || mode == 6,
             mode == 1 || mode == 2 || mode == 5 || mode == 6, m_removedGlyphs);
  // Reset so that the next string's bounds do not include glyphs of this one.
  m_removedGlyphs = tq_rect(0, 0, 0, 0);
}

// Splits the string into pieces and moves the text matrix past it. With size 10 and widths of 0.5,
// losing B from ABC gives A with the adjustment -500, then C. The matrix moves on even when
// nothing is removed, because later text starts where this string ends.
bool CAreaProcessor::RemoveGlyphsInArea(const COperandText& string) {
  TextGState& state = m_state.textStates.Top();
  if (!string.bytes) return false;
  const double size = Finite(state.fontSize);
  const double scale = Finite(state.horizontalScale);
  // Maps a glyph box in units of the font size to text space, with rise as the vertical offset. It
  // is built once, since none of its parts change within a string.
  m_state.textParameterMatrix = tq_matrix(size * scale, 0, 0, size, 0, Finite(state.rise));
  const auto* cursor = reinterpret_cast<const uint8_t*>(string.bytes);
  const uint8_t* end = cursor + string.length;
  bool removed = false;
  auto& pieces = m_state.textPieces;
  while (cursor < end) {
    uint32_t code = *cursor;
    const uint8_t* next = cursor + 1;
    if (state.encoding) {
      next = state.encoding->NextCode(cursor, end, code);
      // The cursor has to advance by at least one byte, or a code the encoding cannot read would
      // keep the loop running for ever.
      if (!next || next <= cursor) next = cursor + 1;
    }
    // Word spacing goes to the single-byte code 32 only; a longer code with the value 32 does not
    // get it.
    const bool spaceCode = next - cursor == 1 && code == 32;
    // Without a font the glyphs still occupy some room: half an em each.
    const double w0 = state.metrics ? Finite(state.metrics->GetWidth(code)) : 0.5;
    // Measured before horizontal scaling, which is applied when the matrix moves. The adjustment
    // for a removed glyph is scaled when it is drawn, so it needs this unscaled value too.
    const double advance = state.charSpacing + (spaceCode ? state.wordSpacing : 0) + size * w0;

    // The glyph box, shrunk so that grazing the area at the edges keeps a glyph.
    const double descent = state.metrics ? Finite(state.metrics->GetDescentRatio()) : 0;
    tq_rect box =
        state.vertical ? tq_rect(0, descent, 1, std::fabs(w0)) : tq_rect(0, descent, std::fabs(w0), 1);
    // Leaves the middle 80 percent of the width and a fifth of the height. A glyph 0.5 wide with
    // descent -0.2 is tested on x from 0.05 to 0.45 and y from 0.2 to 0.4, so an area over the
    // line above does not take it.
    box = tq_rect(box.x + 0.1 * box.width, box.y + 0.4 * box.height, 0.8 * box.width, 0.2 * box.height);
    // The order is font parameters, text matrix, then current matrix, each result being the input
    // of the next, which ends in the space of the area.
    tq_matrix glyph =
        m_state.textParameterMatrix.Multiplied(m_state.textMatrix).Multiplied(m_state.transformationMatrix);
    if (state.vertical && state.metrics) {
      double vx = 0, vy = 0;
      state.metrics->GetPositionVector(code, vx, vy);
      // In vertical writing the pen is not at the glyph's origin; the position vector is the
      // offset between them and is taken off before the other matrices apply.
      glyph = tq_matrix(1, 0, 0, 1, -Finite(vx), -Finite(vy)).Multiplied(glyph);
    }
    tq_quad quad = RectQuad(box);
    glyph.TransformQuad(quad);
    // Normally a glyph goes when it meets the area, in inverted mode when it does not. Glyphs are
    // never cut: each one is kept or removed as a whole.
    const bool hit = QuadMeetsArea(quad) != m_state.inverted;
    if (hit) {
      m_removedGlyphs.UnionNonEmpty(QuadBounds(quad));
      removed = true;
      m_state.changed = true;
      if (pieces.empty()) pieces.emplace_back();
      // The pen moves on as the glyph would have moved it. A font size of 0 moves nothing.
      if (size != 0) pieces.back().second += Finite(-1000 * advance / size);
    } else {
      // A piece with an adjustment is finished, because its bytes are drawn before the gap.
      // Adjustments that cancel to 0 need no gap, so the bytes may then join the same piece.
      if (pieces.empty() || pieces.back().second != 0) pieces.emplace_back();
      // The bytes are copied unchanged, all of them for a code of several bytes, so no encoding
      // back from the code is needed.
      pieces.back().first.append(reinterpret_cast<const char*>(cursor), size_t(next - cursor));
    }
    const double tx = state.vertical ? 0 : Finite(advance * scale);
    const double ty = state.vertical ? Finite(advance) : 0;
    m_state.textMatrix.Translate(tx, ty, false);
    cursor = next;
  }
  return removed;
}

// ---- paths -----------------------------------------------------------------------------------

bool CAreaProcessor::PendingBounds(tq_rect& bounds) const {
  double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  auto take = [&](double x, double y) {
    tq_point p{x, y};
    m_state.transformationMatrix.TransformPoint(p);
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  };
  for (IOperator* op : m_state.pendingPath) {
    switch (op->GetType()) {
      case OpId_m:
        take(static_cast<Operator_m*>(op)->x, static_cast<Operator_m*>(op)->y);
        break;
      case OpId_l:
        take(static_cast<Operator_l*>(op)->x, static_cast<Operator_l*>(op)->y);
        break;
      case OpId_c: {
        const auto* c = static_cast<Operator_c*>(op);
        take(c->x1, c->y1), take(c->x2, c->y2), take(c->x3, c->y3);
        break;
      }
      case OpId_v: {
        const auto* v = static_cast<Operator_v*>(op);
        // The first control point of this curve is the current point, which an earlier operator
        // has already given.
        take(v->x2, v->y2), take(v->x3, v->y3);
        break;
      }
      case OpId_y: {
        const auto* y = static_cast<Operator_y*>(op);
        take(y->x1, y->y1), take(y->x3, y->y3);
        break;
      }
      case OpId_re: {
        const auto* re = static_cast<Operator_re*>(op);
        take(re->x, re->y), take(re->x + re->width, re->y), take(re->x, re->y + re->height),
            take(re->x + re->width, re->y + re->height);
        break;
      }
      default:
        break;
    }
  }
  if (!(left <= right) || !(bottom <= top)) return false;
  bounds = tq_rect(left, bottom, right - left, top - bottom);
  return true;
}

ISmartPtr<Graphics::IPathHelper> CAreaProcessor::BuildPendingPathGeometry(bool filled, bool close,
                                                                          bool nonZero) {
  // Coordinates go in as written and the finished path is transformed once, which leaves it in
  // page space beside the area geometry.
  ISmartPtr<Graphics::IPathHelper> path =
      ISmartPtr<Graphics::IPathHelper>::Adopt(m_state.geometryFactory->CreatePathHelper(nullptr));
  AddPathOperators(*path, m_state.pendingPath.data(), m_state.pendingPath.size(), filled);
  if (close) path->ClosePath(true);
  path->EndPath(!nonZero);
  path->Transform(m_state.transformationMatrix);
  return path;
}

// Writes the held path in an order that must hold: segments, clip, painting operator. With null
// for the operator the caller has to add its own, or the path would stay open. The pending lists
// are left for the caller to clear.
void CAreaProcessor::KeepPending(CContentStream& out, IOperator* paint) {
  for (IOperator* p : m_state.pendingPath) Keep(out, p);
  if (m_state.pendingClip) Keep(out, m_state.pendingClip);
  if (paint) Keep(out, paint);
}

// Combines the fill with the area in page space and writes the result, taken back to the path's
// own units, to `out`. Returns false when the matrix has no inverse, as there is then no way back;
// the fill is left out in that case.
bool CAreaProcessor::CutFill(CContentStream& out, bool evenOdd) {
  ISmartPtr<Graphics::IPathHelper> fill = BuildPendingPathGeometry(true, true, !evenOdd);
  tq_matrix inverse;
  if (!m_state.transformationMatrix.GetInverse(inverse)) return false;
  CPDFPathSink sink(out);
  // Excluding leaves the fill outside the area, intersecting the fill inside it. The path's own
  // fill rule is already part of the geometry, so the result can always be painted with the same
  // operator.
  fill->Combine(m_state.areaGeometry.Get(), inverse,
                m_state.inverted ? Graphics::PathCombineIntersect : Graphics::PathCombineExclude, &sink);
  // A path that disappears under the area leaves no segments, and a painting operator without a
  // path must not be written.
  if (sink.HasDrawn()) out.AddOp_f_a();
  return true;
}

// The parts of a stroked path outside the area (inside it when inverted), as lines; the area
// is grown by half the line width, so no ink of a kept piece reaches into it.
bool CAreaProcessor::CutStroke(CContentStream& out, std::vector<IOperator*>& pending) {
  tq_matrix inverse;
  if (!m_state.transformationMatrix.GetInverse(inverse)) return false;
  const double half =
      m_state.inverted
          ? 0
          : Finite(m_state.transformationMatrix.ScaleLength(std::max(m_state.lineWidth, 1.0)) / 2);
  std::vector<std::vector<tq_point>> rings;
  for (const tq_quad& quad : m_area) rings.push_back(GrownRing(quad, half));

  // Flatten the path into figures of page-space points.
  std::vector<std::vector<tq_point>> figures;
  tq_point current{0, 0}, start{0, 0};
  // Cutting happens in page space because the area is given there; `emit` takes the results back.
  auto toPage = [&](double x, double y) {
    tq_point p{x, y};
    m_state.transformationMatrix.TransformPoint(p);
    return p;
  };
  // Replaces the curve by 16 lines at equal steps of t. The start point is already the last one in
  // the figure, which is why the loop begins at 1.
  auto curve = [&](tq_point p1, tq_point p2, tq_point p3) {
    const tq_point p0 = current;
    // A curve without a preceding move still needs a figure whose first point is its start.
    if (figures.empty()) figures.push_back({p0});
    for (int i = 1; i <= 16; ++i) {
      const double t = i / 16.0, u = 1 - t;
      figures.back().push_back(
          {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    current = p3;
  };
  for (IOperator* op : pending) {
    switch (op->GetType()) {
      case OpId_m:
        current = start = toPage(static_cast<Operator_m*>(op)->x, static_cast<Operator_m*>(op)->y);
        figures.push_back({current});
        break;
      case OpId_l:
        current = toPage(static_cast<Operator_l*>(op)->x, static_cast<Operator_l*>(op)->y);
        if (figures.empty()) figures.push_back({current});
        figures.back().push_back(current);
        break;
      case OpId_c: {
        const auto* c = static_cast<Operator_c*>(op);
        curve(toPage(c->x1, c->y1), toPage(c->x2, c->y2), toPage(c->x3, c->y3));
        break;
      }
      case OpId_v: {
        const auto* v = static_cast<Operator_v*>(op);
        // This form of curve uses the current point as its first control point; the next case uses
        // the end point as its second.
        curve(current, toPage(v->x2, v->y2), toPage(v->x3, v->y3));
        break;
      }
      case OpId_y: {
        const auto* y = static_cast<Operator_y*>(op);
        const tq_point end = toPage(y->x3, y->y3);
        curve(toPage(y->x1, y->y1), end, end);
        break;
      }
      case OpId_re: {
        const auto* re = static_cast<Operator_re*>(op);
        const tq_point a = toPage(re->x, re->y), b = toPage(re->x + re->width, re->y),
                       c = toPage(re->x + re->width, re->y + re->height),
                       d = toPage(re->x, re->y + re->height);
        // The first corner is repeated at the end so that the closing side is cut like the others.
        figures.push_back({a, b, c, d, a});
        current = start = a;
        break;
      }
      case OpId_h:
        if (!figures.empty()) figures.back().push_back(start);
        // A segment that follows without a move goes on from the start of the closed figure.
        current = start;
        break;
      default:
        break;
    }
  }
  bool drawn = false;
  auto emit = [&](const tq_point& a, const tq_point& b, bool move) {
    // The output runs under the same matrix as the original path, so its coordinates have to be in
    // those units again.
    tq_point ua = a, ub = b;
    inverse.TransformPoint(ua);
    inverse.TransformPoint(ub);
    if (move) out.AddOp_m(ua.x, ua.y);
    out.AddOp_l(ub.x, ub.y);
    drawn = true;
  };
  for (const std::vector<tq_point>& figure : figures) {
    bool open = false;
    for (size_t i = 1; i < figure.size(); ++i) {
      const tq_point a = figure[i - 1], b = figure[i];
      // The parts of the segment outside every ring (normal), or inside any (inverted).
      std::vector<std::pair<double, double>> keep;
      if (!m_state.inverted) {
        // Starts with the whole segment and lets each ring take its range out. Rings covering 0.4
        // to 0.6 and 0.5 to 1 leave first 0 to 0.4 and 0.6 to 1, then only 0 to 0.4.
        keep = {{0.0, 1.0}};
        for (const std::vector<tq_point>& ring : rings) {
          double t0, t1;
          if (!SegmentInside(ring, a, b, t0, t1)) continue;
          std::vector<std::pair<double, double>> next;
          for (const auto& [s0, s1] : keep) {
            // The ring's range and this piece do not overlap, or only touch, so the piece stays
            // whole.
            if (t1 <= s0 || t0 >= s1) {
              next.emplace_back(s0, s1);
              continue;
            }
            // A range inside the piece leaves both ends, one that overlaps a side leaves a single
            // end, and one that covers the piece leaves nothing.
            if (t0 > s0) next.emplace_back(s0, t0);
            if (t1 < s1) next.emplace_back(t1, s1);
          }
          keep.swap(next);
        }
      } else {
        for (const std::vector<tq_point>& ring : rings) {
          double t0, t1;
          if (SegmentInside(ring, a, b, t0, t1) && t1 > t0) keep.emplace_back(t0, t1);
        }
        // The rings come in the order of the area's quads. Sorting puts the pieces in drawing
        // order, which the test for an unbroken line below relies on.
        std::sort(keep.begin(), keep.end());
      }
      for (const auto& [s0, s1] : keep) {
        // Pieces this short come from rounding or from a touch at one point and would leave dots.
        if (s1 - s0 < 1e-9) continue;
        const tq_point p0{a.x + (b.x - a.x) * s0, a.y + (b.y - a.y) * s0};
        const tq_point p1{a.x + (b.x - a.x) * s1, a.y + (b.y - a.y) * s1};
        // A new move is written only where the line was broken. A piece starting at 0 after one
        // that reached 1 goes on with a line, so the corner between them keeps its join.
        emit(p0, p1, !(open && s0 == 0));
        open = s1 == 1;
      }
      if (keep.empty() || keep.back().second != 1) open = false;
    }
  }
  // One stroke operator paints all pieces together; without any piece there is no path to stroke.
  if (drawn) out.AddOp_S();
  return true;
}

// Settles the held path in up to three steps: away from the area, wholly inside it, or cut. The
// first two keep or drop it as it is, depending on the mode, and only the third has to build
// geometry. Each way out clears the pending path and clip, or they would be added to the next
// path.
void CAreaProcessor::DecidePath(CContentStream& out, IOperator* paint) {
  const int32_t id = paint->GetType();
  const bool fill = id == OpId_b || id == OpId_B || id == OpId_b_a || id == OpId_B_a || id == OpId_f ||
                    id == OpId_F || id == OpId_f_a;
  const bool stroke =
      id == OpId_b || id == OpId_B || id == OpId_b_a || id == OpId_B_a || id == OpId_s || id == OpId_S;
  const bool close = id == OpId_b || id == OpId_b_a || id == OpId_s;
  const bool evenOdd = id == OpId_b_a || id == OpId_B_a || id == OpId_f_a;
  m_state.pathPainted = true;

  // Quick decisions on the bounds: most paths are nowhere near the area.
  tq_rect bounds;
  const bool hasBounds = PendingBounds(bounds);
  if (hasBounds) {
    // The box grows by the whole line width, twice the distance a straight stroke reaches from its
    // path, so the quick decisions err on the side of cutting. A plain fill does not grow.
    const double grow =
        stroke ? Finite(m_state.transformationMatrix.ScaleLength(std::max(m_state.lineWidth, 1.0))) : 0;
    tq_rect grown(bounds.x - grow, bounds.y - grow, bounds.width + 2 * grow, bounds.height + 2 * grow);
    // The comparison of boxes comes first because it is cheap; the quad test then settles areas
    // that are not upright rectangles or have gaps.
    const bool near = grown.Intersects(m_areaBounds) && QuadMeetsArea(RectQuad(grown));
    if (!near) {
      if (!m_state.inverted) {
        KeepPending(out, paint);
      } else if (m_state.pendingClip) {
        // The clip stays; the painting goes.
        KeepPending(out, nullptr);
        // The path ends without painting but still sets its clip. Dropping it entirely would let
        // later painting show outside that clip.
        out.AddOp_n();
        Drop();
      } else {
        Drop();
      }
      m_state.pendingPath.clear();
      m_state.pendingClip = nullptr;
      return;
    }
    // Patterns are cut before the path itself is decided, because the painting that remains, here
    // and elsewhere, still draws with the same cell.
    PaintsArea(fill, stroke, grown);
    if (AreaContainsQuad(RectQuad(grown))) {
      if (m_state.inverted) {
        KeepPending(out, paint);
      } else {
        if (m_state.pendingClip) {
          KeepPending(out, nullptr);
          out.AddOp_n();
        }
        Drop();
      }
      m_state.pendingPath.clear();
      m_state.pendingClip = nullptr;
      return;
    }
  }

  // Cut: the clip, if any, is set with the original path; the painting is redrawn from the parts
  // that remain. A shape the geometry library cannot cut goes whole: nothing under the area may stay.
  std::vector<IOperator*> pending = m_state.pendingPath;
  // The clip goes out first, with the uncut path, since the reduced path would clip later content
  // more narrowly than before.
  if (m_state.pendingClip) {
    KeepPending(out, nullptr);
    out.AddOp_n();
  }
  // Raised before cutting, because from here on the original operator is gone whatever the cut
  // leaves of it.
  m_state.changed = true;
  // Paths longer than the geometry library cuts lose their fill where they meet the area.
  if (fill && m_state.pendingPath.size() <= kMaxCutSegments) {
    try {
      // The result is gathered in an importer of its own and inserted once complete. A failure
      // halfway then leaves no half-drawn path in the output.
      CContentImporter piece(&out);
      if (CutFill(piece, evenOdd)) piece.Insert(out, false, true);
    } catch (const CException&) {
      LogDropped("a fill");
    }
  } else if (fill) {
    LogDropped("a fill");
  }
  // The stroke follows the fill, as in the combined operators, so it still lies on top.
  if (stroke) CutStroke(out, pending);
  (void)close;
  m_state.pendingPath.clear();
  m_state.pendingClip = nullptr;
}

// ---- images and forms --------------------------------------------------------------------------

bool CAreaProcessor::PaintImage(IStreamObject* image, IDOMService* dom, const CPixelCoverage& coverage) {
  IObject* mask = Resolved(image->Get("ImageMask"));
  // A stencil's samples mark where paint goes and are not colours, so it needs another kind of
  // blank value.
  const bool stencil = mask && mask->GetType() == ObjectBoolean && static_cast<IBoolean*>(mask)->GetValue();
  if (!PaintImageStream(dom, image, stencil ? ImageRole::Stencil : ImageRole::Picture, coverage))
    return false;
  // Masks drawn with it are painted the same way, in copies of their own.
  IObjectFactory* objects = image->GetObjectFactory();
  for (const char* key : {"SMask", "Mask"}) {
    IObject* value = Resolved(image->Get(key));
    if (!value || value->GetType() != ObjectStream) continue;
    auto* source = static_cast<IStreamObject*>(value);
    const double width = Number(source->Get("Width"), 0), height = Number(source->Get("Height"), 0);
    // A mask without usable dimensions cannot be matched with the area and is passed over.
    if (!(width >= 1 && height >= 1)) continue;
    // The mask may serve other images too, so it is painted in a clone and only this image is
    // pointed to it.
    auto* copy = static_cast<IStreamObject*>(source->Clone(objects, nullptr));
    // A mask may have other dimensions than its image but covers the same square, so the coverage
    // is worked out again for its own grid. The dimensions are limited to 32 bits because
    // converting a larger double is undefined.
    const CPixelCoverage maskCoverage(m_area, m_state.transformationMatrix,
                                      uint32_t(std::min(width, 4294967295.0)),
                                      uint32_t(std::min(height, 4294967295.0)), m_state.inverted);
    if (!PaintImageStream(dom, copy, key[0] == 'S' ? ImageRole::SoftMask : ImageRole::Stencil, maskCoverage))
      return false;
    image->Set(key, objects->CreateReference(copy));
  }
  return true;
}

// Counts the placement first; the handlers take the count back when they drop it and move it when
// they rename it. Names whose count ends at 0 can then be removed from the resources. XObjects
// that are not images are treated as forms.
void CAreaProcessor::DoOperator(CContentStream& out, Operator_Do* op, IResources* resources,
                                ResourceUsage& usage) {
  const std::string_view name = NameOf(op->name);
  if (!resources) ThrowEngineError(ErrorInvalidFormat);
  usage.xobjects.AddUse(name);
  IObject* object = Resolved(resources->GetResource(ResourceXObject, name));
  if (!object || object->GetType() != ObjectStream) {
    // A name that leads to no stream draws nothing that could be cut, so the operator stays.
    Keep(out, op);
    return;
  }
  auto* stream = static_cast<IStreamObject*>(object);
  IObject* subtype = Resolved(stream->Get("Subtype"));
  const bool image = subtype && subtype->GetType() == ObjectName &&
                     static_cast<IName*>(subtype)->GetValue() == AString("Image");
  if (image) {
    ImageDo(out, op, stream, resources, usage);
  } else {
    FormDo(out, op, stream, resources, usage);
  }
}

// Keeps, drops or paints over the image. In the last case this placement gets a copy with the
// covered samples blanked, and the original stays as it is for other placements.
void CAreaProcessor::ImageDo(CContentStream& out, Operator_Do* op, IStreamObject* image,
                             IResources* resources, ResourceUsage& usage) {
  m_state.imageSeen = true;
  const std::string_view name = NameOf(op->name);
  const tq_quad square = UnitSquare(m_state.transformationMatrix);
  const bool meets = QuadMeetsArea(square);
  const bool inside = AreaContainsQuad(square);
  // In inverted mode the two tests change roles: an image off the area goes and one inside it
  // stays. In both modes neither flag is set for a partly covered image.
  const bool dropWhole = m_state.inverted ? !meets : inside;
  const bool keepWhole = m_state.inverted ? inside : !meets;
  if (keepWhole) {
    Keep(out, op);
    return;
  }
  if (!dropWhole) {
    const double width = Number(image->Get("Width"), 0), height = Number(image->Get("Height"), 0);
    // The dimensions become 32-bit integers below. An image with others cannot be painted and is
    // dropped at the end of the method.
    if (width >= 1 && height >= 1 && width <= 4294967295.0 && height <= 4294967295.0) {
      const CPixelCoverage coverage(m_area, m_state.transformationMatrix, uint32_t(width), uint32_t(height),
                                    m_state.inverted);
      // Copied now because the operator's name changes with the next call, while the old one is
      // still needed for the counts and for undoing the change.
      const AString before(name.data(), name.size());
      const bool fresh = !m_state.copies.IsCopy(image);
      IStreamObject* copy = m_state.copies.PrepareForRewrite(*resources, out, *op, image);
      bool painted = false;
      try {
        painted = PaintImage(copy, resources->GetDOM(), coverage);
      } catch (const CException& e) {
        // An image that cannot be decoded whole is never written back cut short or blank: the
        // content is refused as it stands, the copy taken back.
        if (fresh) resources->RemoveResource(ResourceXObject, NameOf(op->name));
        op->name = out.NewString(std::string_view(before.data(), before.size()));
        m_state.undecodedImage = "image " + std::string(before.data(), before.size());
        if (image->GetObjNum())
          m_state.undecodedImage += " (object " + std::to_string(image->GetObjNum()) + ")";
        if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
          LogLine(log) << "TQ: Redaction cannot decode the " << m_state.undecodedImage.c_str() << "\n";
        ThrowEngineError(IsDamageError(e) ? e.GetCode() : ErrorInvalidFormat);
      }
      // The count moves from the original to the copy, so the original leaves the resources if no
      // other placement draws it.
      usage.xobjects.DropUse(std::string_view(before.data(), before.size()));
      usage.xobjects.AddUse(NameOf(op->name));
      m_state.changed = true;
      if (painted) {
        Keep(out, op);
        return;
      }
      // An image that cannot be painted must not show what lies under the area.
      LogDropped("an image");
      usage.xobjects.DropUse(NameOf(op->name));
      return;
    }
  }
  usage.xobjects.DropUse(name);
  Drop();
}

// Decides on the form's box first and walks its content only when the box is partly covered. That
// walk uses the same state with the form's matrix and a saved graphics state, so the page carries
// on afterwards as if the form had not been entered.
void CAreaProcessor::FormDo(CContentStream& out, Operator_Do* op, IStreamObject* form, IResources* resources,
                            ResourceUsage& usage) {
  const std::string_view name = NameOf(op->name);
  double box[4] = {0, 0, 0, 0};
  IArray* bbox = form->GetArray("BBox");
  for (uint32_t i = 0; bbox && i < 4 && i < bbox->GetCount(); ++i) box[i] = Number(bbox->GetAt(i), 0);
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (IArray* matrix = form->GetArray("Matrix"); matrix && matrix->GetCount() >= 6)
    for (uint32_t i = 0; i < 6; ++i) m[i] = Number(matrix->GetAt(i), m[i]);
  // The form's own matrix applies first, then the matrix in force where it is placed.
  const tq_matrix formMatrix = tq_matrix(m).Multiplied(m_state.transformationMatrix);
  // The box may name any two opposite corners, so the smaller coordinate of each pair becomes the
  // origin.
  const tq_rect rect(std::min(box[0], box[2]), std::min(box[1], box[3]), std::fabs(box[2] - box[0]),
                     std::fabs(box[3] - box[1]));
  tq_quad placed = RectQuad(rect);
  formMatrix.TransformQuad(placed);
  const bool meets = QuadMeetsArea(placed);
  const bool inside = AreaContainsQuad(placed);
  if ((m_state.inverted ? inside : !meets)) {
    Keep(out, op);
    return;
  }
  CObjectMark mark(form, FlagInUse);
  const bool tooDeep = m_state.formDepth >= kMaxContentNesting || m_state.formWalks >= kMaxFormWalks;
  // The order matters for the result: this test comes after the one that keeps placements clear of
  // the area, so a form that is too deep or draws itself still stays where it does no harm.
  if ((m_state.inverted ? !meets : inside) || mark.WasSet() || tooDeep) {
    // Wholly covered, or a form that draws itself, or nested past what a walk follows: what it
    // would draw under the area cannot be cut, so the placement goes.
    usage.xobjects.DropUse(name);
    Drop();
    return;
  }
  // The form's content is cut in a scratch copy; only when something changed does the placement
  // get a copy of the form, so other placements keep drawing the original.
  bool own = false;
  IResources* formResources = StreamResources(form, resources, own);
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  try {
    content->Parse(form, formResources ? formResources->GetDictionary() : nullptr);
  } catch (const CException&) {
    // Content that cannot be read cannot be cut.
    LogDropped("a form");
    usage.xobjects.DropUse(name);
    Drop();
    return;
  }
  // Saves matrix, line width and pattern colours before the form's matrix is set; `leave` undoes
  // exactly these steps.
  SaveGraphicsState();
  m_state.textStates.Push();
  m_state.transformationMatrix = formMatrix;
  const tq_matrix base = m_baseMatrix;
  // Patterns chosen inside the form are placed relative to the form, not to the page.
  m_baseMatrix = formMatrix;
  ++m_state.formDepth;
  // Depth goes down again on leaving, but this count does not: it limits the total work when forms
  // place each other many times without nesting deeply.
  ++m_state.formWalks;
  // The form counts its names apart from the page, as the same name can mean different objects in
  // the two sets of resources.
  ResourceUsage inner;
  CRemoveRefState innerPatterns;
  bool changed = false;
  // Runs after success and failure alike. Besides the matrix it puts back the pattern colours,
  // which may point to the output list that ended with the inner walk.
  auto leave = [&] {
    --m_state.formDepth;
    m_baseMatrix = base;
    RestoreGraphicsState();
    m_state.textStates.Pop();
  };
  try {
    changed = Process(*content, formResources, inner, innerPatterns);
  } catch (...) {
    leave();
    throw;
  }
  leave();
  if (!changed) {
    Keep(out, op);
    return;
  }
  // Made only now that a change is certain. The operator gets the name of the copy, and the counts
  // follow.
  IStreamObject* copy = m_state.copies.PrepareForRewrite(*resources, out, *op, form);
  usage.xobjects.DropUse(name);
  usage.xobjects.AddUse(NameOf(op->name));
  ISmartPtr<IStream> bytes;
  content->Write(bytes);
  bytes->Rewind();
  CreateFlateStream(resources->GetDOM(), bytes.Get(), copy);
  // The copy's Resources are its own: what it no longer draws leaves them.
  if (own) {
    if (IDictionary* copied = copy->GetDictionary("Resources")) {
      IResources* copyResources = GetContentResources(copied, copy);
      inner.xobjects.RemoveUnusedCounted(ResourceXObject, copyResources);
      innerPatterns.RemoveUnusedCounted(ResourcePattern, copyResources);
    }
  }
  m_state.changed = true;
  Keep(out, op);
}

// ---- patterns ----------------------------------------------------------------------------------

namespace {

// Only these two operators can carry a pattern name; with plain colour components there are no
// bytes and the result is null.
COperandText* PatternNameOf(IOperator* op) {
  COperandText* name = nullptr;
  if (op->GetType() == OpId_scn) name = &static_cast<Operator_scn*>(op)->pattern;
  if (op->GetType() == OpId_SCN) name = &static_cast<Operator_SCN*>(op)->pattern;
  return name && name->bytes ? name : nullptr;
}

}  // namespace

void CAreaProcessor::SelectColor(CContentStream& out, IOperator* op, IResources* resources,
                                 CRemoveRefState& patterns) {
  const int32_t id = op->GetType();
  const bool fill = id == OpId_cs || id == OpId_scn || id == OpId_g || id == OpId_rg || id == OpId_k;
  PatternPaint& paint = fill ? m_fillPattern : m_strokePattern;
  // Reset for every colour operator, so choosing a plain colour or another colour space ends the
  // use of the earlier pattern.
  paint = PatternPaint();
  if (COperandText* name = PatternNameOf(op)) {
    // The importer and counts stored here belong to the content being walked, so the entry must
    // not be used after that walk has ended.
    paint = PatternPaint{name, &out, resources, &patterns, m_baseMatrix};
    patterns.AddUse(NameOf(*name));
  }
  Keep(out, op);
}

void CAreaProcessor::PaintsArea(bool fill, bool stroke, const tq_rect& painted) {
  // In inverted mode the cell is left alone; ProcessContentOperators clips the content to the area
  // instead.
  if (m_state.inverted) return;
  if (fill) CutPattern(m_fillPattern, painted);
  if (stroke) CutPattern(m_strokePattern, painted);
}

// What a tiling pattern paints repeats its cell; painted where the area is, the pattern becomes a
// copy of its own (like a form placement) whose cell loses what any tile reaching the area would
// show there.
void CAreaProcessor::CutPattern(PatternPaint& paint, const tq_rect& painted) {
  if (!paint.name || !paint.resources || !paint.content) return;
  const std::string_view name = NameOf(*paint.name);
  IObject* object = Resolved(paint.resources->GetResource(ResourcePattern, name));
  // Shading patterns are dictionaries: they draw no content of their own.
  if (!object || object->GetType() != ObjectStream) return;
  auto* pattern = static_cast<IStreamObject*>(object);
  // Only type 1, the tiling pattern, has a cell with content to cut.
  if (Number(pattern->Get("PatternType"), 0) != 1) return;
  ISmartPtr<Graphics::CRegion> cell;
  const CellCut cut = CellArea(pattern, paint.base, painted, cell);
  if (cut == CellCut::None) return;
  const AString before(name.data(), name.size());
  const bool fresh = !m_state.copies.IsCopy(pattern);
  IStreamObject* copy = m_state.copies.PrepareForRewrite(*paint.resources, *paint.content, ResourcePattern,
                                                         *paint.name, pattern);
  // On a later painting with the same colour the pattern is already the copy. It is cut further in
  // place, and its name and count stay as they are.
  if (fresh) {
    paint.uses->DropUse(std::string_view(before.data(), before.size()));
    paint.uses->AddUse(NameOf(*paint.name));
  }
  m_state.changed = true;
  try {
    // A cell that draws itself, or one nested past what a walk follows, cannot be cut: it goes.
    CObjectMark mark(copy, FlagInUse);
    // The original is marked as well, because the cell's content still refers to that object when
    // it draws itself. When no new copy was made the two are the same object and must not be
    // marked twice.
    CObjectMark original(copy == pattern ? nullptr : pattern, FlagInUse);
    const bool tooDeep = m_state.formDepth >= kMaxContentNesting || m_state.formWalks >= kMaxFormWalks;
    // The tests run from left to right, so the cell is walked only when none of the others has
    // already ruled it out.
    if (cut == CellCut::Whole || mark.WasSet() || original.WasSet() || tooDeep ||
        !CutCell(copy, paint.resources, cell.Get())) {
      LogDropped("a pattern cell");
      // The pattern stays in place with a cell that draws nothing, so the operators that select it
      // remain valid.
      ISmartPtr<CMemoryStream> empty = CMemoryStream::Create();
      CreateFlateStream(paint.resources->GetDOM(), empty.Get(), copy);
    }
  } catch (const CException&) {
    // The content is refused as it stands: the copy is taken back.
    if (fresh) {
      paint.resources->RemoveResource(ResourcePattern, NameOf(*paint.name));
      paint.uses->DropUse(NameOf(*paint.name));
      paint.uses->AddUse(std::string_view(before.data(), before.size()));
      *paint.name = paint.content->NewString(std::string_view(before.data(), before.size()));
    }
    throw;
  }
}

// The area as the cell sees it: for every tile that reaches the area where `painted` is, the area
// moved back by that tile's offset, in pattern space. Whole when the pattern's space or steps are
// unusable or too many tiles reach it.
CAreaProcessor::CellCut CAreaProcessor::CellArea(IStreamObject* pattern, const tq_matrix& base,
                                                 const tq_rect& painted,
                                                 ISmartPtr<Graphics::CRegion>& cell) const {
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (IArray* matrix = pattern->GetArray("Matrix"); matrix && matrix->GetCount() >= 6)
    for (uint32_t i = 0; i < 6; ++i) m[i] = Number(matrix->GetAt(i), m[i]);
  tq_matrix toCell;
  // Inverts pattern space to page space. A matrix without an inverse gives no way to place the
  // area in the cell.
  if (!tq_matrix(m).Multiplied(base).GetInverse(toCell)) return CellCut::Whole;
  double box[4] = {0, 0, 0, 0};
  IArray* bbox = pattern->GetArray("BBox");
  for (uint32_t i = 0; bbox && i < 4 && i < bbox->GetCount(); ++i) box[i] = Number(bbox->GetAt(i), 0);
  const double left = std::min(box[0], box[2]), right = std::max(box[0], box[2]);
  const double bottom = std::min(box[1], box[3]), top = std::max(box[1], box[3]);
  // Steps may be negative; the tiles lie on the same grid either way, so only the size counts.
  const double xStep = std::fabs(Number(pattern->Get("XStep"), 0));
  const double yStep = std::fabs(Number(pattern->Get("YStep"), 0));
  if (!(xStep > 0) || !(yStep > 0)) return CellCut::Whole;
  // The part of the area this painting reaches, in pattern space.
  const double x0 = std::max(painted.x, m_areaBounds.x);
  const double x1 = std::min(painted.x + painted.width, m_areaBounds.x + m_areaBounds.width);
  const double y0 = std::max(painted.y, m_areaBounds.y);
  const double y1 = std::min(painted.y + painted.height, m_areaBounds.y + m_areaBounds.height);
  // This painting stays clear of the area, so its pattern needs no change on its account.
  if (!(x0 <= x1) || !(y0 <= y1)) return CellCut::None;
  tq_quad reach = RectQuad(tq_rect(x0, y0, x1 - x0, y1 - y0));
  toCell.TransformQuad(reach);
  if (!IsFinite(reach)) return CellCut::Whole;
  const tq_rect r = QuadBounds(reach);
  // Tile k covers left + k * xStep to right + k * xStep. For a box from 0 to 10, a step of 10 and
  // a reach from 25 to 32, k runs from ceil(1.5) = 2 to floor(3.2) = 3, the tiles at 20 to 30 and
  // 30 to 40.
  const double k0 = std::ceil((r.x - right) / xStep), k1 = std::floor((r.x + r.width - left) / xStep);
  const double l0 = std::ceil((r.y - top) / yStep), l1 = std::floor((r.y + r.height - bottom) / yStep);
  if (!(k0 <= k1) || !(l0 <= l1)) return CellCut::None;
  // Checked as a double before the loops, so a tiny step cannot start a walk over an enormous
  // grid.
  if ((k1 - k0 + 1) * (l1 - l0 + 1) > kMaxPatternTiles) return CellCut::Whole;
  std::vector<tq_quad> area;
  for (tq_quad quad : m_area) {
    toCell.TransformQuad(quad);
    area.push_back(quad);
  }
  cell = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  for (double k = k0; k <= k1; ++k) {
    for (double l = l0; l <= l1; ++l) {
      // Moves the area to where tile 0 would see it: with a step of 10, an area from 25 to 28
      // under tile 2 comes to lie at 5 to 8 in the cell.
      const tq_matrix back(1, 0, 0, 1, -k * xStep, -l * yStep);
      for (tq_quad quad : area) {
        back.TransformQuad(quad);
        if (!IsFinite(quad)) return CellCut::Whole;
        const tq_rect b = QuadBounds(quad);
        // A moved quad that misses the cell's box could cut nothing and is left out, which keeps
        // the region small.
        if (b.x > right || b.x + b.width < left || b.y > top || b.y + b.height < bottom) continue;
        cell->Add(quad);
      }
    }
  }
  return cell->GetCount() ? CellCut::Part : CellCut::None;
}

// Cuts the copy's cell by `cell`; false when its content cannot be read.
bool CAreaProcessor::CutCell(IStreamObject* copy, IResources* resources, Graphics::IRegion* cell) {
  bool own = false;
  // With Resources of its own the copy draws from those; otherwise the names in the cell are
  // looked up in the resources of the content that chose the pattern.
  IResources* cellResources = StreamResources(copy, resources, own);
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  try {
    content->Parse(copy, cellResources ? cellResources->GetDictionary() : nullptr);
  } catch (const CException&) {
    return false;
  }
  // The cell is walked in its own space with the area as it sees it.
  CContentProcessState state;
  InitContentRemovalState(state, cell);
  // Depth and walks carry on from the outer state, so patterns inside patterns come up against the
  // same limits as nested forms.
  state.formDepth = m_state.formDepth + 1;
  state.formWalks = m_state.formWalks + 1;
  bool changed = false;
  try {
    CAreaProcessor walk(state);
    ResourceUsage usage;
    CRemoveRefState patterns;
    changed = walk.Process(*content, cellResources, usage, patterns);
    if (changed && own) {
      usage.xobjects.RemoveUnusedCounted(ResourceXObject, cellResources);
      patterns.RemoveUnusedCounted(ResourcePattern, cellResources);
    }
  } catch (...) {
    // The walk count is handed back on both ways out, and after a failure the description of the
    // image too, since the inner state is about to be cleared and the caller sees only the outer
    // one.
    m_state.formWalks = state.formWalks;
    m_state.undecodedImage = state.undecodedImage;
    DestroyContentProcessState(state);
    throw;
  }
  m_state.formWalks = state.formWalks;
  DestroyContentProcessState(state);
  if (changed) {
    ISmartPtr<IStream> bytes;
    content->Write(bytes);
    bytes->Rewind();
    CreateFlateStream(resources->GetDOM(), bytes.Get(), copy);
  }
  return true;
}

// Works like ImageDo, but the samples are in the operator itself, so the result is a newly built
// operator and no resource is involved.
void CAreaProcessor::InlineImage(CContentStream& out, Operator_BI* op) {
  m_state.imageSeen = true;
  const tq_quad square = UnitSquare(m_state.transformationMatrix);
  const bool meets = QuadMeetsArea(square);
  const bool inside = AreaContainsQuad(square);
  if (m_state.inverted ? inside : !meets) {
    Keep(out, op);
    return;
  }
  // Raised before the work starts: from here on each return without adding an operator removes the
  // image, and that has to be written back.
  m_state.changed = true;
  if (m_state.inverted ? !meets : inside) return;
  // Partly covered: its covered samples are painted as an image XObject's are.
  InlineImageInfo info;
  // Records what could not be decoded for the caller and then throws, so nothing after a call to
  // it runs.
  auto refuse = [&](EngineErrorCode code) {
    m_state.undecodedImage = "an inline image";
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
      LogLine(log) << "TQ: Redaction cannot decode an inline image\n";
    ThrowEngineError(code);
  };
  try {
    op->DecodeImage(info);
  } catch (const CException& e) {
    // Samples that cannot be read are not written back cut short: the content is refused.
    if (IsDamageError(e)) refuse(e.GetCode());
    LogDropped("an inline image");
    return;
  }
  uint32_t components = 0;
  if (info.isMask) {
    components = 1;
  } else if ((info.pixelFormat >= 273 && info.pixelFormat <= 280) ||
             (info.colorSpace == AString("DeviceGray") && info.bitsPerComponent == 16)) {
    components = 1;
  } else if (info.pixelFormat == 1080) {
    components = 3;
  } else if (info.pixelFormat == 32840) {
    components = 4;
  }
  const uint32_t bits = info.isMask ? 1 : info.bitsPerComponent;
  // The sample rows can only be painted when their layout is known, so any other format is dropped
  // as a whole.
  if (!components || !info.data || info.width == 0 || info.height == 0 ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    LogDropped("an inline image");
    return;
  }
  SampleLayout layout;
  layout.width = info.width;
  layout.height = info.height;
  layout.bitsPerComponent = bits;
  layout.components = components;
  // The largest sample value, such as 255 for 8 bits and 1 for a mask.
  const uint32_t top = (1u << bits) - 1;
  const bool hasDecode = info.decode.Count() >= 2 * components;
  for (uint32_t c = 0; c < components; ++c) {
    // The value that leaves paper white is 0 for four components, which are inks, and 1 otherwise.
    const double white = info.isMask ? 1 : components == 4 ? 0 : 1;
    double lo = 0, hi = 1;
    if (hasDecode) lo = info.decode[2 * c], hi = info.decode[2 * c + 1];
    if (info.isMask) {
      // A mask sample of 1 leaves the page unpainted, unless a reversed Decode array makes 0 do
      // so.
      layout.blank.push_back(hasDecode && lo > hi ? 0 : 1);
      continue;
    }
    // Runs the Decode mapping backwards to find the sample that shows as white. One 8-bit
    // component gives 255 without Decode and 0 with the range 1 to 0. Equal ends would divide by 0
    // and take 0 instead.
    const double t = hi == lo ? 0 : std::clamp((white - lo) / (hi - lo), 0.0, 1.0);
    layout.blank.push_back(uint32_t(std::lround(t * top)));
  }
  const CPixelCoverage coverage(m_area, m_state.transformationMatrix, info.width, info.height,
                                m_state.inverted);
  if (!coverage.IsValid()) return;
  // Fewer bytes than the rows need means the image is incomplete; painting it would read past the
  // samples there are.
  if (info.data->GetSize() < layout.RowBytes() * layout.height) refuse(ErrorInvalidFormat);
  ISmartPtr<CMemoryStream> painted = CMemoryStream::Create();
  PaintSampleRows(info.data.Get(), painted.Get(), layout, coverage);
  uint64_t length = 0;
  painted->Rewind();
  const uint8_t* bytes = painted->GetBuffer(length, 0);
  if (!bytes || length == 0 || length > UINT32_MAX) return;
  const COperandText pixels = out.NewBytes(bytes, length);
  COperandDict* dictionary = out.NewDictionary();
  // The new dictionary describes the decoded samples and names no filter, since the bytes are
  // written as they are.
  OperandDictInsert(dictionary, "W", out.NewNumber(float(info.width)), out);
  OperandDictInsert(dictionary, "H", out.NewNumber(float(info.height)), out);
  OperandDictInsert(dictionary, "BPC", out.NewNumber(float(bits)), out);
  if (info.isMask) {
    OperandDictInsert(dictionary, "IM", out.NewBoolean(true), out);
  } else {
    OperandDictInsert(dictionary, "CS",
                      out.NewNameOperand(components == 1   ? "G"
                                         : components == 3 ? "RGB"
                                                           : "CMYK"),
                      out);
  }
  // The samples still have their original meaning, so the Decode array has to go along; the blank
  // values were chosen to fit it.
  if (info.decode.Count()) {
    COperandArray* decode = out.NewArray();
    for (uint32_t i = 0; i < info.decode.Count(); ++i) decode->Append(out.NewNumber(info.decode[i]), out);
    OperandDictInsert(dictionary, "D", COperandValue(decode), out);
  }
  auto* image = new (out.GetArena()) Operator_BI;
  image->data = pixels;
  image->dictionary = dictionary;
  out.AddOperator(image);
}

}  // namespace

// Feeds path operators to a geometry path in their own coordinates, leaving the end of the path
// and its transformation to the caller. Other operators are passed over.
void AddPathOperators(Graphics::IPathHelper& path, IOperator* const* ops, size_t count, bool filled) {
  for (size_t i = 0; i < count; ++i) {
    IOperator* op = ops[i];
    switch (op->GetType()) {
      case OpId_m:
        path.MoveTo({static_cast<Operator_m*>(op)->x, static_cast<Operator_m*>(op)->y}, filled);
        break;
      case OpId_l:
        path.LineTo({static_cast<Operator_l*>(op)->x, static_cast<Operator_l*>(op)->y});
        break;
      case OpId_c: {
        const auto* c = static_cast<Operator_c*>(op);
        path.CurveTo({c->x1, c->y1}, {c->x2, c->y2}, {c->x3, c->y3});
        break;
      }
      case OpId_v: {
        const auto* v = static_cast<Operator_v*>(op);
        // The curve's first control point is the path's current point, so only two points are
        // handed over; the next case repeats the end point instead.
        path.CurveToStart({v->x2, v->y2}, {v->x3, v->y3});
        break;
      }
      case OpId_y: {
        const auto* y = static_cast<Operator_y*>(op);
        path.CurveToEnd({y->x1, y->y1}, {y->x3, y->y3});
        break;
      }
      case OpId_re: {
        const auto* re = static_cast<Operator_re*>(op);
        path.Rectangle(tq_rect(re->x, re->y, re->width, re->height), filled);
        break;
      }
      case OpId_h:
        path.ClosePath(true);
        break;
      default:
        break;
    }
  }
}

// Must run before ProcessContentOperators. It refuses a null area and one with non-finite corners,
// which is why the cutting code can use the area's quads without testing them again.
void InitContentRemovalState(CContentProcessState& state, Graphics::IRegion* area) {
  if (!area) ThrowEngineError(ErrorInvalidParam);
  tq_array<tq_quad>& quads = area->GetQuads();
  for (uint32_t i = 0; i < quads.Count(); ++i)
    if (!IsFinite(quads[i])) ThrowEngineError(ErrorInvalidParam);
  state.flags = 0;
  state.areaRegion = ISmartPtr<Graphics::IRegion>(area);
  state.geometryFactory = OS::CSystemTools::Instance()->GetD2DLibrary();
  state.areaGeometry =
      ISmartPtr<Graphics::IPathHelper>::Adopt(state.geometryFactory->CreatePathHelper(nullptr));
  state.areaGeometry->AddQuads(area);
  // The argument selects the non-zero rule, as in BuildPendingPathGeometry. Under the even-odd
  // rule, the overlap of two quads would count as outside the area.
  state.areaGeometry->EndPath(false);
  area->GetBounds(state.areaRect);
}

// Sets the state up for a single rectangle. The flags are reduced first so that those which
// exclude each other do not stay set together.
void InitContentProcessState(CContentProcessState& state, uint32_t flags, const tq_rect& area) {
  if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) ||
      !std::isfinite(area.height))
    ThrowEngineError(ErrorInvalidParam);
  // The order of these tests matters, as each sees what the earlier ones left: 0x15 becomes 0x10
  // in the first, while 0x0F passes the first two and ends as 0x0C.
  if (flags & 0x10) flags &= ~0x05u;
  if (flags & 0x40) flags &= ~0x0Au;
  if (flags & 0x04) flags &= ~0x01u;
  if (flags & 0x08) flags &= ~0x02u;
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  tq_rect normal = area;
  normal.Normalize();
  region->Add(RectQuad(normal));
  InitContentRemovalState(state, region.Get());
  // InitContentRemovalState sets the flags to 0 and takes the rectangle from the region, so both
  // are written after that call.
  state.flags = flags;
  state.areaRect = normal;
}

// Lets go of the area and the working lists. With the region gone, ProcessContentOperators refuses
// the state until it is initialised again.
void DestroyContentProcessState(CContentProcessState& state) {
  state.areaGeometry = nullptr;
  state.areaRegion = nullptr;
  state.pendingPath.clear();
  state.textPieces.clear();
  state.visitedForms.clear();
  state.matrixStack.clear();
}

// Runs the walk, adds the clip that inverted mode needs and trims the resources last, once the
// counts are final. Returns whether the content changed.
bool ProcessContentOperators(CContentProcessState& state, CContentStream& content, IResources* resources,
                             bool sharedResources) {
  if (!state.areaRegion) ThrowEngineError(ErrorInvalidUse);
  CAreaProcessor processor(state);
  ResourceUsage usage;
  CRemoveRefState patterns;
  bool changed = processor.Process(content, resources, usage, patterns);
  // Content left without operators shows nothing, so no clip is put around it.
  if (state.inverted && content.GetOperators()->Count()) {
    // What is kept whole (a glyph, a stroke) may reach past the area: a clip to the area keeps
    // it from showing there.
    CContentImporter clip(&content);
    tq_array<tq_quad>& quads = state.areaRegion->GetQuads();
    for (uint32_t i = 0; i < quads.Count(); ++i) {
      const tq_quad& q = quads[i];
      // Corners go in the order 0, 1, 3, 2, which follows the outline. All quads form one path, so
      // the clip is the area as a whole and not the overlap of its quads.
      clip.AddOp_m(q.p[0].x, q.p[0].y);
      clip.AddOp_l(q.p[1].x, q.p[1].y);
      clip.AddOp_l(q.p[3].x, q.p[3].y);
      clip.AddOp_l(q.p[2].x, q.p[2].y);
      clip.AddOp_h();
    }
    clip.AddOp_W();
    clip.AddOp_n();
    // The content's own nesting is closed inside the clip's q … Q, and none of its Q undoes it.
    WrapContentOperators(content, &clip);
    changed = true;
  }
  // Resources shared with other content stay complete, as the counts cover only the names this
  // content uses.
  if (changed && !sharedResources && resources) {
    usage.xobjects.RemoveUnusedCounted(ResourceXObject, resources);
    patterns.RemoveUnusedCounted(ResourcePattern, resources);
  }
  return changed;
}

// Empties the content and, unless they are shared, its resources as well. Returns true when there
// was something to clear, so a second call on the same content returns false.
bool CheckContentNotEmpty(CContentProcessState& state, CContentStream& content, IResources* resources,
                          bool sharedResources) {
  bool changed = false;
  if (content.GetOperators()->Count()) {
    content.Clear();
    content.SetModified();
    changed = true;
  }
  if (!sharedResources && resources) {
    if (IDictionary* dictionary = resources->GetDictionary(); dictionary && dictionary->GetCount()) {
      dictionary->Clear();
      changed = true;
    }
  }
  // Added to the flag, never clearing it, so changes recorded earlier remain.
  state.changed = state.changed || changed;
  return changed;
}

// Goes by the first letter of the name only. A null pointer, another operator, an empty name and
// an unknown name all give 2, the same value RelativeColorimetric gets.
int32_t RenderingIntentOfOperator(const IOperator* ri) {
  if (!ri || ri->GetType() != OpId_ri) return 2;
  const std::string_view name = NameOf(static_cast<const Operator_ri*>(ri)->name);
  if (name.empty()) return 2;
  switch (name[0]) {
    case 'A':
      return 4;
    case 'P':
      return 1;
    case 'S':
      return 3;
    default:
      return 2;
  }
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
