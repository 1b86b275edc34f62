/*
 * Turns the tree of an SVG document into a PDF form XObject. Import walks the tree once to collect
 * style sheets and ids, then draws it recursively from the root: containers and shapes resolve
 * their style from their parent's, pass the depth and count budgets, and write to the graphics in
 * m_current between a SaveState and a RestoreState. Shapes gather their points in a CPath first,
 * so ranges and bounds are known before their content is written. Group opacity points m_current
 * at the graphics of a nested form for a while and then paints that form once. What cannot be
 * drawn is counted and skipped, while an exception ends the import.
 */
#include "engine/vector/svg/svg_importer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/vector/svg/svg_fragment.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Begins;
using SVG::Equal;
using SVG::Writable;

// Counts of the latest import on this thread. Import clears them when it starts work and copies
// its own in at the end, also on an exception. An import nested in another overwrites them, so
// read them straight after the import they belong to.
thread_local SVGImportCounts t_counts;

// Does nothing without a log or with level 2 off, so callers need no test of their own. The detail
// follows the text directly, so the text has to bring its own space, as "skipped " does.
void Log(const char* text, const char* detail) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(2)) return;
  LogLine line(log);
  line << "TQ: SVG import, " << text << detail << "\n";
}

// The local name of an attribute name: text after its prefix.
const char16_t* LocalOf(const char16_t* name) {
  // The last colon counts: "xlink:href" gives "href", and a name without a colon gives itself. The
  // result points into the name, so subtracting the two pointers gives the length of the prefix
  // and its colon. The name must not be null.
  const char16_t* local = name;
  for (const char16_t* p = name; *p; ++p)
    if (*p == u':') local = p + 1;
  return local;
}

bool HasPrefix(const char16_t* name) {
  for (const char16_t* p = name; *p; ++p)
    if (*p == u':') return true;
  return false;
}

}  // namespace

// ---- the path sink ----

bool CSVGImporter::CPath::IsWritable() const {
  // Tests the points as stored, after the matrix. A single point out of range fails the whole
  // path, and an empty path passes.
  for (uint32_t i = 0; i < m_data.Count(); ++i)
    if (!Writable(m_data.Points()[i])) return false;
  return true;
}

// m_start, m_current and m_lastControl are kept after the matrix, so later segments transform
// their own points but must not transform these again. With the last control equal to the current
// point, a smooth curve that follows has nothing to mirror: 2 * p - p is p.
void CSVGImporter::CPath::MoveTo(const tq_point& point) {
  tq_point p = point;
  m_matrix.TransformPoint(p);
  m_data.Append(p, kPathPointStart);
  m_start = m_current = m_lastControl = p;
}

// After closing, the current point is the figure's start again, which is where a segment without a
// new move begins. An empty path has no figure to close and stays empty.
void CSVGImporter::CPath::ClosePath(bool close) {
  if (!close || m_data.Count() == 0) return;
  m_data.CloseFigure();
  m_current = m_lastControl = m_start;
}

// Built from MoveTo and LineTo so that each corner goes through the matrix; under a rotation the
// result is a turned rectangle, which a tq_rect could not hold.
void CSVGImporter::CPath::AddRect(const tq_rect& rect) {
  MoveTo(tq_point(rect.x, rect.y));
  const tq_point corners[3] = {{rect.x + rect.width, rect.y},
                               {rect.x + rect.width, rect.y + rect.height},
                               {rect.x, rect.y + rect.height}};
  LineTo(corners, 3);
  ClosePath(true);
}

void CSVGImporter::CPath::LineTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    tq_point p = points[i];
    m_matrix.TransformPoint(p);
    m_data.Append(p, kPathPointLine);
    m_current = m_lastControl = p;
  }
}

void CSVGImporter::CPath::CurveTo(const tq_point* points, uint32_t count) {
  // Takes whole triples only: with a count of 7 it draws two curves and leaves out the last point.
  for (uint32_t i = 0; i + 3 <= count; i += 3) {
    tq_point c[3] = {points[i], points[i + 1], points[i + 2]};
    for (tq_point& p : c) m_matrix.TransformPoint(p);
    FlattenCurve(c[0], c[1], c[2], 0);
    // The second control point is the one SmoothCurveTo mirrors for the next segment.
    m_lastControl = c[1];
  }
}

void CSVGImporter::CPath::QuadTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i + 2 <= count; i += 2) {
    tq_point q = points[i], e = points[i + 1];
    m_matrix.TransformPoint(q);
    m_matrix.TransformPoint(e);
    // Raises the quadratic to the cubic of the same shape. From (0,0) with control (3,3) and end
    // (6,0), c1 is (2,2) and c2 is (4,2). An affine matrix keeps these ratios, so this can be done
    // on points already transformed.
    const tq_point p0 = m_current;
    const tq_point c1(p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y));
    const tq_point c2(q.x + 1.0 / 3 * (e.x - q.x), q.y + 1.0 / 3 * (e.y - q.y));
    FlattenCurve(c1, c2, e, 0);
    // Remembers the quadratic's own control point rather than c2 of the cubic made from it.
    m_lastControl = q;
  }
}

void CSVGImporter::CPath::SmoothCurveTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i + 2 <= count; i += 2) {
    // Mirrors the last control point through the current one: current (10,0) and control (8,3)
    // give (12,-3). Both are already transformed, so c1 must not go through the matrix, unlike c2
    // and e.
    const tq_point c1(2 * m_current.x - m_lastControl.x, 2 * m_current.y - m_lastControl.y);
    tq_point c2 = points[i], e = points[i + 1];
    m_matrix.TransformPoint(c2);
    m_matrix.TransformPoint(e);
    FlattenCurve(c1, c2, e, 0);
    m_lastControl = c2;
  }
}

void CSVGImporter::CPath::ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
                                bool sweep) {
  // Arcs are made in the sink's input space, then go through the matrix with the rest.
  tq_matrix inverse;
  // Without an inverse the start cannot be taken back to input space; the arc is left out and the
  // current point stays.
  if (!m_matrix.GetInverse(inverse)) return;
  tq_point start = m_current;
  inverse.TransformPoint(start);
  tq_array<tq_point> points;
  ArcToBeziers(start, end, largeArc, sweep, radii.x, radii.y, rotation, points);
  // Three points or more are curves. With fewer, the last point ends a straight line, and with
  // none nothing is added.
  if (points.Count() >= 3) {
    CurveTo(points.Data(), points.Count());
  } else if (points.Count() > 0) {
    LineTo(&points[points.Count() - 1], 1);
  }
}

// Without a positive tolerance the curve is stored as a cubic. Otherwise it is halved by de
// Casteljau's method until each piece is close to its chord, and stored as lines. Each piece
// starts at m_current, so the left half must be done before the right one, which begins where the
// left has ended.
void CSVGImporter::CPath::FlattenCurve(const tq_point& c1, const tq_point& c2, const tq_point& end,
                                       int32_t depth) {
  if (m_tolerance <= 0) {
    m_data.Append(c1, kPathPointBezier);
    m_data.Append(c2, kPathPointBezier);
    m_data.Append(end, kPathPointBezier);
    m_current = end;
    return;
  }
  const tq_point p0 = m_current;
  const tq_point m01((p0.x + c1.x) / 2, (p0.y + c1.y) / 2), m12((c1.x + c2.x) / 2, (c1.y + c2.y) / 2),
      m23((c2.x + end.x) / 2, (c2.y + end.y) / 2);
  const tq_point a((m01.x + m12.x) / 2, (m01.y + m12.y) / 2), b((m12.x + m23.x) / 2, (m12.y + m23.y) / 2);
  const tq_point mid((a.x + b.x) / 2, (a.y + b.y) / 2);
  // Compares the middle of the curve with the middle of its chord. For (0,0), (0,4), (8,4), (8,0)
  // these are (4,3) and (4,0), a squared distance of 9. m_tolerance is compared with that square,
  // so a tolerance of 0.01 allows 0.1 units.
  const double dx = (p0.x + end.x) / 2 - mid.x, dy = (p0.y + end.y) / 2 - mid.y;
  // The negated comparison also stops on NaN, which would otherwise split down to the depth limit.
  // Depth 16 holds one curve to at most 65536 lines.
  if (depth >= 16 || !(dx * dx + dy * dy >= m_tolerance)) {
    m_data.Append(end, kPathPointLine);
    m_current = end;
    return;
  }
  FlattenCurve(m01, a, mid, depth + 1);
  FlattenCurve(b, m23, end, depth + 1);
}

