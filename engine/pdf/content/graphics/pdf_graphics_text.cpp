// Text objects, text state and marked content of the drawing object, and the placing of one
// line of characters as TJ elements.

#include <cmath>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {
// Text matrices closer than this in every coefficient count as the same.
constexpr double kSameMatrix = 0.001;

// The tolerance is absolute and applies to translation as well as scale: e values of 72.0004 and
// 72 match, 72.002 and 72 do not. A NaN coefficient never matches, since every comparison with it
// is false.
bool SameMatrix(const tq_matrix& a, const tq_matrix& b) {
  return std::fabs(a.a - b.a) < kSameMatrix && std::fabs(a.b - b.b) < kSameMatrix &&
         std::fabs(a.c - b.c) < kSameMatrix && std::fabs(a.d - b.d) < kSameMatrix &&
         std::fabs(a.e - b.e) < kSameMatrix && std::fabs(a.f - b.f) < kSameMatrix;
}

// A tag is written as a name; a tag that is empty or would not stay one name is refused.
void RequireTag(std::string_view tag) {
  if (tag.empty()) ThrowEngineError(ErrorInvalidParam);
}
}  // namespace

// Returns true only when this call opened the text object, so a caller can tell whether the
// matching EndText is its own to make. PDF text objects cannot nest, hence the refusal to open a
// second one.
bool CPDFGraphics::BeginText() {
  if (m_inText) return false;
  // A cm operator is not allowed between BT and ET, so what is kept of the transform has to be
  // written before the text object opens.
  WriteDeferred();
  m_content->AddOp_BT();
  m_inText = true;
  // BT resets the text matrix and the line matrix to identity; the tracked copies follow, or later
  // moves would be measured from the previous text object.
  m_lineStart = tq_point(0, 0);
  m_textMatrix = tq_matrix();
  return true;
}

void CPDFGraphics::EndText() {
  if (!m_inText) return;
  m_content->AddOp_ET();
  m_inText = false;
}

// Font and size form one setting because Tf carries both: a change of either writes the operator
// again. The values live in the graphics state, so they outlast EndText and go back with
// RestoreState.
void CPDFGraphics::SetFont(CFont* font, double size) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  CPDFGraphicsState& state = State();
  if (state.font == font && state.fontSize == size) return;
  // The resource is keyed by the font's dictionary, so two CFont objects over one dictionary share
  // a name. Registering comes before the state changes: if it throws, the state does not claim a
  // font that was never written.
  const AString name = RegisterResource(m_fonts, font->GetDictionary());
  state.font = font;
  state.fontSize = size;
  m_content->AddOp_Tf(name, size);
}

// Fills the same map that SetFont registers through, so call it before the font is first set; a Tf
// already in the content keeps the name it was written with.
void CPDFGraphics::UseFontName(CFont* font, const AString& name) {
  if (!font || name.empty()) ThrowEngineError(ErrorInvalidParam);
  m_fonts.names[font->GetDictionary()] = name;
}

void CPDFGraphics::SetTextRise(double rise) {
  if (State().textRise == rise) return;
  State().textRise = rise;
  m_content->AddOp_Ts(rise);
}

// The distance PDF's next-line operators step down; it has no effect on the Td moves of MoveText.
void CPDFGraphics::SetLeading(double leading) {
  if (State().leading == leading) return;
  State().leading = leading;
  m_content->AddOp_TL(leading);
}

void CPDFGraphics::SetCharSpacing(double spacing) {
  if (State().charSpacing == spacing) return;
  State().charSpacing = spacing;
  m_content->AddOp_Tc(spacing);
}

void CPDFGraphics::SetWordSpacing(double spacing) {
  if (State().wordSpacing == spacing) return;
  State().wordSpacing = spacing;
  m_content->AddOp_Tw(spacing);
}

// A percentage: 100 is the normal width and also the starting value, so setting 100 first writes
// nothing.
void CPDFGraphics::SetHorizontalScaling(float scaling) {
  if (State().horizontalScaling == scaling) return;
  State().horizontalScaling = scaling;
  m_content->AddOp_Tz(scaling);
}

