/*
 * Interprets Type 1 and Type 2 charstrings: a byte loop pushes numbers onto an operand stack and
 * hands operators to a dispatcher, which moves the current point and sends mapped path calls to
 * the builder. A caller first sets the multiple-master design or the width defaults, then calls
 * Run, which resets the per-glyph state but keeps those settings. Subroutines re-enter the byte
 * loop on the same stack, so operands and results pass through it, and m_stop unwinds all nested
 * levels at once. When measuring, Blend also records the values that FitWidthDesign solves with.
 */
#include "engine/fonts/programs/charstring_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/fonts/programs/transform_glyph_builder.h"
#include "engine/foundation/text/glyph_name_tables.h"

namespace TQ {

// Casting a double outside the int32 range is undefined in C++, so the limits are tested before
// the cast. NaN needs its own test because it fails both comparisons. Fractions are cut toward
// zero: -2.7 gives -2.
int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return INT32_MIN;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

CCharstringParser::CCharstringParser(IGlyphBuilder* builder, const double* matrix, ICharstringFont* font,
                                     IPSSubrs* subrs)
    : m_builder(builder), m_matrix(matrix), m_font(font), m_subrs(subrs) {}

// Turns a weight and a width into the shares of four corner masters, which sum to 1. With the
// general ranges and defaults, weight 470 gives g = 420 / 1400 = 0.3 and width 820 gives h = 770 /
// 1400 = 0.55, so the shares are 0.315, 0.135, 0.385 and 0.165. Until this has run, m_masterCount
// is 0 and Blend does nothing.
void CCharstringParser::SetupMultipleMaster(const char* fontName, double weight, double width) {
  double weightDefault = 470, widthDefault = 820;
  if (fontName && std::strcmp(fontName, "AdobeSerifMM") == 0) {
    m_weightMin = 110, m_weightMax = 790, weightDefault = 300;
    m_widthMin = 100, m_widthMax = 900, widthDefault = 600;
  } else {
    m_weightMin = 50, m_weightMax = 1450;
    m_widthMin = 50, m_widthMax = 1450;
  }
  if (weight == 0 || std::isnan(weight)) weight = weightDefault;
  if (width == 0 || std::isnan(width)) width = widthDefault;
  // Stored before the clamp, so GetWidthDesign and the hint passed to seac parts carry the
  // requested value (or the default), not the clamped one.
  m_widthDesign = width;
  weight = weight < m_weightMin ? m_weightMin : weight > m_weightMax ? m_weightMax : weight;
  width = width < m_widthMin ? m_widthMin : width > m_widthMax ? m_widthMax : width;
  const double g = (weight - m_weightMin) / (m_weightMax - m_weightMin);
  const double h = (width - m_widthMin) / (m_widthMax - m_widthMin);
  m_g = g;
  m_masters[0] = (1 - g) * (1 - h);
  m_masters[1] = g * (1 - h);
  m_masters[2] = (1 - g) * h;
  m_masters[3] = g * h;
  m_masterCount = 4;
}

// Must come before Run, which copies the default width into m_width at its start.
void CCharstringParser::SetWidthDefaults(double defaultWidth, double nominalWidth) {
  m_defaultWidth = defaultWidth;
  m_nominalWidth = nominalWidth;
}

void CCharstringParser::Run(const uint8_t* data, uint32_t length) {
  m_stop = false;
  m_depth = 0;
  m_count = 0;
  m_x = m_y = 0;
  m_sideBearing = 0;
  // A Type 2 charstring that never states a width (an empty one) has the default width.
  m_width = m_type2 ? m_defaultWidth : 0;
  m_widthFound = false;
  m_stems = 0;
  m_operators = 0;
  m_flex = false;
  m_open = false;
  m_sideCount = 0;
  if (data) RunRange(data, length);
}

// Solves the sum that Blend forms for h, the position on the width axis, with the weight position
// m_g held fixed. It needs a measuring run that blended with four masters; otherwise the target
// comes back unchanged. Example: g = 0.5 and recorded values 500, 100, 200, 40 give the
// denominator 130, so target 585 yields h = (585 - 520) / 130 = 0.5, which is design width 750 on
// the range 50 to 1450.
double CCharstringParser::FitWidthDesign(double target) const {
  if (m_sideCount != 4) return target;
  const double b = m_side[0], d1 = m_side[1], d2 = m_side[2], d3 = m_side[3];
  const double denominator = m_g * d1 + (1 - m_g) * d2 - m_g * d3;
  if (denominator == 0 || !std::isfinite(denominator)) return target;
  const double h = (target - (b + m_g * d3)) / denominator;
  return m_widthMin + h * (m_widthMax - m_widthMin);
}

bool CCharstringParser::Push(double value) {
  if (m_count >= MaxOperands) return false;
  m_stack[m_count++] = value;
  return true;
}

void CCharstringParser::MapPoint(double x, double y, double& mx, double& my) const {
  const double* m = m_matrix;
  mx = m[0] * x + m[2] * y + m[4];
  my = m[1] * x + m[3] * y + m[5];
}

void CCharstringParser::MoveBy(double dx, double dy) {
  m_x += dx;
  m_y += dy;
  // During flex a move only shifts the current point; the points are collected on the stack by
  // OtherSubr 2 and drawn by OtherSubr 0.
  if (!m_builder || m_flex) return;
  double x, y;
  MapPoint(m_x, m_y, x, y);
  m_builder->MoveTo(x, y);
  m_open = true;
}

void CCharstringParser::LineBy(double dx, double dy) {
  // A zero move emits a MoveTo at the current point, so the builder gets a starting point before
  // its first segment.
  if (m_builder && !m_open) MoveBy(0, 0);
  m_x += dx;
  m_y += dy;
  if (!m_builder) return;
  double x, y;
  MapPoint(m_x, m_y, x, y);
  m_builder->LineTo(x, y);
}

void CCharstringParser::CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
  if (m_builder && !m_open) MoveBy(0, 0);
  const double x1 = m_x + dx1, y1 = m_y + dy1;
  const double x2 = x1 + dx2, y2 = y1 + dy2;
  m_x = x2 + dx3;
  m_y = y2 + dy3;
  if (!m_builder) return;
  double p[6];
  MapPoint(x1, y1, p[0], p[1]);
  MapPoint(x2, y2, p[2], p[3]);
  MapPoint(m_x, m_y, p[4], p[5]);
  m_builder->CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
}