// ---- geometry readers ----

void ExtendBounds(tq_rect& box, const tq_point* points, const tq_matrix* matrix, uint32_t count, bool start) {
  // With start set, the first point replaces the box; otherwise the box passed in counts as it is,
  // even an empty one at the origin. Control points are taken like end points, so the box of a
  // curve can be larger than the curve but does not cut it.
  for (uint32_t i = 0; i < count; ++i) {
    tq_point p = points[i];
    if (matrix) matrix->TransformPoint(p);
    if (start && i == 0) {
      box = tq_rect(p.x, p.y, 0, 0);
      continue;
    }
    const double x0 = std::min(box.x, p.x), y0 = std::min(box.y, p.y);
    const double x1 = std::max(box.x + box.width, p.x), y1 = std::max(box.y + box.height, p.y);
    box = tq_rect(x0, y0, x1 - x0, y1 - y0);
  }
}

// Pairs numbers into points and stops at the first character that is neither separator nor number,
// keeping the points before it. "0,0 5,5 9" gives two points and drops the single 9. The result
// tells whether there was at least one whole point.
bool ParsePoints(Graphics::IPathSaver* receiver, const char16_t* text, bool close, tq_rect* box) {
  if (!text || !*text) return false;
  const char16_t* p = text;
  double pending = 0;
  bool havePending = false, any = false;
  for (;;) {
    if (SVG::IsSeparator(*p)) {
      ++p;
      continue;
    }
    if (!*p || !SVG::IsNumberStart(*p)) break;
    const char16_t* before = p;
    const double v = SVG::ParseNumber(p);
    // A character can pass the start test and still give no number. The position then does not
    // move, and without this exit the loop would not end.
    if (p == before) break;
    if (!havePending) {
      pending = v;
      havePending = true;
      continue;
    }
    havePending = false;
    const tq_point point(pending, v);
    if (receiver) {
      if (!any) {
        receiver->MoveTo(point);
      } else {
        receiver->LineTo(&point, 1);
      }
    }
    if (box) ExtendBounds(*box, &point, nullptr, 1, !any);
    any = true;
  }
  // Closes only a list that was read to its end; one cut short by a bad character stays open.
  if (!*p && any && close && receiver) receiver->ClosePath(true);
  return any;
}

// A letter sets the command, numbers collect in n, and execute runs as soon as the command has all
// it needs, so groups may repeat without their letter: "M0 0 10 0 10 10" is a move and two lines.
// On an error the segments already sent stay with the receiver. The result tells whether a move
// was carried out.
bool ParsePathData(Graphics::IPathSaver* receiver, const char16_t* text, tq_rect* box, bool* error) {
  if (error) *error = false;
  if (!text) return false;
  char16_t command = 0;
  double n[7];
  int32_t count = 0;
  tq_point current(0, 0), control(0, 0), start(0, 0);
  bool needMove = true, moved = false;
  auto arity = [](char16_t c) -> int32_t {
    // Setting bit 0x20 folds ASCII capitals to small letters. Zero means the character takes no
    // numbers; that covers z, the cleared command and letters unknown to path data, and the main
    // loop tells them apart by it.
    switch (c | 0x20) {
      case u'm':
      case u'l':
      case u't':
        return 2;
      case u'h':
      case u'v':
        return 1;
      case u'c':
        return 6;
      case u's':
      case u'q':
        return 4;
      case u'a':
        return 7;
      default:
        return 0;
    }
  };
  auto grow = [&](const tq_point* points, uint32_t k) {
    // The first move has already begun the box, so later points only widen it.
    if (box) ExtendBounds(*box, points, nullptr, k, false);
  };
  auto execute = [&]() {
    // Small letters come after the capitals, and they mark relative commands. For absolute ones
    // the offset is zero, so the same sums serve both. The offset is fixed before the command
    // runs, so all points of one curve are relative to the curve's start.
    const bool relative = command >= u'a';
    const double ox = relative ? current.x : 0, oy = relative ? current.y : 0;
    switch (command | 0x20) {
      case u'm': {
        const tq_point p(n[0] + ox, n[1] + oy);
        start = current = control = p;
        if (receiver) receiver->MoveTo(p);
        if (box) ExtendBounds(*box, &p, nullptr, 1, !moved);
        moved = true;
        needMove = false;
        // Further pairs after a move are lines of the same kind: "m1 1 2 2" moves to (1,1) and
        // draws to (3,3).
        command = relative ? u'l' : u'L';
        break;
      }
      case u'l': {
        const tq_point p(n[0] + ox, n[1] + oy);
        current = control = p;
        if (receiver) receiver->LineTo(&p, 1);
        grow(&p, 1);
        break;
      }
      case u'h':
      case u'v': {
        // Begins with the current point so that the coordinate the command does not give keeps its
        // value.
        tq_point p = current;
        if ((command | 0x20) == u'h') {
          p.x = n[0] + ox;
        } else {
          p.y = n[0] + oy;
        }
        current = control = p;
        if (receiver) receiver->LineTo(&p, 1);
        grow(&p, 1);
        break;
      }
      case u'c':
      case u's': {
        tq_point pts[3];
        // k is where the second control point begins in n. The short form s gives no first control
        // point, so it starts at 0 and the first one is mirrored from the previous curve; c starts
        // at 2. After a move or a line, control equals current, and the mirrored point is the
        // current point itself.
        int32_t k = 0;
        if ((command | 0x20) == u's') {
          pts[0] = tq_point(2 * current.x - control.x, 2 * current.y - control.y);
        } else {
          pts[0] = tq_point(n[0] + ox, n[1] + oy);
          k = 2;
        }
        pts[1] = tq_point(n[k] + ox, n[k + 1] + oy);
        pts[2] = tq_point(n[k + 2] + ox, n[k + 3] + oy);
        if (receiver) receiver->CurveTo(pts, 3);
        grow(pts, 3);
        control = pts[1];
        current = pts[2];
        break;
      }
      case u'q':
      case u't': {
        tq_point pts[2];
        if ((command | 0x20) == u't') {
          // The mirrored point becomes the control for the next command, so a chain goes on
          // swinging: at (10,0) with control (5,5), "T20 0" uses (15,-5), and a further t uses
          // (25,5).
          pts[0] = tq_point(2 * current.x - control.x, 2 * current.y - control.y);
          pts[1] = tq_point(n[0] + ox, n[1] + oy);
        } else {
          pts[0] = tq_point(n[0] + ox, n[1] + oy);
          pts[1] = tq_point(n[2] + ox, n[3] + oy);
        }
        if (receiver) receiver->QuadTo(pts, 2);
        grow(pts, 2);
        control = pts[0];
        current = pts[1];
        break;
      }
      case u'a': {
        const tq_point end(n[5] + ox, n[6] + oy);
        // An arc that ends where it starts adds nothing.
        if (end.x == current.x && end.y == current.y) break;
        tq_array<tq_point> points;
        // Negative radii count by their size, and any nonzero number sets a flag.
        ArcToBeziers(current, end, n[3] != 0, n[4] != 0, std::fabs(n[0]), std::fabs(n[1]), n[2], points);
        if (points.Count() >= 3) {
          // CurveTo takes three points a segment, so the count is cut to a multiple of three.
          const uint32_t whole = points.Count() / 3 * 3;
          if (receiver) receiver->CurveTo(points.Data(), whole);
        } else if (points.Count() > 0) {
          if (receiver) receiver->LineTo(&points[points.Count() - 1], 1);
        }
        grow(points.Data(), points.Count());
        // Goes on from the end as given in the data rather than from the last computed point, so
        // rounding in the arc does not shift what follows.
        current = control = end;
        break;
      }
      default:
        break;
    }
  };
  for (const char16_t* p = text; *p;) {
    const char16_t c = *p;
    if (SVG::IsSeparator(c)) {
      ++p;
      continue;
    }
    if (SVG::IsNumberStart(c)) {
      const char16_t* before = p;
      const double v = SVG::ParseNumber(p);
      if (p == before) {
        // An "e" that starts no number (as in "em"): malformed.
        if (error) *error = true;
        return moved;
      }
      // Numbers with no command to take them, as after a z, never reach a needed count. The test
      // keeps them from being written past the end of n, and the next letter sets the count back
      // to zero.
      if (count < 7) n[count++] = v;
      const int32_t need = arity(command);
      if (need > 0 && count == need) {
        execute();
        count = 0;
      }
      continue;
    }
    ++p;
    // The letter alone does not make a move: needMove is cleared in execute, once both numbers are
    // there. "M L5 5" is therefore an error at the L.
    if (c == u'M' || c == u'm') {
      command = c;
      count = 0;
      continue;
    }
    if (c == u'Z' || c == u'z') {
      if (needMove) {
        if (error) *error = true;
        return moved;
      }
      // The figure's start is the current point again and needMove stays false, so "M0 0 H9 Z L5
      // 5" draws its last line from (0,0).
      current = control = start;
      if (receiver) receiver->ClosePath(true);
      command = 0;
      count = 0;
      continue;
    }
    if (arity(c) > 0) {
      if (needMove) {
        if (error) *error = true;
        return moved;
      }
      command = c;
      // A new letter drops the numbers of an unfinished group.
      count = 0;
      continue;
    }
    if (error) *error = true;
    return moved;
  }
  return moved;
}

