#include "engine/pdf/content/colour/ps_operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/number_conversion.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// int(x) of the language: toward zero, saturating; NaN gives 0.
int32_t ToInt(float value) { return SaturateToInt32(value); }

}  // namespace

void CPSStack::Assign(const float* values, uint32_t count) {
  if (count > kCapacity) ThrowEngineError(ErrorInvalidParam);
  if (count) std::memcpy(m_values, values, sizeof(float) * count);
  m_count = count;
}

void CPSStack::Need(uint32_t n) const {
  if (m_count < n) ThrowEngineError(ErrorInvalidParam);
}

void CPSStack::Room(uint32_t n) const {
  if (n > kCapacity - m_count) ThrowEngineError(ErrorInvalidParam);
}

CPSProcedure::~CPSProcedure() {
  for (IPSOperator* op : *this) delete op;
}

void CPSProcedure::Run(CPSStack& stack) {
  for (IPSOperator* op : *this) op->Execute(stack);
}

void CPSOperatorData::Execute(CPSStack& stack) { stack.Push(m_value); }

void CPSCompareOperator::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop();
  const float a = stack.Top();
  bool result = false;
  switch (m_code) {
    case PSCompareLe:
      result = a <= b;
      break;
    case PSCompareLt:
      result = a < b;
      break;
    case PSCompareGe:
      result = a >= b;
      break;
    case PSCompareGt:
      result = a > b;
      break;
    case PSCompareEq:
      result = a == b;
      break;
    case PSCompareNe:
      result = a != b;
      break;
    default:
      break;
  }
  stack.Top() = result ? 1.0f : 0.0f;
}

void CPSOperatorIf::Execute(CPSStack& stack) {
  stack.Need(1);
  if (stack.Pop() != 0.0f) m_procedure->Run(stack);
}

void CPSOperatorIfElse::Execute(CPSStack& stack) {
  stack.Need(1);
  if (stack.Pop() != 0.0f) {
    m_procedure->Run(stack);
  } else {
    m_procedure2->Run(stack);
  }
}

void CPSOperationAbs::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::fabs(stack.Top());
}

void CPSOperationAdd::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop();
  stack.Top() += b;
}

void CPSOperationAnd::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Pop());
  stack.Top() = static_cast<float>(ToInt(stack.Top()) & b);
}

void CPSOperationAtan::Execute(CPSStack& stack) {
  stack.Need(2);
  const double den = stack.Pop();
  const double num = stack.Top();
  // Both operands 0 has no angle; it gives 0, as the C library's atan2 does.
  double angle = std::atan2(num, den) / kRadiansPerDegree;
  if (angle < 0.0) angle += 360.0;
  if (angle >= 360.0 || angle == 0.0) angle = 0.0;
  stack.Top() = static_cast<float>(angle);
}

void CPSOperationBitShift::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t shift = ToInt(stack.Pop());
  const uint32_t value = static_cast<uint32_t>(ToInt(stack.Top()));
  uint32_t result = 0;
  if (shift >= 0 && shift < 32) {
    result = value << shift;
  } else if (shift < 0 && shift > -32) {
    result = value >> -shift;
  }
  stack.Top() = static_cast<float>(static_cast<int32_t>(result));
}

void CPSOperationCeiling::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::ceil(stack.Top());
}

void CPSOperatorCopy::Execute(CPSStack& stack) {
  stack.Need(1);
  const int32_t n = ToInt(stack.Top());
  const uint32_t below = stack.Count() - 1;
  if (n > 0 && static_cast<uint32_t>(n) > below) ThrowEngineError(ErrorInvalidParam);
  if (n > 1) stack.Room(static_cast<uint32_t>(n) - 1);
  stack.Drop(1);
  if (n <= 0) return;
  float* values = stack.Data();
  for (int32_t i = 0; i < n; ++i) stack.Push(values[below - n + i]);
}

void CPSOperationCos::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = static_cast<float>(std::cos(stack.Top() * kRadiansPerDegree));
}

void CPSOperationCvi::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = static_cast<float>(ToInt(stack.Top()));
}

void CPSOperationDiv::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop();
  stack.Top() /= b;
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
  const float e = stack.Pop();
  stack.Top() = std::pow(stack.Top(), e);
}

void CPSOperationFloor::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::floor(stack.Top());
}

void CPSOperationIdiv::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Top(0));
  const int32_t a = ToInt(stack.Top(1));
  if (b == 0) ThrowEngineError(ErrorInvalidParam);
  // The one quotient beyond the range saturates.
  const int32_t q = (a == INT32_MIN && b == -1) ? INT32_MAX : a / b;
  stack.Drop(1);
  stack.Top() = static_cast<float>(q);
}

void CPSOperatorIndex::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t k = ToInt(stack.Top());
  if (k < 0 || static_cast<uint32_t>(k) > stack.Count() - 2) ThrowEngineError(ErrorInvalidParam);
  stack.Top() = stack.Top(static_cast<uint32_t>(k) + 1);
}

void CPSOperationLn::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::log(stack.Top());
}

void CPSOperationLog10::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::log10(stack.Top());
}

void CPSOperationMod::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Top(0));
  const int32_t a = ToInt(stack.Top(1));
  if (b == 0) ThrowEngineError(ErrorInvalidParam);
  const int32_t r = b == -1 ? 0 : a % b;
  stack.Drop(1);
  stack.Top() = static_cast<float>(r);
}

void CPSOperationMul::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop();
  stack.Top() *= b;
}

void CPSOperationNeg::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = -stack.Top();
}

void CPSOperationNot::Execute(CPSStack& stack) {
  stack.Need(1);
  float& x = stack.Top();
  // The comparisons leave 1.0 and 0.0, and "not" of a comparison must flip it; a bitwise
  // complement would turn both into true values (-2 and -1).
  if (x == 1.0f) {
    x = 0.0f;
  } else if (x == 0.0f) {
    x = 1.0f;
  } else {
    x = static_cast<float>(~ToInt(x));
  }
}

void CPSOperationOr::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Pop());
  stack.Top() = static_cast<float>(ToInt(stack.Top()) | b);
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
  int32_t shift = j % n;
  if (shift == 0) return;
  if (shift < 0) shift += n;
  float* first = stack.Data() + (below - static_cast<uint32_t>(n));
  std::rotate(first, first + (n - shift), first + n);
}

void CPSOperationRound::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = static_cast<float>(std::floor(static_cast<double>(stack.Top()) + 0.5));
}

void CPSOperationSin::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = static_cast<float>(std::sin(stack.Top() * kRadiansPerDegree));
}

void CPSOperationSqrt::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::sqrt(stack.Top());
}

void CPSOperationSub::Execute(CPSStack& stack) {
  stack.Need(2);
  const float b = stack.Pop();
  stack.Top() -= b;
}

void CPSOperationTruncate::Execute(CPSStack& stack) {
  stack.Need(1);
  stack.Top() = std::trunc(stack.Top());
}

void CPSOperationXor::Execute(CPSStack& stack) {
  stack.Need(2);
  const int32_t b = ToInt(stack.Pop());
  stack.Top() = static_cast<float>(ToInt(stack.Top()) ^ b);
}

}  // namespace PDF
}  // namespace TQ