// Only the first call in a Type 2 run has an effect; the callers judge from the operand count
// whether a width leads the stack. With a nominal width of 500, a first operand of 44 gives 544.
// The operand is then shifted out, so the operators find their own operands from index 0.
void CCharstringParser::TakeType2Width(bool extra) {
  if (!m_type2 || m_widthFound) return;
  m_widthFound = true;
  if (extra && m_count > 0) {
    m_width = m_nominalWidth + m_stack[0];
    std::memmove(m_stack, m_stack + 1, (m_count - 1) * sizeof(double));
    --m_count;
  } else {
    m_width = m_defaultWidth;
  }
  // Measuring needs nothing after the width.
  if (!m_builder) m_stop = true;
}

void CCharstringParser::AlternatingLines(bool horizontal) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (horizontal)
      LineBy(m_stack[i], 0);
    else
      LineBy(0, m_stack[i]);
    horizontal = !horizontal;
  }
}

// Each curve takes four operands and starts along one axis and ends along the other, so the next
// one starts where the last direction left off.
void CCharstringParser::AlternatingCurves(bool horizontal) {
  const double* s = m_stack;
  for (uint32_t i = 0; i + 4 <= m_count; i += 4) {
    // With exactly five operands left, the fifth is the end coordinate that is otherwise 0. With
    // nine operands the first curve sees 9 left and uses 0, the second sees 5 and takes the extra
    // one.
    const bool last = m_count - i == 5;
    const double extra = last ? s[i + 4] : 0;
    if (horizontal)
      CurveBy(s[i], 0, s[i + 1], s[i + 2], extra, s[i + 3]);
    else
      CurveBy(0, s[i], s[i + 1], s[i + 2], s[i + 3], extra);
    horizontal = !horizontal;
  }
}

