/*
 * Supplies what a filter inherits: both directions throw until overridden, and parameter reads
 * work with or without a parameter source.
 */
#include "engine/pdf/filters/base_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/params/filter_params.h"

namespace TQ {
namespace Filters {

void CBaseFilter::Decode(IStream*, IStream*) { ThrowEngineError(ErrorNotImplemented); }

void CBaseFilter::Encode(IStream*, IStream*) { ThrowEngineError(ErrorNotImplemented); }

// The fallback is returned when no source was set; otherwise it is passed on for the source to
// apply.
int32_t CBaseFilter::GetIntParam(const char* name, int32_t fallback) const {
  return m_params ? m_params->GetInt(AString(name), fallback) : fallback;
}

bool CBaseFilter::GetBoolParam(const char* name, bool fallback) const {
  return m_params ? m_params->GetBool(AString(name), fallback) : fallback;
}

// Has no fallback argument: without a source the result is null.
ISmartPtr<IStream> CBaseFilter::GetStreamParam(const char* name) const {
  return m_params ? m_params->GetStreamValue(AString(name)) : nullptr;
}

}  // namespace Filters
}  // namespace TQ
