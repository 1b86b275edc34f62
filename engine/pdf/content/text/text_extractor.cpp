/*
 * Walks the operators of a page's content stream, and of the forms it draws, and turns the strings
 * they show into UTF-16 text. Process hands operators one by one to OnOperator; a drawn form goes
 * through ProcessForm, which brackets a nested Process with EnterForm and LeaveForm. The plain
 * extractor tracks just the font of each saved state, while the geometry extractor also keeps
 * matrices and text state, measures glyphs, judges the gaps between them and can record
 * quadrilaterals beside the text. Both share the hidden-content depth, the form limits and
 * m_output. The start hook has to run before Process, because it gives the state stack its bottom
 * level.
 */
#include "engine/pdf/content/text/text_extractor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_encoding.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/locale.h"
#include "engine/os/sys_locale.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_lines.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

// One row serves both directions: composition compares a glyph's whole text with letters,
// expansion looks up character and writes letters back.
struct Ligature {
  const char16_t* letters;
  char16_t character;
};

// In the order in which composition tests them.
constexpr Ligature kLigatures[] = {
    {u"ss", 0x00DF}, {u"AE", 0x00C6}, {u"ae", 0x00E6},  {u"OE", 0x0152},  {u"oe", 0x0153},
    {u"IJ", 0x0132}, {u"ij", 0x0133}, {u"ue", 0x1D6B},  {u"ff", 0xFB00},  {u"fi", 0xFB01},
    {u"fl", 0xFB02}, {u"st", 0xFB06}, {u"ffi", 0xFB03}, {u"ffl", 0xFB04}, {u"\u017Ft", 0xFB05},
};

// Below the lowest ligature nothing expands: most glyphs skip the table.
constexpr char16_t kLowestLigature = [] {
  // Worked out at compile time, so a new row cannot leave the shortcut stale. With the present
  // rows the result is 0x00C6, which lets ASCII text skip the table.
  char16_t lowest = 0xFFFF;
  for (const Ligature& row : kLigatures) lowest = row.character < lowest ? row.character : lowest;
  return lowest;
}();

// The view borrows the operand's bytes and is good only while the operand lives. A null pointer
// gives an empty name instead of a view on nothing.
std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// A NaN or infinite number from a font would spread through each matrix it is multiplied into, so
// it counts as 0.
double Finite(double value) { return std::isfinite(value) ? value : 0; }

bool IsFiniteRect(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool IsFiniteQuad(const tq_quad& q) {
  for (const tq_point& p : q.p)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The form the walk is in: marked in use (a form that draws itself is not entered again) and
// counted against the nesting limit until the scope ends, however it ends.
class CFormScope {
 public:
  // The form must not be null. Other flags on the dictionary are kept, and depth is the caller's
  // own counter, so it has to outlive the scope.
  CFormScope(IDictionary* form, uint32_t& depth) : m_form(form), m_depth(depth) {
    m_form->SetFlags(m_form->GetFlags() | FlagInUse);
    ++m_depth;
  }
  ~CFormScope() {
    --m_depth;
    m_form->SetFlags(m_form->GetFlags() & ~FlagInUse);
  }
  CFormScope(const CFormScope&) = delete;
  CFormScope& operator=(const CFormScope&) = delete;

 private:
  IDictionary* m_form;
  uint32_t& m_depth;
};

}  // namespace

// Caches what the glyph loop needs from the font, so that showing a string reads plain fields. A
// null font is accepted: it leaves encoding null, and ShowGlyphString then skips strings until
// another font is set.
void TextGState::SetFont(std::string_view name, IFontEx* newFont, double size) {
  fontName.assign(name.data(), name.size());
  fontSize = static_cast<float>(size);
  font = newFont;
  metrics = newFont ? newFont->GetGlyphMetrics() : nullptr;
  encoding = newFont ? newFont->GetEncoding() : nullptr;
  vertical = metrics && metrics->IsVertical();
  averageWidth = metrics ? Finite(metrics->GetAverageWidth()) : 0;
  // An italic font that is not embedded is flagged here; MeasureGlyph then slants the
  // quadrilaterals of its glyphs.
  syntheticOblique = newFont && !newFont->IsEmbedded() && (newFont->GetStyle() & FontStyleItalic) != 0;
  type3 = newFont && newFont->GetKind() == FontKindType3;
  // Reset for other font kinds too, so nothing of an earlier Type 3 font stays in a state that is
  // reused.
  type3Box = tq_rect(0, 0, 1, 1);
  type3Matrix = tq_matrix();
  if (!type3) return;
  IDictionary* dictionary = static_cast<CFont*>(newFont)->GetDictionary();
  // These defaults stand in for entries of FontMatrix that are not numbers. If the array is
  // missing or has fewer than six entries, the diagonal becomes 1 instead and glyph units equal
  // text units.
  double m[6] = {0.001, 0, 0, 0.001, 0, 0};
  if (IArray* values = dictionary->GetArray("FontMatrix"); values && values->GetCount() >= 6) {
    for (uint32_t i = 0; i < 6; ++i)
      if (INumeric* n = values->GetNumericAt(i)) m[i] = Finite(n->GetReal());
  } else {
    m[0] = m[3] = 1;
  }
  type3Matrix = tq_matrix(m);
  // The glyph box in text space per unit of font size: FontBBox through FontMatrix.
  if (IArray* box = dictionary->GetArray("FontBBox"); box && box->GetCount() >= 4) {
    double v[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
      if (INumeric* n = box->GetNumericAt(i)) v[i] = Finite(n->GetReal());
    // The corners may come in either order, hence the minimum and the absolute differences. With a
    // scale of 0.001, a FontBBox of 0 -200 1000 800 becomes a box at y -0.2, 1 wide and 1 high.
    tq_rect mapped(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]),
                   std::fabs(v[3] - v[1]));
    type3Matrix.TransformRect(mapped);
    mapped.Normalize();
    // A box that overflowed in the matrix is dropped and the unit box set above stays.
    if (IsFiniteRect(mapped)) type3Box = mapped;
  }
}

