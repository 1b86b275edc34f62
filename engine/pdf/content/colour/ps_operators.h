#pragma once
// The operators of calculator programs (type 4 functions): a program is read once into a tree of
// operator objects (ps_calculator.h) that runs on a stack of typed values. Integers stay 32-bit
// integers while their results fit (a sum or product beyond the range becomes a real, as in the
// language), reals are 32-bit floats and booleans are their own kind, so that large integers
// stay exact and "not" knows a boolean from the integer 1.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

// One value of the operand stack.
struct PSValue {
  enum Kind : uint8_t { Integer, Real, Boolean };
  Kind kind = Real;
  union {
    int32_t integer;
    float real = 0.0f;
    bool boolean;
  };

  static PSValue MakeInteger(int32_t v) {
    PSValue value;
    value.kind = Integer;
    value.integer = v;
    return value;
  }
  static PSValue MakeReal(float v) {
    PSValue value;
    value.kind = Real;
    value.real = v;
    return value;
  }
  static PSValue MakeBoolean(bool v) {
    PSValue value;
    value.kind = Boolean;
    value.boolean = v;
    return value;
  }
  // A 64-bit integer result: an integer while it fits, else the nearest real.
  static PSValue FromWide(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) return MakeInteger(static_cast<int32_t>(v));
    return MakeReal(static_cast<float>(v));
  }

  bool IsNumber() const { return kind != Boolean; }
  // The value as a number: booleans count 1 and 0.
  double AsDouble() const {
    return kind == Integer ? static_cast<double>(integer)
           : kind == Real  ? static_cast<double>(real)
           : boolean       ? 1.0
                           : 0.0;
  }
  float AsFloat() const { return static_cast<float>(AsDouble()); }
  // The value as an integer: reals toward zero, saturating, NaN 0; booleans 1 and 0.
  int32_t AsInteger() const;
  // A condition: booleans as they are, numbers true when not 0.
  bool IsTrue() const { return kind == Boolean ? boolean : AsDouble() != 0.0; }
};

// The operand stack. Programs may hold at most kCapacity values, the limit of the language;
// a push beyond it, and an operator short of operands, raise ErrorInvalidParam.
class CPSStack {
 public:
  static constexpr uint32_t kCapacity = 100;

  uint32_t Count() const { return m_count; }
  PSValue* Data() { return m_values; }
  const PSValue* Data() const { return m_values; }
  void Clear() { m_count = 0; }
  // Replaces the contents by `count` real values, values[0] deepest.
  void Assign(const float* values, uint32_t count);

  // Raises ErrorInvalidParam unless at least `n` values are there.
  void Need(uint32_t n) const;
  // Raises ErrorInvalidParam unless `n` more values fit.
  void Room(uint32_t n) const;
  void Push(const PSValue& value) {
    Room(1);
    m_values[m_count++] = value;
  }
  // Only after Need.
  PSValue Pop() { return m_values[--m_count]; }
  PSValue& Top(uint32_t depth = 0) { return m_values[m_count - 1 - depth]; }
  void Drop(uint32_t n) { m_count -= n; }

 private:
  PSValue m_values[kCapacity];
  uint32_t m_count = 0;
};

class IPSOperator : public CBaseMemObject {
 public:
  virtual void Execute(CPSStack& stack) = 0;
};

// A procedure: the operators of one pair of braces in program order. It owns them.
class CPSProcedure final : public CRefCounter<IRefObject>, public tq_vector<IPSOperator*> {
 public:
  CPSProcedure() = default;
  ~CPSProcedure() override;
  CPSProcedure(const CPSProcedure&) = delete;
  CPSProcedure& operator=(const CPSProcedure&) = delete;

  // Runs the operators in order; operator errors propagate.
  void Run(CPSStack& stack);
};

// Pushes a constant (numbers, true, false).
class CPSOperatorData final : public IPSOperator {
 public:
  explicit CPSOperatorData(const PSValue& value) : m_value(value) {}
  void Execute(CPSStack& stack) override;

 private:
  PSValue m_value;
};

// Comparison codes of CPSCompareOperator.
enum PSCompare : int32_t {
  PSCompareLe = 0,
  PSCompareLt = 1,
  PSCompareGe = 2,
  PSCompareGt = 3,
  PSCompareEq = 4,
  PSCompareNe = 5
};

class CPSCompareOperator final : public IPSOperator {
 public:
  explicit CPSCompareOperator(int32_t code) : m_code(code) {}
  void Execute(CPSStack& stack) override;

 private:
  int32_t m_code;
};

// c {proc} if: runs the procedure when c is true (a number: not 0).
class CPSOperatorIf : public IPSOperator {
 public:
  explicit CPSOperatorIf(CPSProcedure* procedure) : m_procedure(procedure) {}
  void Execute(CPSStack& stack) override;

 protected:
  ISmartPtr<CPSProcedure> m_procedure;
};

// c {proc1} {proc2} ifelse: proc1 when c is true (a number: not 0), proc2 otherwise.
class CPSOperatorIfElse final : public CPSOperatorIf {
 public:
  CPSOperatorIfElse(CPSProcedure* procedure1, CPSProcedure* procedure2)
      : CPSOperatorIf(procedure1), m_procedure2(procedure2) {}
  void Execute(CPSStack& stack) override;

 private:
  ISmartPtr<CPSProcedure> m_procedure2;
};

#define TQ_PS_OPERATOR(name)                \
  class name final : public IPSOperator {   \
   public:                                  \
    void Execute(CPSStack& stack) override; \
  };

TQ_PS_OPERATOR(CPSOperationAbs)
TQ_PS_OPERATOR(CPSOperationAdd)
TQ_PS_OPERATOR(CPSOperationAnd)
TQ_PS_OPERATOR(CPSOperationAtan)
TQ_PS_OPERATOR(CPSOperationBitShift)
TQ_PS_OPERATOR(CPSOperationCeiling)
TQ_PS_OPERATOR(CPSOperatorCopy)
TQ_PS_OPERATOR(CPSOperationCos)
TQ_PS_OPERATOR(CPSOperationCvi)
TQ_PS_OPERATOR(CPSOperationDiv)
TQ_PS_OPERATOR(CPSOperatorDup)
TQ_PS_OPERATOR(CPSOperatorExch)
TQ_PS_OPERATOR(CPSOperationExp)
TQ_PS_OPERATOR(CPSOperationFloor)
TQ_PS_OPERATOR(CPSOperationIdiv)
TQ_PS_OPERATOR(CPSOperatorIndex)
TQ_PS_OPERATOR(CPSOperationLn)
TQ_PS_OPERATOR(CPSOperationLog10)
TQ_PS_OPERATOR(CPSOperationMod)
TQ_PS_OPERATOR(CPSOperationMul)
TQ_PS_OPERATOR(CPSOperationNeg)
TQ_PS_OPERATOR(CPSOperationNot)
TQ_PS_OPERATOR(CPSOperationOr)
TQ_PS_OPERATOR(CPSOperatorPop)
TQ_PS_OPERATOR(CPSOperatorRoll)
TQ_PS_OPERATOR(CPSOperationRound)
TQ_PS_OPERATOR(CPSOperationSin)
TQ_PS_OPERATOR(CPSOperationSqrt)
TQ_PS_OPERATOR(CPSOperationSub)
TQ_PS_OPERATOR(CPSOperationTruncate)
TQ_PS_OPERATOR(CPSOperationXor)

#undef TQ_PS_OPERATOR

}  // namespace PDF
}  // namespace TQ
