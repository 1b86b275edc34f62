/*
 * Carries out the operators of a calculator program on a stack of limited capacity whose values
 * are integers, reals or booleans. A CPSProcedure executes its operators in order, and if and
 * ifelse run their procedures on the same stack, so calls nest as deep as the program does.
 * Operators that take operands check the depth with Need before they touch any; those with two
 * mostly pop the upper one and write the result over the lower. A failed check throws and so ends
 * the whole evaluation. Add, sub and mul stay integer until a real operand turns them to float.
 */
#include "engine/pdf/content/colour/ps_operators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/number_conversion.h"

namespace TQ {
namespace PDF {

namespace {

// Multiplying by it turns degrees into radians for sin and cos; atan divides by it to go back.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The operand as a count or integer operand: integers as they are, reals toward zero.
int32_t ToInt(const PSValue& value) { return value.AsInteger(); }

// Both operands integers (booleans, where an operator is given them, count as 1 and 0): the
// operation is exact on integers.
bool BothIntegers(const PSValue& a, const PSValue& b) {
  return a.kind != PSValue::Real && b.kind != PSValue::Real;
}

// Not for reals, which would be read as booleans. In 64 bits the sum, difference or product of two
// 32-bit integers cannot overflow; the largest product is 2^62.
int64_t Wide(const PSValue& value) {
  return value.kind == PSValue::Integer ? value.integer : value.boolean ? 1 : 0;
}

}  // namespace

int32_t PSValue::AsInteger() const {
  if (kind == Integer) return integer;
  if (kind == Boolean) return boolean ? 1 : 0;
  return SaturateToInt32(real);
}

void CPSStack::Assign(const float* values, uint32_t count) {
  // Checked before any write, so a refused call leaves the old contents in place.
  if (count > kCapacity) ThrowEngineError(ErrorInvalidParam);
  // Inputs enter as reals even when whole, so arithmetic on them takes the float path until
  // something like cvi makes an integer.
  for (uint32_t i = 0; i < count; ++i) m_values[i] = PSValue::MakeReal(values[i]);
  m_count = count;
}

void CPSStack::Need(uint32_t n) const {
  if (m_count < n) ThrowEngineError(ErrorInvalidParam);
}

void CPSStack::Room(uint32_t n) const {
  // Subtracting from the capacity cannot wrap, since the count never exceeds it; adding a huge `n`
  // to the count could.
  if (n > kCapacity - m_count) ThrowEngineError(ErrorInvalidParam);
}

// The procedure owns its operators, which the reader created with new.
CPSProcedure::~CPSProcedure() {
  for (IPSOperator* op : *this) delete op;
}

void CPSProcedure::Run(CPSStack& stack) {
  for (IPSOperator* op : *this) op->Execute(stack);
}

void CPSOperatorData::Execute(CPSStack& stack) { stack.Push(m_value); }

void CPSCompareOperator::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  const PSValue a = stack.Top();
  bool result = false;
  if (m_code == PSCompareEq || m_code == PSCompareNe) {
    // A boolean equals only a boolean; numbers compare by value, whatever their kind.
    bool equal;
    // So "true 1 eq" is false and "true 1 ne" is true, while "1 1.0 eq" is true.
    if (a.kind == PSValue::Boolean || b.kind == PSValue::Boolean) {
      equal = a.kind == b.kind && a.boolean == b.boolean;
    } else if (a.kind == PSValue::Integer && b.kind == PSValue::Integer) {
      equal = a.integer == b.integer;
    } else {
      // A double holds every 32-bit integer and every float exactly, so 16777217 and 16777216.0
      // stay different, which they would not as floats.
      equal = a.AsDouble() == b.AsDouble();
    }
    result = m_code == PSCompareEq ? equal : !equal;
  } else {
    const double x = a.AsDouble(), y = b.AsDouble();
    switch (m_code) {
      case PSCompareLe:
        result = x <= y;
        break;
      case PSCompareLt:
        result = x < y;
        break;
      case PSCompareGe:
        result = x >= y;
        break;
      case PSCompareGt:
        result = x > y;
        break;
      default:
        break;
    }
  }
  stack.Top() = PSValue::MakeBoolean(result);
}

void CPSOperatorIf::Execute(CPSStack& stack) {
  stack.Need(1);
  // The condition is popped first, so the procedure finds the values beneath it on top.
  if (stack.Pop().IsTrue()) m_procedure->Run(stack);
}

void CPSOperatorIfElse::Execute(CPSStack& stack) {
  stack.Need(1);
  if (stack.Pop().IsTrue()) {
    m_procedure->Run(stack);
  } else {
    m_procedure2->Run(stack);
  }
}

void CPSOperationAbs::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // Widened before abs, because the magnitude of -2147483648 does not fit 32 bits. A boolean comes
  // out as an integer.
  x = x.kind == PSValue::Real ? PSValue::MakeReal(std::fabs(x.real)) : PSValue::FromWide(std::abs(Wide(x)));
}

