#include "engine/pdf/content/colour/ps_calculator.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/stream.h"

namespace TQ {
namespace PDF {

CPSReader::CPSReader(IStream* stream) : CStreamIterator(stream, 0), m_size(stream ? stream->GetSize() : 0) {}

uint8_t CPSReader::Peek() {
  const uint8_t c = ReadByte();
  Back(1);
  return c;
}

float CPSReader::ReadNumber() {
  bool negative = false;
  if (Peek() == '-') {
    negative = true;
    ReadByte();
  }
  double value = 0.0;
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (c < '0' || c > '9') break;
    ReadByte();
    value = value * 10.0 + (c - '0');
  }
  if (!AtEnd() && Peek() == '.') {
    ReadByte();
    // The fraction's digits as one integer over a power of ten rounds once, not per digit;
    // digits past the nineteenth cannot change a float.
    uint64_t digits = 0;
    double scale = 1.0;
    uint32_t taken = 0;
    while (!AtEnd()) {
      const uint8_t c = Peek();
      if (c < '0' || c > '9') break;
      ReadByte();
      if (taken < 19) {
        digits = digits * 10 + (c - '0');
        scale *= 10.0;
        ++taken;
      }
    }
    value += static_cast<double>(digits) / scale;
  }
  const float result = static_cast<float>(value);
  return negative ? -result : result;
}

IPSOperator* CPSReader::MakeOperator(const char* w, uint32_t length) {
  if (length < 2) return nullptr;
  // Operator names are told apart by a few of their letters.
  switch (w[0]) {
    case 'a':
      switch (w[1]) {
        case 'b':
          return new CPSOperationAbs;
        case 'd':
          return new CPSOperationAdd;
        case 'n':
          return new CPSOperationAnd;
        case 't':
          return new CPSOperationAtan;
      }
      return nullptr;
    case 'b':
      return new CPSOperationBitShift;
    case 'c':
      if (w[1] == 'e') return new CPSOperationCeiling;
      if (length < 3) return nullptr;
      switch (w[2]) {
        case 'p':
          return new CPSOperatorCopy;
        case 's':
          return new CPSOperationCos;
        case 'i':
          return new CPSOperationCvi;
      }
      return nullptr;
    case 'd':
      if (w[1] == 'i') return new CPSOperationDiv;
      if (w[1] == 'u') return new CPSOperatorDup;
      return nullptr;
    case 'e':
      if (w[1] == 'q') return new CPSCompareOperator(PSCompareEq);
      if (length < 3) return nullptr;
      if (w[2] == 'c') return new CPSOperatorExch;
      if (w[2] == 'p') return new CPSOperationExp;
      return nullptr;
    case 'f':
      if (w[1] == 'a') return new CPSOperatorData(0.0f);
      if (w[1] == 'l') return new CPSOperationFloor;
      return nullptr;
    case 'g':
      if (w[1] == 'e') return new CPSCompareOperator(PSCompareGe);
      if (w[1] == 't') return new CPSCompareOperator(PSCompareGt);
      return nullptr;
    case 'i':
      if (w[1] == 'd') return new CPSOperationIdiv;
      if (w[1] == 'n') return new CPSOperatorIndex;
      return nullptr;  // if and ifelse take procedures: ReadProcedure makes them
    case 'l':
      switch (w[1]) {
        case 'e':
          return new CPSCompareOperator(PSCompareLe);
        case 'n':
          return new CPSOperationLn;
        case 'o':
          return new CPSOperationLog10;
        case 't':
          return new CPSCompareOperator(PSCompareLt);
      }
      return nullptr;
    case 'm':
      if (w[1] == 'o') return new CPSOperationMod;
      if (w[1] == 'u') return new CPSOperationMul;
      return nullptr;
    case 'n':
      if (w[1] == 'e') {
        if (length == 2) return new CPSCompareOperator(PSCompareNe);
        return new CPSOperationNeg;
      }
      if (w[1] == 'o') return new CPSOperationNot;
      return nullptr;
    case 'o':
      return new CPSOperationOr;
    case 'p':
      return new CPSOperatorPop;
    case 'r':
      if (length < 3) return nullptr;
      if (w[2] == 'l') return new CPSOperatorRoll;
      if (w[2] == 'u') return new CPSOperationRound;
      return nullptr;
    case 's':
      switch (w[1]) {
        case 'i':
          return new CPSOperationSin;
        case 'q':
          return new CPSOperationSqrt;
        case 'u':
          return new CPSOperationSub;
      }
      return nullptr;
    case 't':
      if (length < 4) return nullptr;
      if (w[3] == 'e') return new CPSOperatorData(1.0f);
      if (w[3] == 'n') return new CPSOperationTruncate;
      return nullptr;
    case 'x':
      return new CPSOperationXor;
  }
  return nullptr;
}

ISmartPtr<CPSProcedure> CPSReader::ReadProcedure() {
  while (!AtEnd() && Peek() != '{') ReadByte();
  tq_vector<ISmartPtr<CPSProcedure>> procedures;
  uint32_t depth = 0;
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (IsWhitespace(c)) {
      ReadByte();
    } else if (IsNumberStart(c)) {
      const float value = ReadNumber();
      if (!procedures.empty()) procedures.back()->push_back(new CPSOperatorData(value));
    } else if (IsWordLetter(c)) {
      char letters[4] = {};
      uint32_t length = 0;
      while (!AtEnd() && IsWordLetter(Peek())) {
        const uint8_t letter = ReadByte();
        if (length < 4) letters[length] = static_cast<char>(letter);
        ++length;
      }
      if (procedures.empty()) continue;
      if (letters[0] == 'i' && letters[1] == 'f') {
        // The procedures closed just before the word: one for if, two for ifelse.
        IPSOperator* op = nullptr;
        if (length == 2 && procedures.size() >= 2) {
          ISmartPtr<CPSProcedure> body = std::move(procedures.back());
          procedures.pop_back();
          op = new CPSOperatorIf(body.Get());
        } else if (length > 2 && procedures.size() >= 3) {
          ISmartPtr<CPSProcedure> second = std::move(procedures.back());
          procedures.pop_back();
          ISmartPtr<CPSProcedure> first = std::move(procedures.back());
          procedures.pop_back();
          op = new CPSOperatorIfElse(first.Get(), second.Get());
        }
        if (op) procedures.back()->push_back(op);
      } else if (IPSOperator* op = MakeOperator(letters, length)) {
        procedures.back()->push_back(op);
      }
    } else if (c == '{') {
      ReadByte();
      if (++depth > kMaxNesting) return nullptr;
      procedures.push_back(MakeRef<CPSProcedure>());
    } else if (c == '}') {
      ReadByte();
      if (depth > 0 && --depth == 0) return procedures.back();
    } else {
      // Characters the language has no use for here (upper case, signs, brackets) are passed
      // over like unknown words.
      ReadByte();
    }
  }
  if (procedures.empty()) return nullptr;
  return procedures.front();
}

bool CPSCalculator::Read(IStream* stream) {
  m_procedure = nullptr;
  if (!stream) return false;
  stream->Rewind();
  CPSReader reader(stream);
  m_procedure = reader.ReadProcedure();
  return HasProcedure();
}

bool CPSCalculator::Evaluate(const float* inputs, uint32_t inputCount, uint32_t outputCount,
                             tq_array<float>& outputs) {
  if (!m_procedure) ThrowEngineError(ErrorInvalidFormat);
  if (inputCount == 0) ThrowEngineError(ErrorInvalidParam);
  m_stack.Assign(inputs, inputCount);
  m_procedure->Run(m_stack);
  const uint32_t depth = m_stack.Count();
  const uint32_t n = outputCount ? outputCount : depth;
  if (outputs.Capacity() < n) outputs.Resize(n, false);
  outputs.SetCount(n);
  const float* values = m_stack.Data();
  for (uint32_t i = 0; i < n; ++i) {
    // Output i is the value n - 1 - i places below the top.
    const uint32_t below = n - 1 - i;
    outputs[i] = below < depth ? values[depth - 1 - below] : 0.0f;
  }
  return true;
}

}  // namespace PDF
}  // namespace TQ