void CPDFGraphics::SetTextRenderMode(int32_t mode) {
  if (State().textRenderMode == mode) return;
  State().textRenderMode = mode;
  m_content->AddOp_Tr(mode);
}

void CPDFGraphics::MoveText(double tx, double ty, bool absolute) {
  if (absolute) {
    // Td takes an offset from the start of the current line, not a position. With the line start
    // at (10, 700), an absolute move to (10, 686) writes the offset (0, -14).
    const double dx = tx - m_lineStart.x;
    const double dy = ty - m_lineStart.y;
    if (dx != 0 || dy != 0) m_content->AddOp_Td(dx, dy);
    m_lineStart = tq_point(tx, ty);
    return;
  }
  if (tx == 0 && ty == 0) return;
  m_content->AddOp_Td(tx, ty);
  m_lineStart = tq_point(m_lineStart.x + tx, m_lineStart.y + ty);
}

void CPDFGraphics::SetTextMatrix(const tq_matrix& matrix) {
  if (SameMatrix(matrix, m_textMatrix)) return;
  m_textMatrix = matrix;
  m_content->AddOp_Tm(matrix);
}

void CPDFGraphics::ShowText(std::string_view bytes) { m_content->AddOp_Tj(bytes); }

void CPDFGraphics::NextLineShowText(std::string_view bytes) { m_content->AddOp_q_1(bytes); }

void CPDFGraphics::NextLine() { m_content->AddOp_T_a(); }

void CPDFGraphics::ShowTextArray(const std::vector<TextArrayElement>& elements, bool forceArray) {
  // A lone piece without adjustment needs no array, so the shorter Tj does. An empty list does not
  // take this path and is written as an empty TJ.
  if (elements.size() == 1 && elements[0].adjustment == 0 && !forceArray) {
    m_content->AddOp_Tj(elements[0].bytes);
    return;
  }
  // The pieces only view the bytes held by `elements`, which stay alive until the operator has
  // been added.
  std::vector<std::pair<std::string_view, double>> pieces;
  pieces.reserve(elements.size());
  for (const TextArrayElement& element : elements) pieces.emplace_back(element.bytes, element.adjustment);
  m_content->AddOp_TJ(pieces);
}

// ---- marked content ----

void CPDFGraphics::BeginMarkedContent(std::string_view tag, IObject* properties) {
  RequireTag(tag);
  if (!properties) {
    m_content->AddOp_BMC(tag);
    return;
  }
  // The property list is written as a resource name, not in place; the inline variants below write
  // the dictionary itself.
  m_content->AddOp_BDC(tag, RegisterResource(m_properties, properties));
}

void CPDFGraphics::MarkPoint(std::string_view tag, IObject* properties) {
  RequireTag(tag);
  if (!properties) {
    m_content->AddOp_MP(tag);
    return;
  }
  m_content->AddOp_DP(tag, RegisterResource(m_properties, properties));
}

namespace {
// The dictionary of `text`, read as content into `scratch`; the text must hold exactly one
// dictionary and nothing else, so that it cannot add operators of its own.
const COperandDict* ParseInlineProperties(CContentStream& scratch, std::string_view text) {
  // The text is wrapped as the operand of a DP with a placeholder tag, so the content parser
  // itself checks it; the caller writes the real tag. Text such as "<<>> DP /P <<>>" parses as two
  // operators and is refused.
  std::string content = "/P ";
  content.append(text);
  content += " DP\n";
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  data->Write(content.data(), static_cast<uint32_t>(content.size()));
  data->Rewind();
  scratch.ParseData(data.Get(), nullptr);
  tq_array<IOperator*>& ops = *scratch.GetOperators();
  if (ops.Count() != 1 || ops[0]->GetType() != OpId_DP) ThrowEngineError(ErrorInvalidParam);
  const auto* point = static_cast<const Operator_DP*>(ops[0]);
  if (!point->properties) ThrowEngineError(ErrorInvalidParam);
  // The dictionary belongs to the operator inside `scratch`, so the caller must keep `scratch`
  // alive while using it.
  return point->properties;
}
}  // namespace

