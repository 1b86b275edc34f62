#pragma once
// Filter parameters of an inline image: values set on the map override the DecodeParms
// operands of the content stream.

#include "engine/pdf/filters/params/filter_params.h"

namespace TQ {
namespace PDF {

struct COperandDict;

class CFilterParamsOp : public Filters::CFilterParams {
 public:
  // `operands` (may be null) belongs to the content stream's arena and outlives this view.
  explicit CFilterParamsOp(const COperandDict* operands) : m_operands(operands) {}

  // The map's value, else the operand number (toward zero), else `fallback`.
  int32_t GetInt(const AString& name, int32_t fallback) override;
  // The map's value, else the operand boolean, else `fallback`.
  bool GetBool(const AString& name, bool fallback) override;
  // Always none: operands cannot refer to streams.
  ISmartPtr<IStream> GetStreamValue(const AString& name) override;

 private:
  const COperandDict* m_operands;
};

}  // namespace PDF
}  // namespace TQ
