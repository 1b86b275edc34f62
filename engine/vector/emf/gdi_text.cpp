// Text output of the EMF importer: real PDF text in the font the metafile selected, placed by
// its alignment, advances and escapement; and the fonts that spool comments carry.

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/vector/emf/gdi_importer.h"
#include "engine/vector/emf/gdi_log.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The code page of a LOGFONT character set. Symbol text (2) has no code page: its bytes are the
// private-use characters U+F000 + byte that symbol fonts map (see TextOutA).
uint32_t CodePageOfCharset(uint8_t charset) {
  switch (charset) {
    // Character sets 0 and 1 are read as Western text, whatever code page the machine itself uses.
    case 0:
    case 1:
      return 1252;
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      // A character set not listed is read as UTF-8.
      return 65001;
  }
}

// Tells whether the single-byte encoding can hold the character. U+20AC passes through the table,
// while U+0085 fails, since the range 0x80 to 0x9F is not accepted directly. In TextOutW a single
// failure moves the whole string to a composite font.
bool IsWinAnsi(char16_t c) {
  if (c < 0x80) return true;
  if (c >= 0xA0 && c <= 0xFF) return true;
  static const char16_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                   0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (char16_t h : kHigh)
    if (h == c) return true;
  return false;
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// Glyph outlines (em units) into a path record through a matrix.
class CGDIImporter::CGlyphBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  // The path is held by reference and must outlive the builder. The matrix is a copy.
  CGlyphBuilder(CPathData& path, const tq_matrix& matrix) : m_path(path), m_matrix(matrix) {}
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override { m_path.MoveTo(Map(x, y)); }
  void LineTo(double x, double y) override {
    const tq_point p = Map(x, y);
    m_path.LineTo(&p, 1);
  }
  void QuadTo(double cx, double cy, double x, double y) override {
    // Without a last point there is nothing for the curve to start from.
    if (m_path.Empty()) return;
    // The quadratic as the cubic of the same curve, from the path's last point.
    const tq_point p0 = m_path.points.back(), c = Map(cx, cy), e = Map(x, y);
    // For values 0, 3 and 6 on one axis the inner control points come to 2 and 4.
    const tq_point curve[3] = {p0 + (c - p0) * (2.0 / 3), c + (e - c) * (1.0 / 3), e};
    m_path.CurveTo(curve, 3);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    const tq_point curve[3] = {Map(x1, y1), Map(x2, y2), Map(x3, y3)};
    m_path.CurveTo(curve, 3);
  }
  void ClosePath() override { m_path.CloseFigure(); }
  void EndGlyph() override {}

 private:
  tq_point Map(double x, double y) const {
    tq_point p(x, y);
    m_matrix.TransformPoint(p);
    return p;
  }
  CPathData& m_path;
  tq_matrix m_matrix;
};

// Returns 1 for a new font, a repeated one and one that fails to merge alike, so a bad font does
// not stop the import.
int32_t CGDIImporter::AddSpoolFont(const uint8_t* data, uint32_t length, bool type1, uint32_t id1, uint32_t,
                                   bool delta) {
  GdiLog(2, delta ? "Spool font (delta)" : "Spool font");
  // Set before the duplicate test, so a font that is already registered raises it too.
  m_retry = true;
  // The same program may come in many comments (and again on a second attempt): register it once.
  const std::string digest = std::to_string(std::hash<std::string_view>{}(
                                 std::string_view(reinterpret_cast<const char*>(data), length))) +
                             ":" + std::to_string(length) + (delta ? "d" : "");
  // The digest is filed before the merge, so a program that fails to merge is not tried again.
  if (!m_spoolDigests.insert(digest).second) return 1;
  DeltaFontMerge merge;
  if (id1 != 0) merge.fontKey = AString(std::to_string(id1));
  merge.delta = delta;
  try {
    m_dom->MergeDeltaFont(data, length, type1 ? 1 : 0, merge);
  } catch (const CException&) {
    return 1;
  }
  if (!merge.familyName.empty() && (m_flags & FlagFontReport)) {
    const std::u16string face(merge.familyName.c_str());
    // TextOutW files each face it asks for in m_fontNames. A match means that text was already set
    // in this face before its font arrived, which the status bit reports.
    if (m_fontNames.count(face)) m_status |= 0x1;
  }
  return 1;
}

