/*
 * Turns PDF text operators into page markup while tracking the pen. Operator updates spacing, size
 * and matrices, and packs the strings of the showing operators into pieces, each a run of bytes
 * with a move before it. Show then picks a route by font kind and render mode: ShowType3,
 * ShowGlyphRun over a stored font part, or ShowOutlines, which draws paths. The routes take paint
 * and transform from the importer's current state and move textMatrix along as they go. Operators
 * must arrive in content order, since they build on the fields left by earlier ones.
 */
#include "engine/xps/import/text_state.h"

#include <algorithm>
#include <cmath>

#include "engine/documents/packages/opc_package.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xps/import/import_cache.h"
#include "engine/xps/import/page_importer.h"
#include "engine/xps/package_resources.h"

namespace TQ::XPS::Import {

using namespace ::TQ::PDF::Content;

namespace {

// The view borrows the operand's bytes, so a Piece made from it is good only while the operator is
// alive. Missing bytes give an empty view.
std::string_view TextOf(const PDF::COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Keeps infinities and NaN out of the state: one such number in a matrix would spread to all text
// placed after it.
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Glyph outlines into a geometry of user space, through the glyph's matrix.
class COutlineBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  explicit COutlineBuilder(IPath* path) : m_path(path) {}
  // Has to be set again before each BuildGlyph, because the pen moves between glyphs while the
  // builder and its path stay the same.
  void SetMatrix(const tq_matrix& matrix) { m_matrix = matrix; }
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override { m_path->MoveTo(Map(x, y)); }
  void LineTo(double x, double y) override {
    const tq_point p = Map(x, y);
    m_path->LineTo(&p, 1);
  }
  void QuadTo(double cx, double cy, double x, double y) override {
    const tq_point p[2] = {Map(cx, cy), Map(x, y)};
    m_path->QuadTo(p, 2);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    const tq_point p[3] = {Map(x1, y1), Map(x2, y2), Map(x3, y3)};
    m_path->CubicTo(p, 3);
  }
  void ClosePath() override { m_path->ClosePath(true); }
  void EndGlyph() override {}

 private:
  ~COutlineBuilder() override = default;
  tq_point Map(double x, double y) const {
    tq_point p(x, y);
    m_matrix.TransformPoint(p);
    return p;
  }
  // Not owned: the geometry has to outlive the builder's use, which the smart pointer in
  // ShowOutlines sees to.
  IPath* m_path;
  tq_matrix m_matrix;
};

// XML cannot hold most control characters; they read as blanks.
void AppendUnicode(WString& to, const WString& text) {
  // One unit in gives one unit out, so the character counts written into the glyph indices still
  // match the text.
  for (char16_t c : text) to.push_back(c < 0x20 ? u' ' : c);
}

}  // namespace

CTextState::CTextState() = default;
CTextState::CTextState(const CTextState& other) { *this = other; }
CTextState::~CTextState() = default;

// Copies field by field, so a field added to the class has to be added here too; the copy
// constructor relies on this as well. The font object is shared, not cloned.
CTextState& CTextState::operator=(const CTextState& other) {
  fontSize = other.fontSize;
  charSpacing = other.charSpacing;
  wordSpacing = other.wordSpacing;
  leading = other.leading;
  rise = other.rise;
  horizontalScale = other.horizontalScale;
  renderMode = other.renderMode;
  textMatrix = other.textMatrix;
  lineMatrix = other.lineMatrix;
  m_font.Assign(other.m_font.Get());
  return *this;
}

// A null font is allowed and makes Show return at once, so text stays undrawn until a font is set.
void CTextState::SetFont(PDF::CFont* font, double size) {
  m_font.Assign(font);
  fontSize = Finite(size, 0);
}

// The translation goes in front of lineMatrix and is thus measured in the line's own units. With a
// line matrix that scales by 2 and sits at (100, 700), a move of (10, -5) leads to (120, 690).
// Both matrices end up equal, which drops whatever advance the shown text had added to textMatrix.
void CTextState::MoveLine(double tx, double ty) {
  lineMatrix = tq_matrix::MakeTranslate(Finite(tx, 0), Finite(ty, 0)).Multiplied(lineMatrix);
  textMatrix = lineMatrix;
}

void CTextState::Operator(CPDFPageImporter& importer, IOperator* op) {
  switch (op->GetType()) {
    case OpId_BT:
      // Only the matrices start afresh; font, spacing, leading and render mode carry over from one
      // text object to the next.
      textMatrix = lineMatrix = tq_matrix();
      break;
    case OpId_Tc:
      charSpacing = Finite(static_cast<Operator_Tc*>(op)->charSpacing, 0);
      break;
    case OpId_Tw:
      wordSpacing = Finite(static_cast<Operator_Tw*>(op)->wordSpacing, 0);
      break;
    case OpId_TL:
      leading = Finite(static_cast<Operator_TL*>(op)->leading, 0);
      break;
    case OpId_Ts:
      rise = Finite(static_cast<Operator_Ts*>(op)->rise, 0);
      break;
    case OpId_Tr:
      renderMode = static_cast<Operator_Tr*>(op)->renderMode;
      break;
    case OpId_Tz:
      horizontalScale = Finite(static_cast<Operator_Tz*>(op)->horizontalScale / 100.0, 1);
      break;
    case OpId_Tf: {
      auto* tf = static_cast<Operator_Tf*>(op);
      PDF::CFont* font = nullptr;
      try {
        font = tf->font.bytes ? importer.Resources()->GetFont(TextOf(tf->font)) : nullptr;
      } catch (const CException& e) {
        // A font that cannot be loaded costs only its own text, as the null font is set below.
        // Running out of memory is passed on, since it concerns the whole import.
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
      SetFont(font, tf->size);
      break;
    }
    case OpId_Td: {
      auto* td = static_cast<Operator_Td*>(op);
      MoveLine(td->tx, td->ty);
      break;
    }
    case OpId_TD: {
      auto* td = static_cast<Operator_TD*>(op);
      // The leading is the downward distance, hence the sign: a TD of 0 -14 sets it to 14, and a
      // later T* moves down by 14 again.
      leading = -Finite(td->ty, 0);
      MoveLine(td->tx, td->ty);
      break;
    }
    case OpId_Tm: {
      auto* tm = static_cast<Operator_Tm*>(op);
      const tq_matrix m(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      // A matrix with a non-finite entry is ignored as a whole, and the text goes on from the
      // previous position.
      if (IsFinite(m)) textMatrix = lineMatrix = m;
      break;
    }
    case OpId_T_a:
      MoveLine(0, -leading);
      break;
    case OpId_Tj: {
      const Piece piece{TextOf(static_cast<Operator_Tj*>(op)->text), 0};
      Show(importer, &piece, 1);
      break;
    }
    case OpId_q_1: {
      MoveLine(0, -leading);
      const Piece piece{TextOf(static_cast<Operator_q_1*>(op)->text), 0};
      Show(importer, &piece, 1);
      break;
    }
    case OpId_q_2: {
      auto* quote = static_cast<Operator_q_2*>(op);
      // Both spacings stay in force after this string, just as if Tw and Tc had set them.
      wordSpacing = Finite(quote->aw, 0);
      charSpacing = Finite(quote->ac, 0);
      MoveLine(0, -leading);
      const Piece piece{TextOf(quote->text), 0};
      Show(importer, &piece, 1);
      break;
    }
    case OpId_TJ: {
      auto* tj = static_cast<Operator_TJ*>(op);
      if (!tj->array) break;
      tq_vector<Piece> pieces;
      double adjustment = 0;
      for (const PDF::COperandValue value : *tj->array) {
        if (value.kind == PDF::OperandNumber) {
          // Numbers in a row add up until a string takes them. An array of (A) 120 -20 (B) 50
          // becomes three pieces: A with 0, B with 100, and an empty string with 50.
          adjustment += Finite(value.number, 0);
        } else if (value.kind == PDF::OperandString) {
          pieces.push_back(Piece{TextOf(value.text), adjustment});
          adjustment = 0;
        }
      }
      // Numbers after the last string still move the pen.
      if (adjustment != 0) pieces.push_back(Piece{std::string_view(), adjustment});
      if (!pieces.empty()) Show(importer, pieces.data(), static_cast<uint32_t>(pieces.size()));
      break;
    }
    default:
      break;
  }
}

// Modes 0 and 3 need only a glyph run if the font has a part. The other modes, and fonts without
// one, go on to outlines.
void CTextState::Show(CPDFPageImporter& importer, const Piece* pieces, uint32_t count) {
  if (!m_font) return;
  if (m_font->GetKind() == PDF::FontKindType3) {
    ShowType3(importer, pieces, count);
    return;
  }
  if (renderMode == 0 || renderMode == 3) {
    if (ShowGlyphRun(importer, pieces, count, renderMode == 3)) return;
    // Vertical text has no glyph run: its outlines (none when invisible) carry their text.
    if (renderMode == 3 && !m_font->GetGlyphMetrics()->IsVertical()) return;
  }
  // Outlines carry no text: an invisible run under them does, placed as they are.
  const tq_matrix start = textMatrix;
  // The run has moved textMatrix past the string, so it is put back for the outlines to start at
  // the same point. When the run returns false the matrix has not been touched.
  if (ShowGlyphRun(importer, pieces, count, true)) textMatrix = start;
  ShowOutlines(importer, pieces, count);
}

AString CTextState::FontPart(CPDFPageImporter& importer) {
  CImportCache* cache = importer.Cache();
  const void* key = m_font->GetDictionary();
  // An empty entry counts as found too, so a font that failed once is not converted again for
  // every string shown in it.
  if (const AString* found = cache->Find(key)) return *found;
  AString part;
  try {
    ISmartPtr<IStream> program = m_font->WriteAsTrueType();
    if (program) part = importer.Canvas()->GetResources()->AddFont(program.Get(), nullptr);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    part.clear();
  }
  cache->Store(key, part);
  return part;
}

// False is returned before any element is added or textMatrix moves, so the caller can fall back
// to outlines with the state as it was.
bool CTextState::ShowGlyphRun(CPDFPageImporter& importer, const Piece* pieces, uint32_t count,
                              bool invisible) {
  PDF::IFontEncoding* encoding = m_font->GetEncoding();
  PDF::IGlyphMetrics* metrics = m_font->GetGlyphMetrics();
  // Glyph runs advance along x only: vertical text is drawn as outlines.
  if (!encoding || !metrics || metrics->IsVertical()) return false;
  const AString part = FontPart(importer);
  if (part.empty()) return false;
  const double size = fontSize;
  // Guards the division by size further down; with a size near zero the spacing is left out of the
  // indices but still counts in the run.
  const bool sized = std::fabs(size) > 1e-9;
  WString unicode;
  CTextBuffer indices;
  bool first = true;
  // In ems, not yet applied to a glyph.
  double pending = 0;
  // In text space.
  double run = 0;
  for (uint32_t i = 0; i < count; ++i) {
    pending -= pieces[i].adjustment * 0.001;
    const auto* cursor = reinterpret_cast<const uint8_t*>(pieces[i].bytes.data());
    const uint8_t* end = cursor + pieces[i].bytes.size();
    while (cursor && cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = encoding->NextCode(cursor, end, code);
      // A code that cannot be read ends this piece only; the next piece is still shown.
      if (!next) break;
      // Word spacing belongs to the single-byte code 32. A two-byte code with the value 32 does
      // not get it, whatever its glyph looks like.
      const bool space = next - cursor == 1 && code == 32;
      cursor = next;
      const double width = Finite(metrics->GetWidth(code), 0);
      if (!first) indices.AppendChar(u';');
      first = false;
      WString text;
      // Each glyph needs some text to stand for, so a code without a Unicode value reads as a
      // blank.
      if (!encoding->GetUnicode(code, text, false) || text.empty()) text = u" ";
      // One glyph for several UTF-16 units needs a cluster prefix. A ligature that reads as "fi"
      // gets (2:1) before its glyph index; without it the second letter would claim the next
      // glyph.
      if (text.size() > 1) {
        indices.AppendChar(u'(');
        indices.AppendNumber(static_cast<double>(text.size()), false);
        indices.Append(u":1)", false);
      }
      indices.AppendNumber(encoding->GetGlyph(code), false);
      const double spacing = charSpacing + (space ? wordSpacing : 0);
      const double glyphAdvance = (sized ? spacing / size : 0) + width;
      // Indices count in hundredths of an em. With size 10, width 0.5 and an adjustment of 120
      // before the glyph, pending is -0.12: the advance is 38 and the offset -12, so the glyph
      // shifts left and the next one follows from there. A character spacing of 0.5 would add 0.05
      // em, making the advance 43.
      double advance = 100 * (pending + glyphAdvance);
      const double offset = 100 * pending;
      // A glyph moved back past its origin keeps the rest for the next glyph, so that what
      // follows stays where the PDF puts it.
      double carried = 0;
      if (advance < 0) {
        carried = advance / 100;
        advance = 0;
      }
      indices.AppendChar(u',');
      indices.AppendNumber(advance, false);
      // An offset this close to zero is left out, which keeps the indices short for plain strings.
      if (std::fabs(offset) >= 5e-7) {
        indices.AppendChar(u',');
        indices.AppendNumber(offset, false);
      }
      run += (spacing + width * size + size * pending) * horizontalScale;
      pending = carried;
      AppendUnicode(unicode, text);
    }
  }
  // Numbers after the last glyph only move the pen.
  run += size * pending * horizontalScale;
  // Without any glyph, as for a TJ array of numbers alone, no element is added but the pen still
  // moves below.
  if (!unicode.empty()) {
    ICanvas* canvas = importer.Canvas();
    CPDFState& state = importer.State();
    importer.RelateOnce(part);
    IGlyphsItem* glyphs = canvas->AddGlyphs();
    glyphs->SetText(unicode.c_str(), indices.GetText());
    glyphs->SetOrigin(0, 0);
    glyphs->SetFont(OPC::OpcWide(part.c_str()).c_str(), std::fabs(size), 0, false, 0);
    // Glyphs are drawn y down; the rise lifts the run in text space.
    const tq_matrix placement = tq_matrix(horizontalScale, 0, 0, size < 0 ? 1 : -1, 0, rise)
                                    .Multiplied(textMatrix)
                                    .Multiplied(state.ctm);
    glyphs->SetRenderTransform(importer.ElementTransform(placement));
    // An invisible run gets a fixed colour instead of the state's fill, so no pattern or shading
    // is built for text that is not to be seen.
    if (invisible) {
      ColorRecord none{};
      none.tag = ColorTagN;
      none.count = 4;
      glyphs->GetFillBrush()->SetColor(none, nullptr, 0);
    } else {
      double opacity = 1;
      importer.PaintBrush(glyphs->GetFillBrush(), state.fill, opacity);
    }
  }
  // The run is measured in text space, so it goes in front of the text matrix. lineMatrix stays,
  // as the next line starts from it.
  if (std::isfinite(run)) textMatrix = tq_matrix::MakeTranslate(run, 0).Multiplied(textMatrix);
  return true;
}

// Moves textMatrix glyph by glyph, since each outline is placed through it, and collects the
// outlines of all pieces in one geometry that is painted once at the end.
void CTextState::ShowOutlines(CPDFPageImporter& importer, const Piece* pieces, uint32_t count) {
  PDF::IFontEncoding* encoding = m_font->GetEncoding();
  PDF::IGlyphMetrics* metrics = m_font->GetGlyphMetrics();
  if (!encoding || !metrics) return;
  ISmartPtr<IFontFile> program;
  try {
    m_font->GetFontFile(program, true, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    // Without a font program nothing is drawn, yet the loop still runs so that the advances reach
    // textMatrix.
    program = nullptr;
  }
  const bool vertical = metrics->IsVertical();
  // Vertical runs carry their text in an invisible glyph of its own per code, each where its
  // outline is drawn.
  const AString part = vertical && renderMode != 7 ? FontPart(importer) : AString();
  ISmartPtr<IPath> geometry = importer.Canvas()->NewGeometry();
  // All glyphs share one geometry, so under the even-odd rule overlapping glyphs would punch holes
  // in each other.
  geometry->SetEvenOdd(false);
  auto builder = MakeRef<COutlineBuilder>(geometry.Get());
  const double size = fontSize;
  // Horizontal scaling changes the advance of horizontal text only; in vertical text it still
  // narrows the glyphs through the matrix below.
  const double scale = vertical ? 1 : horizontalScale;
  for (uint32_t i = 0; i < count; ++i) {
    double pending = -pieces[i].adjustment * 0.001;
    const auto* cursor = reinterpret_cast<const uint8_t*>(pieces[i].bytes.data());
    const uint8_t* end = cursor + pieces[i].bytes.size();
    bool moved = false;
    while (cursor && cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = encoding->NextCode(cursor, end, code);
      if (!next) break;
      const bool space = next - cursor == 1 && code == 32;
      cursor = next;
      // The move in front of the string applies to its first glyph and is then cleared. An
      // adjustment of 200 at size 10 moves the pen by -2.
      const double move = size * pending * scale;
      if (move != 0 && std::isfinite(move))
        textMatrix = (vertical ? tq_matrix::MakeTranslate(0, move) : tq_matrix::MakeTranslate(move, 0))
                         .Multiplied(textMatrix);
      pending = 0;
      moved = true;
      if (program) {
        uint32_t glyph = encoding->GetGlyph(code);
        if (vertical) glyph = program->GetVerticalGlyph(static_cast<uint16_t>(glyph));
        double vx = 0, vy = 0;
        // Gives the offset between the glyph's usual origin and the one used for vertical writing.
        // It is subtracted in both the outline and the invisible glyph, which keeps the two on top
        // of each other.
        if (vertical) metrics->GetPositionVector(code, vx, vy);
        if (renderMode != 3) {
          // Maps to user space and leaves out the ctm, which the element's transform adds later.
          // The same geometry can so serve as a clip, and the pen is applied in user space.
          builder->SetMatrix(
              tq_matrix(size * horizontalScale, 0, 0, size, -vx * size, -vy * size).Multiplied(textMatrix));
          program->BuildGlyph(glyph, builder.Get(), 0);
        }
        if (!part.empty()) {
          WString text;
          if (!encoding->GetUnicode(code, text, false) || text.empty()) text = u" ";
          WString unicode;
          AppendUnicode(unicode, text);
          CTextBuffer index;
          if (unicode.size() > 1) {
            index.AppendChar(u'(');
            index.AppendNumber(static_cast<double>(unicode.size()), false);
            index.Append(u":1)", false);
          }
          index.AppendNumber(glyph, false);
          importer.RelateOnce(part);
          IGlyphsItem* run = importer.Canvas()->AddGlyphs();
          run->SetText(unicode.c_str(), index.GetText());
          run->SetOrigin(0, 0);
          run->SetFont(OPC::OpcWide(part.c_str()).c_str(), std::fabs(size), 0, false, 0);
          const tq_matrix placement =
              tq_matrix(horizontalScale, 0, 0, size < 0 ? 1 : -1, -vx * size, -vy * size)
                  .Multiplied(textMatrix)
                  .Multiplied(importer.State().ctm);
          run->SetRenderTransform(importer.ElementTransform(placement));
          ColorRecord none{};
          none.tag = ColorTagN;
          none.count = 4;
          run->GetFillBrush()->SetColor(none, nullptr, 0);
        }
      }
      const double width = Finite(metrics->GetWidth(code), 0);
      const double advance = (width * size + charSpacing + (space ? wordSpacing : 0)) * scale;
      if (std::isfinite(advance))
        textMatrix = (vertical ? tq_matrix::MakeTranslate(0, advance) : tq_matrix::MakeTranslate(advance, 0))
                         .Multiplied(textMatrix);
    }
    // A piece that showed no glyph has not used its adjustment yet; this is how the numbers at the
    // end of a TJ array move the pen.
    if (!moved && pending != 0) {
      const double move = size * pending * scale;
      if (std::isfinite(move))
        textMatrix = (vertical ? tq_matrix::MakeTranslate(0, move) : tq_matrix::MakeTranslate(move, 0))
                         .Multiplied(textMatrix);
    }
  }
  if (geometry->IsEmpty() || renderMode == 3) return;
  CPDFState& state = importer.State();
  // Modes 4 to 6 paint like 0 to 2 and clip as well: mode 6 fills, strokes and then adds the
  // geometry to the clip.
  const bool fill = renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6;
  const bool stroke = renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6;
  if (fill || stroke || renderMode == 7) {
    IPathItem* item = importer.Canvas()->AddPath();
    item->SetData(geometry.Get());
    double fillOpacity = 1, strokeOpacity = 1;
    if (fill) importer.PaintBrush(item->GetFillBrush(), state.fill, fillOpacity);
    if (stroke) {
      importer.PaintBrush(item->GetStrokeBrush(), state.stroke, strokeOpacity);
      importer.ApplyStrokeStyle(item);
    }
    item->SetRenderTransform(importer.ElementTransform(state.ctm));
    // The element has a single opacity for both paints, and the lower one is used: fill 0.5 with
    // stroke 1 gives 0.5. A paint that is not used stays at 1 and has no say.
    item->SetOpacity(std::min(fillOpacity, strokeOpacity));
  }
  if (renderMode >= 4 && renderMode <= 7) importer.PushClip(geometry.Get());
}

void CTextState::ShowType3(CPDFPageImporter& importer, const Piece* pieces, uint32_t count) {
  PDF::IFontEncoding* encoding = m_font->GetEncoding();
  PDF::IGlyphMetrics* metrics = m_font->GetGlyphMetrics();
  if (!encoding || !metrics) return;
  PDF::IDictionary* font = m_font->GetDictionary();
  ISmartPtr<IFontFile> program;
  try {
    m_font->GetFontFile(program, false, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    program = nullptr;
  }
  // The format is checked before the cast. With any other program glyphs is null, and the text
  // only advances.
  auto* glyphs = program && program->GetFormat() == FontFormatType3
                     ? static_cast<PDF::IType3Glyphs*>(program.Get())
                     : nullptr;
  // Used when the font has no matrix of at least six entries: 1000 glyph units to one unit of text
  // space.
  tq_matrix fontMatrix(0.001, 0, 0, 0.001, 0, 0);
  if (PDF::IArray* m = font ? font->GetArray("FontMatrix") : nullptr; m && m->GetCount() >= 6) {
    double v[6];
    for (uint32_t i = 0; i < 6; ++i) {
      PDF::INumeric* n = m->GetNumericAt(i);
      v[i] = n ? Finite(n->GetReal(), 0) : 0;
    }
    fontMatrix = tq_matrix(v);
  }
  tq_rect box(0, 0, 0, 0);
  if (PDF::IArray* b = font ? font->GetArray("FontBBox") : nullptr; b && b->GetCount() >= 4) {
    double v[4];
    for (uint32_t i = 0; i < 4; ++i) {
      PDF::INumeric* n = b->GetNumericAt(i);
      v[i] = n ? Finite(n->GetReal(), 0) : 0;
    }
    // The corners may come in any order: 10 700 0 -200 becomes a box at (0, -200), 10 wide and 900
    // high.
    box = tq_rect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1]));
  }
  PDF::IResources* fontResources = nullptr;
  if (PDF::IDictionary* own = font ? font->GetDictionary("Resources") : nullptr)
    fontResources = PDF::CContentResources::FromDictionary(own, font);
  // A glyph that shows its own font again is left out while the font is in use.
  CImportCache* cache = importer.Cache();
  // Only the call that entered the font may release it. A nested call gets false and must leave
  // the mark to the outer one; the destructor does the release, so an exception cannot leave the
  // font marked.
  const bool entered = cache->Enter(font);
  struct Leave {
    CImportCache* cache;
    const void* font;
    bool entered;
    ~Leave() {
      if (entered) cache->Leave(font);
    }
  } leave{cache, font, entered};
  const double size = fontSize;
  for (uint32_t i = 0; i < count; ++i) {
    double pending = -pieces[i].adjustment * 0.001;
    // Applied at once rather than kept for a glyph, so an empty string at the end of an array
    // needs no special case here.
    textMatrix =
        tq_matrix::MakeTranslate(Finite(size * pending * horizontalScale, 0), 0).Multiplied(textMatrix);
    const auto* cursor = reinterpret_cast<const uint8_t*>(pieces[i].bytes.data());
    const uint8_t* end = cursor + pieces[i].bytes.size();
    while (cursor && cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = encoding->NextCode(cursor, end, code);
      if (!next) break;
      const bool space = next - cursor == 1 && code == 32;
      cursor = next;
      // A null procedure skips the drawing, but the advance below is still made, so the glyphs
      // that follow keep their places.
      PDF::IStreamObject* procedure =
          glyphs && entered && renderMode != 3 && renderMode != 7 ? glyphs->GetCharProc(code) : nullptr;
      if (procedure && box.width > 0 && box.height > 0) {
        CPDFState& state = importer.State();
        // From glyph space through the font matrix, size and rise, the text matrix and the ctm.
        // With the default font matrix, size 12 and no scaling, a box 1000 wide covers 12 units of
        // text space.
        const tq_matrix glyphMatrix =
            fontMatrix.Multiplied(tq_matrix(size * horizontalScale, 0, 0, size, 0, rise))
                .Multiplied(textMatrix)
                .Multiplied(state.ctm);
        ICanvas* canvas = importer.Canvas();
        ISmartPtr<IPath> geometry = canvas->NewGeometry();
        // The rectangle is the font's box in glyph space and the brush supplies the picture, so
        // marks outside the box do not show.
        geometry->AddRectFigure(box);
        IPathItem* item = canvas->AddPath();
        item->SetData(geometry.Get());
        item->SetRenderTransform(importer.ElementTransform(glyphMatrix));
        PDF::IResources* resources = nullptr;
        if (PDF::IDictionary* own = procedure->GetDictionary("Resources"))
          resources = PDF::CContentResources::FromDictionary(own, procedure);
        // The procedure's own resources come first, then those of the font.
        if (!resources) resources = fontResources;
        importer.GlyphBrush(item->GetFillBrush(), procedure, resources, box);
      }
      const double width = Finite(metrics->GetWidth(code), 0);
      const double advance = (width * size + charSpacing + (space ? wordSpacing : 0)) * horizontalScale;
      if (std::isfinite(advance)) textMatrix = tq_matrix::MakeTranslate(advance, 0).Multiplied(textMatrix);
    }
  }
}

}  // namespace TQ::XPS::Import
