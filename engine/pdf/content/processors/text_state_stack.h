#pragma once
// The text state that content rewriters carry through a walk: font, spacing and scaling saved
// and restored with q and Q, and the advance of shown strings measured with it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/text/text_extractor.h"

namespace TQ {
namespace PDF {

class IResources;

namespace Content {

class IOperator;

class CTextStateStack {
 public:
  CTextStateStack() : m_states(1) {}

  TextGState& Top() { return m_states.back(); }
  uint32_t Depth() const { return static_cast<uint32_t>(m_states.size()); }
  void Push() { m_states.push_back(m_states.back()); }
  // An extra Q, common in real files, is ignored: the base state is never popped.
  void Pop() {
    if (m_states.size() > 1) m_states.pop_back();
  }
  // Follows q, Q, Tf, Tc, Tw, Tz, TL, Ts, Tr and gs with a "Font" entry; other operators are
  // ignored. A font that cannot be found leaves the state without metrics.
  void Apply(IOperator* op, IResources* resources);

 private:
  tq_vector<TextGState> m_states;
};

// The TJ adjustment (thousandths of the font size, sign as in TJ) that moves the pen as far
// as showing the operands of Tj, ', " or TJ `op` would: the shown glyphs' advances with
// character and word spacing, and a TJ's own adjustments. 0 without a usable font size.
double AdvanceAsAdjustment(const TextGState& state, IOperator* op);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
