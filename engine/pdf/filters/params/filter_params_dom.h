#pragma once
// Filter parameters read from a stream's DecodeParms dictionary; the parameter map supplies
// what the dictionary leaves out.

#include "engine/pdf/filters/params/filter_params.h"

namespace TQ {
namespace PDF {

class IDictionary;

class CFilterParamsDom : public Filters::CFilterParams {
 public:
  // `dictionary` (may be null) belongs to the document and outlives this view.
  explicit CFilterParamsDom(IDictionary* dictionary) : m_dictionary(dictionary) {}

  // The dictionary's number (toward zero), else the map's value, else `fallback`.
  int32_t GetInt(const AString& name, int32_t fallback) override;
  // The dictionary's boolean, else the map's value, else `fallback`.
  bool GetBool(const AString& name, bool fallback) override;
  // The decoded data of the stream the entry refers to; none for any other value.
  ISmartPtr<IStream> GetStreamValue(const AString& name) override;

 private:
  IDictionary* m_dictionary;
};

}  // namespace PDF
}  // namespace TQ