void CPSOperationAdd::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  // 2147483647 plus 1 is formed in 64 bits, where it is no signed overflow; FromWide settles what
  // becomes of a result beyond 32 bits.
  a = BothIntegers(a, b) ? PSValue::FromWide(Wide(a) + Wide(b))
                         : PSValue::MakeReal(a.AsFloat() + b.AsFloat());
}

void CPSOperationAnd::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  // Two booleans give a boolean; any other pair is combined bit by bit as integers, so "12 10 and"
  // is 8 and "true 3 and" is 1.
  if (a.kind == PSValue::Boolean && b.kind == PSValue::Boolean) {
    a = PSValue::MakeBoolean(a.boolean && b.boolean);
  } else {
    a = PSValue::MakeInteger(ToInt(a) & ToInt(b));
  }
}

void CPSOperationAtan::Execute(CPSStack& stack) {
  stack.Need(2);
  const double den = stack.Pop().AsFloat();
  const double num = stack.Top().AsFloat();
  // Both operands 0 has no angle; it gives 0, as the C library's atan2 does.
  double angle = std::atan2(num, den) / kRadiansPerDegree;
  // atan2 gives -180 to 180: "-1 0 atan" comes as -90 and becomes 270.
  if (angle < 0.0) angle += 360.0;
  // A tiny negative angle plus 360 can round to 360 itself, and a zero may carry a minus sign;
  // both become plain 0.
  if (angle >= 360.0 || angle == 0.0) angle = 0.0;
  stack.Top() = PSValue::MakeReal(static_cast<float>(angle));
}

void CPSOperationBitShift::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t shift = ToInt(stack.Pop());
  // Unsigned, so that a right shift brings in zeros: "-8 -1 bitshift" is 2147483644.
  const uint32_t value = static_cast<uint32_t>(ToInt(stack.Top()));
  uint32_t result = 0;
  // C++ leaves shifts by 32 or more undefined; here they give 0 in both directions. "1 3 bitshift"
  // is 8, "16 -2 bitshift" is 4.
  if (shift >= 0 && shift < 32) {
    result = value << shift;
  } else if (shift < 0 && shift > -32) {
    result = value >> -shift;
  }
  stack.Top() = PSValue::MakeInteger(static_cast<int32_t>(result));
}

void CPSOperationCeiling::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // A real stays a real (3.2 becomes 4.0); integers are whole already and pass unchanged.
  if (x.kind == PSValue::Real) x.real = std::ceil(x.real);
}

void CPSOperatorCopy::Execute(CPSStack& stack) {
  stack.Need(1);
  const int32_t n = ToInt(stack.Top());
  const uint32_t below = stack.Count() - 1;
  if (n > 0 && static_cast<uint32_t>(n) > below) ThrowEngineError(ErrorInvalidParam);
  // The count's own place is freed, so `n` copies need only n - 1 more. Both checks come before
  // the stack is changed.
  if (n > 1) stack.Room(static_cast<uint32_t>(n) - 1);
  stack.Drop(1);
  if (n <= 0) return;
  PSValue* values = stack.Data();
  // For 7 8 9 with n = 2, `below` is 3 and the values at 1 and 2 are pushed: 7 8 9 8 9. Pushes
  // land above the originals, so these stay intact.
  for (int32_t i = 0; i < n; ++i) stack.Push(values[below - n + i]);
}

void CPSOperationCos::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeReal(static_cast<float>(std::cos(stack.Top().AsFloat() * kRadiansPerDegree)));
}

void CPSOperationCvi::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeInteger(ToInt(stack.Top()));
}

void CPSOperationDiv::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop().AsFloat();
  // The result is real even for two integers: "7 2 div" is 3.5, where idiv gives 3.
  stack.Top() = PSValue::MakeReal(stack.Top().AsFloat() / b);
}

void CPSOperatorDup::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Push(stack.Top());
}

void CPSOperatorExch::Execute(CPSStack& stack) {
  stack.Need(2);
  std::swap(stack.Top(0), stack.Top(1));
}

void CPSOperationExp::Execute(CPSStack& stack) {
  stack.Need(2);
  const float e = stack.Pop().AsFloat();
  // The base lies under the exponent: "9 0.5 exp" is 3.
  stack.Top() = PSValue::MakeReal(std::pow(stack.Top().AsFloat(), e));
}

void CPSOperationFloor::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  if (x.kind == PSValue::Real) x.real = std::floor(x.real);
}

void CPSOperationIdiv::Execute(CPSStack& stack) {
  stack.Need(2);
  // Operands are read in place and dropped only after the zero check. The quotient goes toward
  // zero: "-7 2 idiv" is -3.
  const int32_t b = ToInt(stack.Top(0));
  const int32_t a = ToInt(stack.Top(1));
  if (b == 0) ThrowEngineError(ErrorInvalidParam);
  // The one quotient beyond the range saturates.
  const int32_t q = (a == INT32_MIN && b == -1) ? INT32_MAX : a / b;
  stack.Drop(1);
  stack.Top() = PSValue::MakeInteger(q);
}

