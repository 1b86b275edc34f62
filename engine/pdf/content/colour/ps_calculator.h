#pragma once
// Calculator programs of type 4 functions: the text of one procedure in braces is read once
// into a tree of operators (ps_operators.h), which each evaluation runs on the operand stack.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/pdf/content/colour/ps_operators.h"
#include "engine/pdf/content/model/content_limits.h"

namespace TQ {

class IStream;

namespace PDF {

// The token reader over a program's bytes.
class CPSReader : public CStreamIterator {
 public:
  // Procedures nested deeper than this end the reading as failed, so that running the tree
  // cannot exhaust the machine stack.
  static constexpr uint32_t kMaxNesting = Content::kMaxContentNesting;
  // Programs of more operators (numbers included) than this end the reading as failed: a small
  // compressed stream can hold a program of many megabytes.
  static constexpr uint32_t kMaxOperators = 100000;

  // Reads `stream` from its start.
  explicit CPSReader(IStream* stream);

  // Skips to the first "{" and reads the procedure; none when the text holds none, when it
  // nests too deep or holds too many operators.
  ISmartPtr<CPSProcedure> ReadProcedure();

  static bool IsWhitespace(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
  static bool IsNumberStart(uint8_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
  static bool IsWordLetter(uint8_t c) { return c >= 'a' && c <= 'z'; }

 private:
  bool AtEnd() const { return Tell() >= m_size; }
  // The current byte without moving; only when not AtEnd.
  uint8_t Peek();
  // An integer when the text has neither point nor exponent and fits 32 bits, else a real.
  PSValue ReadNumber();
  // The operator a word names, or null (one letter, or no keyword). `length` counts all of
  // the word's letters; `letters` holds the first four.
  static IPSOperator* MakeOperator(const char* letters, uint32_t length);

  uint64_t m_size;
};

class CPSCalculator {
 public:
  CPSCalculator() = default;
  CPSCalculator(const CPSCalculator&) = delete;
  CPSCalculator& operator=(const CPSCalculator&) = delete;

  // Rewinds `stream` and reads its procedure; true when one was obtained.
  bool Read(IStream* stream);
  bool HasProcedure() const { return static_cast<bool>(m_procedure); }

  // Runs the procedure on the inputs (inputs[0] deepest). With outputCount 0 the outputs are
  // the whole stack, bottom first; otherwise exactly outputCount values, the topmost ones of the
  // stack in their order, 0 for those the stack is short of. No procedure: ErrorInvalidFormat;
  // no inputs, more than the stack holds, or an operator error: ErrorInvalidParam.
  bool Evaluate(const float* inputs, uint32_t inputCount, uint32_t outputCount, tq_array<float>& outputs);

 private:
  ISmartPtr<CPSProcedure> m_procedure;
  CPSStack m_stack;
};

}  // namespace PDF
}  // namespace TQ