// ---- the importer ----

CSVGImporter::CSVGImporter(IObjectFactory* factory, IDOMService* dom, XML::Node* root, uint32_t flags,
                           double resolution, double width, double height, IDocLoader* loader)
    : m_factory(factory),
      m_dom(dom),
      m_root(root),
      m_loader(loader),
      // Without a resolution both axes use 72 units per inch.
      m_resolutionX(resolution > 0 ? resolution : 72),
      m_resolutionY(resolution > 0 ? resolution : 72),
      m_viewport(0, 0, width, height),
      m_flags(flags) {}

CSVGImporter::~CSVGImporter() = default;

// Records what was left out and returns; the caller still has to leave the element itself.
void CSVGImporter::Skip(const char* reason) {
  ++m_counts.skipped[reason];
  Log("skipped ", reason);
}

// Compares prefixes, not namespaces: the prefix Import found at the root holds for the whole tree.
// Under a root svg:svg, svg:rect counts and rect does not; under a root without prefix it is the
// other way round.
bool CSVGImporter::IsSvgElement(const XML::Node* node) const {
  if (!node || node->GetType() != XML::XmlElement) return false;
  WString prefix;
  const bool prefixed = node->GetPrefix(prefix) && !prefix.empty();
  if (!m_hasPrefix) return !prefixed;
  return prefixed && prefix == m_prefix;
}

bool CSVGImporter::IsSvgAttribute(const char16_t* name) const {
  // Attributes without prefix belong to their element; with a prefixed SVG namespace those
  // carrying the prefix count as well.
  if (!HasPrefix(name)) return true;
  if (!m_hasPrefix) return false;
  const size_t n = m_prefix.size();
  // A match of the first n characters shows that the name is long enough for name[n] to be read.
  // The colon is then needed to tell the prefix "svg" from "svgx".
  return WString(name).compare(0, n, m_prefix) == 0 && name[n] == u':';
}

// Null means that the attribute is missing, while one without a value gives an empty text, so
// callers can tell the two apart. The first match wins.
const char16_t* CSVGImporter::Attr(const XML::Node* element, const char16_t* local) const {
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    if (name && IsSvgAttribute(name) && Equal(LocalOf(name), local))
      return a->GetValue() ? a->GetValue() : u"";
  }
  return nullptr;
}

bool CSVGImporter::HasSvgChild(const XML::Node* element) const {
  for (const XML::Node* c = element->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsSvgElement(c)) return true;
  return false;
}

// The index has to be complete before drawing starts, since a reference may point forwards and a
// style element may come after what it styles. The form is stored in m_form for the caller to
// fetch; the return value is only a status.
int32_t CSVGImporter::Import() {
  if (!m_root) ThrowEngineError(ErrorInvalidFormat);
  // Goes in as the namespace and comes back as the prefix bound to it at the root. An empty prefix
  // stands for the default namespace.
  WString prefix(SVG::kSvgNamespace);
  if (!m_root->LookupPrefix(prefix, false)) ThrowEngineError(ErrorInvalidFormat);
  m_prefix = prefix;
  m_hasPrefix = !prefix.empty();
  m_counts = {};
  t_counts = {};

  // The top of the style chain, with neither element nor parent. The index and the drawing both
  // start from it.
  StyleRef rootStyle = MakeRef<SVG::CStyle>(nullptr, nullptr, m_resolutionY);
  try {
    IndexDocument(m_root, rootStyle.Get());

    IStreamObject* stream =
        m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
    stream->Set("Type", m_factory->CreateName("XObject", true, false));
    stream->Set("Subtype", m_factory->CreateName("Form", true, false));
    m_form = stream;
    IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", false, {});
    m_graphics =
        MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
    // m_graphics keeps the form's graphics alive, and m_current only points to it. DrawGroupForm
    // points it elsewhere and back again.
    m_current = m_graphics.Get();

    const tq_rect box = DrawSvgElement(m_root, 1, m_viewport, rootStyle.Get(), nullptr, nullptr, true);
    // A box with a value that cannot be written is replaced by an empty one; the form is still
    // made.
    tq_rect written = box;
    if (!Writable(box.x) || !Writable(box.y) || !Writable(box.x + box.width) || !Writable(box.y + box.height))
      written = tq_rect(0, 0, 0, 0);
    stream->Set("BBox", RectToArray(m_factory, written));
    FinishImportFonts(m_fontBuilders);
    ISmartPtr<IStream> bytes = m_graphics->WriteTo();
    CreateFlateStream(m_dom, bytes.Get(), m_form);
  } catch (...) {
    // Keeps the counts reached so far, then lets the exception go on to the caller.
    t_counts = m_counts;
    throw;
  }
  t_counts = m_counts;
  return m_status;
}

void CSVGImporter::IndexDocument(XML::Node* root, SVG::IStyle* rootStyle) {
  // Iterative, so that a deep tree costs no stack; elements below the depth limit are never
  // drawn and are not indexed.
  struct Frame {
    XML::Node* element;
    StyleRef style;
  };
  std::vector<Frame> stack;
  stack.push_back({root, ResolveStyle(rootStyle, root)});
  auto visit = [&](XML::Node* element, SVG::IStyle* style) {
    if (!IsSvgElement(element)) return;
    for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
      const char16_t* name = a->GetName();
      // An id given twice names the first element that carries it, as browsers and the other
      // renderers read it.
      if (name && IsSvgAttribute(name) && Equal(LocalOf(name), u"id") && a->GetValue())
        m_ids.try_emplace(WString(a->GetValue()), Entry{element, StyleRef(style)});
    }
  };
  visit(root, stack.back().style.Get());
  // Children are visited in document order: each frame keeps the next child to visit.
  std::vector<XML::Node*> next{root->GetFirstChild()};
  while (!stack.empty()) {
    XML::Node*& child = next.back();
    if (!child) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    XML::Node* node = child;
    // child refers into the vector, and the push_back at the end of the loop may move its storage.
    // The step to the sibling is therefore taken now.
    child = node->GetNextSibling();
    Frame& parent = stack.back();
    const uint8_t type = node->GetType();
    // Text directly inside a style element is CSS. Its pieces, plain or CDATA, are added in
    // document order, since order decides between rules of equal weight.
    if ((type == XML::XmlText || type == XML::XmlCData) && IsSvgElement(parent.element) &&
        Equal(parent.element->GetLocalName(), u"style")) {
      if (const char16_t* text = node->GetText()) m_css.AddStyleText(WideToUtf8(WString(text)).c_str());
      continue;
    }
    if (type != XML::XmlElement) continue;
    if (stack.size() >= kMaxDepth) continue;
    StyleRef style = ResolveStyle(parent.style.Get(), node);
    visit(node, style.Get());
    stack.push_back({node, style});
    next.push_back(node->GetFirstChild());
  }
}