void CPSOperatorIndex::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t k = ToInt(stack.Top());
  // Need(2) keeps Count() - 2 from wrapping; it is the index of the bottom value.
  if (k < 0 || static_cast<uint32_t>(k) > stack.Count() - 2) ThrowEngineError(ErrorInvalidParam);
  // The index itself sits on top, hence the + 1: 7 8 9 with index 1 gives 7 8 9 8. It is
  // overwritten, so no room is needed.
  stack.Top() = stack.Top(static_cast<uint32_t>(k) + 1);
}

void CPSOperationLn::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeReal(std::log(stack.Top().AsFloat()));
}

void CPSOperationLog10::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeReal(std::log10(stack.Top().AsFloat()));
}

void CPSOperationMod::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Top(0));
  const int32_t a = ToInt(stack.Top(1));
  if (b == 0) ThrowEngineError(ErrorInvalidParam);
  // INT32_MIN % -1 is undefined in C++, and a remainder by -1 is 0 anyway. Otherwise the sign
  // follows the dividend: "-5 3 mod" is -2.
  const int32_t r = b == -1 ? 0 : a % b;
  stack.Drop(1);
  stack.Top() = PSValue::MakeInteger(r);
}

void CPSOperationMul::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  a = BothIntegers(a, b) ? PSValue::FromWide(Wide(a) * Wide(b))
                         : PSValue::MakeReal(a.AsFloat() * b.AsFloat());
}

void CPSOperationNeg::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // Negated in 64 bits, since 2147483648 does not fit 32.
  x = x.kind == PSValue::Real ? PSValue::MakeReal(-x.real) : PSValue::FromWide(-Wide(x));
}

void CPSOperationNot::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // Booleans flip; integers take their bitwise complement (1 not is -2).
  x = x.kind == PSValue::Boolean ? PSValue::MakeBoolean(!x.boolean) : PSValue::MakeInteger(~ToInt(x));
}

void CPSOperationOr::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  if (a.kind == PSValue::Boolean && b.kind == PSValue::Boolean) {
    a = PSValue::MakeBoolean(a.boolean || b.boolean);
  } else {
    // "12 10 or" is 14; a real operand loses its fraction first.
    a = PSValue::MakeInteger(ToInt(a) | ToInt(b));
  }
}

void CPSOperatorPop::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Drop(1);
}

void CPSOperatorRoll::Execute(CPSStack& stack) {
  stack.Need(3);
  const int32_t j = ToInt(stack.Top(0));
  const int32_t n = ToInt(stack.Top(1));
  const uint32_t below = stack.Count() - 2;
  if (n < 0 || static_cast<uint32_t>(n) > below) ThrowEngineError(ErrorInvalidParam);
  stack.Drop(2);
  if (n <= 1) return;
  // `n` is at least 2 here, so the division is defined, and whole turns drop out of `j`.
  int32_t shift = j % n;
  if (shift == 0) return;
  // A roll down by 1 of three values is a roll up by 2.
  if (shift < 0) shift += n;
  PSValue* first = stack.Data() + (below - static_cast<uint32_t>(n));
  // The top `shift` values move under the other n - shift: 1 2 3 with n = 3 becomes 3 1 2 for j =
  // 1 and 2 3 1 for j = -1.
  std::rotate(first, first + (n - shift), first + n);
}

void CPSOperationRound::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // Halves go up: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float
  // 0.49999997 + 0.5 rounds to 1, which would give 1 in place of 0.
  if (x.kind == PSValue::Real) x.real = static_cast<float>(std::floor(static_cast<double>(x.real) + 0.5));
}

void CPSOperationSin::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeReal(static_cast<float>(std::sin(stack.Top().AsFloat() * kRadiansPerDegree)));
}

void CPSOperationSqrt::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = PSValue::MakeReal(std::sqrt(stack.Top().AsFloat()));
}

void CPSOperationSub::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  // The upper operand is taken from the lower: "5 3 sub" is 2.
  a = BothIntegers(a, b) ? PSValue::FromWide(Wide(a) - Wide(b))
                         : PSValue::MakeReal(a.AsFloat() - b.AsFloat());
}

void CPSOperationTruncate::Execute(CPSStack& stack) {
  stack.Need(1);
  PSValue& x = stack.Top();
  // -3.7 becomes -3.0 and stays a real, where cvi would make it the integer -3.
  if (x.kind == PSValue::Real) x.real = std::trunc(x.real);
}

void CPSOperationXor::Execute(CPSStack& stack) {
  stack.Need(2);
  const PSValue b = stack.Pop();
  PSValue& a = stack.Top();
  if (a.kind == PSValue::Boolean && b.kind == PSValue::Boolean) {
    // True when exactly one of the two is true; on integers "12 10 xor" is 6.
    a = PSValue::MakeBoolean(a.boolean != b.boolean);
  } else {
    a = PSValue::MakeInteger(ToInt(a) ^ ToInt(b));
  }
}

}  // namespace PDF
}  // namespace TQ
