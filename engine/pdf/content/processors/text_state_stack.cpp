#include "engine/pdf/content/processors/text_state_stack.h"

#include <cmath>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF::Content {

namespace {

std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

double Finite(double value) { return std::isfinite(value) ? value : 0; }

// The advance of the string's glyphs in text space, before horizontal scaling.
double StringAdvance(const TextGState& state, const COperandText& text) {
  if (!state.encoding || !text.bytes) return 0;
  const auto* cursor = reinterpret_cast<const uint8_t*>(text.bytes);
  const uint8_t* end = cursor + text.length;
  double sum = 0;
  while (cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = state.encoding->NextCode(cursor, end, code);
    if (!next || next <= cursor) break;
    const bool spaceCode = next - cursor == 1 && code == 32;
    const double w0 = state.metrics ? Finite(state.metrics->GetWidth(code)) : 0;
    sum += state.fontSize * w0 + state.charSpacing + (spaceCode ? state.wordSpacing : 0);
    cursor = next;
  }
  return sum;
}

}  // namespace

void CTextStateStack::Apply(IOperator* op, IResources* resources) {
  TextGState& state = m_states.back();
  switch (op->GetType()) {
    case OpId_q:
      Push();
      return;
    case OpId_Q:
      Pop();
      return;
    case OpId_Tf: {
      const auto* tf = static_cast<Operator_Tf*>(op);
      const std::string_view name = NameOf(tf->font);
      try {
        state.SetFont(name, resources ? resources->GetFont(name) : nullptr, Finite(tf->size));
      } catch (const IException&) {
        // A font that cannot be read costs its own text only: its strings measure nothing.
        state.SetFont(name, nullptr, Finite(tf->size));
      }
      return;
    }
    case OpId_gs: {
      if (!resources) return;
      IDictionary* gs = AsDictionary(
          resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
      IArray* font = gs ? gs->GetArray("Font") : nullptr;
      if (!font || font->GetCount() != 2) return;
      INumeric* size = font->GetNumericAt(1);
      IDictionary* dictionary = font->GetDictionaryAt(0);
      if (!dictionary || !size || !(Finite(size->GetReal()) > 0)) return;
      try {
        state.SetFont({}, CFont::FromDictionary(dictionary), size->GetReal());
      } catch (const IException&) {
        state.SetFont({}, nullptr, size->GetReal());
      }
      return;
    }
    case OpId_Tc:
      state.charSpacing = static_cast<float>(Finite(static_cast<Operator_Tc*>(op)->charSpacing));
      return;
    case OpId_Tw:
      state.wordSpacing = static_cast<float>(Finite(static_cast<Operator_Tw*>(op)->wordSpacing));
      return;
    case OpId_Tz:
      state.horizontalScale =
          static_cast<float>(Finite(static_cast<Operator_Tz*>(op)->horizontalScale) / 100);
      return;
    case OpId_TL:
      state.leading = static_cast<float>(Finite(static_cast<Operator_TL*>(op)->leading));
      return;
    case OpId_Ts:
      state.rise = static_cast<float>(Finite(static_cast<Operator_Ts*>(op)->rise));
      return;
    case OpId_Tr:
      state.renderMode = static_cast<Operator_Tr*>(op)->renderMode;
      return;
    case OpId_q_2: {
      const auto* quote = static_cast<Operator_q_2*>(op);
      state.wordSpacing = static_cast<float>(Finite(quote->aw));
      state.charSpacing = static_cast<float>(Finite(quote->ac));
      return;
    }
    default:
      return;
  }
}

double AdvanceAsAdjustment(const TextGState& state, IOperator* op) {
  const double size = state.fontSize;
  if (!std::isfinite(size) || size == 0) return 0;
  double glyphs = 0;
  double adjustments = 0;
  switch (op->GetType()) {
    case OpId_Tj:
      glyphs = StringAdvance(state, static_cast<Operator_Tj*>(op)->text);
      break;
    case OpId_q_1:
      glyphs = StringAdvance(state, static_cast<Operator_q_1*>(op)->text);
      break;
    case OpId_q_2:
      glyphs = StringAdvance(state, static_cast<Operator_q_2*>(op)->text);
      break;
    case OpId_TJ: {
      const COperandArray* array = static_cast<Operator_TJ*>(op)->array;
      if (!array) return 0;
      for (const COperandValue value : *array) {
        if (value.kind == OperandNumber) {
          adjustments += Finite(value.number);
        } else if (value.kind == OperandString) {
          glyphs += StringAdvance(state, value.text);
        }
      }
      break;
    }
    default:
      return 0;
  }
  const double result = adjustments - 1000 * glyphs / size;
  return std::isfinite(result) ? result : 0;
}

}  // namespace TQ::PDF::Content