// Applies the weaker sources first: the presentation attributes one by one, then the style sheets
// together with the style attribute. That attribute is only remembered in the loop, so its place
// among the others makes no difference.
CSVGImporter::StyleRef CSVGImporter::ResolveStyle(SVG::IStyle* parent, XML::Node* element) {
  const bool displayed = !parent || parent->GetDisplay();
  auto style = MakeRef<SVG::CStyle>(element, parent, m_resolutionY);
  const char16_t* styleText = nullptr;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    if (!name || !a->GetValue() || !IsSvgAttribute(name)) continue;
    const char16_t* local = LocalOf(name);
    if (Equal(local, u"style")) {
      styleText = a->GetValue();
    } else {
      style->SetProperty(local, a->GetValue());
    }
  }
  const AString inlineText = styleText ? WideToUtf8(WString(styleText)) : AString();
  m_css.StyleNode(style->GetNodeStyler(), styleText ? inlineText.c_str() : nullptr);
  // Set last, so that no declaration of the element can make it show inside a parent that is not
  // displayed.
  if (!displayed) style->SetProperty(u"display", u"none");
  return StyleRef(static_cast<SVG::IStyle*>(style.Get()));
}

// Tells whether the attribute is there, not whether its text made sense. Without it the matrix
// stays as the caller passed it.
bool CSVGImporter::GetTransform(const XML::Node* element, tq_matrix& matrix) const {
  bool found = false;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    if (!name || !IsSvgAttribute(name) || !Equal(LocalOf(name), u"transform")) continue;
    matrix = SVG::ParseTransform(a->GetValue());
    found = true;
  }
  return found;
}

// The entry pointer leads into m_ids, which IndexDocument fills before drawing begins; adding or
// removing ids while drawing could invalidate it.
const CSVGImporter::Entry* CSVGImporter::FindById(const char16_t* id) const {
  if (!id) return nullptr;
  auto it = m_ids.find(WString(id));
  return it == m_ids.end() ? nullptr : &it->second;
}

// Follows only references within the document, which begin with #. When one href finds no element
// the search goes on, so a file that carries both href and xlink:href can still reach its target
// through the other.
const CSVGImporter::Entry* CSVGImporter::FindHrefTarget(const XML::Node* element) const {
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    const char16_t* value = a->GetValue();
    if (!name || !value || !Equal(LocalOf(name), u"href") || value[0] != u'#') continue;
    // xlink:href by its namespace, or the plain href of newer files.
    bool xlink = !HasPrefix(name);
    if (!xlink) {
      // In "xlink:href" the local name starts at 6, so the prefix length is 6 - 1 = 5.
      WString prefix(name, static_cast<size_t>(LocalOf(name) - name - 1));
      xlink = Equal(element->LookupNamespace(prefix.c_str(), false), SVG::kXLinkNamespace);
    }
    if (!xlink) continue;
    if (const Entry* entry = FindById(value + 1)) return entry;
  }
  return nullptr;
}

// Reads the form url(#id), with separators allowed after url and after the bracket. The id ends at
// a space or the closing bracket, so "url( #a )" looks up "a". A reference into another file, or
// one whose text ends inside the id, gives null.
const CSVGImporter::Entry* CSVGImporter::ResolveUrlReference(const char16_t* text) const {
  if (!Begins(text, "url")) return nullptr;
  const char16_t* p = text + 3;
  SVG::SkipSeparators(p);
  if (*p != u'(') return nullptr;
  ++p;
  SVG::SkipSeparators(p);
  if (*p != u'#') return nullptr;
  const char16_t* id = ++p;
  while (*p && !SVG::IsSpace(*p) && *p != u')' && *p != u';') ++p;
  if (*p == u';' || !*p) return nullptr;
  return FindById(WString(id, static_cast<size_t>(p - id)).c_str());
}

// Counts an element that is about to be drawn; on false the caller must leave it out. m_active
// holds the targets now being instantiated, and elements met under them have a budget of their
// own, because nested uses multiply: ten uses of a group of ten uses, three levels deep, already
// make a thousand copies.
bool CSVGImporter::Enter(const XML::Node*) {
  const bool instanced = !m_active.empty();
  if (m_drawn >= kMaxDrawn || (instanced && m_instanced >= kMaxInstanced)) {
    // The flag makes a spent budget a single entry in the counts instead of one for each refused
    // element. DrawChildren also stops at it.
    if (!m_budgetNoted) Skip("element budget");
    m_budgetNoted = true;
    return false;
  }
  if (instanced) ++m_instanced;
  if (m_depth >= kMaxDepth) {
    Skip("depth");
    return false;
  }
  ++m_drawn;
  return true;
}

// On false nothing has been added to the content; the caller leaves out the drawing but still
// restores the state it saved.
bool CSVGImporter::ConcatChecked(const tq_matrix& matrix) {
  if (!SVG::IsUsable(matrix) || !Writable(matrix)) {
    Skip("singular transform");
    return false;
  }
  m_current->Concat(matrix);
  return true;
}

// Sends what draw writes into a transparency group form and returns it for the caller to paint.
// Null means that draw was not called and there is nothing to paint.
IStreamObject* CSVGImporter::DrawGroupForm(const std::function<void()>& draw) {
  // The group's box is the form's box in the group's space: the space written so far, with
  // what the outer content keeps unwritten carried into the group's own.
  const tq_matrix total = SVG::Then(m_current->GetCTM(), m_groupBase);
  const tq_matrix space = SVG::Then(m_current->GetWrittenCTM(), m_groupBase);
  tq_matrix inverse;
  if (!SVG::IsUsable(total) || !SVG::IsUsable(space) || !space.GetInverse(inverse)) {
    Skip("singular transform");
    return nullptr;
  }
  // Taken back through the space, the root's viewport covers everything the group can show: when
  // the space scales by 2, a viewport 100 wide becomes a box 50 wide.
  tq_rect box = m_viewport;
  inverse.TransformRect(box);
  if (!Writable(box.x) || !Writable(box.y) || !Writable(box.x + box.width) || !Writable(box.y + box.height)) {
    Skip("singular transform");
    return nullptr;
  }
  IStreamObject* form = m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  form->Set("Type", m_factory->CreateName("XObject", true, false));
  form->Set("Subtype", m_factory->CreateName("Form", true, false));
  form->Set("BBox", RectToArray(m_factory, box));
  IDictionary* group = m_factory->CreateDictionary(nullptr, false);
  group->Set("S", m_factory->CreateName("Transparency", true, false));
  form->Set("Group", group);
  IDictionary* resources = GetOrCreateSubDictionary(form, "Resources", false, {});
  auto graphics = MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, form), nullptr);

  // The new content takes over the transforms the outer one holds unwritten, so its drawing lands
  // where it would have landed outside the group.
  graphics->DeferTransforms(space, m_current->GetDeferred());
  Content::CPDFGraphics* outer = m_current;
  const tq_matrix outerBase = m_groupBase;
  m_current = graphics.Get();
  // A new graphics counts its matrices from the start of its own form. The base leads from there
  // to the outermost space, and a group inside this one needs it for its box.
  m_groupBase = space;
  try {
    draw();
  } catch (...) {
    // Both members are put back before the exception goes on, as the graphics they refer to ends
    // with this call.
    m_current = outer;
    m_groupBase = outerBase;
    throw;
  }
  m_current = outer;
  m_groupBase = outerBase;
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  CreateFlateStream(m_dom, bytes.Get(), form);
  return form;
}

// Full opacity needs no form and draws directly; the negated test sends NaN the same way. At zero
// or below nothing is drawn, not even into a form that would stay unseen.
template <class Draw>
void CSVGImporter::WithOpacity(double opacity, const Draw& draw) {
  if (!(opacity < 1)) {
    draw();
    return;
  }
  if (!(opacity > 0)) return;
  // Children of a half-opaque container are composed first and painted once, so that their
  // overlaps do not darken.
  IStreamObject* form = DrawGroupForm(draw);
  if (!form) return;
  m_current->SetTransparency(static_cast<float>(opacity), static_cast<float>(opacity), nullptr);
  m_current->DrawWrittenXObject(GetXObject(form));
}

// The template above is defined in this source file alone, so other files of the importer, such as
// the one for images, call this plain function instead.
void CSVGImporter::DrawWithOpacity(double opacity, const std::function<void()>& draw) {
  WithOpacity(opacity, draw);
}

