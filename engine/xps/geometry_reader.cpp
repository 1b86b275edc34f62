/*
 * Turns XPS geometry, written as path text or as PathGeometry markup, into calls on a path
 * receiver and gathers a bounding box on the way. ReadGeometry resets the state and picks the
 * source; path text is read command by command, markup figure by figure and segment by segment,
 * and both routes end in Finish. The current point carries over from one command or segment to the
 * next. The box is kept in the geometry's own coordinates, as the transform goes only to the
 * receiver. Without a receiver the same reading still yields the box and the rectangle state.
 */
#include "engine/xps/geometry_reader.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/geometry/path_saver.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/resource_scope.h"

namespace TQ::XPS {

namespace {

bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'; }

// A coordinate of H and V or an arc's rotation: blanks, then digits, signs and points only.
double ReadPlainNumber(const char16_t*& at, const char16_t* end) {
  while (at < end && (*at == u' ' || *at == u',')) ++at;
  const char16_t* start = at;
  while (at < end && IsNumberChar(*at)) ++at;
  if (at == start) ThrowEngineError(ErrorInvalidFormat);
  // The parse moves a copy and is bounded by the run, so `at` ends behind the whole run however
  // far the parse gets.
  const char16_t* cursor = start;
  return ParseNumberAt(cursor, at);
}

// Reads a whole run of digits as one number, so two flags in a row need a blank or comma between
// them: "1,0" is two flags, "10" is the single value ten.
uint32_t ReadFlag(const char16_t*& at, const char16_t* end) {
  while (at < end && (*at == u' ' || *at == u',')) ++at;
  uint32_t value = 0;
  const char16_t* start = at;
  while (at < end && *at >= u'0' && *at <= u'9') value = value * 10 + static_cast<uint32_t>(*at++ - u'0');
  if (at == start) ThrowEngineError(ErrorInvalidFormat);
  return value;
}

// x, then commas or blanks, then y; a point that stops after x raises.
tq_point ReadPoint(const char16_t*& at, const char16_t* end) {
  const char16_t* before = at;
  tq_point p;
  p.x = ParseNumberAt(at, end);
  // A cursor that has not moved is the sign that no x was there.
  if (at == before) ThrowEngineError(ErrorInvalidFormat);
  p.y = ReadPlainNumber(at, end);
  return p;
}

// Only the exact lower-case word counts; null, "True" and "1" are all false.
bool IsTrue(const char16_t* text) { return text && std::u16string_view(text) == u"true"; }

// Points of a segment's Points attribute.
tq_vector<tq_point> ReadPoints(const char16_t* text) {
  tq_vector<tq_point> points;
  if (!text) return points;
  const char16_t* at = text;
  const char16_t* const end = at + std::u16string_view(text).size();
  points.reserve(3);
  while (SkipToNumber(at, end)) points.push_back(ReadPoint(at, end));
  return points;
}

}  // namespace

GeometryReader::GeometryReader(const ResourceScope* scope, Graphics::IPathSaver* receiver)
    : m_scope(scope), m_receiver(receiver) {
  // The limits start inverted, so the first point included sets all four sides.
  m_minX = m_minY = std::numeric_limits<double>::max();
  m_maxX = m_maxY = -std::numeric_limits<double>::max();
}

tq_rect GeometryReader::GetBounds() const {
  // Still inverted means that no point was included, which gives an empty rectangle at the origin.
  if (m_minX > m_maxX) return tq_rect(0, 0, 0, 0);
  return tq_rect(m_minX, m_minY, m_maxX - m_minX, m_maxY - m_minY);
}

// The sides are tested independently, because the first point must set both the minimum and the
// maximum. A NaN coordinate fails each comparison and leaves the box as it was.
void GeometryReader::Include(const tq_point& p) {
  if (p.x < m_minX) m_minX = p.x;
  if (p.x > m_maxX) m_maxX = p.x;
  if (p.y < m_minY) m_minY = p.y;
  if (p.y > m_maxY) m_maxY = p.y;
}

void GeometryReader::IncludeArc(const tq_point& end, const tq_point& radii) {
  // The ellipse's centre lies within one radius of the end, so the arc stays within two.
  const double rx = 2 * std::fabs(radii.x), ry = 2 * std::fabs(radii.y);
  Include(end);
  // Radii that are NaN, or infinite once doubled, add the end point only. Otherwise an end of
  // (10,10) with radii 5 and 3 adds (0,4) and (20,16).
  if (!std::isfinite(rx) || !std::isfinite(ry)) return;
  Include(tq_point{end.x - rx, end.y - ry});
  Include(tq_point{end.x + rx, end.y + ry});
}

// State 1 means the outline may still be a rectangle, 2 that it is ruled out. A figure that starts
// after line points were counted gets 2.
void GeometryReader::StartFigure() { m_rectState = m_linePoints == 0 ? 1 : 2; }

// A side must change exactly one coordinate: (0,0) to (10,0) keeps state 1, while a slanted or
// zero-length step sets 2. Only the first five points are tested, but all are counted. `previous`
// has to be the point before `p`, so callers test before they advance m_current.
void GeometryReader::TestLinePoint(const tq_point& previous, const tq_point& p) {
  if (m_rectState == 1 && m_linePoints < 5 && (previous.x == p.x) == (previous.y == p.y)) m_rectState = 2;
  ++m_linePoints;
}

void GeometryReader::Finish(bool evenOdd, int32_t mode) {
  // Mode 0 paints nothing, so the receiver gets no end call for it.
  if (!m_receiver || m_paintMode == 0) return;
  m_receiver->SetEvenOdd(evenOdd);
  m_receiver->EndPath(mode);
}

void GeometryReader::ReadGeometry(XML::Node* element, const tq_matrix& matrix, const char16_t* property,
                                  int32_t paintMode) {
  // Starting afresh lets one reader serve several elements; the box and rectangle state then
  // describe the last one read.
  m_minX = m_minY = std::numeric_limits<double>::max();
  m_maxX = m_maxY = -std::numeric_limits<double>::max();
  m_rectState = 0;
  m_linePoints = 0;
  m_paintMode = paintMode;
  m_geometry = matrix;
  if (!element) return;
  // The attribute wins over the property element. A resource reference that finds nothing ends the
  // read quietly, with no call on the receiver and an empty box.
  if (const char16_t* text = element->GetAttribute(property)) {
    WString key;
    if (ParseStaticResource(text, key)) {
      if (XML::Node* resource = m_scope ? m_scope->FindResource(key.c_str()) : nullptr)
        ReadPathGeometry(resource);
      return;
    }
    ReadPathData(text);
    return;
  }
  XML::Node* holder = FindPropertyElement(element, property, 0);
  if (XML::Node* geometry = holder ? holder->FindChild(u"PathGeometry", static_cast<uint32_t>(-1)) : nullptr)
    ReadPathGeometry(geometry);
}

void GeometryReader::ReadPathData(const char16_t* text) {
  if (!text) return;
  // Starting at the origin makes a leading relative "m 10,10" the same as "M 10,10".
  m_current = tq_point{0, 0};
  bool evenOdd = true;
  if (m_receiver) m_receiver->SetTransform(m_geometry);
  const char16_t* at = text;
  const char16_t* const end = at + std::u16string_view(text).size();
  tq_vector<tq_point> points;
  points.reserve(3);
  tq_point control{0, 0};
  char16_t previousCommand = 0;
  while (at < end) {
    const char16_t letter = *at++;
    const bool relative = letter >= u'a' && letter <= u'z';
    const char16_t command = relative ? static_cast<char16_t>(letter - 32) : letter;
    // Blanks and unknown characters are passed over one at a time and do not change
    // previousCommand.
    if (std::u16string_view(u"MLHVCQSAFZ").find(command) == std::u16string_view::npos) continue;
    const auto point = [&](tq_point p, const tq_point& origin) {
      if (relative) p.x += origin.x, p.y += origin.y;
      return p;
    };
    points.clear();
    switch (command) {
      case u'M': {
        tq_point cursor = m_current;
        while (SkipToNumber(at, end)) {
          cursor = point(ReadPoint(at, end), cursor);
          points.push_back(cursor);
          Include(cursor);
        }
        // An M without a single point raises.
        if (points.empty()) ThrowEngineError(ErrorInvalidFormat);
        if (m_receiver) m_receiver->MoveTo(points.front());
        m_current = points.back();
        StartFigure();
        break;
      }
      case u'L':
      case u'H':
      case u'V': {
        while (SkipToNumber(at, end)) {
          // Starts as a copy of the current point so that H and V keep the other coordinate: from
          // (10,10), "h 5" gives (15,10) and "V 3" gives (10,3).
          tq_point p = m_current;
          if (command == u'L') {
            p = point(ReadPoint(at, end), m_current);
          } else {
            const double v = ReadPlainNumber(at, end);
            double& axis = command == u'H' ? p.x : p.y;
            axis = relative ? axis + v : v;
          }
          TestLinePoint(m_current, p);
          Include(p);
          points.push_back(p);
          // Advances for each point, so relative points chain: from (10,10), "l 5,0 5,0" ends at
          // (20,10).
          m_current = p;
        }
        if (m_receiver) m_receiver->LineTo(points.data(), static_cast<uint32_t>(points.size()));
        break;
      }
      case u'C':
      case u'Q':
      case u'S': {
        // S reads two points because its first control point is computed below, which still makes
        // three per curve for CurveTo.
        const uint32_t group = command == u'C' ? 3 : 2;
        while (SkipToNumber(at, end)) {
          // All points of a relative group count from where the group began, not from each other:
          // from (10,10), "c 1,0 2,0 3,0" gives (11,10), (12,10) and (13,10).
          const tq_point origin = m_current;
          if (command == u'S') {
            // After C or S the last control point is mirrored through the current point: control
            // (8,4) at (10,4) gives (12,4). After another command the current point itself is
            // used.
            const bool smooth = previousCommand == u'C' || previousCommand == u'S';
            const tq_point first =
                smooth ? tq_point{2 * origin.x - control.x, 2 * origin.y - control.y} : origin;
            points.push_back(first);
            Include(first);
          }
          for (uint32_t i = 0; i < group; ++i) {
            // The loop condition has already found the group's first number; a group that stops
            // early, such as "C 1,1 2,2", raises.
            if (i && !SkipToNumber(at, end)) ThrowEngineError(ErrorInvalidFormat);
            const tq_point p = point(ReadPoint(at, end), origin);
            points.push_back(p);
            Include(p);
          }
          m_current = points.back();
          // The point before the end is the second control point of a cubic. Q need not store one,
          // since S only uses it after C or S.
          if (command != u'Q') control = points[points.size() - 2];
        }
        if (m_receiver && command == u'Q')
          m_receiver->QuadTo(points.data(), static_cast<uint32_t>(points.size()));
        if (m_receiver && command != u'Q' && !points.empty())
          m_receiver->CurveTo(points.data(), static_cast<uint32_t>(points.size()));
        m_rectState = 2;
        break;
      }
      case u'A': {
        while (SkipToNumber(at, end)) {
          // The radii are sizes and are not offset for a relative arc; only the end point is.
          // Separate statements keep the reads in text order, which function arguments would not
          // guarantee.
          const tq_point size = ReadPoint(at, end);
          const double rotation = ReadPlainNumber(at, end);
          const bool large = ReadFlag(at, end) == 1;
          const bool sweep = ReadFlag(at, end) == 1;
          if (!SkipToNumber(at, end)) ThrowEngineError(ErrorInvalidFormat);
          const tq_point p = point(ReadPoint(at, end), m_current);
          IncludeArc(p, size);
          if (m_receiver) m_receiver->ArcTo(size, rotation, p, large, sweep);
          m_current = p;
        }
        m_rectState = 2;
        break;
      }
      case u'F':
        // F0 selects even-odd, any other number non-zero. The rule is handed over in Finish, so it
        // covers the whole path wherever the F stands.
        evenOdd = ReadFlag(at, end) == 0;
        break;
      case u'Z':
        if (m_receiver) m_receiver->ClosePath(true);
        break;
    }
    previousCommand = command;
  }
  Finish(evenOdd, m_paintMode);
}

void GeometryReader::ReadPathGeometry(XML::Node* geometry) {
  tq_matrix transform;
  // Combined before SetTransform is called on either route below, as both pass m_geometry on.
  if (ReadTransformProperty(m_scope, geometry, transform, u"Transform"))
    m_geometry = transform.Multiplied(m_geometry);
  // With Figures text the child figures are not read, and the fill rule comes from the text's own
  // F command.
  if (const char16_t* figures = geometry->GetAttribute(u"Figures")) {
    ReadPathData(figures);
    return;
  }
  const char16_t* rule = geometry->GetAttribute(u"FillRule");
  // A missing FillRule, or any value but "NonZero", means even-odd.
  const bool evenOdd = !(rule && std::u16string_view(rule) == u"NonZero");
  if (m_receiver) m_receiver->SetTransform(m_geometry);
  bool filled = m_paintMode == 4 || m_paintMode == 5;
  // Ends the path for a run of figures that share the same IsFilled. For an unfilled run, mode 4
  // (fill only) drops to 0 and mode 5 (fill and stroke) to 3 (stroke only). In mode 5, two filled
  // figures followed by an unfilled one end with EndPath(5), then EndPath(3).
  const auto close = [&] {
    int32_t mode = m_paintMode;
    if (!filled) mode = mode == 4 ? 0 : mode == 5 ? 3 : mode;
    Finish(evenOdd, mode);
  };
  for (XML::Node* figure = XML::XmlFirstChildElement(geometry); figure;
       figure = XML::XmlNextSiblingElement(figure)) {
    const char16_t* isFilled = figure->GetAttribute(u"IsFilled");
    const bool figureFilled = !isFilled || IsTrue(isFilled);
    if (figureFilled != filled) {
      close();
      filled = figureFilled;
    }
    ReadFigure(figure);
  }
  close();
}

void GeometryReader::ReadFigure(XML::Node* figure) {
  const char16_t* isFilled = figure->GetAttribute(u"IsFilled");
  const char16_t* isStroked = figure->GetAttribute(u"IsStroked");
  const bool filled = !isFilled || IsTrue(isFilled);
  const bool stroked = !isStroked || IsTrue(isStroked);
  // A figure the mode would not paint is left before StartPoint is looked at, so it adds nothing
  // to the box and cannot raise.
  if ((m_paintMode == 4 && !filled) || (m_paintMode == 3 && !stroked)) return;
  const char16_t* start = figure->GetAttribute(u"StartPoint");
  if (!start) ThrowEngineError(ErrorInvalidFormat);
  const char16_t* at = start;
  const char16_t* const end = at + std::u16string_view(start).size();
  m_current = ReadPoint(at, end);
  Include(m_current);
  StartFigure();
  if (m_receiver) m_receiver->MoveTo(m_current);
  for (XML::Node* segment = XML::XmlFirstChildElement(figure); segment;
       segment = XML::XmlNextSiblingElement(segment)) {
    if (!segment->GetName()) continue;
    const std::u16string_view name(segment->GetName());
    // The fifth letter tells the poly segments apart: PolyLineSegment gives L, PolyBezierSegment B
    // and PolyQuadraticBezierSegment Q. ReadSegment ignores other letters.
    if (!name.empty() && name[0] == u'A')
      ReadSegment(segment, u'A');
    else if (name.size() > 4)
      ReadSegment(segment, name[4]);
  }
  // Called for open figures too, with false.
  if (m_receiver) m_receiver->ClosePath(IsTrue(figure->GetAttribute(u"IsClosed")));
}

void GeometryReader::ReadSegment(XML::Node* segment, char16_t kind) {
  const char16_t* isStroked = segment->GetAttribute(u"IsStroked");
  const bool stroked = !isStroked || IsTrue(isStroked);
  if (kind == u'A') {
    const auto pair = [&](const char16_t* name) {
      const char16_t* text = segment->GetAttribute(name);
      // A missing Size or Point reads as (0,0) rather than raising.
      if (!text) return tq_point{0, 0};
      const char16_t* at = text;
      return ReadPoint(at, at + std::u16string_view(text).size());
    };
    const tq_point size = pair(u"Size");
    const tq_point p = pair(u"Point");
    double rotation = 0;
    if (const char16_t* text = segment->GetAttribute(u"RotationAngle")) {
      const char16_t* at = text;
      rotation = ReadPlainNumber(at, at + std::u16string_view(text).size());
    }
    const char16_t* sweep = segment->GetAttribute(u"SweepDirection");
    IncludeArc(p, size);
    if (m_receiver) {
      // A filled outline keeps its unstroked segments; only a stroke leaves them out.
      if (stroked || m_paintMode == 4)
        m_receiver->ArcTo(size, rotation, p, IsTrue(segment->GetAttribute(u"IsLargeArc")),
                          sweep && std::u16string_view(sweep) == u"Clockwise");
      else
        m_receiver->MoveTo(p);
    }
    m_current = p;
    m_rectState = 2;
    return;
  }
  // Points per curve or line; 0 marks an unknown segment, which is skipped.
  const uint32_t group = kind == u'B' ? 3 : kind == u'Q' ? 2 : kind == u'L' ? 1 : 0;
  if (!group) return;
  const tq_vector<tq_point> points = ReadPoints(segment->GetAttribute(u"Points"));
  // Checked before a point is used, so a Bezier segment with four points raises without reaching
  // the box or the receiver.
  if (points.size() % group) ThrowEngineError(ErrorInvalidFormat);
  if (points.empty()) return;
  for (const tq_point& p : points) {
    if (kind == u'L') TestLinePoint(m_current, p);
    Include(p);
    // Lines advance point by point because TestLinePoint compares neighbours; curves need only the
    // last point, set below.
    if (kind == u'L') m_current = p;
  }
  m_current = points.back();
  if (kind != u'L') m_rectState = 2;
  if (!m_receiver) return;
  const uint32_t count = static_cast<uint32_t>(points.size());
  // An unstroked segment outside mode 4 becomes a move to its end, so the next segment still
  // starts in the right place.
  if (!stroked && m_paintMode != 4)
    m_receiver->MoveTo(points.back());
  else if (kind == u'L')
    m_receiver->LineTo(points.data(), count);
  else if (kind == u'B')
    m_receiver->CurveTo(points.data(), count);
  else
    m_receiver->QuadTo(points.data(), count);
}

}  // namespace TQ::XPS
