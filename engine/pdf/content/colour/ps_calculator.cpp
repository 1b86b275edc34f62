/*
 * Turns the text of a calculator program into a tree of operators and runs that tree on numeric
 * inputs. CPSCalculator::Read puts a CPSReader over the stream; ReadProcedure looks at the next
 * byte to choose the kind of token and appends what ReadNumber and MakeOperator give to the
 * innermost open procedure. The closing of the outermost brace ends the reading. Evaluate needs a
 * successful Read first; it loads the inputs on the member stack, runs the tree and copies out the
 * topmost values, so one calculator can serve only one evaluation at a time.
 */
#include "engine/pdf/content/colour/ps_calculator.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

// A null stream counts as 0 bytes, so AtEnd holds from the start and no byte is asked for.
CPSReader::CPSReader(IStream* stream) : CStreamIterator(stream, 0), m_size(stream ? stream->GetSize() : 0) {}

uint8_t CPSReader::Peek() {
  const uint8_t c = ReadByte();
  Back(1);
  return c;
}

// The caller has seen a digit, sign or point, so at least one byte is taken. "-12.50" gives
// mantissa 1250 and exponent -2, hence "1250e-2", 12.5, and the sign last.
PSValue CPSReader::ReadNumber() {
  bool negative = false;
  if (Peek() == '-') {
    negative = true;
    ReadByte();
  }
  // The first 19 significant digits as one integer under a power of ten: the value is rounded
  // once, however many digits the text has.
  uint64_t mantissa = 0;
  // Leading zeros are not counted. 19 digits stay below 10^19, which 64 bits unsigned can hold.
  uint32_t significant = 0;
  int64_t exponent = 0;
  bool real = false;
  auto digits = [&](bool fraction) {
    while (!AtEnd()) {
      const uint8_t c = Peek();
      if (c < '0' || c > '9') break;
      ReadByte();
      if (significant < 19) {
        if (mantissa != 0 || c != '0') {
          mantissa = mantissa * 10 + (c - '0');
          ++significant;
        }
        // Zeros right after the point count here too: "0.005" ends as 5 with exponent -3.
        if (fraction) --exponent;
      } else if (!fraction) {
        // Integer digits past the 19th only scale the value; fraction digits past it are dropped.
        ++exponent;
      }
    }
  };
  digits(false);
  if (!AtEnd() && Peek() == '.') {
    ReadByte();
    real = true;
    digits(true);
  }
  if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
    // An exponent needs a digit after its optional sign; otherwise the letter starts a word.
    ReadByte();
    // Bytes to give back if no digit follows: in "1exch" the "e" returns to the stream and the
    // word is read whole.
    uint32_t taken = 1;
    bool negativeExponent = false;
    if (!AtEnd() && (Peek() == '-' || Peek() == '+')) {
      negativeExponent = ReadByte() == '-';
      ++taken;
    }
    if (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      int64_t power = 0;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
        const uint8_t c = ReadByte();
        // Further digits are consumed but ignored, which keeps the power below 10^7 and the sum
        // with the exponent far from overflow.
        if (power < 1000000) power = power * 10 + (c - '0');
      }
      exponent += negativeExponent ? -power : power;
      real = true;
    } else {
      Back(taken);
    }
  }
  // The negative side reaches one further: -2147483648 is an integer, 2147483648 a real. The
  // negation is done in 64 bits because that magnitude does not fit an int32_t.
  if (!real && exponent == 0 && mantissa <= (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) {
    return PSValue::MakeInteger(negative ? static_cast<int32_t>(-static_cast<int64_t>(mantissa))
                                         : static_cast<int32_t>(mantissa));
  }
  // Written without a decimal point, so strtod reads it alike under every locale.
  char text[48];
  std::snprintf(text, sizeof text, "%llue%lld", static_cast<unsigned long long>(mantissa),
                static_cast<long long>(exponent));
  const double value = std::strtod(text, nullptr);
  // Converting a double beyond the float range is undefined in C++, so 1e39 is made infinite by
  // hand.
  const float result = value > FLT_MAX ? INFINITY : static_cast<float>(value);
  return PSValue::MakeReal(negative ? -result : result);
}

// The caller owns the new operator. Only the deciding letters are checked, and each length test
// comes before a letter that a shorter word would not have.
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
      // The words true and false become constants, pushed at run time just as numbers are.
      if (w[1] == 'a') return new CPSOperatorData(PSValue::MakeBoolean(false));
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
        // "ne" is also the start of "neg", so the length decides.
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
      // "true" and "truncate" first differ in their fourth letter, which is why four letters are
      // kept.
      if (w[3] == 'e') return new CPSOperatorData(PSValue::MakeBoolean(true));
      if (w[3] == 'n') return new CPSOperationTruncate;
      return nullptr;
    case 'x':
      return new CPSOperationXor;
  }
  return nullptr;
}

