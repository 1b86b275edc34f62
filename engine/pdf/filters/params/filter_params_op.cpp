/*
 * Answers integer and boolean lookups from the inherited map first, then from the operands, which
 * also receive the fallback.
 */
#include "engine/pdf/filters/params/filter_params_op.h"

#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
namespace PDF {

int32_t CFilterParamsOp::GetInt(const AString& name, int32_t fallback) {
  if (const Filters::FilterParamValue* value = Find(name)) return value->Value;
  return m_operands ? OperandDictGetInt(m_operands, name.c_str(), fallback) : fallback;
}

bool CFilterParamsOp::GetBool(const AString& name, bool fallback) {
  // An entry made by SetInt has a false flag, so it hides an operand boolean of the same name.
  if (const Filters::FilterParamValue* value = Find(name)) return value->Flag;
  return m_operands ? OperandDictGetBoolean(m_operands, name.c_str(), fallback) : fallback;
}

ISmartPtr<IStream> CFilterParamsOp::GetStreamValue(const AString&) { return nullptr; }

}  // namespace PDF
}  // namespace TQ