// ---------------------------------------------------------------------------------------------
// Plain extractor

CTextExtractor::CTextExtractor(uint32_t flags) : m_flags(flags) {}

CTextExtractor::~CTextExtractor() = default;

// The font stack starts with one null entry, the level that Tf and gs write to before the first q.
// The result refers to the member m_output, so a later walk or SetRange changes what the caller
// sees.
const WString& CTextExtractor::ExtractPlain(IContentStream* content, IResources* resources) {
  m_fonts.assign(1, nullptr);
  m_formEntries = 0;
  m_formOperators = 0;
  m_hiddenDepth = 0;
  m_uncountedSaves = 0;
  if (content) Process(content->GetOperators(), resources);
  return m_output;
}

const WString& CTextExtractor::ExtractWithGeometry(IContentStream* content, IResources* resources,
                                                   const tq_matrix& pageMatrix) {
  ISmartPtr<Graphics::IRegionEx> sink;
  // A region is created only for flags that need quadrilaterals. Without it m_sink is null and the
  // walk skips the work of building them.
  if (m_flags & kTextQuadModeFlags) {
    m_quadMode = true;
    sink = CApp::Instance()->GetFactory()->CreateRegion();
  }
  // Right-to-left ordering is applied to regrouped lines, so the flag is dropped when no
  // regrouping was asked for.
  if (!(m_flags & TextRegroupLines)) m_flags &= ~uint32_t{TextRightToLeft};
  BeginPage(sink.Get(), content ? content->GetOperators() : nullptr, resources, pageMatrix);
  // The closing separator belongs to a whole page: a range that starts later, or one already
  // filled, gets none.
  if (m_rangeStart == 0 && m_output.size() < m_rangeEnd) AddTrailingSeparator();
  // The region belongs to the local smart pointer and may go away on return, so the member must
  // not keep pointing to it.
  m_sink = nullptr;
  return m_output;
}

const WString& CTextExtractor::BeginPage(Graphics::IRegion* sink, tq_array<IOperator*>* operators,
                                         IResources* resources, const tq_matrix& pageMatrix) {
  // The flags as the caller gave them are kept for FinishGeometryWalk, because merging lines turns
  // on line breaks for the walk itself, and the final pass must still know whether the caller
  // wanted them.
  const uint32_t callerFlags = m_flags;
  if (m_flags & TextMergeLines) m_flags |= TextLineBreaks;
  m_sink = sink;
  m_formEntries = 0;
  m_formOperators = 0;
  m_hiddenDepth = 0;
  m_uncountedSaves = 0;
  StartGeometryWalk(sink, pageMatrix);
  Process(operators, resources);
  if (callerFlags & (TextRegroupLines | TextMergeLines)) FinishGeometryWalk(callerFlags);
  return m_output;
}

// The range is half open, from start up to but not including end, and an empty one is allowed. It
// counts glyphs in quad mode and UTF-16 units otherwise, separators included. A reversed range
// throws before anything has changed.
void CTextExtractor::SetRange(uint32_t start, uint32_t end, bool quadMode) {
  if (end < start) ThrowEngineError(ErrorInvalidParam);
  m_rangeStart = start;
  m_rangeEnd = end;
  m_quadMode = quadMode;
  m_output.clear();
  m_counter = 0;
  OnRangeReset();
}

// The base walk knows no geometry and needs just its font stack; the geometry extractor replaces
// this with its own setup.
void CTextExtractor::StartGeometryWalk(Graphics::IRegion*, const tq_matrix&) {
  m_fonts.assign(1, nullptr);
}

void CTextExtractor::FinishGeometryWalk(uint32_t) {}

// False means there was nothing to walk, not that the walk was stopped: a list that OnOperator
// ends early still gives true.
bool CTextExtractor::Process(tq_array<IOperator*>* operators, IResources* resources) {
  if (!operators || operators->Count() == 0 || !resources) return false;
  // Forms re-enter this method while an outer list is being walked, and both loops use the same
  // member. If the outer loop stands at 12 and a form runs through 0 to 4, restoring 12 lets the
  // outer one go on with 13.
  const uint32_t saved = m_operatorIndex;
  // The count is read each time: a walk never edits the list, but a caller's override might.
  for (m_operatorIndex = 0; m_operatorIndex < operators->Count(); ++m_operatorIndex) {
    // Stopping inside a form ends the form's list alone. When the cause is a filled range, the
    // next string shown outside finds it filled and stops the outer list in turn.
    if (!OnOperator((*operators)[m_operatorIndex], resources)) break;
  }
  m_operatorIndex = saved;
  return true;
}

// Returns true on each path, so an XObject that is missing, hidden, an image or over a limit is
// passed over and the walk around it goes on.
bool CTextExtractor::ProcessForm(std::string_view name, IResources* resources) {
  IStreamObject* stream = AsStream(resources->GetResource(ResourceXObject, name));
  // Images share the form's object kind: only the class tells them apart.
  IRefObject* object = stream ? GetXObject(stream) : nullptr;
  auto* form = object ? dynamic_cast<CXOForm*>(object) : nullptr;
  if (!form) return true;
  IDictionary* dictionary = form->GetDictionary();
  // A form already being walked (it draws itself, directly or through others) is not entered
  // again, and nesting stops at the limit every content walk shares.
  if (!dictionary || (dictionary->GetFlags() & FlagInUse) || m_formDepth >= kMaxContentNesting) return true;
  // A form in optional content that is off draws nothing.
  if (IObject* group = dictionary->GetResolved("OC")) {
    IDOMService* dom = dictionary->GetDOM();
    if (dom && !IsOptionalContentVisible(dom, group)) return true;
  }
  CFormScope scope(dictionary, m_formDepth);
  IContentStream* content = form->GetContentStream();
  if (!content) return true;
  tq_array<IOperator*>* operators = content->GetOperators();
  // An empty form still costs 1, so drawing it again and again uses up the budget too.
  const uint64_t cost = std::max<uint64_t>(1, operators ? operators->Count() : 0);
  // Both counts run over the whole page and are not given back when a form ends. The nesting limit
  // alone would not do: in a chain of ten forms that each draw the next one twice, the last would
  // be entered 512 times.
  if (m_formEntries >= kMaxFormEntries || m_formOperators + cost > kMaxFormOperators) return true;
  ++m_formEntries;
  m_formOperators += cost;
  // A form without resources of its own looks its names up in those of the content that draws it.
  IResources* own = form->GetResources(false);
  tq_matrix matrix;
  form->GetMatrix(matrix);
  EnterForm(matrix);
  // LeaveForm has to match EnterForm on an exception as well, or the saved states and floors of
  // the form would stay on the stacks.
  try {
    m_enteredForm = dictionary;
    ProcessNested(content, own ? own : resources);
  } catch (...) {
    LeaveForm();
    throw;
  }
  LeaveForm();
  return true;
}