// Serves the root, nested svg elements, and the svg or symbol targets of a use, whose own width
// and height come as texts and replace the attributes. Returns the viewport in the surrounding
// space even when nothing is drawn; Import makes the form's BBox from the root's.
tq_rect CSVGImporter::DrawSvgElement(XML::Node* element, double opacity, tq_rect viewport,
                                     SVG::IStyle* parent, const char16_t* widthText,
                                     const char16_t* heightText, bool root) {
  StyleRef style = ResolveStyle(parent, element);
  // Percentages refer to the viewport handed in, so its size is kept before it is overwritten: in
  // a viewport 200 wide, x of 10% is 20 and width of 50% is 100.
  const double givenWidth = viewport.width, givenHeight = viewport.height;
  bool hasViewBox = false, aligned = true, defer = false, meet = true;
  int32_t alignX = 0, alignY = 0;
  tq_rect viewBox(0, 0, 0, 0);
  if (const char16_t* v = Attr(element, u"viewBox")) {
    viewBox = SVG::ParseViewBox(v);
    hasViewBox = true;
  }
  if (const char16_t* v = Attr(element, u"preserveAspectRatio"))
    aligned = SVG::ParsePreserveAspectRatio(v, defer, alignX, alignY, meet);
  const double em = style->GetFontSizeValue();
  if (const char16_t* v = Attr(element, u"x"))
    viewport.x = SVG::ParseLengthText(v, m_resolutionX, givenWidth, em, em / 2);
  if (const char16_t* v = Attr(element, u"y"))
    viewport.y = SVG::ParseLengthText(v, m_resolutionY, givenHeight, em, em / 2);
  const char16_t* width = widthText ? widthText : Attr(element, u"width");
  const char16_t* height = heightText ? heightText : Attr(element, u"height");
  // "auto" and other texts without a number keep the viewport's size.
  auto numeric = [](const char16_t* t) {
    while (t && SVG::IsSpace(*t)) ++t;
    // The start test also lets an e through, which may begin a number nowhere but in a text such
    // as "em"; it is ruled out here.
    return t && (SVG::IsNumberStart(*t) && *t != u'e' && *t != u'E');
  };
  if (numeric(width)) viewport.width = SVG::ParseLengthText(width, m_resolutionX, givenWidth, em, em / 2);
  if (numeric(height)) viewport.height = SVG::ParseLengthText(height, m_resolutionY, givenHeight, em, em / 2);
  // A root without a size but with a viewBox takes the viewBox's size.
  if (root && hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    // A width or height passed in by the caller comes before the viewBox; only one that is not
    // positive gives way to it.
    if (!numeric(width) && !(givenWidth > 0)) viewport.width = viewBox.width;
    if (!numeric(height) && !(givenHeight > 0)) viewport.height = viewBox.height;
  }
  // Stored before the returns below, because DrawGroupForm takes the box of its groups from it.
  if (root) m_viewport = viewport;
  if (!root && !style->GetDisplay()) return viewport;
  // A viewBox without area turns off the drawing, but the viewport still counts for the caller.
  if (hasViewBox && (!(viewBox.width > 0) || !(viewBox.height > 0))) return viewport;
  if (!(viewport.width > 0) || !(viewport.height > 0)) return viewport;
  if (!root && !Enter(element)) return viewport;
  ++m_depth;
  m_current->SaveState();
  bool drawable = true;
  if (!style->GetOverflow()) {
    if (Writable(viewport.x) && Writable(viewport.y) && Writable(viewport.width) &&
        Writable(viewport.height)) {
      m_current->Clip(viewport);
    } else {
      // A viewport that cannot be written gives no clip. The content is left out rather than drawn
      // beyond its edges.
      drawable = false;
    }
  }
  // SVG counts y downwards and PDF upwards: with a height of 100, y = 0 goes to 100 and y = 100 to
  // 0.
  if (drawable && root) {
    // The root's flip is written; the transforms below it stay off the content where they can,
    // so that filled outlines are written in the drawing's own space, on its grid.
    drawable = ConcatChecked(tq_matrix(1, 0, 0, -1, 0, viewport.height));
    if (drawable && m_current == m_graphics.Get()) m_graphics->DeferTransforms(tq_matrix());
  }
  if (drawable && hasViewBox) {
    tq_matrix m;
    SVG::AspectRatioMatrix(m, viewport, viewBox, aligned, alignX, alignY, meet);
    drawable = ConcatChecked(m);
  }
  if (drawable) {
    // With a viewBox the children live in its units, so their percentages refer to it and not to
    // the viewport outside.
    const tq_rect inner = hasViewBox ? viewBox : viewport;
    WithClipAndMask(
        style.Get(), inner,
        [&] {
          tq_rect box(0, 0, 0, 0);
          ChildrenBounds(element, inner, style.Get(), tq_matrix(), box, 0);
          return box;
        },
        [&] {
          // The element's own opacity belongs to the group as a whole. The opacity handed down
          // from outside travels on to the leaves instead; multiplying the two here would apply
          // one of them twice.
          WithOpacity(style->GetOpacity(), [&] { DrawChildren(element, inner, opacity, style.Get()); });
        });
  }
  // Reached with drawable false as well, so the state saved above is restored on every normal way
  // out.
  m_current->RestoreState();
  --m_depth;
  return viewport;
}

void CSVGImporter::DrawChildren(XML::Node* element, const tq_rect& viewport, double opacity,
                                SVG::IStyle* parent) {
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    // Once the budget is spent the remaining siblings would only be refused one by one.
    if (m_budgetNoted) return;
    if (IsSvgElement(child)) DispatchElement(child, viewport, opacity, parent);
  }
}

// Names not listed here, such as defs, symbol or title, draw nothing and are not counted as
// skipped. A symbol is drawn when a use refers to it.
void CSVGImporter::DispatchElement(XML::Node* element, const tq_rect& viewport, double opacity,
                                   SVG::IStyle* parent) {
  const char16_t* name = element->GetLocalName();
  if (!name) return;
  if (Equal(name, u"g") || Equal(name, u"a")) {
    DrawGroup(element, viewport, opacity, parent);
  } else if (Equal(name, u"rect") || Equal(name, u"circle") || Equal(name, u"ellipse") ||
             Equal(name, u"line") || Equal(name, u"polyline") || Equal(name, u"polygon") ||
             Equal(name, u"path")) {
    DrawShape(element, viewport, opacity, parent);
  } else if (Equal(name, u"svg")) {
    DrawSvgElement(element, opacity, viewport, parent, nullptr, nullptr, false);
  } else if (Equal(name, u"switch")) {
    DrawSwitch(element, viewport, opacity, parent);
  } else if (Equal(name, u"use")) {
    DrawUse(element, viewport, opacity, parent);
  } else if (Equal(name, u"text")) {
    DrawTextElement(element, viewport, opacity, parent);
  } else if (Equal(name, u"image")) {
    DrawImage(element, viewport, opacity, parent);
  } else if (Equal(name, u"foreignObject")) {
    Skip("foreignObject");
  }
}

void CSVGImporter::DrawGroup(XML::Node* element, const tq_rect& viewport, double opacity,
                             SVG::IStyle* parent) {
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay()) return;
  if (!Enter(element)) return;
  ++m_depth;
  m_current->SaveState();
  tq_matrix m;
  // Without the attribute nothing is added to the content. A transform that cannot be used drops
  // the whole group.
  if (!GetTransform(element, m) || ConcatChecked(m)) {
    WithClipAndMask(
        style.Get(), viewport,
        [&] {
          tq_rect box(0, 0, 0, 0);
          ChildrenBounds(element, viewport, style.Get(), tq_matrix(), box, 0);
          return box;
        },
        [&] {
          WithOpacity(style->GetOpacity(), [&] { DrawChildren(element, viewport, opacity, style.Get()); });
        });
  }
  m_current->RestoreState();
  --m_depth;
}