// Gives null when the font cannot be made, which TextOutW turns into a status bit and skipped
// text. Only running out of memory is passed on.
CFont* CGDIImporter::RequestFont(const std::u16string& face, int32_t weight, bool italic, bool unicode) {
  try {
    return m_dom->CreateStandardFont(face.c_str(), 5, weight, italic ? 1 : 0, unicode,
                                     (m_flags & FlagFontReport) == 0, true, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return nullptr;
  }
}

// Keeps one builder per font in the map that TextOutW uses too, so the codes for all text in a
// font come from the same builder. The map keeps the reference; the caller gets a plain pointer.
IFontBuilder* CGDIImporter::GetFontBuilder(CFont* font) {
  if (!font) return nullptr;
  ISmartPtr<IFontBuilder>& builder = m_fontBuilders[font];
  if (!builder) builder = font->CreateFontBuilder();
  return builder.Get();
}

// The corners are in the space of the text matrix, so the quad turns and scales with the text. The
// fill colour is set past the brush, hence the dirty flag at the end.
void CGDIImporter::FillQuad(const tq_matrix& matrix, double x0, double y0, double x1, double y1,
                            const GDI::EmfColor& color) {
  tq_point q[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  matrix.TransformPoints(q, 4);
  m_graphics->SetColor(ColorRefToColor(color), false, nullptr, nullptr);
  m_graphics->MoveTo(q[0]);
  m_graphics->LineTo(q + 1, 3);
  m_graphics->ClosePath(true);
  m_graphics->SetEvenOdd(true);
  m_graphics->EndPath(4);
  m_brushDirty = true;
}

// Widens the bytes to 16-bit units and leaves the rest to TextOutW. Which of the three ways
// applies depends on the options first and the character set second.
void CGDIImporter::TextOutA(const GDI::EmfText& text) {
  std::u16string units;
  // Glyph indices (0x10) and small characters (0x200) are values already, so each byte is widened
  // unchanged.
  if (text.options & (0x10 | 0x200)) {
    for (uint32_t i = 0; i < text.count; ++i) units.push_back(text.chars[i]);
  } else if (m_state.font.CharSet() == 2) {
    for (uint32_t i = 0; i < text.count; ++i) units.push_back(char16_t(0xF000 + text.chars[i]));
  } else if (text.count > 0) {
    const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(
        text.chars, static_cast<int32_t>(text.count), CodePageOfCharset(m_state.font.CharSet()));
    units.assign(wide.c_str(), wide.size());
  }
  std::vector<uint8_t> bytes(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = uint8_t(units[i]);
    bytes[2 * i + 1] = uint8_t(units[i] >> 8);
  }
  GDI::EmfText wide = text;
  // Points into the local buffer, which lives until TextOutW has returned.
  wide.chars = bytes.data();
  // Converted text may be shorter than its bytes; advances stay one per byte as written.
  if (units.size() != text.count) wide.advances = nullptr;
  wide.count = static_cast<uint32_t>(units.size());
  TextOutW(wide);
}

// Works in stages: background and clip, face and font, size and scale, codes and advances, then
// the matrix. The result goes as outlines into m_path while a path bracket is open, and as PDF
// text otherwise.
void CGDIImporter::TextOutW(const GDI::EmfText& text) {
  const bool bracket = m_pathOpen;
  const bool rectangle = !bracket && !(text.options & 0x100);
  // An empty string still has work to do when its opaque rectangle is to be filled.
  if (text.count == 0 && !(rectangle && (text.options & 0x2))) return;
  std::u16string chars(text.count, u'\0');
  for (uint32_t i = 0; i < text.count; ++i) chars[i] = GDI::ReadU16(text.chars + 2 * size_t{i});
  bool glyphMode = (text.options & 0x10) != 0;
  const uint8_t* advances = text.advances;
  if (!bracket) {
    if (!BeginDrawing()) return;
    ApplyTransform();
  }

  bool saved = false;
  if (rectangle && (text.options & (0x2 | 0x4))) {
    const GDI::EmfRect& r = text.rect;
    const tq_rect box(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
    // The state is saved only if text follows, since the clip serves nothing else.
    if (text.count > 0 && (text.options & 0x4)) {
      m_graphics->SaveState();
      saved = true;
    }
    if (text.options & 0x2) {
      m_graphics->SetColor(ColorRefToColor(m_state.bkColor), false, nullptr, nullptr);
      m_graphics->AddRect(box);
      m_graphics->SetEvenOdd(true);
      // One rectangle serves as both clip and background: the clip is marked first, and the next
      // call ends the path with a fill.
      if (saved) m_graphics->EndPath(1);
      m_graphics->EndPath(4);
      if (!saved) m_brushDirty = true;
    } else if (saved) {
      m_graphics->AddRect(box);
      m_graphics->SetEvenOdd(true);
      m_graphics->EndPath(1);
      m_graphics->EndPath(0);
    }
  }
  // Each exit after the state is saved has to pass through here, or the save would stay open and
  // the clip would hold for later records. The restore also undoes colours and line settings, so
  // pen and brush are marked for writing again.
  auto finish = [&]() {
    if (saved) {
      m_graphics->RestoreState();
      m_brushDirty = m_penDirty = true;
    }
  };
  if (text.count == 0) return finish();

  const CFontObject& logfont = m_state.font;
  std::u16string face = logfont.FaceName();
  // A leading @ asks for the vertical form of a face. It is no part of the name, so it comes off
  // before any lookup.
  const bool vertical = !face.empty() && face[0] == u'@';
  if (vertical) face.erase(0, 1);
  if (auto it = m_fontSubstitutions.find(face); it != m_fontSubstitutions.end()) face = it->second;
  const int32_t shapeWeight = logfont.Weight() > 0 ? logfont.Weight() : 400;
  std::u16string shapedText;
  if (!glyphMode && (m_flags & 0x2000) && !chars.empty()) {
    // Complex scripts: the system's text services shape the text into glyphs of the face; the
    // glyphs then stand for the characters and are placed by their own advances.
    if (OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary()) {
      tq_vector<uint8_t> levels;
      tq_vector<uint16_t> shaped;
      tq_vector<uint32_t> positions;
      const int32_t length = static_cast<int32_t>(chars.size());
      // Packs the weight in steps of 50 into the low byte, the stretch above it and the slant from
      // bit 12. Weight 700 in italic gives 14, 0x500 and 0x2000, together 0x250E.
      const uint32_t style = uint32_t(shapeWeight / 50) | (5u << 8) | (logfont.Italic() ? 2u << 12 : 0u);
      try {
        if (library->AnalyzeBidi(chars.data(), length, (text.options & 0x80) != 0, levels) ||
            !levels.empty()) {
          if (library->ShapeText(face.c_str(), style, chars.data(), length, levels.data(), shaped, positions,
                                 nullptr) &&
              !shaped.empty()) {
            // The characters are kept, since chars holds glyph indices from here on.
            shapedText = chars;
            chars.assign(shaped.begin(), shaped.end());
            glyphMode = true;
            // The record's advances belong to characters and no longer match the shaped glyphs.
            advances = nullptr;
          }
        }
      } catch (const CException& e) {
        // After any other failure the text goes on unshaped, with its characters unchanged.
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
  const uint32_t count = static_cast<uint32_t>(chars.size());
  // Glyph indices count as text beyond the single-byte set: they need a composite font.
  bool winAnsi = !glyphMode;
  for (char16_t c : chars) winAnsi = winAnsi && IsWinAnsi(c);
  int32_t weight = logfont.Weight() > 0 ? logfont.Weight() : 400;
  bool italic = logfont.Italic();
  if (!glyphMode && CApp::Instance()->IsCJKText(chars.data(), static_cast<int32_t>(chars.size()))) {
    // Text that needs a fallback face is drawn in the face the application finds for it, which
    // the later records of this face then use too.
    WString family(face.data(), face.size());
    uint32_t style = uint32_t(weight / 50) | (5u << 8) | (italic ? 2u << 12 : 0u);
    if (CApp::Instance()->SelectFontForText(family, style, chars.data(), static_cast<int32_t>(chars.size())) &&
        !family.empty() && std::u16string_view(family.data(), family.size()) != face) {
      std::u16string chosen(family.data(), family.size());
      // Filed under the name the record used, so this has to come before face is replaced.
      m_fontSubstitutions[face] = chosen;
      face = std::move(chosen);
      // Undoes the packing above: 14 gives 700 again. A zero leaves the weight as it was.
      if (style & 0xFF) weight = int32_t(style & 0xFF) * 50;
      italic = ((style >> 12) & 3) == 2;
    }
  }
  // Filed before the font is requested, so that AddSpoolFont also knows the faces that could not
  // be found.
  m_fontNames.insert(face);
  CFont* font = RequestFont(face, weight, italic, !winAnsi);
  if (!font) {
    GdiLog(2, "GDI import, unknown font: ", face.c_str());
    m_status |= 0x1;
    return finish();
  }
  IFontEncoding* encoding = font->GetEncoding();
  IGlyphMetrics* metrics = font->GetGlyphMetrics();
  ISmartPtr<IFontBuilder>& builder = m_fontBuilders[font];
  if (!builder) builder = font->CreateFontBuilder();
  if (!encoding || !metrics || !builder) return finish();
  // The program may stay null. The metrics then come from the font, no bold or slant is imitated,
  // and a path bracket gets no glyph outlines.
  ISmartPtr<IFontFile> program;
  try {
    font->GetFontFile(program, true, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
  }

  // Size and metrics.
  double size = logfont.Height() == 0 ? 14.0 : std::fabs(double(logfont.Height()));
  double ascent = 0, descent = 0;
  if (program) {
    ascent = program->GetAscent();
    descent = program->GetDescent();
  }
  // Written as a negation so that metrics that are not a number also take the fallback. A descent
  // ratio of -0.2 gives an ascent of 0.8.
  if (!(ascent - descent > 0.1)) {
    // No usable program metrics: the font's relative descent splits one em.
    descent = metrics->GetDescentRatio();
    ascent = 1 + descent;
  }
  // A positive height is that of the whole cell, a negative one that of the em. With ascent 0.9
  // and descent -0.3, height 24 gives a size of 20, while -24 stays 24.
  if (logfont.Height() > 0 && std::fabs(ascent - descent) > 0) size /= std::fabs(ascent - descent);
  double h = 1;
  if (logfont.Width() != 0) {
    const double average = program ? program->GetAvgCharWidth() : metrics->GetAverageWidth();
    // The width asked for over the font's own average at this size: 6 against 0.5 * 20 gives a
    // scale of 0.6. A zero average gives infinity, which the next test drops.
    const double scaled = std::fabs(double(logfont.Width())) / (average * size);
    if (Finite(scaled) && scaled > 0) h = scaled;
  }
  const bool syntheticItalic = italic && program && !program->IsItalic();
  const bool syntheticBold = logfont.Weight() >= 401 && program && program->GetWeight() <= 400;

  // Orientation.
  const double angle = logfont.Escapement() * -0.1;
  // Glyphs have y upwards. They are mirrored where logical y runs down, which outside graphics
  // mode 2 is taken from window and viewport extents of equal sign.
  bool flip = text.graphicsMode == 2 || ((m_state.windowExtY < 0) == (m_state.viewportExtY < 0));
  if (text.graphicsMode == 1) {
    if (text.yScale < 0) flip = false;
    if (text.xScale != 0 && text.yScale != 0) {
      const double radians = angle * kPi / 180;
      // Evens out unequal axis scales along the baseline. With yScale 2 and xScale 1, level text
      // gets a factor of 2, and text turned by 90 degrees gets 1.
      const double factor = std::hypot(std::cos(radians) * text.yScale / text.xScale, std::sin(radians));
      if (Finite(factor) && factor > 0) h *= factor;
    }
  }

  // Codes and advances.
  std::vector<AString> codes(count);
  // glyphAdvance is how far the font itself moves, advance how far the text should move. Their
  // difference becomes the adjustment when the text is shown.
  std::vector<double> glyphAdvance(count), advance(count);
  std::vector<uint16_t> glyphs(count, 0);
  double total = 0;
  const bool composite = !winAnsi;
  for (uint32_t i = 0; i < count; ++i) {
    AString& bytes = codes[i];
    if (!composite) {
      const uint32_t code = builder->AddChar(chars[i]);
      // A character without a code leaves its entry empty and has no width of its own, but an
      // advance from the record still counts.
      if (code != 0 || chars[i] == 0) bytes.push_back(static_cast<char>(code));
    } else if (glyphMode) {
      glyphs[i] = chars[i];
      // Shaped glyphs one for one with their characters keep them as their text.
      const bool oneForOne = shapedText.size() == count;
      builder->AddGlyphs(oneForOne ? &shapedText[i] : nullptr, oneForOne ? 1 : 0, &glyphs[i], 1, bytes);
    } else {
      if (program) glyphs[i] = program->GlyphIdFromCode(chars[i], true);
      const char16_t unit = chars[i];
      builder->AddGlyphs(&unit, 1, &glyphs[i], 1, bytes);
    }
    uint32_t code = 0;
    // Joins the bytes with the high one first: 0x01 and 0x02 give code 0x0102.
    for (size_t b = 0; b < bytes.size(); ++b) code = (code << 8) | uint8_t(bytes[b]);
    if (!composite && !bytes.empty()) glyphs[i] = encoding->GetGlyph(code);
    glyphAdvance[i] = bytes.empty() ? 0 : metrics->GetWidth(code) * size * h;
    if (!Finite(glyphAdvance[i])) glyphAdvance[i] = 0;
    double a = glyphAdvance[i];
    if (advances && i + 1 < count) {
      // With 0x2000 the advances are pairs of x and y, and only x is read. Entry 3 is then at byte
      // 24, not 12.
      const uint32_t step = (text.options & 0x2000) ? 2 : 1;
      a = GDI::ReadI32(advances + 4 * size_t{i} * step);
    } else if (vertical && chars[i] >= 0x2E00 && chars[i] <= 0xD7FF) {
      a = size * h;
    }
    advance[i] = a;
    total += a;
  }

  // Alignment and matrix.
  const uint32_t align = m_state.textAlign;
  double x0 = 0, y0 = 0;
  // The value 6 for centred text contains the bit 2 for right-aligned text, so it must be tested
  // first. The same holds for 24, the baseline, and 8, the bottom.
  if ((align & 6) == 6)
    x0 = -total / 2;
  else if (align & 2)
    x0 = -total;
  if ((align & 24) == 24)
    y0 = 0;
  else if (align & 8)
    y0 = descent * size;
  else
    y0 = -ascent * size;
  const tq_point origin = (align & 1) ? m_current : tq_point(text.reference.x, text.reference.y);
  tq_matrix m(h, 0, 0, 1, 0, 0);
  if (syntheticItalic) m = tq_matrix(1, 0, 0.3, 1, 0, 0).Multiplied(m);
  // The alignment shift comes before the flip and the rotation, so that it runs along the text's
  // own axes. The move to the origin comes last and is neither mirrored nor turned.
  m = m.Multiplied(tq_matrix(1, 0, 0, 1, x0, y0));
  if (flip) m = m.Multiplied(tq_matrix(1, 0, 0, -1, 0, 0));
  const double radians = angle * kPi / 180;
  m = m.Multiplied(
      tq_matrix(std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0));
  m = m.Multiplied(tq_matrix(1, 0, 0, 1, origin.x, origin.y));
  if (!Finite(m.a) || !Finite(m.b) || !Finite(m.c) || !Finite(m.d) || !Finite(m.e) || !Finite(m.f) ||
      !Finite(size) || size <= 0)
    return finish();
  if (align & 1) {
    // With h of 1, left-aligned text moves the current point on by total, centred text leaves it
    // in place and right-aligned text moves it back by total. The -y0 cancels the vertical shift.
    tq_point next(x0 + total / h, -y0);
    tq_matrix unscaled = m;
    unscaled.TransformPoint(next);
    m_current = next;
  }
  // Text space of the matrix is in logical units at scale h: advances divide by h.
  const double emUnit = size;

  if (bracket) {
    // Outlines into the path, in page space as every point of a bracket is.
    const tq_matrix toPage = m.Multiplied(GetWorldPage());
    if (program) {
      double x = 0;
      for (uint32_t i = 0; i < count; ++i) {
        // Each glyph needs a builder of its own, because its matrix contains the pen position x.
        ISmartPtr<CGlyphBuilder> outline =
            MakeRef<CGlyphBuilder>(m_path, tq_matrix(size, 0, 0, size, x, 0).Multiplied(toPage));
        program->BuildGlyph(glyphs[i], outline.Get(), 0);
        x += advance[i] / h;
      }
    }
    auto decoration = [&](double y0, double y1) {
      // Only the points of the new rectangle are transformed, as the outlines before it are in
      // page space already.
      const size_t first = m_path.points.size();
      m_path.AddRect(0, y0, total / h, y1 - y0, nullptr);
      m_path.Transform(toPage, first);
    };
    if (logfont.Underline()) decoration(-0.249511719 * size, -0.199707031 * size);
    if (logfont.StrikeOut()) decoration(0.25 * size, 0.2998046875 * size);
    return;
  }

  if (m_state.bkMode == 2) FillQuad(m, 0, descent * size, total / h, (descent + 1) * size, m_state.bkColor);

  m_graphics->SetColor(ColorRefToColor(m_state.textColor), false, nullptr, nullptr);
  // Bold is imitated by stroking the glyphs in the text colour as well as filling them, with a
  // line of one hundredth of the size.
  if (syntheticBold) {
    m_graphics->SetColor(ColorRefToColor(m_state.textColor), true, nullptr, nullptr);
    m_graphics->SetLineJoin(0);
    m_graphics->SetLineCap(0);
    m_graphics->SetMiterLimit(1.0f);
    m_graphics->SetDash({}, 0);
    m_graphics->SetLineWidth(static_cast<float>(size * 0.01));
    m_penDirty = true;
  }
  m_brushDirty = true;
  m_graphics->BeginText();
  m_graphics->SetFont(font, size);
  m_graphics->SetTextRenderMode(syntheticBold ? 2 : 0);
  m_graphics->SetTextMatrix(tq_matrix(m.a, m.b, m.c, m.d, m.e, m.f));
  std::vector<Content::TextArrayElement> elements(1);
  for (uint32_t i = 0; i < count; ++i) {
    // Codes gather in one element until an advance differs from the font's own. The adjustment
    // then closes the element and a new one starts.
    elements.back().bytes += codes[i];
    if (i + 1 < count && std::fabs(advance[i] - glyphAdvance[i]) > 1e-9) {
      // PDF counts in thousandths of the em, and positive values move back. At size 20 and h of 1,
      // an advance of 12 for a glyph 10 wide gives -100, which adds 2 units. The matrix applies h
      // again, so it is divided out here.
      const double adjustment = (advance[i] - glyphAdvance[i]) * -1000 / (emUnit * h);
      if (Finite(adjustment)) {
        elements.back().adjustment = adjustment;
        elements.emplace_back();
      }
    }
  }
  if (elements.back().bytes.empty() && elements.size() > 1) elements.pop_back();
  m_graphics->ShowTextArray(elements, false);
  m_graphics->EndText();

  // Lines are drawn after EndText, since PDF allows no path painting inside a text object. This
  // band, from -0.2495 to -0.1997 em, is the one a path bracket gets.
  if (logfont.Underline()) {
    const double thickness = 0.0498046875 * size, position = -0.224609375 * size;
    FillQuad(m, 0, position - thickness / 2, total / h, position + thickness / 2, m_state.textColor);
  }
  if (logfont.StrikeOut()) {
    double position = 0.25 * size, thickness = 0.0498046875 * size;
    if (program && program->GetStrikeoutSize() > 0) {
      position = program->GetStrikeoutPosition() * size;
      thickness = program->GetStrikeoutSize() * size;
    }
    FillQuad(m, 0, position, total / h, position + thickness, m_state.textColor);
  }
  finish();
}

}  // namespace PDF
}  // namespace TQ