void CPDFGraphics::BeginMarkedContentInline(std::string_view tag, std::string_view dictionaryText) {
  RequireTag(tag);
  // Parsing goes into a separate stream, and the operator is added only after the text has been
  // accepted.
  CContentImporter scratch(m_content);
  const COperandDict* properties = ParseInlineProperties(scratch, dictionaryText);
  m_content->AddOp_BDC(tag, properties);
}

void CPDFGraphics::MarkPointInline(std::string_view tag, std::string_view dictionaryText) {
  RequireTag(tag);
  CContentImporter scratch(m_content);
  const COperandDict* properties = ParseInlineProperties(scratch, dictionaryText);
  m_content->AddOp_DP(tag, properties);
}

// No nesting depth is kept here: the caller pairs each begin with one end.
void CPDFGraphics::EndMarkedContent() { m_content->AddOp_EMC(); }

// ---- one line of text ----

double RC2PDFWriteTextLine(CFont* font, const char16_t* characters, uint32_t count, bool conversionFlag,
                           double maxWidth, std::vector<TextArrayElement>& elements, const uint32_t* order) {
  elements.clear();
  if (!font) ThrowEngineError(ErrorInvalidParam);
  // An empty line is valid even with null `characters`, so this test comes before the pointer
  // check.
  if (count == 0) return 0;
  if (!characters) ThrowEngineError(ErrorInvalidParam);
  IFontEncoding* encoding = font->GetEncoding();
  IGlyphMetrics* metrics = font->GetGlyphMetrics();
  if (!encoding || !metrics) ThrowEngineError(ErrorInvalidFormat);

  struct Placed {
    uint32_t code;
    int32_t bytes;
    double width;
    double x;
  };
  // First pass: every character gets its position in logical order, whatever `order` says. Widths
  // 0.5, 0.6 and 0.5 give x = 0, 0.5 and 1.1.
  std::vector<Placed> placed(count);
  double x = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t bytes = 0;
    const uint32_t code = encoding->FindCode(characters[i], bytes, conversionFlag);
    // A character without a code has zero bytes and zero width: it writes nothing and leaves no
    // gap.
    const double width = bytes > 0 ? metrics->GetWidth(code) : 0;
    placed[i] = Placed{code, bytes, width, x};
    x += width;
  }

  // Second pass, in writing order. `expected` is where the pen stands after the last character;
  // `start` and `end` bound what has been placed, with -1 meaning nothing yet.
  double expected = 0, start = -1, end = -1;
  double extent = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t index = order ? order[k] : k;
    if (index >= count) ThrowEngineError(ErrorInvalidParam);
    const Placed& c = placed[index];
    const double low = (start < 0 || start > c.x) ? c.x : start;
    const double high = (end < 0 || end < c.x + c.width) ? c.x + c.width : end;
    // Tested before the character is added, so the one that would overrun is left out. With the
    // widths above and a limit of 1.5, the third would reach 1.6, and 1.1 is returned.
    if (maxWidth >= 0 && high - low > maxWidth) {
      // The line starts later than where the text object stands: move the first piece there.
      if (!elements.empty() && elements.front().bytes.empty() && start > 0) {
        elements.front().adjustment += start * 1000;
      }
      return end - start;
    }
    if (elements.empty()) elements.emplace_back();
    // Exact comparison works because `expected` repeats the very addition that produced the next
    // x, so neighbours in logical order give exactly zero.
    if (c.x - expected != 0) {
      // The adjustment goes on the element before the gap, and its sign is reversed because
      // positive values move left. In the order 0, 2, 1 the pen is at 0.5 and the next x is 1.1,
      // giving -600; going back from 1.6 to 0.5 then gives 1100.
      elements.back().adjustment += (c.x - expected) * -1000;
      elements.emplace_back();
    }
    // Codes hold their first byte lowest.
    for (int32_t b = 0; b < c.bytes && b < 4; ++b) {
      // A two-byte code 0x4182 is written as 0x82, then 0x41.
      elements.back().bytes.push_back(static_cast<char>((c.code >> (8 * b)) & 0xFF));
    }
    expected = c.x + c.width;
    start = low;
    end = high;
    extent = high - low;
  }
  return extent;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
