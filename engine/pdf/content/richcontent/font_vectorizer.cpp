/*
 * Rewrites PDF content so that text in selected fonts becomes path operators, or form draws for
 * Type 3 glyphs, while other text stays text. ConvertContentTextToOutlines looks for a selected
 * font in the resources, walks the operators with CFontVectorizer, then lets CCompositeVectorizer
 * go into nested forms, glyph procedures, soft masks and tiling patterns. The walk follows the
 * text state and position itself, because dropped operators no longer move the written position.
 * One OutlineConversion is shared throughout and records which fonts were converted under which
 * resources. CFontRemover reads that record and then clears it, so it has to run after the last
 * conversion.
 */
#include "engine/pdf/content/richcontent/font_vectorizer.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// A dictionary or the dictionary of a stream.
IDictionary* AnyDictionary(IObject* object) {
  // The stream test comes first so that a form or tiling pattern is returned as its own
  // dictionary, which ConvertForm can turn back into the stream. Null when the object is neither.
  if (IStreamObject* stream = AsStream(object)) return stream;
  return AsDictionary(object);
}

bool IsIdentity(const tq_matrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

// Exact comparison is enough here: a difference by rounding only makes the writer place the text
// with an absolute Tm instead of a relative move.
bool SameMatrix(const tq_matrix& x, const tq_matrix& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
}

// Operators a text object may hold besides the text operators themselves.
bool AllowedInText(int32_t id) {
  // The operators that place and show text are missing from this list because Run treats them
  // separately. Anything else not listed, such as q, cm, Do or a path operator, makes Run end the
  // open text object first.
  switch (id) {
    case OpId_CS:
    case OpId_cs:
    case OpId_SC:
    case OpId_SCN:
    case OpId_scn:
    case OpId_G:
    case OpId_g:
    case OpId_RG:
    case OpId_rg:
    case OpId_K:
    case OpId_k:
    case OpId_gs:
    case OpId_w:
    case OpId_J:
    case OpId_j:
    case OpId_M:
    case OpId_d:
    case OpId_ri:
    case OpId_i:
    case OpId_BDC:
    case OpId_BMC:
    case OpId_EMC:
    case OpId_MP:
    case OpId_DP:
    case OpId_BX:
    case OpId_EX:
    case OpId_Tc:
    case OpId_Tw:
    case OpId_Tz:
    case OpId_TL:
    case OpId_Tf:
    case OpId_Tr:
    case OpId_Ts:
      return true;
    default:
      return false;
  }
}

// A glyph outline in em units: kind 'm', 'l', 'c' or 'h' with up to three points.
struct Segment {
  // 'm' and 'l' use the first point only, 'c' uses all three with the end point last, and 'h' uses
  // none.
  char kind;
  double p[6];
};
using Outline = std::vector<Segment>;

// Collects one glyph into an Outline owned by the caller, which has to outlive the recorder. The
// current point is tracked only because QuadTo needs the start of its curve.
class COutlineRecorder final : public CRefCounter<IGlyphBuilder> {
 public:
  explicit COutlineRecorder(Outline& outline) : m_outline(outline) {}
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override {
    m_outline.push_back({'m', {x, y, 0, 0, 0, 0}});
    m_x = x;
    m_y = y;
  }
  void LineTo(double x, double y) override {
    m_outline.push_back({'l', {x, y, 0, 0, 0, 0}});
    m_x = x;
    m_y = y;
  }
  // From (0,0) with control point (3,3) to (6,0), the cubic gets the control points (2,2) and
  // (4,2).
  void QuadTo(double cx, double cy, double x, double y) override {
    // The cubic with the same curve: control points two thirds of the way to the quadratic one.
    m_outline.push_back({'c',
                         {m_x + 2 * (cx - m_x) / 3, m_y + 2 * (cy - m_y) / 3, x + 2 * (cx - x) / 3,
                          y + 2 * (cy - y) / 3, x, y}});
    m_x = x;
    m_y = y;
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    m_outline.push_back({'c', {x1, y1, x2, y2, x3, y3}});
    m_x = x3;
    m_y = y3;
  }
  // Stroked text needs its contours closed.
  void ClosePath() override { m_outline.push_back({'h', {}}); }
  void EndGlyph() override {}

 private:
  Outline& m_outline;
  double m_x = 0;
  double m_y = 0;
};

// The text part of one q level.
struct OutlineTextState {
  TextGState text;
  // Text of the font becomes outlines.
  bool convert = false;
};

// Converts one content stream: text operators of selected fonts become paths written where the
// text stood, outside any text object; the text that stays is placed as before.
class CFontVectorizer {
 public:
  CFontVectorizer(OutlineConversion& conversion, IResources* resources, CContentStream& content)
      : m_conversion(conversion),
        m_resources(resources),
        m_resourcesDictionary(resources->GetDictionary()),
        m_content(content),
        m_out(&content),
        m_clip(&content) {
    // The base state is never popped, so State() has an element to return from here on.
    m_states.emplace_back();
  }

  // True when the content changed.
  bool Run();

 private:
  OutlineTextState& State() { return m_states.back(); }
  void SetFont(CFont* font, double size, std::string_view name);
  void Emit(IOperator* op) { m_out.AddOperator(op); }
  // Opens a text object for text that stays, placed where the text state stands.
  void OpenText();
  void CloseText();
  void NextLine(double tx, double ty);
  void Positioned(IOperator* op);
  void KeepShow(IOperator* op);
  void Advance(uint32_t code, bool space);
  void AdvanceString(const COperandText& text);
  void AdvanceArray(const COperandArray* array, bool draw);
  void DrawString(const COperandText& text);
  bool GlyphMatrix(uint32_t code, tq_matrix& glyph);
  // Points through `glyph`, times `scale` (then rounded) when that is not 1.
  void DrawOutline(const Outline& outline, const tq_matrix& glyph, double scale, CContentStream& target);
  const Outline* GlyphOutline(IFontFile* program, uint16_t glyph);
  AString ProcedureName(IStreamObject* procedure);
  void FinishClip();

  OutlineConversion& m_conversion;
  IResources* m_resources;
  IDictionary* m_resourcesDictionary;
  CContentStream& m_content;
  // The replacement content gathers here during the walk. The stream's own operators are left
  // alone until Run has reached the end.
  CContentImporter m_out;
  // Clip outlines of the current text object, written at its end.
  CContentImporter m_clip;
  // Render mode (4 to 7) of the clip text waiting in m_clip, or -1 when no clip outline is
  // waiting.
  int32_t m_clipMode = -1;
  std::vector<OutlineTextState> m_states;
  // Saves beyond kMaxSavedStates, counted so that their Q operators do not pop a state that
  // belongs to an outer level.
  uint64_t m_uncountedSaves = 0;
  // Where the next glyph lands, followed for converted and kept text alike. Neither matrix is part
  // of the saved states, so q and Q leave them as they are.
  tq_matrix m_textMatrix;
  // Start of the current line. Td, TD, T* and the quote operators move from here and not from the
  // end of the text shown.
  tq_matrix m_lineMatrix;
  bool m_inText = false;
  bool m_textOpen = false;
  // The open text object's line matrix differs from the one followed here.
  bool m_lineMoved = false;
  bool m_changed = false;
  // Outlines in em units, free of size and position, so that a glyph is built once and reused at
  // every size it is shown in.
  std::map<std::pair<IFontFile*, uint16_t>, Outline> m_outlines;
  // Holds the font programs for the whole walk; m_outlines uses their addresses as keys.
  std::map<CFont*, ISmartPtr<IFontFile>> m_programs;
  std::map<IStreamObject*, AString> m_procedures;
};

constexpr size_t kMaxSavedStates = 4096;

// Text set without a known font is not converted: with a null font there is nothing to take
// outlines from, and its operators are passed on.
void CFontVectorizer::SetFont(CFont* font, double size, std::string_view name) {
  OutlineTextState& state = State();
  state.text.SetFont(name, font, size);
  state.convert = font && m_conversion.ShouldConvert(m_resourcesDictionary, font);
}

void CFontVectorizer::OpenText() {
  if (m_textOpen) return;
  m_out.AddOp_BT();
  m_textOpen = true;
  m_lineMoved = false;
  // BT already sets both matrices to identity, so a Tm would add nothing.
  if (IsIdentity(m_textMatrix) && IsIdentity(m_lineMatrix)) return;
  if (IsFinite(m_textMatrix)) m_out.AddOp_Tm(m_textMatrix);
  // The Tm just written set the line start to the text position too. If converted text of width 50
  // began at 100 700, the object now starts at 150 700 while the real line still starts at 100, so
  // a relative move written as it is would land 50 units too far right.
  m_lineMoved = !SameMatrix(m_textMatrix, m_lineMatrix);
}

void CFontVectorizer::CloseText() {
  if (!m_textOpen) return;
  m_out.AddOp_ET();
  m_textOpen = false;
}

// Moves from the line start and drops any advance made on the line: after text shown from 100 700,
// a Td of 0 -12 leads to 100 688 however wide that text was.
void CFontVectorizer::NextLine(double tx, double ty) {
  m_lineMatrix.Translate(tx, ty, false);
  m_textMatrix = m_lineMatrix;
}

// Td, TD, T* and Tm: followed here, written as they are while the open text object agrees, as
// an absolute Tm when it does not, and not at all while no text object is open (the next one
// starts with the place).
void CFontVectorizer::Positioned(IOperator* op) {
  OutlineTextState& state = State();
  switch (op->GetType()) {
    case OpId_Td: {
      const auto* td = static_cast<Operator_Td*>(op);
      NextLine(td->tx, td->ty);
      break;
    }
    case OpId_TD: {
      const auto* td = static_cast<Operator_TD*>(op);
      state.text.leading = -td->ty;
      NextLine(td->tx, td->ty);
      // The leading is part of the graphics state, text object or not.
      if (!m_textOpen || m_lineMoved) m_out.AddOp_TL(state.text.leading);
      break;
    }
    case OpId_T_a:
      NextLine(0, -state.text.leading);
      break;
    case OpId_Tm: {
      const auto* tm = static_cast<Operator_Tm*>(op);
      m_textMatrix = tq_matrix(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      m_lineMatrix = m_textMatrix;
      // Tm is absolute, so it puts the written object and the followed matrices in agreement
      // again, whatever their difference was.
      if (m_textOpen) {
        Emit(op);
        m_lineMoved = false;
      }
      return;
    }
    default:
      return;
  }
  if (!m_textOpen) return;
  if (!m_lineMoved) {
    Emit(op);
  } else if (IsFinite(m_lineMatrix)) {
    // The followed place is written in full, since the relative operator would start from the
    // wrong line. After this the relative moves can be passed on again.
    m_out.AddOp_Tm(m_lineMatrix);
    m_lineMoved = false;
  }
}

// Writes a show operator whose font is not converted and then advances the followed position by
// its width, so that converted text after it starts in the right place. Tj and TJ pass unchanged;
// a quote operator can do so only while the open text object stands on the same line as the one
// followed.
void CFontVectorizer::KeepShow(IOperator* op) {
  const bool fresh = !m_textOpen;
  OutlineTextState& state = State();
  switch (op->GetType()) {
    case OpId_q_1:
    case OpId_q_2: {
      if (op->GetType() == OpId_q_2) {
        const auto* quote = static_cast<Operator_q_2*>(op);
        state.text.wordSpacing = quote->aw;
        state.text.charSpacing = quote->ac;
      }
      const COperandText& text = op->GetType() == OpId_q_1 ? static_cast<Operator_q_1*>(op)->text
                                                           : static_cast<Operator_q_2*>(op)->text;
      if (fresh || m_lineMoved) {
        // The line move is made here; the text object then shows the string where it lands.
        NextLine(0, -state.text.leading);
        // The double quote operator is replaced by a Tj here, which sets no spacing. Both values
        // stay in force after the string, so they are written as operators of their own.
        if (op->GetType() == OpId_q_2) {
          m_out.AddOp_Tw(state.text.wordSpacing);
          m_out.AddOp_Tc(state.text.charSpacing);
        }
        OpenText();
        // OpenText does nothing for an object that was already open, so that object is moved to
        // the new line here. A newly opened one already stands there, and m_lineMoved is then
        // false.
        if (m_lineMoved && IsFinite(m_lineMatrix)) m_out.AddOp_Tm(m_lineMatrix);
        m_lineMoved = false;
        m_out.AddOp_Tj(NameOf(text));
      } else {
        NextLine(0, -state.text.leading);
        Emit(op);
      }
      AdvanceString(text);
      return;
    }
    case OpId_Tj:
      OpenText();
      Emit(op);
      AdvanceString(static_cast<Operator_Tj*>(op)->text);
      return;
    case OpId_TJ:
      OpenText();
      Emit(op);
      AdvanceArray(static_cast<Operator_TJ*>(op)->array, false);
      return;
    default:
      return;
  }
}

// Moves the text position past one glyph. With size 10, width 0.5, character spacing 1 and Tz 50,
// the move is (1 + 10 * 0.5) * 0.5 = 3 units. The horizontal scale covers the spacing too, but has
// no part in vertical writing. A result that is not finite is skipped, as it would spoil the
// matrix for the rest of the text object.
void CFontVectorizer::Advance(uint32_t code, bool space) {
  const TextGState& state = State().text;
  const double width = state.metrics ? state.metrics->GetWidth(code) : 0;
  const double advance = state.charSpacing + (space ? state.wordSpacing : 0) + state.fontSize * width;
  if (!std::isfinite(advance)) return;
  if (state.vertical) {
    m_textMatrix.Translate(0, advance, false);
  } else {
    m_textMatrix.Translate(advance * state.horizontalScale, 0, false);
  }
}

void CFontVectorizer::AdvanceString(const COperandText& text) {
  IFontEncoding* encoding = State().text.encoding;
  if (!encoding || !text.bytes) return;
  const auto* cursor = reinterpret_cast<const uint8_t*>(text.bytes);
  const uint8_t* end = cursor + text.length;
  while (cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = encoding->NextCode(cursor, end, code);
    // A decoder that fails or makes no progress ends the string; without this the loop could run
    // forever on broken input.
    if (!next || next <= cursor) break;
    // Word spacing belongs to the single-byte code 32 only. A two-byte code with the value 32 gets
    // none.
    Advance(code, next - cursor == 1 && code == 32);
    cursor = next;
  }
}

// Walks the array of a TJ: numbers shift the position, strings are drawn or, for text that stays,
// only measured. `draw` is false when the operator itself has been written already.
void CFontVectorizer::AdvanceArray(const COperandArray* array, bool draw) {
  if (!array) return;
  for (const COperandValue value : *array) {
    if (value.kind == OperandNumber) {
      const TextGState& state = State().text;
      // Adjustments are thousandths of the font size and count against the writing direction: at
      // size 10 and Tz 100, the number 120 moves the text 1.2 units to the left.
      double k = -0.001 * state.fontSize;
      if (!state.vertical) k *= state.horizontalScale;
      const double shift = k * value.number;
      if (!std::isfinite(shift)) continue;
      if (state.vertical) {
        m_textMatrix.Translate(0, shift, false);
      } else {
        m_textMatrix.Translate(shift, 0, false);
      }
    } else if (value.kind == OperandString) {
      if (draw) {
        DrawString(value.text);
      } else {
        AdvanceString(value.text);
      }
    }
  }
}

// Builds the map from glyph space to user space, with the size, Tz and rise applied before the
// text matrix. Size 12 at 100 700 without rise takes the em point (0.5, 0.7) to (106, 708.4). A
// false result means only that this glyph is not drawn; the caller still advances past it.
bool CFontVectorizer::GlyphMatrix(uint32_t code, tq_matrix& glyph) {
  const TextGState& state = State().text;
  glyph = tq_matrix(state.fontSize * state.horizontalScale, 0, 0, state.fontSize, 0, state.rise);
  // Type 3 procedures use their own units, so the font matrix has to bring them to em units before
  // the size is applied.
  if (state.type3) glyph = state.type3Matrix.Multiplied(glyph);
  glyph = glyph.Multiplied(m_textMatrix);
  if (state.vertical && state.metrics) {
    // In vertical writing the text position marks the glyph's vertical origin. The position vector
    // leads from the horizontal origin, on which the outline is built, to that point, so it is
    // taken off.
    double vx = 0, vy = 0;
    state.metrics->GetPositionVector(code, vx, vy);
    if (std::isfinite(vx) && std::isfinite(vy)) glyph.Translate(-vx, -vy, false);
  }
  // The slant comes first in the chain, in the glyph's own space: a point at height 1 moves 0.3 to
  // the right, and points on the baseline stay in place.
  if (state.syntheticOblique) glyph = tq_matrix(1, 0, 0.3f, 1, 0, 0).Multiplied(glyph);
  // A glyph squeezed to nothing (size 0, Tz 0, a collapsed Tm) shows nothing.
  const double determinant = glyph.a * glyph.d - glyph.b * glyph.c;
  return IsFinite(glyph) && determinant != 0 && std::isfinite(determinant);
}

const Outline* CFontVectorizer::GlyphOutline(IFontFile* program, uint16_t glyph) {
  const auto key = std::make_pair(program, glyph);
  auto found = m_outlines.find(key);
  if (found == m_outlines.end()) {
    Outline outline;
    COutlineRecorder recorder(outline);
    // A glyph that cannot be built is kept as an empty outline, so it is not tried again and
    // DrawString draws nothing for it.
    if (!program->BuildGlyph(glyph, &recorder, 0)) outline.clear();
    found = m_outlines.emplace(key, std::move(outline)).first;
  }
  // Map entries do not move when others are added, so the pointer stays valid for as long as the
  // vectorizer lives.
  return &found->second;
}

void CFontVectorizer::DrawOutline(const Outline& outline, const tq_matrix& glyph, double scale,
                                  CContentStream& target) {
  // Scaled points are written as whole numbers: a hundredth of a unit is finer than any device
  // needs, and the content stays a fraction of the size.
  auto x = [&](double px, double py) {
    const double v = (glyph.a * px + glyph.c * py + glyph.e) * scale;
    return scale != 1 ? std::nearbyint(v) : v;
  };
  auto y = [&](double px, double py) {
    const double v = (glyph.b * px + glyph.d * py + glyph.f) * scale;
    return scale != 1 ? std::nearbyint(v) : v;
  };
  for (const Segment& s : outline) {
    switch (s.kind) {
      case 'm':
        target.AddOp_m(x(s.p[0], s.p[1]), y(s.p[0], s.p[1]));
        break;
      case 'l':
        target.AddOp_l(x(s.p[0], s.p[1]), y(s.p[0], s.p[1]));
        break;
      case 'c':
        target.AddOp_c(x(s.p[0], s.p[1]), y(s.p[0], s.p[1]), x(s.p[2], s.p[3]), y(s.p[2], s.p[3]),
                       x(s.p[4], s.p[5]), y(s.p[4], s.p[5]));
        break;
      default:
        target.AddOp_h();
        break;
    }
  }
}

// Makes a Type 3 glyph procedure usable as a form XObject and returns its resource name. The
// procedure stream itself is changed, but only entries it lacks are filled in. It reads the font
// from the current state, so it has to be called while that Type 3 font is set.
AString CFontVectorizer::ProcedureName(IStreamObject* procedure) {
  if (auto found = m_procedures.find(procedure); found != m_procedures.end()) return found->second;
  // The procedure is drawn as a form: it needs the form entries, its glyph box and the font's
  // resources.
  IObjectFactory* factory = procedure->GetObjectFactory();
  CFont* font = static_cast<CFont*>(State().text.font);
  IDictionary* fontDictionary = font->GetDictionary();
  if (!procedure->GetName("Subtype")) procedure->Set("Subtype", factory->CreateName("Form", true, false));
  if (!procedure->Get("BBox")) {
    double box[4] = {0, 0, 0, 0};
    // Too few values leave the box at zero, and a value that is missing or not finite counts as 0.
    // A box without width or height is then replaced below, since it would clip the glyph away.
    if (IArray* values = fontDictionary->GetArray("FontBBox"); values && values->GetCount() >= 4) {
      for (uint32_t i = 0; i < 4; ++i)
        if (INumeric* n = values->GetNumericAt(i)) box[i] = std::isfinite(n->GetReal()) ? n->GetReal() : 0;
    }
    if (box[0] == box[2] || box[1] == box[3]) {
      // Fonts often declare no box: ten ems around the origin hold any sensible glyph.
      const tq_matrix& m = State().text.type3Matrix;
      const double scale = std::max(std::fabs(m.a), std::fabs(m.d));
      // With a font matrix of 0.001 the box reaches 10000 units each way, with 0.01 it reaches
      // 1000. A matrix whose a and d are both 0 gives no scale, and 10000 is used.
      const double extent = scale > 0 && std::isfinite(10 / scale) ? 10 / scale : 10000;
      box[0] = box[1] = -extent;
      box[2] = box[3] = extent;
    }
    IArray* array = factory->CreateArray(false);
    for (double v : box) array->Add(factory->CreateNumeric(v, true, false));
    procedure->Set("BBox", array);
  }
  if (!procedure->Get("Resources")) {
    if (IObject* resources = fontDictionary->Get("Resources"))
      procedure->Set("Resources", resources->Clone(factory, nullptr));
  }
  // A procedure that is already listed among the XObjects keeps its name and is not added a second
  // time.
  AString name = m_resources->GetResourceName(ResourceXObject, procedure);
  if (name.empty()) {
    int32_t counter = 1;
    name = m_resources->AddResource(ResourceXObject, procedure, counter);
  }
  m_procedures.emplace(procedure, name);
  return name;
}

void CFontVectorizer::DrawString(const COperandText& text) {
  CloseText();
  // Set before the early returns: the caller does not write the show operator, so the content
  // differs even when nothing is drawn.
  m_changed = true;
  OutlineTextState& state = State();
  CFont* font = static_cast<CFont*>(state.text.font);
  IFontEncoding* encoding = state.text.encoding;
  if (!font || !encoding || !text.bytes) return;
  ISmartPtr<IFontFile>& program = m_programs[font];
  if (!program) {
    try {
      font->GetFontFile(program, true, false);
    } catch (const CException& e) {
      // This one error stops the whole conversion. After the others the font counts as having no
      // program.
      if (e.GetCode() == ErrorNotImplemented) throw;
      program = nullptr;
    }
  }
  const int32_t mode = state.text.renderMode;
  // Invisible text and fonts without a program leave nothing to draw; the place still moves.
  if (mode == 3 || !program) {
    AdvanceString(text);
    return;
  }
  const bool clip = mode >= 4 && mode <= 7;
  // Decided once for the string, so form draws and outlines are never mixed in it, and no q, cm or
  // Do can fall into a path that is still being built.
  const bool type3 = program->GetFormat() == FontFormatType3;
  // Filled outlines are written in hundredths of a unit inside q … Q; strokes (whose width and
  // dashes the scale would change) and clips (which must outlast a Q) in units.
  const double scale = mode == 0 ? 100 : 1;
  bool painted = false;
  const auto* cursor = reinterpret_cast<const uint8_t*>(text.bytes);
  const uint8_t* end = cursor + text.length;
  while (cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = encoding->NextCode(cursor, end, code);
    if (!next || next <= cursor) break;
    tq_matrix glyph;
    if (GlyphMatrix(code, glyph)) {
      if (type3) {
        // Glyph procedures cannot join a clip; they are drawn as forms in place.
        IStreamObject* procedure =
            clip ? nullptr : static_cast<IType3Glyphs*>(program.Get())->GetCharProc(code);
        if (procedure) {
          const AString name = ProcedureName(procedure);
          m_out.AddOp_q();
          m_out.AddOp_cm(glyph);
          m_out.AddOp_Do(std::string_view(name.data(), name.size()));
          m_out.AddOp_Q();
        }
      } else if (const Outline* outline = GlyphOutline(program.Get(), encoding->GetGlyph(code));
                 outline && !outline->empty() &&
                 IsFinite(glyph.Multiplied(tq_matrix(scale, 0, 0, scale, 0, 0)))) {
        // The scaled q and cm are opened only with the first glyph that has an outline, so a
        // string of spaces writes nothing. At scale 100 the point (106, 708.4) is written as 10600
        // 70840 under a cm of 0.01.
        if (!painted && scale != 1) {
          m_out.AddOp_q();
          m_out.AddOp_cm6(1 / scale, 0, 0, 1 / scale, 0, 0);
        }
        DrawOutline(*outline, glyph, scale, clip ? m_clip : m_out);
        painted = true;
      }
    }
    Advance(code, next - cursor == 1 && code == 32);
    cursor = next;
  }
  // From here on `painted` also tells that the q of the scaled case was written, so the Q at the
  // end has its partner.
  if (!painted) return;
  // Clip outlines are neither painted nor clipped yet; they wait in m_clip until FinishClip, since
  // a text clip takes effect at the end of its text object.
  if (clip) {
    m_clipMode = mode;
    return;
  }
  // The glyphs of the string form one path, painted by a single operator.
  switch (mode) {
    case 1:
      m_out.AddOp_S();
      break;
    case 2:
      m_out.AddOp_B();
      break;
    default:
      m_out.AddOp_f();
      break;
  }
  if (scale != 1) m_out.AddOp_Q();
}

// Writes the clip path gathered in the text object, outside any text object. W only marks the
// path, and the painting operator after it makes the clip take effect, so that order must stay.
// Mode 7 paints nothing and ends the path with n.
void CFontVectorizer::FinishClip() {
  if (m_clipMode < 0) return;
  m_clip.Insert(m_out, false, true);
  m_out.AddOp_W();
  switch (m_clipMode) {
    case 4:
      m_out.AddOp_f();
      break;
    case 5:
      m_out.AddOp_S();
      break;
    case 6:
      m_out.AddOp_B();
      break;
    default:
      m_out.AddOp_n();
      break;
  }
  m_clipMode = -1;
}

// Walks the operators once, following the state and writing each one, a replacement or nothing to
// m_out. The stream is exchanged only after the whole walk, so an exception on the way leaves its
// operator list as it was.
bool CFontVectorizer::Run() {
  tq_array<IOperator*>* operators = m_content.GetOperators();
  for (IOperator* op : *operators) {
    const int32_t id = op->GetType();
    // Whatever a text object may not hold ends the one written so far. Marked content ends it
    // too: text objects written here open and close inside marked content, never across it.
    if (m_textOpen && (id == OpId_BDC || id == OpId_BMC || id == OpId_EMC)) CloseText();
    if (m_textOpen && !AllowedInText(id)) {
      // These decide for themselves whether the open text object can go on, and ET closes it in
      // its own case below. Everything else ends it here, a second BT included.
      switch (id) {
        case OpId_Td:
        case OpId_TD:
        case OpId_T_a:
        case OpId_Tm:
        case OpId_Tj:
        case OpId_TJ:
        case OpId_q_1:
        case OpId_q_2:
        case OpId_ET:
          break;
        default:
          CloseText();
          break;
      }
    }
    switch (id) {
      case OpId_q:
        // The base state and 4095 saves fill the stack. After 4100 q operators five are only
        // counted, and the first five Q operators lower that count before any state is popped.
        if (m_states.size() >= kMaxSavedStates) {
          ++m_uncountedSaves;
        } else {
          m_states.push_back(m_states.back());
        }
        Emit(op);
        break;
      case OpId_Q:
        // An extra Q leaves the base state alone.
        if (m_uncountedSaves) {
          --m_uncountedSaves;
        } else if (m_states.size() > 1) {
          m_states.pop_back();
        }
        Emit(op);
        break;
      // BT is not copied. OpenText writes one when text that stays needs it, so a text object that
      // is converted whole leaves no empty BT and ET behind.
      case OpId_BT:
        FinishClip();
        m_textMatrix = tq_matrix();
        m_lineMatrix = tq_matrix();
        m_inText = true;
        m_textOpen = false;
        m_lineMoved = false;
        break;
      case OpId_ET:
        // An ET without its BT is left out.
        CloseText();
        FinishClip();
        m_inText = false;
        break;
      case OpId_Tc:
        // This and the other text state operators are written even while text is being converted,
        // because their values stay in force for later text that is kept.
        State().text.charSpacing = static_cast<Operator_Tc*>(op)->charSpacing;
        Emit(op);
        break;
      case OpId_Tw:
        State().text.wordSpacing = static_cast<Operator_Tw*>(op)->wordSpacing;
        Emit(op);
        break;
      case OpId_TL:
        State().text.leading = static_cast<Operator_TL*>(op)->leading;
        Emit(op);
        break;
      case OpId_Ts:
        State().text.rise = static_cast<Operator_Ts*>(op)->rise;
        Emit(op);
        break;
      case OpId_Tz:
        // Tz is a percentage: 50 becomes the factor 0.5 that Advance and GlyphMatrix use.
        State().text.horizontalScale = static_cast<Operator_Tz*>(op)->horizontalScale / 100;
        Emit(op);
        break;
      case OpId_Tr:
        State().text.renderMode = static_cast<Operator_Tr*>(op)->renderMode;
        Emit(op);
        break;
      case OpId_Tf: {
        const auto* tf = static_cast<Operator_Tf*>(op);
        const std::string_view name = NameOf(tf->font);
        SetFont(m_resources->GetFont(name), tf->size, name);
        // The Tf of a converted font can be dropped because text that stays has a font of its own,
        // whose Tf was written when it was met.
        if (State().convert) {
          m_changed = true;
        } else {
          Emit(op);
        }
        break;
      }
      case OpId_gs: {
        Emit(op);
        IDictionary* parameters = AsDictionary(
            m_resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
        IArray* font = parameters ? parameters->GetArray("Font") : nullptr;
        // A Font entry in a graphics state holds the font and its size. Without both, the font set
        // before stays in force.
        if (!font || font->GetCount() < 2) break;
        IDictionary* dictionary = font->GetDictionaryAt(0);
        INumeric* size = font->GetNumericAt(1);
        SetFont(dictionary ? CFont::FromDictionary(dictionary) : nullptr,
                size && std::isfinite(size->GetReal()) ? size->GetReal() : 1, {});
        break;
      }
      case OpId_Td:
      case OpId_TD:
      case OpId_T_a:
      case OpId_Tm:
        Positioned(op);
        break;
      case OpId_Tj:
      case OpId_q_1:
      case OpId_q_2:
        if (!State().convert) {
          KeepShow(op);
          break;
        }
        // The quote operators are not written, so their parts are done here: the spacing is
        // written out for later text, and the line move is made before the string is drawn.
        if (id != OpId_Tj) {
          OutlineTextState& state = State();
          if (id == OpId_q_2) {
            const auto* quote = static_cast<Operator_q_2*>(op);
            state.text.wordSpacing = quote->aw;
            state.text.charSpacing = quote->ac;
            m_out.AddOp_Tw(quote->aw);
            m_out.AddOp_Tc(quote->ac);
          }
          NextLine(0, -state.text.leading);
        }
        DrawString(id == OpId_Tj    ? static_cast<Operator_Tj*>(op)->text
                   : id == OpId_q_1 ? static_cast<Operator_q_1*>(op)->text
                                    : static_cast<Operator_q_2*>(op)->text);
        break;
      case OpId_TJ:
        if (!State().convert) {
          KeepShow(op);
        } else {
          // Done here as well as in DrawString, because an array that holds only numbers or
          // nothing never gets there.
          CloseText();
          m_changed = true;
          AdvanceArray(static_cast<Operator_TJ*>(op)->array, true);
        }
        break;
      default:
        Emit(op);
        break;
    }
  }
  CloseText();
  FinishClip();
  // Without a change the gathered copy is discarded and the stream keeps its own operators.
  if (!m_changed) return false;
  operators->Clear();
  m_out.Insert(m_content, false, true);
  m_content.SetModified();
  return true;
}

}  // namespace

// Decides whether a font is converted and records a yes under these resources for CFontRemover.
// The font named in the conversion wins over everything; otherwise the mask decides, by where the
// program comes from or by the font kind, either match being enough. The candidate must not be
// null.
bool OutlineConversion::ShouldConvert(IDictionary* resources, CFont* candidate) {
  IDictionary* dictionary = candidate->GetDictionary();
  std::set<IDictionary*>& converted = fontsByResources[resources];
  if (converted.count(dictionary)) return true;
  bool convert = candidate == font;
  // The answer from the mask is the same under all resources, so it is kept by font dictionary and
  // the lookup by name is not repeated.
  if (auto known = decisions.find(dictionary); !convert && known != decisions.end()) {
    convert = known->second;
  } else if (!convert) {
    uint32_t category = OutlineEmbedded;
    if (!candidate->IsEmbedded()) {
      category = OutlineNotAvailable;
      try {
        WString family;
        uint32_t style = 0;
        const WString& name = candidate->GetNameText();
        if (!name.empty() &&
            CApp::Instance()->FindFontByPostScriptName(name.c_str(), family, style, false, false))
          category = OutlineSystemFont;
      } catch (const CException&) {
        category = OutlineNotAvailable;
      }
    }
    convert = (mask & category) != 0 || (mask & static_cast<uint32_t>(candidate->GetKind())) != 0;
    decisions.emplace(dictionary, convert);
  }
  if (convert) converted.insert(dictionary);
  return convert;
}

// Converts one content stream and, when asked for, what its resources lead to. The result speaks
// of this stream only: it can be false although a nested form was changed.
bool ConvertContentTextToOutlines(OutlineConversion& conversion, IContentStream* content,
                                  IResources* resources) {
  auto* stream = dynamic_cast<CContentStream*>(content);
  if (!stream || !resources || !resources->GetDictionary()) return false;
  bool changed = false;
  // Only content that shows a selected font needs the walk.
  bool found = false;
  if (IDictionary* fonts = resources->GetDictionary()->GetDictionary("Font")) {
    for (uint32_t i = 0; i < fonts->GetCount() && !found; ++i) {
      IDictionary* dictionary = AsDictionary(fonts->GetResolved(fonts->GetEntryAt(i)->first));
      CFont* font = dictionary ? CFont::FromDictionary(dictionary) : nullptr;
      found = font && conversion.ShouldConvert(resources->GetDictionary(), font);
    }
  }
  // A font can also be set through a graphics state, without being listed under Font.
  if (IDictionary* states = resources->GetDictionary()->GetDictionary("ExtGState"); states && !found) {
    for (uint32_t i = 0; i < states->GetCount() && !found; ++i) {
      IDictionary* state = AsDictionary(states->GetResolved(states->GetEntryAt(i)->first));
      IArray* font = state ? state->GetArray("Font") : nullptr;
      IDictionary* dictionary = font ? font->GetDictionaryAt(0) : nullptr;
      CFont* object = dictionary ? CFont::FromDictionary(dictionary) : nullptr;
      found = object && conversion.ShouldConvert(resources->GetDictionary(), object);
    }
  }
  if (found) {
    CFontVectorizer vectorizer(conversion, resources, *stream);
    try {
      changed = vectorizer.Run();
    } catch (...) {
      // The content stays as it was: so do the fonts it shows.
      conversion.fontsByResources.erase(resources->GetDictionary());
      throw;
    }
  }
  if (conversion.nested) CCompositeVectorizer(conversion).Run(resources->GetDictionary());
  return changed;
}

// True only the first time an object is met in the whole conversion, and false for null. Shared
// forms are therefore converted once, and resources that lead back to themselves come to an end.
bool CCompositeVectorizer::Visit(IObject* object) {
  return object && m_conversion.visited.insert(object).second;
}

// The depth is shared through the conversion and has to be lowered on both ways out, or later
// forms would reach the nesting limit too early.
void CCompositeVectorizer::ConvertForm(IDictionary* stream, IResources* fallback) {
  IStreamObject* form = AsStream(stream);
  if (!form || !Visit(form) || m_conversion.depth >= kMaxContentNesting) return;
  CXOForm* object = CXOForm::FromStream(form);
  if (!object) return;
  ++m_conversion.depth;
  try {
    // The surrounding resources are handed over only when the form has none of its own, so that
    // its font names are looked up where they are defined.
    object->ConvertTextToOutlinesWith(&m_conversion, object->GetResources(false) ? nullptr : fallback);
  } catch (...) {
    --m_conversion.depth;
    throw;
  }
  --m_conversion.depth;
}

void CCompositeVectorizer::Run(IDictionary* resources) {
  if (!resources || !Visit(resources) || m_conversion.depth >= kMaxContentNesting) return;
  IResources* set = GetContentResources(resources, nullptr);
  if (IDictionary* fonts = resources->GetDictionary("Font"); fonts && (m_conversion.mask & FontKindType3)) {
    for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
      IDictionary* font = AsDictionary(fonts->GetResolved(fonts->GetEntryAt(i)->first));
      IName* subtype = font ? font->GetName("Subtype") : nullptr;
      if (!subtype || subtype->GetValue() != "Type3" || !Visit(font)) continue;
      IDictionary* procedures = font->GetDictionary("CharProcs");
      IDictionary* own = font->GetDictionary("Resources");
      // Glyph procedures look up names in the resources of their font. A font without any falls
      // back to the set that lists it.
      IResources* procedureResources = own ? GetContentResources(own, nullptr) : set;
      for (uint32_t k = 0; procedures && k < procedures->GetCount(); ++k)
        ConvertForm(AnyDictionary(procedures->GetResolved(procedures->GetEntryAt(k)->first)),
                    procedureResources);
    }
  }
  if (IDictionary* xobjects = resources->GetDictionary("XObject")) {
    for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
      IDictionary* xobject = AnyDictionary(xobjects->GetResolved(xobjects->GetEntryAt(i)->first));
      IName* subtype = xobject ? xobject->GetName("Subtype") : nullptr;
      if (subtype && subtype->GetValue() == "Form") ConvertForm(xobject, set);
    }
  }
  if (IDictionary* states = resources->GetDictionary("ExtGState")) {
    for (uint32_t i = 0; i < states->GetCount(); ++i) {
      IDictionary* state = AsDictionary(states->GetResolved(states->GetEntryAt(i)->first));
      if (!state) continue;
      IObject* mask = state->GetResolved("SMask");
      // A soft mask given as a dictionary keeps its form under G. A name such as None is neither
      // stream nor dictionary and is passed over.
      if (AsStream(mask)) {
        ConvertForm(AnyDictionary(mask), set);
      } else if (IDictionary* dictionary = AsDictionary(mask)) {
        ConvertForm(AnyDictionary(dictionary->GetResolved("G")), set);
      }
    }
  }
  if (IDictionary* patterns = resources->GetDictionary("Pattern")) {
    for (uint32_t i = 0; i < patterns->GetCount(); ++i) {
      IDictionary* pattern = AnyDictionary(patterns->GetResolved(patterns->GetEntryAt(i)->first));
      INumeric* type = pattern ? pattern->GetNumeric("PatternType") : nullptr;
      // Type 1 is a tiling pattern, which has a content stream. Shading patterns have none and are
      // skipped.
      if (type && type->GetInt() == 1) ConvertForm(pattern, set);
    }
  }
}

