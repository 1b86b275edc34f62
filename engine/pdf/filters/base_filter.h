#pragma once
// The common base of the filters: keeps the parameter source and refuses both directions until a
// filter overrides the ones it supports.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/filters/filter.h"

namespace TQ {
namespace Filters {

// Filters are made with `new` (the engine allocator) and end through Destroy.
class CBaseFilter : public IFilter, public CBaseMemObject {
 public:
  CBaseFilter() = default;
  CBaseFilter(const CBaseFilter&) = delete;
  CBaseFilter& operator=(const CBaseFilter&) = delete;

  void SetParams(IFilterParams* params) override { m_params = params; }
  // ErrorNotImplemented.
  void Decode(IStream* in, IStream* out) override;
  void Encode(IStream* in, IStream* out) override;
  void Destroy() override { delete this; }

 protected:
  ~CBaseFilter() override = default;

  int32_t GetIntParam(const char* name, int32_t fallback) const;
  bool GetBoolParam(const char* name, bool fallback) const;
  ISmartPtr<IStream> GetStreamParam(const char* name) const;

 private:
  IFilterParams* m_params = nullptr;
};

}  // namespace Filters
}  // namespace TQ