bool CTextExtractor::ProcessNested(IContentStream* content, IResources* resources) {
  return Process(content->GetOperators(), resources);
}

// Both steps look at the text of a single glyph, not at neighbouring glyphs. Composition runs
// first, so with both flags set "ffi" becomes U+FB03 and is then spelled out again.
void CTextExtractor::ApplyLigatures(WString& text) const {
  if ((m_flags & TextComposeLigatures) && text.size() > 1) {
    for (const Ligature& row : kLigatures) {
      // The whole text has to match, so "ff" does not take the start of "ffi", and the order of
      // the rows does not change the result.
      if (text == row.letters) {
        text.assign(1, row.character);
        break;
      }
    }
  }
  if ((m_flags & TextExpandLigatures) && text.size() == 1) {
    // With expansion on, a zero character is replaced by a space, and no table lookup is needed
    // for it.
    if (text[0] == 0) {
      text[0] = u' ';
      return;
    }
    if (text[0] < kLowestLigature) return;
    for (const Ligature& row : kLigatures) {
      if (text[0] == row.character) {
        text = row.letters;
        break;
      }
    }
  }
}

// Appends the text of one shown string with the font on top of the stack. It adds no separators:
// words and lines are split just where the string itself holds such characters.
void CTextExtractor::DecodePlain(const COperandText& text) {
  if (m_fonts.empty()) ThrowEngineError(ErrorInvalidFormat);
  CFont* font = m_fonts.back();
  IFontEncoding* encoding = font ? font->GetEncoding() : nullptr;
  if (!encoding || !text.bytes || m_hiddenDepth) return;
  const auto* cursor = reinterpret_cast<const uint8_t*>(text.bytes);
  const uint8_t* end = cursor + text.length;
  const bool raw = !(m_flags & TextFilterUnicode);
  WString glyph;
  while (cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = encoding->NextCode(cursor, end, code);
    // The decoder must move forward. A null result or one that does not advance ends the string;
    // otherwise the loop could run forever on a broken code.
    if (!next || next <= cursor) break;
    cursor = next;
    glyph.clear();
    // A code whose lookup fails is left out, while one that succeeds with empty text gets a second
    // try through SymbolicCodeText.
    if (!encoding->GetUnicode(code, glyph, raw)) continue;
    if (glyph.empty()) SymbolicCodeText(font, code, glyph);
    ApplyLigatures(glyph);
    m_output += glyph;
  }
}

// Returns true when the operator was a marked-content one and needs no more handling.
// m_hiddenDepth is 0 in visible content; after a hidden group opens it counts the sequences open
// since then. Hidden BDC, BMC, EMC, EMC gives 1, 2, 1, 0, so the inner EMC does not show the rest
// of the group.
bool CTextExtractor::TrackMarkedContent(IOperator* op, IResources* resources) {
  switch (op->GetType()) {
    case OpId_BMC:
      if (m_hiddenDepth) ++m_hiddenDepth;
      return true;
    case OpId_EMC:
      // Sequences opened in visible content are not counted, so their EMC arrives at 0 and must
      // leave it there.
      if (m_hiddenDepth) --m_hiddenDepth;
      return true;
    case OpId_BDC: {
      if (m_hiddenDepth) {
        ++m_hiddenDepth;
        return true;
      }
      const auto* mark = static_cast<Operator_BDC*>(op);
      // Only an OC mark that names a property list can hide content here; other marks leave the
      // depth unchanged.
      if (NameOf(mark->tag) != "OC" || !mark->propertyName.bytes || !resources) return true;
      IDictionary* group =
          AsDictionary(resources->GetResource(ResourceProperties, NameOf(mark->propertyName)));
      IDOMService* dom = group ? group->GetDOM() : nullptr;
      if (dom && !IsOptionalContentVisible(dom, group)) m_hiddenDepth = 1;
      return true;
    }
    default:
      return false;
  }
}