// Draws the target as if it stood in place of the use: its style is resolved from the use's style,
// not from the parent it has in the tree.
void CSVGImporter::DrawUse(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent) {
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay()) return;
  const double em = style->GetFontSizeValue();
  tq_matrix transform;
  GetTransform(element, transform);
  const double x = SVG::ParseLengthText(Attr(element, u"x"), m_resolutionX, viewport.width, em, em / 2);
  const double y = SVG::ParseLengthText(Attr(element, u"y"), m_resolutionY, viewport.height, em, em / 2);
  const char16_t* widthText = Attr(element, u"width");
  const char16_t* heightText = Attr(element, u"height");
  // A size that is given but not positive hides the use, while a missing one does not. The texts
  // are passed on rather than the numbers, since DrawSvgElement reads the units itself.
  if (widthText && !(SVG::ParseLengthText(widthText, m_resolutionX, viewport.width, em, em / 2) > 0)) return;
  if (heightText && !(SVG::ParseLengthText(heightText, m_resolutionY, viewport.height, em, em / 2) > 0))
    return;
  const Entry* target = FindHrefTarget(element);
  if (!target) {
    Skip("unresolved reference");
    return;
  }
  XML::Node* content = target->element;
  // A reference back into what is being instantiated would never end.
  bool cycle = m_active.count(content) != 0;
  // m_active knows only targets reached through a use. The walk upwards finds the first turn of a
  // cycle, such as a use inside the group "a" that refers to #a.
  for (const XML::Node* up = element; up && !cycle; up = up->GetParent()) cycle = up == content;
  if (cycle) {
    Skip("reference cycle");
    return;
  }
  if (!Enter(element)) return;
  ++m_depth;
  // While the target is in the set, elements below it count as instances and another use of it is
  // a cycle. It is taken out afterwards, so two uses side by side may share one target.
  m_active.insert(content);
  m_current->SaveState();
  // The translation applies to the content first, then the transform.
  if (ConcatChecked(SVG::Then(tq_matrix(1, 0, 0, 1, x, y), transform))) {
    // The bounds are in the content's own space. x and y are left out of them because they are
    // already part of the matrix just added.
    auto box = [&] {
      tq_rect bounds(0, 0, 0, 0);
      const char16_t* name = content->GetLocalName();
      if (Equal(name, u"svg") || Equal(name, u"symbol")) {
        ViewportBounds(content, viewport, style.Get(), widthText, heightText, tq_matrix(), bounds, 0);
      } else {
        ElementBounds(content, viewport, style.Get(), tq_matrix(), bounds, 0);
      }
      return bounds;
    };
    WithClipAndMask(style.Get(), viewport, box, [&] {
      WithOpacity(style->GetOpacity(), [&] {
        const char16_t* name = content->GetLocalName();
        // svg and symbol open a viewport and take the use's width and height; for other targets
        // the two sizes have no effect.
        if (Equal(name, u"svg") || Equal(name, u"symbol")) {
          DrawSvgElement(content, opacity, viewport, style.Get(), widthText, heightText, false);
        } else if (IsSvgElement(content)) {
          DispatchElement(content, viewport, opacity, style.Get());
        }
      });
    });
  }
  m_current->RestoreState();
  m_active.erase(content);
  --m_depth;
}

// Draws the first child that carries none of the three condition attributes. The conditions are
// not evaluated: a child that has one is passed over whatever it says.
void CSVGImporter::DrawSwitch(XML::Node* element, const tq_rect& viewport, double opacity,
                              SVG::IStyle* parent) {
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay()) return;
  if (!Enter(element)) return;
  ++m_depth;
  m_current->SaveState();
  tq_matrix m;
  if (!GetTransform(element, m) || ConcatChecked(m)) {
    for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!IsSvgElement(child) || Attr(child, u"requiredFeatures") || Attr(child, u"requiredExtensions") ||
          Attr(child, u"systemLanguage"))
        continue;
      auto box = [&] {
        tq_rect bounds(0, 0, 0, 0);
        ElementBounds(child, viewport, style.Get(), tq_matrix(), bounds, 0);
        return bounds;
      };
      WithClipAndMask(style.Get(), viewport, box, [&] {
        WithOpacity(style->GetOpacity(), [&] { DispatchElement(child, viewport, opacity, style.Get()); });
      });
      // The choice is made by the attributes alone, so the search ends here even if the chosen
      // child is hidden or draws nothing.
      break;
    }
  }
  m_current->RestoreState();
  --m_depth;
}

// ---- shapes ----

double CSVGImporter::LengthX(const XML::Node* element, const char16_t* name, const tq_rect& viewport,
                             SVG::IStyle* style) const {
  const double em = style->GetFontSizeValue();
  // A percentage refers to the width of the viewport: 25% of 200 is 50.
  return SVG::ParseLengthText(Attr(element, name), m_resolutionX, viewport.width, em, em / 2);
}

double CSVGImporter::LengthY(const XML::Node* element, const char16_t* name, const tq_rect& viewport,
                             SVG::IStyle* style) const {
  const double em = style->GetFontSizeValue();
  return SVG::ParseLengthText(Attr(element, name), m_resolutionY, viewport.height, em, em / 2);
}

double CSVGImporter::LengthDiagonal(const char16_t* text, const tq_rect& viewport, SVG::IStyle* style) const {
  const double em = style->GetFontSizeValue();
  // For lengths without an axis, such as a circle's radius or a stroke width, percentages refer to
  // the diagonal divided by the root of two: a viewport of 300 by 400 gives 500 / 1.414, about
  // 353.6, and 10% is 35.4. With equal resolutions on both axes the same formula gives that
  // resolution back.
  const double resolution = std::hypot(m_resolutionX, m_resolutionY) / std::numbers::sqrt2;
  const double reference = std::hypot(viewport.width, viewport.height) / std::numbers::sqrt2;
  return SVG::ParseLengthText(text, resolution, reference, em, em / 2);
}

void CSVGImporter::AddEllipseFigure(Graphics::IPathSaver& receiver, const tq_point& centre,
                                    const tq_point& radii) {
  // The arc begins at angle 0, the rightmost point, and goes round once. Its points hold only
  // controls and ends, so the move has to supply the start.
  receiver.MoveTo(tq_point(centre.x + radii.x, centre.y));
  tq_array<tq_point> points;
  AppendEllipseArc(centre, radii, true, points, 0, 2 * std::numbers::pi);
  if (points.Count() >= 3) receiver.CurveTo(points.Data(), points.Count() / 3 * 3);
  receiver.ClosePath(true);
}

bool CSVGImporter::AddRect(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
                           SVG::IStyle* style) {
  const double x = LengthX(element, u"x", viewport, style), y = LengthY(element, u"y", viewport, style);
  const double w = LengthX(element, u"width", viewport, style),
               h = LengthY(element, u"height", viewport, style);
  if (!(w > 0) || !(h > 0)) return false;
  const char16_t* rxText = Attr(element, u"rx");
  const char16_t* ryText = Attr(element, u"ry");
  double rx = LengthX(element, u"rx", viewport, style), ry = LengthY(element, u"ry", viewport, style);
  // One radius given stands for both: rx of 5 alone makes ry 5 too. The test is on the attribute,
  // not on its value, so a written 0 counts as given.
  if (rxText && !ryText) ry = rx;
  if (ryText && !rxText) rx = ry;
  // A radius that is zero, negative or NaN on either axis means square corners.
  if (!(rx > 0) || !(ry > 0)) {
    receiver.AddRect(tq_rect(x, y, w, h));
    return true;
  }
  // When the radii reach half of both sides no straight edge is left, and the figure is a plain
  // ellipse.
  if (rx >= w / 2 && ry >= h / 2) {
    AddEllipseFigure(receiver, tq_point(x + w / 2, y + h / 2), tq_point(w / 2, h / 2));
    return true;
  }
  // One radius alone may still be too large. A rectangle of 20 by 10 with radii 4 and 9 gets 4 and
  // 5, and its left and right edges shrink to zero length.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  const tq_point radii(rx, ry);
  receiver.MoveTo(tq_point(x + rx, y));
  // Each entry holds the end of a straight edge, the end of the arc after it and the centre of
  // that arc. They run clockwise on screen from the top right corner, beginning after the move to
  // the top edge.
  struct Corner {
    tq_point lineEnd, arcEnd, centre;
  };
  const Corner corners[4] = {
      {{x + w - rx, y}, {x + w, y + ry}, {x + w - rx, y + ry}},
      {{x + w, y + h - ry}, {x + w - rx, y + h}, {x + w - rx, y + h - ry}},
      {{x + rx, y + h}, {x, y + h - ry}, {x + rx, y + h - ry}},
      {{x, y + ry}, {x + rx, y}, {x + rx, y + ry}},
  };
  for (const Corner& c : corners) {
    receiver.LineTo(&c.lineEnd, 1);
    tq_point curve[3];
    // Fills in the two control points only. The end is copied from the table, so the next edge
    // starts exactly on it.
    ArcAnglesFromPoints(c.lineEnd, c.arcEnd, c.centre, radii, curve[0], curve[1]);
    curve[2] = c.arcEnd;
    receiver.CurveTo(curve, 3);
  }
  receiver.ClosePath(true);
  return true;
}

