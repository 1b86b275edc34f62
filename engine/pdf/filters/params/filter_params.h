#pragma once
// Where filters read their parameters from: the interface, and the plain parameter map that the
// views over DecodeParms dictionaries and inline-image operands build on.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IStream;

namespace Filters {

class IFilterParams {
 public:
  virtual int32_t GetInt(const AString& name, int32_t fallback) = 0;
  virtual bool GetBool(const AString& name, bool fallback) = 0;
  // The decoded data of the PDF stream held under `name`; none when the name is absent or
  // holds no stream.
  virtual ISmartPtr<IStream> GetStreamValue(const AString& name) = 0;

 protected:
  ~IFilterParams() = default;
};

struct FilterParamValue {
  int32_t Value = 0;
  bool Flag = false;
};

class CFilterParams : public IFilterParams {
 public:
  CFilterParams() = default;
  virtual ~CFilterParams() = default;

  int32_t GetInt(const AString& name, int32_t fallback) override;
  bool GetBool(const AString& name, bool fallback) override;
  ISmartPtr<IStream> GetStreamValue(const AString& name) override;

  // Inserts or overwrites `name` with the integer `value` (its flag becomes false).
  void SetInt(const AString& name, int32_t value);

 protected:
  // The map's entry for `name`, or null.
  const FilterParamValue* Find(const AString& name) const;

 private:
  // std::less over the engine string compares bytes unsigned, a shorter prefix first.
  tq_map<AString, FilterParamValue> m_values;
};

}  // namespace Filters
}  // namespace TQ