// Removes converted fonts only from the resources under which they were converted, so other
// resources that share a font keep it. The recorded dictionaries must still exist at this point.
// Clearing the record at the end lets the next conversion decide and visit afresh.
void CFontRemover::Run(OutlineConversion& conversion) {
  for (auto& [resources, fonts] : conversion.fontsByResources) {
    if (fonts.empty()) continue;
    if (IDictionary* category = resources->GetDictionary("Font")) {
      // The keys are collected first, because removing entries during the walk by index would
      // shift the ones still to come.
      std::vector<AString> keys;
      for (uint32_t i = 0; i < category->GetCount(); ++i) {
        const DictEntry* entry = category->GetEntryAt(i);
        if (fonts.count(AsDictionary(category->GetResolved(entry->first)))) keys.push_back(entry->first);
      }
      for (const AString& key : keys) category->Remove(key);
      if (category->GetCount() == 0) resources->Remove("Font");
    }
    if (IDictionary* states = resources->GetDictionary("ExtGState")) {
      for (uint32_t i = 0; i < states->GetCount(); ++i) {
        IDictionary* state = AsDictionary(states->GetResolved(states->GetEntryAt(i)->first));
        IArray* font = state ? state->GetArray("Font") : nullptr;
        // Only the Font entry goes; the graphics state stays, since the gs operators that name it
        // were kept and its other parameters still count.
        if (font && font->GetCount() >= 1 && fonts.count(font->GetDictionaryAt(0))) state->Remove("Font");
      }
    }
  }
  conversion.fontsByResources.clear();
  conversion.visited.clear();
  conversion.decisions.clear();
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