bool CSVGImporter::AddCircle(Graphics::IPathSaver& receiver, const XML::Node* element,
                             const tq_rect& viewport, SVG::IStyle* style) {
  // The radius has no axis and uses the diagonal, while the centre below uses width and height.
  const double r = LengthDiagonal(Attr(element, u"r"), viewport, style);
  if (!(r > 0)) return false;
  AddEllipseFigure(
      receiver, tq_point(LengthX(element, u"cx", viewport, style), LengthY(element, u"cy", viewport, style)),
      tq_point(r, r));
  return true;
}

bool CSVGImporter::AddEllipse(Graphics::IPathSaver& receiver, const XML::Node* element,
                              const tq_rect& viewport, SVG::IStyle* style) {
  double rx = LengthX(element, u"rx", viewport, style), ry = LengthY(element, u"ry", viewport, style);
  // One radius given stands for both ("auto").
  if (!Attr(element, u"ry")) ry = rx;
  if (!Attr(element, u"rx")) rx = ry;
  if (!(rx > 0) || !(ry > 0)) return false;
  AddEllipseFigure(
      receiver, tq_point(LengthX(element, u"cx", viewport, style), LengthY(element, u"cy", viewport, style)),
      tq_point(rx, ry));
  return true;
}

bool CSVGImporter::AddLine(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
                           SVG::IStyle* style) {
  const tq_point a(LengthX(element, u"x1", viewport, style), LengthY(element, u"y1", viewport, style));
  const tq_point b(LengthX(element, u"x2", viewport, style), LengthY(element, u"y2", viewport, style));
  receiver.MoveTo(a);
  receiver.LineTo(&b, 1);
  return true;
}

bool CSVGImporter::AddPolyline(Graphics::IPathSaver& receiver, const XML::Node* element, bool close) {
  return ParsePoints(&receiver, Attr(element, u"points"), close, nullptr);
}

namespace {

// True when a paint names a paint server.
bool IsUrlPaint(const char16_t* paint) {
  while (paint && SVG::IsSpace(*paint)) ++paint;
  return paint && Begins(paint, "url(");
}

// True when every point, control points included, lies on one straight line.
bool HasNoArea(const tq_point* points, uint32_t count) {
  if (count == 0) return true;
  const tq_point& first = points[0];
  // Looks for the first point that differs from the start, since it gives the direction to test
  // against. If there is none, the whole shape is one spot.
  uint32_t i = 1;
  while (i < count && points[i].x == first.x && points[i].y == first.y) ++i;
  if (i == count) return true;
  const double dx = points[i].x - first.x, dy = points[i].y - first.y;
  const double length = std::hypot(dx, dy);
  for (++i; i < count; ++i) {
    const double px = points[i].x - first.x, py = points[i].y - first.y;
    // The cross product is the product of both lengths and the sine of the angle between them, so
    // the limit is on the angle and holds at any scale. With direction (10,0) the point (5,1)
    // gives 10, far above the limit of about 5.1e-8, so there is area.
    if (std::abs(dx * py - dy * px) > 1e-9 * length * std::hypot(px, py)) return false;
  }
  return true;
}

}  // namespace

bool CSVGImporter::AddPathData(Graphics::IPathSaver& receiver, const XML::Node* element) {
  bool error = false;
  const bool drawn = ParsePathData(&receiver, Attr(element, u"d"), nullptr, &error);
  // The error is counted, but the segments before it are still drawn.
  if (error) Skip("path data after an error");
  return drawn;
}

// Collects the path before writing anything, so coordinates out of range are found in time, and
// the same points then serve for the bounds, the area test and the content.
void CSVGImporter::DrawShape(XML::Node* element, const tq_rect& viewport, double opacity,
                             SVG::IStyle* parent) {
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay() || !style->GetVisibility()) return;
  if (!Enter(element)) return;
  const char16_t* name = element->GetLocalName();
  auto path = MakeRef<CPath>(0);
  bool drawn = false;
  if (Equal(name, u"rect")) {
    drawn = AddRect(*path, element, viewport, style.Get());
  } else if (Equal(name, u"circle")) {
    drawn = AddCircle(*path, element, viewport, style.Get());
  } else if (Equal(name, u"ellipse")) {
    drawn = AddEllipse(*path, element, viewport, style.Get());
  } else if (Equal(name, u"line")) {
    drawn = AddLine(*path, element, viewport, style.Get());
  } else if (Equal(name, u"polyline") || Equal(name, u"polygon")) {
    drawn = AddPolyline(*path, element, Equal(name, u"polygon"));
  } else {
    drawn = AddPathData(*path, element);
  }
  // No state has been saved up to this point, so the early returns need no RestoreState.
  if (!drawn || path->Data().Count() == 0) return;
  if (!path->IsWritable()) {
    Skip("coordinates out of range");
    return;
  }
  m_current->SaveState();
  tq_matrix m;
  if (!GetTransform(element, m) || ConcatChecked(m)) {
    auto box = [&] {
      tq_rect bounds(0, 0, 0, 0);
      ExtendBounds(bounds, path->Data().Points(), nullptr, path->Data().Count(), true);
      return bounds;
    };
    WithClipAndMask(style.Get(), viewport, box, [&] {
      const bool noArea = HasNoArea(path->Data().Points(), path->Data().Count());
      // Sets the paint and draws in one step. Run inside a group, both then go to the group's
      // graphics and not to the outer one.
      auto paint = [&] {
        bool evenOdd = false;
        int32_t mode = SetPaint(style.Get(), viewport, box(), opacity, evenOdd);
        // A shape without area (a line, a flat curve) fills nothing; some readers would still
        // paint a pixel row for the fill, under a half-opaque stroke.
        if (mode >= 4 && noArea) mode = mode == 5 ? 3 : -1;
        // The modes are 3 for stroke, 4 for fill, 5 for both and 0 for no paint. -1 is a shape
        // whose only paint was a fill without area: it counts as drawn, though no path is written.
        if (mode < 0) {
          ++m_counts.drawn;
        } else if (mode != 0) {
          DrawPathData(*m_current, path->Data());
          m_current->SetEvenOdd(evenOdd);
          m_current->EndPath(mode);
          ++m_counts.drawn;
        }
      };
      // Readers disagree on a stroke's alpha over a pattern (some ignore it, some apply the
      // fill's, some compose the cell over white), so a half-opaque stroke of a paint server is
      // drawn opaque in a group painted at its alpha, when there is no fill for the group to hold.
      const double strokeAlpha = style->GetStrokeOpacity() * style->GetOpacity() * opacity;
      const char16_t* fill = style->GetFill();
      while (fill && SVG::IsSpace(*fill)) ++fill;
      if (strokeAlpha > 0 && strokeAlpha < 1 && IsUrlPaint(style->GetStroke()) &&
          (noArea || !fill || Begins(fill, "none"))) {
        WithOpacity(strokeAlpha, [&] {
          // SetPaint clears the flag when it reads it and leaves the stroke's alpha to the group.
          // Applied in both places, an alpha of 0.5 would come out as 0.25.
          m_strokeAlphaApart = true;
          paint();
          m_strokeAlphaApart = false;
        });
      } else {
        paint();
      }
      // Markers go on paths, lines, polylines and polygons. They are drawn after the shape so that
      // they lie on top of it.
      if (!Equal(name, u"rect") && !Equal(name, u"circle") && !Equal(name, u"ellipse"))
        DrawMarkers(element, viewport, opacity, style.Get());
    });
  }
  m_current->RestoreState();
}

// ---- paint ----