void CCharstringParser::CallSubr(bool global) {
  if (m_count < 1) return;
  const int32_t index = SaturateToInt32(m_stack[--m_count]);
  if (m_depth >= MaxSubrDepth) {
    m_stop = true;
    return;
  }
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // A missing subroutine is skipped: its index is already popped and the glyph goes on, whereas
  // too deep a nesting ends it.
  if (!m_subrs || !m_subrs->GetSubr(index, global, data, length) || !data) return;
  ++m_depth;
  RunRange(data, length);
  --m_depth;
}

// The top of the stack holds `values` base values followed by n - 1 deltas for each. With four
// masters and two values that is 2 bases and 6 deltas, and 2 results stay in place of the 8. When
// the stack holds fewer operands it is left as it is.
void CCharstringParser::Blend(uint32_t values) {
  const uint32_t n = m_masterCount;
  const uint32_t total = values * n;
  if (n == 0 || total > m_count) return;
  double* base = m_stack + (m_count - total);
  const double* deltas = base + values;
  if (!m_builder) {
    // The last value's base and deltas, for width fitting.
    m_side[0] = base[values - 1];
    for (uint32_t j = 1; j < n; ++j) m_side[j] = deltas[(values - 1) * (n - 1) + (j - 1)];
    m_sideCount = n;
  }
  for (uint32_t i = 0; i < values; ++i) {
    double v = base[i];
    // Delta j is weighted by master n - j, so the first delta takes the last share. FitWidthDesign
    // relies on this same pairing, and the two must change together. Results overwrite only the
    // bases, so no delta is lost before it is read.
    for (uint32_t j = 1; j < n; ++j) v += deltas[i * (n - 1) + (j - 1)] * m_masters[n - j];
    base[i] = v;
  }
  m_count -= total - values;
}

// The top operand is the OtherSubr number and the one below it the argument count. What a
// following pop should yield is left on the stack here, since pop itself does nothing.
void CCharstringParser::CallOtherSubr() {
  if (m_count < 2) {
    Clear();
    return;
  }
  const int32_t number = SaturateToInt32(m_stack[m_count - 1]);
  const int32_t argc = SaturateToInt32(m_stack[m_count - 2]);
  switch (number) {
    case 0:
      m_flex = false;
      if (m_builder && m_count >= 14) {
        const double* s = m_stack;
        double p[12];
        // The stack holds seven absolute points from the bottom up. The first pair is the flex
        // reference point and is skipped; the other six form two curves. They are absolute, so
        // they are mapped directly instead of going through CurveBy.
        for (int k = 0; k < 6; ++k) MapPoint(s[2 + 2 * k], s[3 + 2 * k], p[2 * k], p[2 * k + 1]);
        if (!m_open) MoveBy(0, 0);
        m_builder->CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
        m_builder->CurveTo(p[6], p[7], p[8], p[9], p[10], p[11]);
      }
      // The end point is not left for the usual setcurrentpoint, which then finds too few operands
      // and changes nothing. The moves made during flex have already brought m_x and m_y there.
      Clear();
      break;
    case 1:
      m_flex = true;
      m_count -= 2;
      break;
    case 2:
      // The count and the number are overwritten by the current point, so each call adds one x, y
      // pair to the points below.
      m_stack[m_count - 2] = m_x;
      m_stack[m_count - 1] = m_y;
      break;
    case 3:
      // Hint replacement: the argument, a subroutine number, stays on the stack for the callsubr
      // that normally follows the pop.
      m_count -= 2;
      break;
    case 14:
    case 15:
    case 16:
    case 17:
    case 18: {
      static constexpr uint32_t kValues[] = {1, 2, 3, 4, 6};
      const uint32_t values = kValues[number - 14];
      m_count -= 2;
      // The count must fit the design exactly: OtherSubr 15 blends 2 values, so four masters need
      // 8 arguments. On a mismatch the arguments stay unblended.
      if (argc >= 0 && static_cast<uint32_t>(argc) == m_masterCount * values) Blend(values);
      break;
    }
    default:
      Clear();
      break;
  }
}

