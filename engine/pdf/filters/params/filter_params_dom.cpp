#include "engine/pdf/filters/params/filter_params_dom.h"

#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

int32_t CFilterParamsDom::GetInt(const AString& name, int32_t fallback) {
  if (m_dictionary) {
    if (INumeric* number = m_dictionary->GetNumeric(name)) return number->GetInt();
  }
  return CFilterParams::GetInt(name, fallback);
}

bool CFilterParamsDom::GetBool(const AString& name, bool fallback) {
  if (m_dictionary) {
    if (IBoolean* flag = m_dictionary->GetBoolean(name)) return flag->GetValue();
  }
  return CFilterParams::GetBool(name, fallback);
}

ISmartPtr<IStream> CFilterParamsDom::GetStreamValue(const AString& name) {
  ISmartPtr<IStream> data;
  if (m_dictionary) {
    // A copy: the filter may move through it without disturbing the document's own data.
    if (IStreamObject* stream = m_dictionary->GetStream(name)) stream->GetDecodedData(data, true);
  }
  return data;
}

}  // namespace PDF
}  // namespace TQ