bool CSVGImporter::ResolvePaint(const char16_t* paint, SVG::IStyle* style, bool stroke, ColorRecord& color,
                                const tq_rect& viewport, const tq_rect& box, bool& server, double& alpha) {
  // These hold for plain colours. Only a reference to a server that paints changes them, and the
  // caller then leaves the color alone.
  server = false;
  alpha = 1;
  if (!paint) return false;
  while (SVG::IsSpace(*paint)) ++paint;
  if (Begins(paint, "currentColor")) {
    color = style->GetColor();
    return true;
  }
  if (paint[0] == u'u') {
    if (const Entry* entry = ResolveUrlReference(paint)) {
      const double a = SetPaintServer(*entry, viewport, box, stroke);
      if (a > 0) {
        server = true;
        alpha = a;
        return true;
      }
    }
    // The colour after the reference stands in when it does not resolve to a paint server
    // that paints.
    const char16_t* p = paint;
    while (*p && *p != u')') ++p;
    if (!*p) return false;
    ++p;
    while (SVG::IsSpace(*p)) ++p;
    if (!*p || Begins(p, "none")) return false;
    // For "url(#a) red" with no usable "a" this resolves "red". The rest may be another reference
    // with its own fallback; each round starts further on in the text, so the recursion ends.
    return ResolvePaint(p, style, stroke, color, viewport, box, server, alpha);
  }
  return SVG::ParseColor(paint, color);
}

// Puts colours, line settings and alpha on m_current and returns the mode for EndPath, or 0 when
// there is neither fill nor stroke. The members that tell a paint server the alpha and the
// stroke's reach are set just before each ResolvePaint and reset after it, so they do not carry
// over to paints made later.
int32_t CSVGImporter::SetPaint(SVG::IStyle* style, const tq_rect& viewport, const tq_rect& box,
                               double opacity, bool& evenOdd) {
  evenOdd = false;
  // The caller composes the stroke's alpha itself; paints met inside (a pattern's cell) do not.
  const bool strokeApart = std::exchange(m_strokeAlphaApart, false);
  ColorRecord fill{}, stroke{};
  bool fillServer = false, strokeServer = false;
  double fillBase = 1, strokeBase = 1;
  {
    const double alpha = style->GetFillOpacity() * style->GetOpacity() * opacity;
    m_fillAlpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
    m_fillAlphaInPaint = false;
  }
  const bool filled = ResolvePaint(style->GetFill(), style, false, fill, viewport, box, fillServer, fillBase);
  // A set flag says that the paint already contains the alpha. SetTransparency below then gets 1
  // for it, since the alpha would otherwise count twice.
  const bool fillAlphaInPaint = fillServer && m_fillAlphaInPaint;
  m_fillAlpha = 1;
  m_fillAlphaInPaint = false;
  {
    // How far the stroke may go beyond the path: half its width times the factor below. A width of
    // 10 with mitred joins and a limit of 4 reaches 5 * 4 = 20; with round joins it is 5 * 1.414,
    // about 7.1.
    const double reach = LengthDiagonal(style->GetStrokeWidth(), viewport, style) / 2;
    const double limit = style->GetStrokeMiterLimit();
    // Square caps reach out by half the width along both axes; mitred joins up to their limit.
    const double factor =
        style->GetStrokeLineJoin() == 0 && std::isfinite(limit) && limit > std::numbers::sqrt2
            ? std::min(limit, 1e6)
            : std::numbers::sqrt2;
    m_strokeReach = std::isfinite(reach) && reach > 0 ? reach * factor : 0;
    const double alpha = strokeApart ? 1 : style->GetStrokeOpacity() * style->GetOpacity() * opacity;
    m_strokeAlpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
    m_strokeAlphaInPaint = false;
  }
  bool stroked =
      ResolvePaint(style->GetStroke(), style, true, stroke, viewport, box, strokeServer, strokeBase);
  m_strokeReach = 0;
  const bool strokeAlphaInPaint = strokeServer && m_strokeAlphaInPaint;
  m_strokeAlpha = 1;
  m_strokeAlphaInPaint = false;
  double width = 1;
  std::vector<float> dashes;
  double offset = 0;
  if (stroked) {
    width = LengthDiagonal(style->GetStrokeWidth(), viewport, style);
    // Width 0 draws no stroke (PDF would draw a hairline).
    if (!(width > 0) || !Writable(width)) stroked = false;
  }
  if (stroked) {
    offset = LengthDiagonal(style->GetStrokeDashOffset(), viewport, style);
    std::vector<double> lengths;
    const char16_t* dash = style->GetStrokeDashArray();
    if (dash && !Begins(dash, "none")) {
      const char16_t* p = dash;
      const double em = style->GetFontSizeValue();
      const double resolution = std::hypot(m_resolutionX, m_resolutionY) / std::numbers::sqrt2;
      const double reference = std::hypot(viewport.width, viewport.height) / std::numbers::sqrt2;
      SVG::ParseLengthList(p, lengths, resolution, reference, em, em / 2);
    }
    // All zeros or a negative entry draws solid.
    bool usable = !lengths.empty();
    bool anyPositive = false;
    for (double v : lengths) {
      usable = usable && v >= 0 && Writable(v);
      anyPositive = anyPositive || v > 0;
    }
    if (usable && anyPositive) {
      for (double v : lengths) dashes.push_back(static_cast<float>(v));
      // An odd list repeats to make an even one.
      if (dashes.size() % 2 == 1) {
        // 5 3 2 becomes 5 3 2 5 3 2. The size is taken before the loop because the list grows
        // inside it.
        const size_t n = dashes.size();
        for (size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
      }
    }
    if (!Writable(offset)) offset = 0;
  }
  if (!filled && !stroked) return 0;
  double fillAlpha = 1, strokeAlpha = 1;
  if (filled) {
    // A paint server has set its own paint during ResolvePaint, and a colour set now would replace
    // it.
    if (!fillServer) m_current->SetColor(fill, false, nullptr, nullptr);
    evenOdd = style->GetFillRule() == 1;
    fillAlpha = fillBase * style->GetFillOpacity();
  }
  if (stroked) {
    if (!strokeServer) m_current->SetColor(stroke, true, nullptr, nullptr);
    m_current->SetLineWidth(static_cast<float>(width));
    const int32_t cap = style->GetStrokeLineCap(), join = style->GetStrokeLineJoin();
    if (cap >= 0 && cap <= 2) m_current->SetLineCap(cap);
    if (join >= 0 && join <= 2) m_current->SetLineJoin(join);
    const double limit = style->GetStrokeMiterLimit();
    // PDF needs a limit of at least 1. Anything below that or not finite becomes 4, the initial
    // value in SVG.
    m_current->SetMiterLimit(
        static_cast<float>(std::isfinite(limit) && limit >= 1 ? std::min(limit, 1e6) : 4));
    m_current->SetDash(dashes, dashes.empty() ? 0.0f : static_cast<float>(offset));
    strokeAlpha = strokeApart ? strokeBase : strokeBase * style->GetStrokeOpacity();
  }
  // Scales both paints by the element's opacity and the one handed down: a fill opacity of 0.5
  // with an opacity of 0.5 and 1 from outside gives 0.25.
  const double factor = style->GetOpacity() * opacity;
  // With the stroke composed apart there is no fill to draw.
  fillAlpha = fillAlphaInPaint || strokeApart ? 1 : fillAlpha * factor;
  // An alpha already in the paint leaves 1, a stroke composed apart keeps only the server's own
  // alpha, and otherwise the full product applies.
  strokeAlpha = strokeAlphaInPaint ? 1 : strokeApart ? strokeAlpha : strokeAlpha * factor;
  m_current->SetTransparency(filled ? static_cast<float>(fillAlpha) : -1.0f,
                             stroked ? static_cast<float>(strokeAlpha) : -1.0f, nullptr);
  return filled && stroked ? 5 : filled ? 4 : 3;
}

// ---- running an import ----

IStreamObject* RunSVGImport(IObjectFactory* factory, IDOMService* dom, XML::Node* root, uint32_t resolution,
                            uint32_t flags, double width, double height, IDocLoader* loader) {
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  // Sizes that are negative or not finite become 0, which DrawSvgElement treats as not given, so
  // the root's attributes or its viewBox decide.
  if (!std::isfinite(width) || width < 0) width = 0;
  if (!std::isfinite(height) || height < 0) height = 0;
  auto importer = std::make_unique<CSVGImporter>(factory, dom, root, flags, static_cast<double>(resolution),
                                                 width, height, loader);
  importer->Import();
  // The importer ends with this call, while the form goes on to the caller.
  return importer->GetForm();
}

// Refers to the thread's own counts, which the next import on this thread changes; copy what has
// to last.
const SVGImportCounts& LastSVGImportCounts() { return t_counts; }

}  // namespace TQ::PDF
