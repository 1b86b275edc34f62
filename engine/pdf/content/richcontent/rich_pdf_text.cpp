// Text of the PDF-to-rich-content conversion: shown strings become runs of rich text objects,
// still in their font's encoding, with a text style per state; strings that continue a line
// join it with an adjustment, following lines become new lines of the same object, and a jump
// away from the text flow starts another object. Text that clips groups what follows under it.

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_converter.h"

namespace TQ {
namespace PDF {
namespace RichConversion {

using namespace ::TQ::Content;
using namespace ::TQ::PDF::Content;

namespace {

// Gives an empty view for a null pointer whatever its length says, so callers may read the result
// without a check.
std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Compares scale and skew only, each entry within 0.001; the offsets e and f are left to the
// caller, which measures the move itself.
bool SameLinearPart(const tq_matrix& a, const tq_matrix& b) {
  return std::fabs(a.a - b.a) < 0.001 && std::fabs(a.b - b.b) < 0.001 && std::fabs(a.c - b.c) < 0.001 &&
         std::fabs(a.d - b.d) < 0.001;
}


// The axis scales of a matrix; a degenerate axis counts as 1, so that nothing divides by 0.
tq_point AxisScales(const tq_matrix& m) {
  double x = std::hypot(m.a, m.b), y = std::hypot(m.c, m.d);
  // Written as a negated test so that a NaN length fails it too. A matrix 0 12 -12 0 gives (12,
  // 12), and one with a zero first axis gives x = 1.
  if (!(x > 1e-9) || !std::isfinite(x)) x = 1;
  if (!(y > 1e-9) || !std::isfinite(y)) y = 1;
  return tq_point(x, y);
}

// A missing font or missing metrics counts as horizontal.
bool IsVerticalFont(IFontEx* font) {
  IGlyphMetrics* metrics = font ? font->GetGlyphMetrics() : nullptr;
  return metrics && metrics->IsVertical();
}

}  // namespace

// Returns the state's cached style, building it when a setter has dropped it, or null without a
// font. The scale of the line matrix is folded into the sizes: size 1 under a matrix that scales
// by 12 gives a font size of 12. It also records that scale in `text.scale`, which ShowText
// divides by, so it has to run first there.
ITextStyle* CConverter::TextStyleForState() {
  CRichPDFState& state = State();
  PDFTextState& text = state.text;
  const tq_point scale = AxisScales(text.lineMatrix);
  if (!state.textStyle) {
    if (!text.font) return nullptr;
    auto* style = new (c.target->GetArena()) CTextStyle(c.target);
    c.target->AddToReleaseList(style);
    style->AttachFontData(static_cast<IRefObject*>(text.font.Get()));
    if (text.fill) style->SetFillBrush(FillBrush());
    if (text.stroke) {
      style->SetStrokeBrush(StrokeBrush());
      style->SetPen(PenForState());
    }
    style->SetFontSize(text.fontSize * scale.y);
    // The model takes no scaling of 0.1 % or less; such text is as good as invisible.
    const double scaling = std::fabs(text.horizontalScaling) > 0.11
                               ? text.horizontalScaling
                               : (text.horizontalScaling < 0 ? -0.11 : 0.11);
    // Only an infinite scaling reaches the fallback of 100; a NaN fails both comparisons above and
    // has already become 0.11.
    style->SetHorizontalScaling(std::isfinite(scaling) ? scaling : 100.0);
    style->SetLineHeight(text.leading * scale.y);
    style->SetCharSpacing(text.charSpacing * scale.x);
    style->SetWordSpacing(text.wordSpacing * scale.x);
    style->SetRise(text.rise);
    state.textStyle = style;
  } else if (scale.x != text.scale.x || scale.y != text.scale.y) {
    // The old style may be shared with the state saved by q and was handed to runs already
    // appended, so the new scale goes into a copy.
    ITextStyle* style = state.textStyle->Clone();
    style->SetFontSize(text.fontSize * scale.y);
    style->SetCharSpacing(text.charSpacing * scale.x);
    style->SetWordSpacing(text.wordSpacing * scale.x);
    state.textStyle = style;
  }
  text.scale = scale;
  return state.textStyle;
}

// Appends one string to the current text object. A move since the last string is expressed, in
// order of preference, as a new object for a far jump, an adjustment on the same line, a line
// break, or else an explicit position matrix. `adjustment` comes in thousandths of the font size,
// and the pending one is used up on return.
void CConverter::ShowText(std::string_view bytes, double adjustment) {
  CRichPDFState& state = State();
  PDFTextState& text = state.text;
  ITextStyle* style = TextStyleForState();
  if (!style) {
    // Text in a font the resources do not give cannot be held: the page keeps its content.
    if (!bytes.empty()) c.status |= RichStatusTextSkipped;
    text.matrixChanged = false;
    text.pendingAdjustment = 0;
    return;
  }
  const tq_matrix m = text.GetUnscaledTextMatrix();
  const double fontSize = style->GetFontSize();
  // `lastTextMatrix` is where the last string ended. At font size 10 a move of more than 20 up or
  // down, or more than 50 to the right, starts another object. A move to the left has no limit,
  // because a return to the start of a line looks like that.
  if (text.matrixChanged && c.textRun && SameLinearPart(m, c.lastTextMatrix) &&
      !c.lastTextMatrix.IsRotated()) {
    if (std::fabs(m.f - c.lastTextMatrix.f) > 2 * fontSize || m.e - c.lastTextMatrix.e > 5 * fontSize) {
      c.textObject = nullptr;
      c.textRun = nullptr;
    }
  }
  if (!c.textObject) {
    // Other render modes go through CreateRichObject with the state. Here the object is made
    // directly, and TextOperator hands it to PushGroupState at ET.
    if (text.renderMode == 7) {
      // Clipping only: the object serves as a mask and is not drawn.
      c.textObject = c.target->CreateRichObject(RichObjectText, Top().collection);
      Ex(c.textObject).GetCommonFields()->matrix =
          IsFinite(state.ctm) ? state.ctm : tq_matrix(0, 0, 0, 0, 0, 0);
    } else {
      c.textObject = CreateRichObject(Top(), RichObjectText, state);
    }
    // The run belonged to the previous object; left set, the code below would try to continue it
    // from this one.
    c.textRun = nullptr;
  }
  auto* rich = static_cast<IRichTextEx*>(c.textObject);
  // Adjustments are in thousandths of the font size along the line; a size or scale of 0 has
  // none, and the string is placed instead.
  const double unit = text.fontSize * text.scale.x;
  const bool measurable = std::fabs(unit) > 1e-9 && std::isfinite(unit);
  // Kept unrounded: a glyph placed a few thousandths of a point off can snap to another pixel.
  auto toUnits = [&](double distance) { return distance * 1000 / unit; };
  if (text.matrixChanged && c.textRun) {
    tq_matrix inverse;
    const bool invertible = c.lastTextMatrix.GetInverse(inverse) && IsFinite(inverse);
    const tq_matrix r = invertible ? inverse.Multiplied(m) : tq_matrix();
    if (invertible && measurable && std::fabs(r.a - 1) < 0.001 && std::fabs(r.b) < 0.001 &&
        std::fabs(r.c) < 0.001 && std::fabs(r.d - 1) < 0.001 && std::fabs(r.f) < 0.001) {
      // Positive adjustments move back, so a gap is subtracted: for unrotated text with a unit of
      // 10, a gap of 5 becomes -500. Clearing `matrixChanged` keeps the string from being given a
      // position as well.
      adjustment -= toUnits(r.e);
      text.matrixChanged = false;
    } else if (measurable && SameLinearPart(m, c.lastTextMatrix) && !c.lastTextMatrix.IsRotated() &&
               std::fabs(c.lastTextMatrix.f - m.f) > 0) {
      // The drop from the last line becomes the line height: from f = 700 to 688 it is 12, and the
      // style is copied only if its own line height differs. A CTM that flips y reverses the sign.
      double d = c.lastTextMatrix.f - m.f;
      if (state.ctm.d < 0) d = -d;
      ITextStyle* lineStyle = style;
      if (std::fabs(style->GetLineHeight() - d) >= 0.001) {
        lineStyle = style->Clone();
        lineStyle->SetLineHeight(d);
      }
      tq_matrix startInverse;
      // Without a usable inverse no break is added and `matrixChanged` stays set, so the string is
      // placed by its matrix instead.
      if (text.GetLineStartMatrix().GetInverse(startInverse) && IsFinite(startInverse)) {
        c.textRun = c.textRun->AddLineBreakAfter(c.target->GetArena(), static_cast<CTextStyle*>(lineStyle));
        const tq_matrix start = startInverse.Multiplied(m);
        // After a break the offset counts from the start of the line, not from the end of the last
        // string.
        adjustment -= toUnits(start.e);
        text.matrixChanged = false;
      }
    }
  }
  c.lastTextMatrix = m;
  const tq_point advance = text.GetTextAdvance(bytes);
  // An advance that is not finite is dropped: the end of the string is then taken to be its start,
  // and the matrix stays usable.
  if (std::isfinite(advance.x) && std::isfinite(advance.y))
    c.lastTextMatrix = tq_matrix::MakeTranslate(advance.x, advance.y).Multiplied(c.lastTextMatrix);
  // Written back so that a following string without a positioning operator continues from here.
  text.SetTextMatrixFromUnscaled(c.lastTextMatrix);
  // Still set only if neither the adjustment nor the line break took up the move; then `m` goes
  // along with the codes.
  const bool positioned = text.matrixChanged;
  if (positioned) text.StartLine();
  if (!std::isfinite(adjustment)) adjustment = 0;
  const auto* codes = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto count = static_cast<uint32_t>(bytes.size());
  c.textRun = rich->AppendCodes(style, codes, count, static_cast<float>(adjustment), positioned ? &m : nullptr);
  text.matrixChanged = false;
  text.pendingAdjustment = 0;
}

// Runs before each show operator and decides whether the current text object may go on. Where it
// drops the object it also sets `matrixChanged`, so that the first string of the next object
// carries its own position.
void CConverter::BeforeShow() {
  PDFTextState& text = State().text;
  if (c.openMarkedGroups == 0) {
    c.textMarkInfo = nullptr;
  } else if (Top().markInfo != c.textMarkInfo) {
    c.textMarkInfo = Top().markInfo;
    c.textObject = nullptr;
    text.matrixChanged = true;
  }
  // Called once per operator, so the strings of one TJ array can still share an object.
  if (c.target->GetFormatFlags() & RichFormatTextPerOperator) {
    c.textObject = nullptr;
    c.textRun = nullptr;
    text.matrixChanged = true;
  }
}

// Applies one text operator to the current state. Setters that report a change drop the cached
// style, which is rebuilt at the next string shown.
void CConverter::TextOperator(Content::IOperator* op) {
  CRichPDFState& state = State();
  PDFTextState& text = state.text;
  auto changed = [&](bool result) {
    if (result) state.textStyle = nullptr;
  };
  switch (op->GetType()) {
    case OpId_BT:
      c.textObject = nullptr;
      c.textRun = nullptr;
      text.BeginText();
      c.textMarkInfo = c.openMarkedGroups ? Top().markInfo : nullptr;
      state.textStyle = nullptr;
      break;
    case OpId_ET:
      // From here on content goes into a group masked by this text; without a text object no group
      // is begun.
      if (text.clip && c.textObject) PushGroupState(nullptr, c.textObject);
      c.textObject = nullptr;
      c.textRun = nullptr;
      break;
    case OpId_Tc:
      changed(text.SetCharSpacing(static_cast<Operator_Tc*>(op)->charSpacing));
      break;
    case OpId_Tw:
      changed(text.SetWordSpacing(static_cast<Operator_Tw*>(op)->wordSpacing));
      break;
    case OpId_Tz:
      changed(text.SetHorizontalScaling(static_cast<Operator_Tz*>(op)->horizontalScale));
      break;
    case OpId_TL:
      changed(text.SetLeading(static_cast<Operator_TL*>(op)->leading));
      break;
    case OpId_Ts:
      changed(text.SetRise(static_cast<Operator_Ts*>(op)->rise));
      break;
    case OpId_Tr:
      changed(text.SetRenderMode(static_cast<Operator_Tr*>(op)->renderMode));
      break;
    case OpId_Tf: {
      auto* tf = static_cast<Operator_Tf*>(op);
      CFont* font = nullptr;
      try {
        font = tf->font.bytes ? c.resources->GetFont(TextOf(tf->font)) : nullptr;
      } catch (const CException&) {
        font = nullptr;
      }
      // A size of 0 makes adjustments unmeasurable in ShowText, so moved strings are placed by
      // matrix.
      changed(text.SetFont(std::isfinite(tf->size) ? tf->size : 0, font));
      break;
    }
    case OpId_Td: {
      auto* td = static_cast<Operator_Td*>(op);
      text.MoveTextLine(td->tx, td->ty);
      break;
    }
    case OpId_TD: {
      auto* td = static_cast<Operator_TD*>(op);
      // With 0 -14 the leading becomes 14, and a later move to the next line goes down by 14 too.
      changed(text.SetLeading(-td->ty));
      text.MoveTextLine(td->tx, td->ty);
      break;
    }
    case OpId_T_a:
      text.MoveTextLine(0, -text.leading);
      break;
    case OpId_Tm: {
      auto* tm = static_cast<Operator_Tm*>(op);
      const tq_matrix m(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      // A matrix with a value that is not finite is ignored and the previous one stays in force.
      if (IsFinite(m)) text.SetTextMatrix(m);
      break;
    }
    case OpId_Tj:
      BeforeShow();
      ShowText(TextOf(static_cast<Operator_Tj*>(op)->text), text.pendingAdjustment);
      break;
    case OpId_q_1:
      text.MoveTextLine(0, -text.leading);
      BeforeShow();
      ShowText(TextOf(static_cast<Operator_q_1*>(op)->text), text.pendingAdjustment);
      break;
    case OpId_q_2: {
      auto* quote = static_cast<Operator_q_2*>(op);
      // Both spacings stay in the state for later strings. They are set before the string is shown
      // so that its style is built with them.
      text.SetWordSpacing(quote->aw);
      text.SetCharSpacing(quote->ac);
      state.textStyle = nullptr;
      text.MoveTextLine(0, -text.leading);
      BeforeShow();
      ShowText(TextOf(quote->text), text.pendingAdjustment);
      break;
    }
    case OpId_TJ: {
      auto* tj = static_cast<Operator_TJ*>(op);
      if (!tj->array) break;
      // Nothing could be shown, so the array is only searched for a string that is not empty, to
      // flag the loss.
      if (!text.font) {
        for (const COperandValue value : *tj->array) {
          if (value.kind == OperandString && value.text.length > 0) c.status |= RichStatusTextSkipped;
        }
        break;
      }
      BeforeShow();
      const bool vertical = IsVerticalFont(text.font.Get());
      // Turns an array number into a text-space distance: at size 10 and 100 % scaling, -250 moves
      // forward by 2.5. Horizontal scaling does not apply to vertical text.
      double k = -0.001 * text.fontSize;
      if (!vertical) k *= text.horizontalScaling / 100;
      text.pendingAdjustment = 0;
      uint32_t index = 0;
      const uint32_t count = tj->array->count;
      for (const COperandValue value : *tj->array) {
        ++index;
        if (value.kind == OperandNumber) {
          const float n = std::isfinite(value.number) ? value.number : 0;
          // Between strings a number moves the matrix and is also kept as the adjustment of the
          // next string. When a new position is pending, it is kept as an adjustment only.
          if (!text.matrixChanged) {
            const tq_matrix shift =
                vertical ? tq_matrix::MakeTranslate(0, k * n) : tq_matrix::MakeTranslate(k * n, 0);
            text.textMatrix = shift.Multiplied(text.textMatrix);
            if (index == count) {
              // A number that ends the array has no string left to carry it. The move stays in the
              // matrix alone, and the next string shown works out the gap from there; adding it to
              // the pending adjustment too would count it twice.
              text.matrixChanged = true;
              break;
            }
          }
          text.pendingAdjustment += n;
        } else if (value.kind == OperandString) {
          ShowText(TextOf(value.text), text.pendingAdjustment);
        }
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