ISmartPtr<CPSProcedure> CPSReader::ReadProcedure() {
  while (!AtEnd() && Peek() != '{') ReadByte();
  // The procedures still open, outermost first. A procedure closed inside another waits there
  // for the if or ifelse that takes it; anything else that follows drops it, so that at most
  // the two an ifelse needs are held.
  struct Level {
    ISmartPtr<CPSProcedure> procedure;
    ISmartPtr<CPSProcedure> closed[2];
    uint32_t closedCount = 0;

    // Takes ownership of `op`: the procedure deletes its operators when it is destroyed.
    void Append(IPSOperator* op) {
      procedure->push_back(op);
      Forget();
    }
    void Forget() {
      closed[0] = nullptr;
      closed[1] = nullptr;
      closedCount = 0;
    }
  };
  tq_vector<Level> open;
  uint32_t operators = 0;
  // One count for the whole program, nested procedures included: operator 100000 is accepted, the
  // next one ends the reading.
  auto countOne = [&operators] { return ++operators <= kMaxOperators; };
  while (!AtEnd()) {
    const uint8_t c = Peek();
    if (IsWhitespace(c)) {
      ReadByte();
    } else if (IsNumberStart(c)) {
      const PSValue value = ReadNumber();
      if (open.empty()) continue;
      if (!countOne()) return nullptr;
      open.back().Append(new CPSOperatorData(value));
    } else if (IsWordLetter(c)) {
      // Zero-filled, so that a short word has no stray letters; `length` goes on past four to tell
      // "if" from "ifelse".
      char letters[4] = {};
      uint32_t length = 0;
      while (!AtEnd() && IsWordLetter(Peek())) {
        const uint8_t letter = ReadByte();
        if (length < 4) letters[length] = static_cast<char>(letter);
        ++length;
      }
      if (open.empty()) continue;
      Level& level = open.back();
      if (letters[0] == 'i' && letters[1] == 'f') {
        // The procedures closed just before the word: one for if, two for ifelse. Without them
        // the word adds nothing.
        IPSOperator* op = nullptr;
        // The last one closed belongs to if: in "{A} {B} if" B is taken, and Append then drops A.
        // The operator is built before Append clears the slots that hold the procedures.
        if (length == 2 && level.closedCount >= 1) {
          op = new CPSOperatorIf(level.closed[level.closedCount - 1].Get());
        } else if (length > 2 && level.closedCount == 2) {
          op = new CPSOperatorIfElse(level.closed[0].Get(), level.closed[1].Get());
        }
        if (op) {
          // The operator is in no procedure yet, so it has to be deleted here.
          if (!countOne()) {
            delete op;
            return nullptr;
          }
          level.Append(op);
        } else {
          level.Forget();
        }
      } else if (IPSOperator* op = MakeOperator(letters, length)) {
        if (!countOne()) {
          delete op;
          return nullptr;
        }
        level.Append(op);
      }
    } else if (c == '{') {
      ReadByte();
      if (open.size() >= kMaxNesting) return nullptr;
      Level level;
      level.procedure = MakeRef<CPSProcedure>();
      open.push_back(std::move(level));
    } else if (c == '}') {
      ReadByte();
      if (open.empty()) continue;
      // Moved out first, because pop_back destroys the level along with any procedures still
      // waiting in it.
      ISmartPtr<CPSProcedure> closed = std::move(open.back().procedure);
      open.pop_back();
      if (open.empty()) return closed;
      Level& level = open.back();
      // Only the last two are kept: after "{A} {B} {C}" the slots hold B and C.
      if (level.closedCount == 2) {
        level.closed[0] = std::move(level.closed[1]);
        level.closedCount = 1;
      }
      level.closed[level.closedCount++] = std::move(closed);
    } else {
      // Characters the language has no use for here (upper case, signs, brackets) are passed
      // over like unknown words.
      ReadByte();
    }
  }
  // An unclosed program is taken as far as it goes.
  if (open.empty()) return nullptr;
  // Inner procedures still open are lost: "{ 1 { 2" yields a procedure that pushes just 1.
  return open.front().procedure;
}

bool CPSCalculator::Read(IStream* stream) {
  // The old procedure goes first, so a failed read leaves the calculator without one.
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
  // Replaces the whole stack, so nothing remains of an earlier run, even one that ended in an
  // error.
  m_stack.Assign(inputs, inputCount);
  // An operator error leaves from here, before `outputs` is touched.
  m_procedure->Run(m_stack);
  const uint32_t depth = m_stack.Count();
  const uint32_t n = outputCount ? outputCount : depth;
  // Grows only when the capacity is short, so an array passed again keeps its storage.
  if (outputs.Capacity() < n) outputs.Resize(n, false);
  outputs.SetCount(n);
  const PSValue* values = m_stack.Data();
  for (uint32_t i = 0; i < n; ++i) {
    // Output i is the value n - 1 - i places below the top.
    const uint32_t below = n - 1 - i;
    // With 5 6 7 on the stack, two outputs are 6 7 and five are 0 0 5 6 7. The test also keeps the
    // unsigned index from wrapping.
    outputs[i] = below < depth ? values[depth - 1 - below].AsFloat() : 0.0f;
  }
  return true;
}

}  // namespace PDF
}  // namespace TQ