void CCharstringParser::Seac(double asb, double adx, double ady, double bchar, double achar) {
  if (!m_builder || !m_font || !m_allowSeac) return;
  // Written as a negated range test so that NaN is rejected too; both codes index a table of 256
  // names.
  if (!(bchar >= 0 && bchar <= 255 && achar >= 0 && achar <= 255)) return;
  using GlyphNameEncodingTables::StandardEncodingNames;
  const uint32_t base = m_font->FindSeacGlyph(StandardEncodingNames[static_cast<int>(bchar)]);
  const uint32_t accent = m_font->FindSeacGlyph(StandardEncodingNames[static_cast<int>(achar)]);
  const double hint = -m_widthDesign / 1000;
  // The parts are drawn with their own matrix, which already places the origin: they move only
  // by what this glyph's matrix adds to it. The accent's origin is (adx - asb + the side bearing
  // of this glyph, ady) from the base's, in charstring units: a vector, so a translation of the
  // font matrix counts once.
  double origin[2];
  if (m_partOriginSet) {
    origin[0] = m_partOrigin[0];
    origin[1] = m_partOrigin[1];
  } else {
    MapPoint(0, 0, origin[0], origin[1]);
  }
  if (base != 0) {
    double shift[6] = {1, 0, 0, 1, 0, 0};
    MapPoint(0, 0, shift[4], shift[5]);
    shift[4] -= origin[0];
    shift[5] -= origin[1];
    CTransformGlyphBuilder part(m_builder, shift, false);
    m_font->BuildSeacPart(base, &part, hint);
  }
  if (accent != 0) {
    double shift[6] = {1, 0, 0, 1, 0, 0};
    // Example: with scale 0.001, a translation of 0.05 and a part origin set to 0, adx 120 with
    // asb and side bearing both 20 moves the accent by 0.12 + 0.05 = 0.17 across. Without a set
    // part origin the 0.05 cancels out and 0.12 remains.
    MapPoint(adx - asb + m_sideBearing, ady, shift[4], shift[5]);
    shift[4] -= origin[0];
    shift[5] -= origin[1];
    CTransformGlyphBuilder part(m_builder, shift, false);
    m_font->BuildSeacPart(accent, &part, hint);
  }
}

// The Type 2 byte loop calls this directly instead of Operator, so it charges the operator budget
// itself.
bool CCharstringParser::HintMask(uint32_t& maskBytes) {
  // Operands before the first hintmask or cntrmask are implicit vstems.
  TakeType2Width(m_count & 1);
  if (m_stop || ++m_operators > OperatorBudget) {
    m_stop = true;
    return false;
  }
  CountStems();
  Clear();
  // One bit per stem, rounded up to whole bytes: 10 stems take 2 bytes. A wrong stem count would
  // make the byte loop read mask bytes as operators.
  maskBytes = (m_stems + 7) / 8;
  return true;
}