bool CTextExtractor::OnOperator(IOperator* op, IResources* resources) {
  if (TrackMarkedContent(op, resources)) return true;
  switch (op->GetType()) {
    case OpId_Do:
      return resources ? ProcessForm(NameOf(static_cast<Operator_Do*>(op)->name), resources) : true;
    case OpId_gs: {
      if (!resources) return true;
      IDictionary* state = AsDictionary(
          resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
      IArray* font = state ? state->GetArray("Font") : nullptr;
      if (!font || font->GetCount() <= 1 || m_fonts.empty()) return true;
      // Cleared first, so an entry that is no dictionary, or a font that fails to load, does not
      // leave the former font in force. The size in the array is of no use to plain text.
      m_fonts.back() = nullptr;
      if (IDictionary* dictionary = font->GetDictionaryAt(0)) m_fonts.back() = CFont::FromDictionary(dictionary);
      return true;
    }
    case OpId_q:
      // Saves beyond the limit are counted without being stored, so a long run of q cannot grow
      // the stack.
      if (m_fonts.size() >= kMaxSavedStates) {
        ++m_uncountedSaves;
      } else if (!m_fonts.empty()) {
        m_fonts.push_back(m_fonts.back());
      }
      return true;
    case OpId_Q:
      // The saves not stored are the innermost ones, so their Q come first and must be used up
      // before a real level is popped.
      if (m_uncountedSaves) {
        --m_uncountedSaves;
        return true;
      }
      // An extra Q (common in real files) leaves the bottom level alone.
      if (m_fonts.size() > 1) m_fonts.pop_back();
      return true;
    case OpId_Tf: {
      if (m_fonts.empty()) ThrowEngineError(ErrorInvalidFormat);
      if (!resources) return true;
      CFont* font = resources->GetFont(NameOf(static_cast<Operator_Tf*>(op)->font));
      m_fonts.back() = font;
      return true;
    }
    case OpId_Tj:
      DecodePlain(static_cast<Operator_Tj*>(op)->text);
      return true;
    case OpId_q_1:
      DecodePlain(static_cast<Operator_q_1*>(op)->text);
      return true;
    case OpId_q_2:
      DecodePlain(static_cast<Operator_q_2*>(op)->text);
      return true;
    case OpId_TJ: {
      const COperandArray* array = static_cast<Operator_TJ*>(op)->array;
      if (!array) return true;
      // The numbers between the strings are kerning and are ignored here, so a wide shift used as
      // a word gap leaves no space in plain text.
      for (const COperandValue value : *array)
        if (value.kind == OperandString) DecodePlain(value.text);
      return true;
    }
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry extractor

CTextGeometryExtractor::CTextGeometryExtractor(uint32_t flags) : CTextExtractor(flags) {
  // There is one state from construction on, since much of this class reads m_states.back()
  // without a check.
  m_states.emplace_back();
}

CTextGeometryExtractor::~CTextGeometryExtractor() = default;

// Sets the stacks so that m_states holds one entry more than m_savedMatrices: the current matrix
// lives in m_ctm, the current text state on top of its stack. q and EnterForm push to both, which
// keeps that difference.
void CTextGeometryExtractor::StartGeometryWalk(Graphics::IRegion* sink, const tq_matrix& pageMatrix) {
  m_states.assign(1, TextGState());
  m_savedMatrices.clear();
  m_formFloors.clear();
  m_stateFloor = 1;
  m_matrixFloor = 0;
  // The page matrix is the outermost transform, so glyphs are measured in device space;
  // m_inversePage takes centres and quadrilaterals back to page space. If the page matrix has no
  // inverse, the identity is used.
  m_ctm = pageMatrix;
  m_inversePage = pageMatrix;
  if (!m_inversePage.Invert()) m_inversePage = tq_matrix();
  m_sink = sink;
  m_textMatrix = tq_matrix();
  m_lineMatrix = tq_matrix();
  m_duplicates.Clear();
}

void CTextGeometryExtractor::OnRangeReset() {
  m_line.previousBox = tq_rect(0, 0, 0, 0);
  // Thresholds run parallel to m_output, one per UTF-16 unit, so they are emptied when SetRange
  // empties the text.
  m_thresholds.clear();
}

// Saves the matrix and state, then raises both floors to the new stack sizes. After one q on the
// page there are 2 states and 1 matrix with floors 1 and 0; entering a form makes them 3 and 2
// with floors 3 and 2.
void CTextGeometryExtractor::EnterForm(const tq_matrix& formMatrix) {
  m_formFloors.emplace_back(m_stateFloor, m_matrixFloor);
  m_savedMatrices.push_back(m_ctm);
  m_states.push_back(m_states.back());
  // Q inside the form never pops what lies outside it.
  m_stateFloor = m_states.size();
  m_matrixFloor = m_savedMatrices.size();
  // The form's matrix applies first and the matrix in force at the Do after it.
  m_ctm = formMatrix.Multiplied(m_ctm);
}

// Cuts the stacks back to the floors instead of popping once, so q operators the form left open
// are dropped as well. Calls must mirror EnterForm, innermost form first.
void CTextGeometryExtractor::LeaveForm() {
  const size_t matrices = m_matrixFloor - 1;
  // The entry just below the floor is the one EnterForm pushed; it has to be read before the
  // resize removes it.
  m_ctm = m_savedMatrices[matrices];
  m_savedMatrices.resize(matrices);
  m_states.resize(m_stateFloor - 1);
  m_stateFloor = m_formFloors.back().first;
  m_matrixFloor = m_formFloors.back().second;
  m_formFloors.pop_back();
}

void CTextGeometryExtractor::GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types) {
  // The locale is made at the first request, so a page without characters that might be
  // right-to-left does not pay for it.
  if (!m_locale) m_locale = MakeRef<OS::CSysLocale>();
  m_locale->GetCharTypes(text, count, types);
}

// The offset is taken from the start of the current line, not from the pen: the text matrix is
// copied from the line matrix, which drops the advances of the glyphs shown since.
void CTextGeometryExtractor::NextLine(double tx, double ty) {
  m_lineMatrix.Translate(tx, ty, false);
  m_textMatrix = m_lineMatrix;
}

// Returns false to end the list being walked, which happens when a shown string fills the range or
// an OnGlyph override asks to stop. Operators that are not handled give true.
bool CTextGeometryExtractor::OnOperator(IOperator* op, IResources* resources) {
  if (TrackMarkedContent(op, resources)) return true;
  switch (op->GetType()) {
    case OpId_cm: {
      const auto* cm = static_cast<Operator_cm*>(op);
      // The new matrix goes on the left, so it acts before the transforms already in force.
      m_ctm = tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f).Multiplied(m_ctm);
      return true;
    }
    case OpId_q:
      // Saves nested deeper than the limit are only counted, so that a run of q costs no
      // memory per operator; the Q that match them restore nothing.
      if (m_states.size() >= kMaxSavedStates) {
        ++m_uncountedSaves;
        return true;
      }
      m_savedMatrices.push_back(m_ctm);
      m_states.push_back(m_states.back());
      return true;
    case OpId_Q:
      if (m_uncountedSaves) {
        --m_uncountedSaves;
        return true;
      }
      // An extra Q is ignored: the outermost state (and a form's own) stays.
      if (m_savedMatrices.size() > m_matrixFloor) {
        m_ctm = m_savedMatrices.back();
        m_savedMatrices.pop_back();
      }
      if (m_states.size() > m_stateFloor) m_states.pop_back();
      return true;
    case OpId_Do:
      return resources ? ProcessForm(NameOf(static_cast<Operator_Do*>(op)->name), resources) : true;
    default:
      break;
  }
  if (m_states.empty()) ThrowEngineError(ErrorInvalidFormat);
  // Taken after the first switch because q, Q and Do change m_states and could leave the reference
  // dangling.
  TextGState& state = m_states.back();
  switch (op->GetType()) {
    case OpId_BT:
      m_textMatrix = tq_matrix();
      m_lineMatrix = tq_matrix();
      return true;
    case OpId_gs: {
      if (!resources) return true;
      IDictionary* gs = AsDictionary(
          resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
      IArray* font = gs ? gs->GetArray("Font") : nullptr;
      if (!font || font->GetCount() <= 1) return true;
      INumeric* size = font->GetNumericAt(1);
      IDictionary* dictionary = font->GetDictionaryAt(0);
      // A font set through gs has no resource name, so the name is empty. The size falls back to 1
      // when the second entry is not a number.
      state.SetFont({}, dictionary ? CFont::FromDictionary(dictionary) : nullptr,
                    size ? Finite(size->GetReal()) : 1);
      return true;
    }
    case OpId_Tf: {
      const auto* tf = static_cast<Operator_Tf*>(op);
      const std::string_view name = NameOf(tf->font);
      state.SetFont(name, resources ? resources->GetFont(name) : nullptr, tf->size);
      return true;
    }
    case OpId_Tc:
      state.charSpacing = static_cast<Operator_Tc*>(op)->charSpacing;
      return true;
    case OpId_Tw:
      state.wordSpacing = static_cast<Operator_Tw*>(op)->wordSpacing;
      return true;
    case OpId_TL:
      state.leading = static_cast<Operator_TL*>(op)->leading;
      return true;
    case OpId_Ts:
      state.rise = static_cast<Operator_Ts*>(op)->rise;
      return true;
    case OpId_Tr:
      state.renderMode = static_cast<Operator_Tr*>(op)->renderMode;
      return true;
    case OpId_Tz:
      // The operand is a percentage: 150 is stored as 1.5.
      state.horizontalScale = static_cast<Operator_Tz*>(op)->horizontalScale / 100;
      return true;
    case OpId_Td: {
      const auto* td = static_cast<Operator_Td*>(op);
      NextLine(td->tx, td->ty);
      return true;
    }
    case OpId_TD: {
      const auto* td = static_cast<Operator_TD*>(op);
      // The leading is the negated vertical offset: a TD with ty -14 stores 14, and a later step
      // to the next line moves down by 14 again.
      state.leading = -td->ty;
      NextLine(td->tx, td->ty);
      return true;
    }
    case OpId_Tm: {
      const auto* tm = static_cast<Operator_Tm*>(op);
      m_textMatrix = tq_matrix(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      m_lineMatrix = m_textMatrix;
      return true;
    }
    case OpId_T_a:
      NextLine(0, -state.leading);
      return true;
    case OpId_Tj:
      return ShowGlyphString(static_cast<Operator_Tj*>(op)->text);
    case OpId_q_1:
      NextLine(0, -state.leading);
      return ShowGlyphString(static_cast<Operator_q_1*>(op)->text);
    case OpId_q_2: {
      const auto* quote = static_cast<Operator_q_2*>(op);
      // Both spacings stay in the state after this string, just as if Tw and Tc had set them, and
      // must be in place before the glyphs are measured.
      state.wordSpacing = quote->aw;
      state.charSpacing = quote->ac;
      NextLine(0, -state.leading);
      return ShowGlyphString(quote->text);
    }
    case OpId_TJ: {
      const COperandArray* array = static_cast<Operator_TJ*>(op)->array;
      if (!array) return true;
      for (const COperandValue value : *array) {
        if (value.kind == OperandNumber) {
          // The state is read again: a show never changes the stack, but stay on the safe side.
          const TextGState& top = m_states.back();
          // Numbers are thousandths of the font size, and positive ones move the pen back. At size
          // 12 and full horizontal scale, -250 gives a shift of 3. Vertical text moves along y and
          // ignores the horizontal scale.
          double w = top.fontSize * -0.001;
          if (!top.vertical) w *= top.horizontalScale;
          const double shift = value.number * w;
          if (top.vertical) {
            m_textMatrix.Translate(0, shift, false);
          } else {
            m_textMatrix.Translate(shift, 0, false);
          }
        } else if (value.kind == OperandString) {
          if (!ShowGlyphString(value.text)) return false;
        }
      }
      return true;
    }
    default:
      return true;
  }
}

// Fills geometry for one code and then moves the pen, so it has to run exactly once per code, even
// for a glyph that is dropped later. m_parameterMatrix must already belong to the current string.
void CTextGeometryExtractor::MeasureGlyph(uint32_t code, bool spaceCode, GlyphGeometry& geometry) {
  const TextGState& state = m_states.back();
  const double w0 = state.metrics ? Finite(state.metrics->GetWidth(code)) : 0;
  // Spacing is in text units and is not multiplied by the font size. At size 10, a space of width
  // 0.5 with character spacing 1 and word spacing 2 advances 8, or 4 under a horizontal scale of
  // 0.5.
  const double advance = state.charSpacing + (spaceCode ? state.wordSpacing : 0) + state.fontSize * w0;
  const double tx = state.vertical ? 0 : advance * state.horizontalScale;
  const double ty = state.vertical ? advance : 0;

  tq_matrix glyph = m_parameterMatrix.Multiplied(m_textMatrix).Multiplied(m_ctm);
  // In vertical writing the glyph stands centred on the pen: its width is twice the
  // horizontal offset of its vertical origin.
  double verticalWidth = 1;
  if (state.vertical && state.metrics) {
    double vx = 0, vy = 0;
    state.metrics->GetPositionVector(code, vx, vy);
    vx = Finite(vx);
    vy = Finite(vy);
    // Moves the glyph so that its vertical origin, not its horizontal one, sits on the pen.
    glyph.Translate(-vx, -vy, false);
    if (vx > 0) verticalWidth = 2 * vx;
  }
  tq_rect box;
  // Word gaps and lines are judged on a box as wide as the advance; the quad may differ.
  tq_rect spacing;
  if (state.type3) {
    // The glyph's own d1 box, else its advance under the font's box; a box without area gives
    // the advance.
    tq_rect declared;
    if (Type3GlyphBox(state.font, code, declared)) {
      // A box from the glyph procedure is in glyph units and still needs the font matrix; type3Box
      // went through it in SetFont.
      state.type3Matrix.TransformRect(declared);
      declared.Normalize();
    } else if (w0 != 0) {
      // Without a box of its own a glyph spans its advance, as high as the font's box: the
      // font's box may be far wider than the advances and would cover the word gaps.
      declared = tq_rect(0, state.type3Box.y, std::fabs(w0), state.type3Box.height);
    } else {
      declared = state.type3Box;
    }
    // A box without area, or with a number that is not finite, could not be drawn or compared, so
    // the advance with height 1 takes its place.
    const bool usable = IsFiniteRect(declared) && declared.width > 0 && declared.height > 0;
    box = usable ? declared : tq_rect(0, 0, std::fabs(w0), 1);
    spacing = tq_rect(0, box.y, std::fabs(w0), box.height);
  } else {
    const double descent = state.metrics ? Finite(state.metrics->GetDescentRatio()) : 0;
    box = state.vertical ? tq_rect(0, descent, verticalWidth, std::fabs(w0))
                         : tq_rect(0, descent, std::fabs(w0), 1);
    spacing = box;
  }

  // The centre goes through device space back to page space, where OutsideCropBox compares it with
  // the crop box. It may not be finite at this point; that test allows for it.
  geometry.centre = tq_point(box.x + box.width / 2, box.y + box.height / 2);
  glyph.TransformPoint(geometry.centre);
  m_inversePage.TransformPoint(geometry.centre);

  // A glyph under a singular matrix (size 0, Tz 0, a collapsed cm or Tm) keeps its text and
  // stands as a point at its origin.
  double values[6];
  glyph.GetValues(values);
  bool finite = true;
  for (double v : values) finite = finite && std::isfinite(v);
  geometry.degenerate = !finite || !glyph.IsInvertible();

  if (m_sink) {
    tq_quad& quad = geometry.quad;
    if (geometry.degenerate) {
      tq_point origin{0, 0};
      glyph.TransformPoint(origin);
      m_inversePage.TransformPoint(origin);
      if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) origin = tq_point{0, 0};
      for (tq_point& p : quad.p) p = origin;
    } else {
      box.ToQuadPoints(quad, true);
      tq_matrix toPage = glyph;
      // The slant moves a point right by 0.3 of its height, so the top of a box 1 high shifts by
      // 0.3. It affects the quadrilateral alone; gaps and duplicates are judged on the upright
      // box.
      if (state.syntheticOblique) toPage = tq_matrix(1, 0, 0.3, 1, 0, 0).Multiplied(toPage);
      toPage.Multiply(m_inversePage, true);
      toPage.TransformQuad(quad);
      if (!IsFiniteQuad(quad)) {
        // A finite matrix can still overflow in the corners, so the result is checked again and
        // the glyph is then treated like one under a singular matrix.
        for (tq_point& p : quad.p) p = tq_point{0, 0};
        geometry.degenerate = true;
      }
    }
  }

  if (!geometry.degenerate) {
    GlyphPlace place;
    const bool measurable = PlaceGlyph(glyph, spacing, state.averageWidth, place);
    geometry.angle = place.angle;
    geometry.box = place.box;
    if (!measurable) {
      geometry.degenerate = true;
    } else {
      geometry.spaceThreshold = place.spaceThreshold;
      // Keeps the last threshold that could be measured, which AppendGlyphText stores for text
      // whose own glyph has no usable place.
      m_spaceThreshold = place.spaceThreshold;
    }
  }
  if (geometry.degenerate) geometry.box = tq_rect(0, 0, 0, 0);

  // Comes last because the glyph is placed at the pen as it was before the advance. Degenerate
  // glyphs move it too.
  m_textMatrix.Translate(tx, ty, false);
}

// Reads the box a Type 3 glyph procedure declares with d1, in glyph units. False means no box was
// found. Results are cached by font address and code, failures as an empty box, so a procedure is
// decoded once however often its glyph is shown.
bool CTextGeometryExtractor::Type3GlyphBox(IFontEx* font, uint32_t code, tq_rect& box) {
  if (!font) return false;
  const auto key = std::make_pair(static_cast<const IFontEx*>(font), code);
  if (auto found = m_type3Boxes.find(key); found != m_type3Boxes.end()) {
    box = found->second;
    return box.width != 0 || box.height != 0;
  }
  tq_rect declared(0, 0, 0, 0);
  try {
    ISmartPtr<IFontFile> program;
    static_cast<CFont*>(font)->GetFontFile(program, false, false);
    IStreamObject* procedure = program && program->GetFormat() == FontFormatType3
                                   ? static_cast<IType3Glyphs*>(program.Get())->GetCharProc(code)
                                   : nullptr;
    IDOMService* dom = procedure ? procedure->GetDOM() : nullptr;
    ISmartPtr<IStream> data;
    if (dom) dom->DecodeStream(procedure, data, false);
    if (data) {
      // The operands before the first operator: d1 takes six numbers, the last four the box.
      char head[512];
      data->Rewind();
      // Reads at most 511 bytes, which leaves room for the terminating zero that stops both strtod
      // and the loop.
      const uint32_t size = data->Read(head, sizeof head - 1);
      head[size] = 0;
      double numbers[6] = {};
      uint32_t count = 0;
      const char* p = head;
      while (*p) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // A number counts only when white space or the end follows, so a token such as 12abc is
        // not split into a number and an operator.
        if (end != p && (*end == 0 || std::isspace(static_cast<unsigned char>(*end)))) {
          // Keeps the latest six operands: after 1 to 7 the array holds 2 to 7.
          if (count == 6) std::move(numbers + 1, numbers + 6, numbers), count = 5;
          numbers[count++] = value;
          p = end;
          continue;
        }
        if (p[0] == 'd' && p[1] == '1' && count == 6) {
          // The last four operands are two opposite corners in either order. For 500 0 10 -20 480
          // 700 d1 the box starts at 10, -20 and is 470 wide and 720 high.
          const double x0 = std::min(numbers[2], numbers[4]), y0 = std::min(numbers[3], numbers[5]);
          declared = tq_rect(x0, y0, std::fabs(numbers[4] - numbers[2]), std::fabs(numbers[5] - numbers[3]));
          if (!IsFiniteRect(declared)) declared = tq_rect(0, 0, 0, 0);
        }
        // The first token that is not a number ends the scan, whatever it is: a procedure that
        // does not open with d1 has no declared box.
        break;
      }
    }
  } catch (const CException& e) {
    // This error is passed on and nothing is cached for the glyph; other engine errors just mean
    // that no box is known.
    if (e.GetCode() == ErrorNotImplemented) throw;
    declared = tq_rect(0, 0, 0, 0);
  }
  m_type3Boxes.emplace(key, declared);
  box = declared;
  return box.width != 0 || box.height != 0;
}

// Tests the centre alone, so a glyph cut by the edge stays when its middle is inside. A centre
// right on the edge counts as inside, and so does one that is not finite.
bool CTextGeometryExtractor::OutsideCropBox(const GlyphGeometry& geometry) const {
  // A glyph that cannot be placed keeps its text.
  if (!m_hasCropBox || geometry.degenerate) return false;
  const tq_point& c = geometry.centre;
  return std::isfinite(c.x) && std::isfinite(c.y) &&
         (c.x < m_cropBox.x || c.x > m_cropBox.x + m_cropBox.width || c.y < m_cropBox.y ||
          c.y > m_cropBox.y + m_cropBox.height);
}

// Does more than ask: a glyph that is not a duplicate is filed for later ones, even when compare
// is false. Call it once per glyph, or the second call could find the first. Degenerate glyphs
// have no area to compare and are not filed.
bool CTextGeometryExtractor::IsDuplicate(char16_t character, const GlyphGeometry& geometry, bool compare) {
  return !geometry.degenerate && m_duplicates.CoversOrAdd(character, geometry.box, geometry.angle, compare);
}

// Decodes one string and takes its glyphs through measuring, cropping, duplicate removal,
// separators and output in that order. Returns false when the walk should end, either because the
// range is filled or because OnGlyph asked for it.
bool CTextGeometryExtractor::ShowGlyphString(const COperandText& text) {
  TextGState& state = m_states.back();
  // Without a font there is nothing to decode; the rest of the page still is.
  if (!state.encoding || !text.bytes) return true;
  // Render mode 3 neither fills nor strokes, which makes the text invisible.
  if (state.renderMode == 3 && (m_flags & TextSkipInvisible)) return true;
  if (m_hiddenDepth) return true;
  // Takes glyph units to text space: scaled by the font size, narrowed or widened along x, and
  // raised by the rise. It holds for the whole string, since no operator can change the state in
  // between.
  m_parameterMatrix = tq_matrix(state.fontSize * state.horizontalScale, 0, 0, state.fontSize, 0, state.rise);
  // A code takes at least one byte, so the byte length is an upper bound for the number of glyphs.
  ReserveForGlyphs(std::min<size_t>(text.length, m_rangeEnd - m_counter));
  const auto* begin = reinterpret_cast<const uint8_t*>(text.bytes);
  const uint8_t* end = begin + text.length;
  const uint8_t* cursor = begin;
  const bool raw = !(m_flags & TextFilterUnicode);
  bool first = true;
  WString glyphText;
  while (m_counter < m_rangeEnd && cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = state.encoding->NextCode(cursor, end, code);
    if (!next || next <= cursor) break;
    // Word spacing applies to the single-byte code 32 alone; a two-byte code with the value 32
    // does not get it.
    const bool spaceCode = next - cursor == 1 && code == 32;
    GlyphGeometry geometry;
    MeasureGlyph(code, spaceCode, geometry);
    if (OutsideCropBox(geometry)) {
      // The pen has already moved in MeasureGlyph. As first is left untouched, the gap before the
      // string is still judged at the first glyph that is kept.
      cursor = next;
      continue;
    }
    glyphText.clear();
    state.encoding->GetUnicode(code, glyphText, raw);
    if (glyphText.empty()) SymbolicCodeText(state.font, code, glyphText);
    if (!m_rightToLeft && !glyphText.empty()) {
      bool candidate = false;
      // Right-to-left scripts start at U+0590, the Hebrew block, so lower characters need no
      // lookup. Once m_rightToLeft is set, the test is skipped for later glyphs.
      for (char16_t c : glyphText) candidate = candidate || c >= 0x0590;
      if (candidate) {
        GetCharTypes(glyphText.data(), static_cast<uint32_t>(glyphText.size()), m_types);
        for (uint32_t i = 0; i < glyphText.size(); ++i)
          if (m_types[i] == OS::CharLayoutRightToLeft) m_rightToLeft = true;
      }
    }
    const bool checkDuplicate = (m_flags & TextSkipDuplicates) && glyphText.size() == 1;
    if (!(checkDuplicate && IsDuplicate(glyphText[0], geometry, m_output.size() > 1))) {
      // In quad mode a glyph is counted and gets a quadrilateral even if its text is unknown, so
      // it needs a character to keep the two in step.
      if (m_quadMode && glyphText.empty()) glyphText.push_back(u'?');
      m_lastGlyphText = glyphText;
      const uint32_t position = static_cast<uint32_t>(cursor - begin);
      // An override is called three times for a kept glyph: before a possible separator, after it,
      // and once the text is out. Just the last call can stop the walk.
      OnGlyph(text, position, false);
      bool newLine = false;
      // Without character spacing the glyphs inside a string follow each other by their advances,
      // so a gap is looked for at its first glyph only. In quad mode the first glyph of the range
      // gets no separator before it.
      if ((first || state.charSpacing != 0) && !(m_quadMode && m_counter == m_rangeStart) &&
          !geometry.degenerate) {
        GlyphPlace current;
        current.box = geometry.box;
        current.angle = geometry.angle;
        // Regrouped lines decide their word gaps again once in reading order.
        switch (JudgeGlyphGap(m_line, current, m_spaceThreshold, state.vertical, m_rightToLeft,
                              (m_flags & TextRegroupLines) != 0)) {
          case GlyphGap::Line:
            AddSeparator(SeparatorLine);
            newLine = true;
            break;
          case GlyphGap::Word:
            AddSeparator(SeparatorWord);
            break;
          case GlyphGap::Tab:
            AddSeparator(SeparatorTab);
            break;
          case GlyphGap::None:
            break;
        }
      }
      if (!geometry.degenerate) {
        // What the line holds so far, across its direction.
        GlyphPlace current;
        current.box = geometry.box;
        current.angle = geometry.angle;
        // Has to follow the gap decision, which compares the glyph with the line as it was before
        // this glyph joined it.
        ExtendGlyphLine(m_line, current, newLine);
      }
      OnGlyph(text, position, false);
      // Added before the text, because AppendGlyphText copies the last quadrilateral for the extra
      // characters of the same glyph.
      if (m_sink && m_rangeStart <= m_counter && m_counter < m_rangeEnd) m_sink->Add(geometry.quad);
      AppendGlyphText(glyphText, false);
      // Quad mode counts glyphs here; the other mode counts characters in AppendGlyphText.
      if (m_quadMode) ++m_counter;
      if (OnGlyph(text, static_cast<uint32_t>(next - begin), true)) return false;
    }
    cursor = next;
    first = false;
  }
  return m_counter < m_rangeEnd;
}

// Grows at least twofold, so that many short strings do not each cause a reallocation. With 100
// characters in a full buffer of 100, a string of 3 glyphs asks for 107 and gets 200.
void CTextGeometryExtractor::ReserveForGlyphs(size_t glyphs) {
  // Room for a line separator or two after the string as well.
  const size_t count = glyphs + 4;
  if (m_output.size() + count > m_output.capacity())
    m_output.reserve(std::max(m_output.size() + count, m_output.capacity() * 2));
  if (m_thresholds.size() + count > m_thresholds.capacity())
    m_thresholds.reserve(std::max(m_thresholds.size() + count, m_thresholds.capacity() * 2));
  if (m_sink) {
    tq_array<tq_quad>& quads = m_sink->GetQuads();
    Graphics::ReserveQuads(quads, size_t{quads.Count()} + count);
  }
}

// Adds text and its thresholds together so the two stay equal in length, and changes the caller's
// string when ligatures apply. With a sink the text is stored even before the range starts.
void CTextGeometryExtractor::AppendGlyphText(WString& text, bool separator) {
  ApplyLigatures(text);
  if (m_counter >= m_rangeStart || m_sink) {
    m_output += text;
    m_thresholds.insert(m_thresholds.end(), text.size(), m_spaceThreshold);
  }
  if (!m_quadMode) {
    m_counter += static_cast<uint32_t>(text.size());
    return;
  }
  if (!m_sink || text.empty()) return;
  // A glyph already has one quadrilateral, a separator has none. The three letters of "ffi" need 2
  // copies, and a separator of carriage return and line feed also needs 2.
  const size_t extra = separator ? text.size() : text.size() - 1;
  const uint32_t count = m_sink->GetCount();
  // With no earlier quadrilateral there is no edge to copy, so nothing is added.
  if (extra == 0 || count == 0) return;
  tq_quad last;
  m_sink->GetAt(count - 1, last);
  // Zero-width copies at the trailing edge of the last glyph.
  const tq_quad edge{{last.p[1], last.p[1], last.p[3], last.p[3]}};
  for (size_t i = 0; i < extra; ++i) m_sink->Add(edge);
}

// A line or tab whose own flag is off falls back to a space when word spaces are on. No space
// follows another, so text that already ends in one gets an empty result.
void CTextGeometryExtractor::SeparatorText(int32_t kind, uint32_t flags, const WString& output,
                                           WString& text) {
  text.clear();
  if (kind == SeparatorLine && (flags & TextLineBreaks)) {
    text.push_back(u'\r');
    if (!(flags & TextBareCarriageReturn)) text.push_back(u'\n');
  } else if (kind == SeparatorTab && (flags & TextTabs)) {
    text.push_back(u'\t');
  } else if ((flags & TextWordSpaces) && (output.empty() || output.back() != u' ')) {
    text.push_back(u' ');
  }
}

void CTextGeometryExtractor::AddSeparator(int32_t kind) {
  WString text;
  SeparatorText(kind, m_flags, m_output, text);
  if (!text.empty()) AppendGlyphText(text, true);
}

// The default hook watches nothing and lets the walk go on; an override returns true to stop it.
bool CTextGeometryExtractor::OnGlyph(const COperandText&, uint32_t, bool) { return false; }

void CTextGeometryExtractor::FinishGeometryWalk(uint32_t callerFlags) {
  // The walk is over: no glyph is compared with the earlier ones any more.
  m_duplicates.Clear();
  // Lines need one quadrilateral per character; a walk without them keeps its order.
  if (!m_sink || m_sink->GetCount() != m_output.size() || m_thresholds.size() != m_output.size()) return;
  // Lines are split with the caller's flags, not with m_flags, where merging has switched line
  // breaks on.
  TextLineList lines = SplitIntoLines(*this, callerFlags);
  PostProcessLines(lines);
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