// A case that breaks out of the switch clears the stack, as path and hint operators do; a case
// that returns Continue keeps it for the next operator. Too few operands mostly means a break, so
// the operator is ignored and its operands are dropped.
CCharstringParser::Step CCharstringParser::Operator(uint32_t op) {
  if (++m_operators > OperatorBudget) return Step::Stop;
  double* s = m_stack;
  // The count on entry. TakeType2Width may remove an operand, so cases that call it must read
  // m_count afterwards, not n.
  const uint32_t n = m_count;
  switch (op) {
    case 1:   // hstem
    case 3:   // vstem
    case 18:  // hstemhm
    case 23:  // vstemhm
      // Stem operands come in pairs, so an odd count means that a width leads them.
      TakeType2Width(m_count & 1);
      CountStems();
      break;
    case 0x0C01:  // vstem3
    case 0x0C02:  // hstem3
      CountStems();
      break;
    case 4:     // vmoveto
    case 21:    // rmoveto
    case 22: {  // hmoveto
      const uint32_t needs = op == 21 ? 2 : 1;
      TakeType2Width(m_count > needs);
      if (m_stop) return Step::Stop;
      if (m_count < needs) break;
      const double a = s[m_count - needs], b = s[m_count - 1];
      if (op == 21)
        MoveBy(a, b);
      else if (op == 22)
        MoveBy(b, 0);
      else
        MoveBy(0, b);
      // The coordinates gathered by OtherSubr 2 lie below the move's operands, so only the
      // operands are removed and the stack is not cleared.
      if (m_flex) {
        m_count -= needs;
        return Step::Continue;
      }
      break;
    }
    case 5:  // rlineto
      for (uint32_t i = 0; i + 2 <= n; i += 2) LineBy(s[i], s[i + 1]);
      break;
    case 6:  // hlineto
    case 7:  // vlineto
      AlternatingLines(op == 6);
      break;
    case 8:  // rrcurveto
      for (uint32_t i = 0; i + 6 <= n; i += 6)
        CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
      break;
    case 9:  // closepath
      if (m_builder) m_builder->ClosePath();
      // The next line or curve without a move then starts a new contour at the current point.
      m_open = false;
      break;
    case 10:  // callsubr
    case 29:  // callgsubr
      CallSubr(op == 29);
      return m_stop ? Step::Stop : Step::Continue;
    case 11:  // return
      return Step::Return;
    case 13:  // hsbw
      if (n < 2) break;
      // Only the current point is set; nothing is drawn until a move, line or curve follows.
      m_x = s[0], m_y = 0, m_width = s[1];
      m_sideBearing = s[0];
      m_widthFound = true;
      if (!m_builder) {
        m_stop = true;
        return Step::Stop;
      }
      break;
    case 0x0C07:  // sbw
      if (n < 3) break;
      m_x = s[0], m_y = s[1], m_width = s[2];
      m_sideBearing = s[0];
      m_widthFound = true;
      if (!m_builder) {
        m_stop = true;
        return Step::Stop;
      }
      break;
    case 14:  // endchar
      // endchar takes no operands, or four for an accented character, so one or five means that a
      // width is present.
      TakeType2Width(n == 1 || n == 5);
      if (m_count >= 4) {
        const double* t = s + m_count - 4;
        Seac(0, t[0], t[1], t[2], t[3]);
      }
      m_count = 0;
      return Step::Stop;
    case 0x0C06:  // seac
      if (n < 4) break;
      Seac(n >= 5 ? s[n - 5] : 0, s[n - 4], s[n - 3], s[n - 2], s[n - 1]);
      m_count = 0;
      return Step::Stop;
    case 24:  // rcurveline
      if (n < 8) break;
      {
        uint32_t i = 0;
        // Leaves the last two operands for the line: 14 operands give two curves and a line.
        for (; n - i > 2 && i + 6 <= n; i += 6)
          CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        if (i + 2 <= n) LineBy(s[i], s[i + 1]);
      }
      break;
    case 25:  // rlinecurve
      if (n < 8) break;
      {
        uint32_t i = 0;
        // Lines are drawn until six operands remain for the curve: 10 operands give two lines and
        // a curve.
        for (; n - i > 6; i += 2) LineBy(s[i], s[i + 1]);
        if (i + 6 <= n) CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
      }
      break;
    case 26:  // vvcurveto
    case 27:  // hhcurveto
      if (n < 4) break;
      {
        uint32_t i = 0;
        double first = 0;
        // An odd count carries one leading operand, the cross-axis start of the first curve only;
        // it is reset to 0 after that curve.
        if (n & 1) first = s[i++];
        for (; i + 4 <= n; i += 4) {
          if (op == 26)
            CurveBy(first, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
          else
            CurveBy(s[i], first, s[i + 1], s[i + 2], s[i + 3], 0);
          first = 0;
        }
      }
      break;
    case 30:  // vhcurveto
    case 31:  // hvcurveto
      AlternatingCurves(op == 31);
      break;
    case 0x0C22:  // hflex
      if (n < 7) break;
      CurveBy(s[0], 0, s[1], s[2], s[3], 0);
      // The second curve takes back the first one's vertical offset, so the flex ends at the
      // height where it began.
      CurveBy(s[4], 0, s[5], -s[2], s[6], 0);
      break;
    case 0x0C23:  // flex
      // Only the twelve coordinates are used; a flex depth after them is ignored and both curves
      // are drawn.
      if (n < 12) break;
      CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
      CurveBy(s[6], s[7], s[8], s[9], s[10], s[11]);
      break;
    case 0x0C24:  // hflex1
      if (n < 9) break;
      CurveBy(s[0], s[1], s[2], s[3], s[4], 0);
      // The last dy cancels the sum of the earlier ones, which returns the end point to the
      // starting y.
      CurveBy(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
      break;
    case 0x0C25: {  // flex1
      if (n < 11) break;
      double dx = 0, dy = 0;
      for (int k = 0; k < 10; k += 2) dx += s[k], dy += s[k + 1];
      CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
      // The last operand runs along the axis with the larger total, and the other axis returns to
      // its start. If the first five offsets sum to dx 100 and dy 5, the end moves by s[10] across
      // and -5 vertically.
      if (std::fabs(dx) > std::fabs(dy))
        CurveBy(s[6], s[7], s[8], s[9], s[10], -dy);
      else
        CurveBy(s[6], s[7], s[8], s[9], -dx, s[10]);
      break;
    }
    // Arithmetic and stack operators leave the stack in place.
    case 0x0C03:    // and
    case 0x0C04:    // or
    case 0x0C0A:    // add
    case 0x0C0B:    // sub
    case 0x0C0C:    // div
    case 0x0C0F:    // eq
    case 0x0C18: {  // mul
      if (n < 2) break;
      const double a = s[n - 2], b = s[n - 1];
      double r = 0;
      switch (op) {
        case 0x0C03:
          r = (a != 0 && b != 0) ? 1 : 0;
          break;
        case 0x0C04:
          r = (a != 0 || b != 0) ? 1 : 0;
          break;
        case 0x0C0A:
          r = a + b;
          break;
        case 0x0C0B:
          r = a - b;
          break;
        case 0x0C0C:
          r = b != 0 ? a / b : 0;
          break;
        case 0x0C0F:
          r = a == b ? 1 : 0;
          break;
        default:
          r = a * b;
          break;
      }
      // An overflow gives 0: no infinity or NaN reaches a coordinate or an index.
      s[n - 2] = std::isfinite(r) ? r : 0;
      m_count = n - 1;
      return Step::Continue;
    }
    case 0x0C05:  // not
    case 0x0C09:  // abs
    case 0x0C0E:  // neg
    case 0x0C1A:  // sqrt
      if (n < 1) break;
      {
        double& a = s[n - 1];
        if (op == 0x0C05)
          a = a == 0 ? 1 : 0;
        else if (op == 0x0C09)
          a = std::fabs(a);
        else if (op == 0x0C0E)
          a = -a;
        else
          a = a > 0 ? std::sqrt(a) : 0;
      }
      return Step::Continue;
    case 0x0C12:  // drop
      if (n < 1) break;
      m_count = n - 1;
      return Step::Continue;
    case 0x0C1B:  // dup
      if (n < 1) break;
      return Push(s[n - 1]) ? Step::Continue : Step::Stop;
    case 0x0C1C:  // exch
      if (n < 2) break;
      std::swap(s[n - 2], s[n - 1]);
      return Step::Continue;
    case 0x0C16:  // ifelse
      if (n < 4) break;
      // Keeps the first operand when the third is not above the fourth: 5 9 1 2 leaves 5, and 5 9
      // 2 1 leaves 9.
      s[n - 4] = s[n - 2] <= s[n - 1] ? s[n - 4] : s[n - 3];
      m_count = n - 3;
      return Step::Continue;
    case 0x0C17:  // random
      // The result lies between 1/32768 and 1 and is never 0.
      return Push(((std::rand() & 0x7FFF) + 1) / 32768.0) ? Step::Continue : Step::Stop;
    case 0x0C10:  // callothersubr
      CallOtherSubr();
      return Step::Continue;
    case 0x0C11:  // pop: the OtherSubr's value is already on the stack
      return Step::Continue;
    case 0x0C21:  // setcurrentpoint
      if (n < 2) break;
      m_x = s[n - 2], m_y = s[n - 1];
      break;
    case 0x0C00:  // dotsection
    case 0x0C14:  // put
    case 0x0C15:  // get
    case 0x0C1D:  // index
    case 0x0C1E:  // roll
      break;
    default:
      return Step::Stop;
  }
  Clear();
  return m_stop ? Step::Stop : Step::Continue;
}

// Reaching the end of a subroutine without a return works like a return: the caller carries on
// after its callsubr. Stop sets m_stop, which ends the callers' loops as well.
void CType1CharstringParser::RunRange(const uint8_t* data, uint32_t length) {
  const uint8_t* p = data;
  const uint8_t* end = data + length;
  while (p < end && !m_stop) {
    const uint32_t b0 = *p++;
    if (b0 >= 32) {
      double v;
      if (b0 <= 246) {
        v = static_cast<int32_t>(b0) - 139;
      } else if (b0 <= 250) {
        if (p >= end) return Truncated();
        // Two bytes cover 108 to 1131: 248 followed by 10 gives 256 + 10 + 108 = 374. The next
        // branch mirrors it, so 252 followed by 10 gives -374.
        v = (static_cast<int32_t>(b0) - 247) * 256 + *p++ + 108;
      } else if (b0 <= 254) {
        if (p >= end) return Truncated();
        v = -(static_cast<int32_t>(b0) - 251) * 256 - *p++ - 108;
      } else {
        if (end - p < 4) return Truncated();
        // In Type 1 these four bytes are a whole signed integer, while Type 2 reads the same
        // prefix as a fraction. Shifting unsigned values avoids signed overflow.
        v = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                 p[3]);
        p += 4;
      }
      if (!Push(v)) {
        m_stop = true;
        break;
      }
      continue;
    }
    uint32_t op = b0;
    if (b0 == 12) {
      if (p >= end) return Truncated();
      op = 0x0C00 | *p++;
    }
    const Step step = Operator(op);
    if (step == Step::Return) return;
    if (step == Step::Stop) {
      m_stop = true;
      return;
    }
  }
}

// Differs from the Type 1 loop in the 16-bit number after 28, the meaning of 255 and the masks
// that follow 19 and 20.
void CType2CharstringParser::RunRange(const uint8_t* data, uint32_t length) {
  const uint8_t* p = data;
  const uint8_t* end = data + length;
  while (p < end && !m_stop) {
    const uint32_t b0 = *p++;
    double v;
    if (b0 >= 32 && b0 <= 246) {
      v = static_cast<int32_t>(b0) - 139;
    } else if (b0 >= 247 && b0 <= 250) {
      if (p >= end) return Truncated();
      v = (static_cast<int32_t>(b0) - 247) * 256 + *p++ + 108;
    } else if (b0 >= 251 && b0 <= 254) {
      if (p >= end) return Truncated();
      v = -(static_cast<int32_t>(b0) - 251) * 256 - *p++ - 108;
    } else if (b0 == 255) {
      if (end - p < 4) return Truncated();
      // A 16.16 fixed-point number: the bytes 00 01 80 00 give 98304 / 65536 = 1.5.
      const int32_t fixed = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                                 (uint32_t(p[2]) << 8) | p[3]);
      p += 4;
      v = fixed / 65536.0;
    } else if (b0 == 28) {
      if (end - p < 2) return Truncated();
      // The int16 cast restores the sign: FF 38 gives -200.
      v = static_cast<int16_t>((p[0] << 8) | p[1]);
      p += 2;
    } else if (b0 == 19 || b0 == 20) {
      uint32_t bytes = 0;
      // On false, HintMask has left m_stop set, so returning here ends the outer levels too.
      if (!HintMask(bytes)) return;
      if (static_cast<uint32_t>(end - p) < bytes) return Truncated();
      p += bytes;
      continue;
    } else {
      uint32_t op = b0;
      if (b0 == 12) {
        if (p >= end) return Truncated();
        op = 0x0C00 | *p++;
      }
      const Step step = Operator(op);
      if (step == Step::Return) return;
      if (step == Step::Stop) {
        m_stop = true;
        return;
      }
      continue;
    }
    if (!Push(v)) {
      m_stop = true;
      return;
    }
  }
}

}  // namespace TQ
