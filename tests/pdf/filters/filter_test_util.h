#pragma once
// Byte helpers shared by the filter tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter.h"

namespace TQ {
namespace Filters {
namespace TestUtil {

// A memory stream holding `bytes`, positioned at 0.
inline ISmartPtr<IStream> MakeStream(std::string_view bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return ISmartPtr<IStream>(s);
}

inline ISmartPtr<IStream> EmptyStream() { return ISmartPtr<IStream>(CMemoryStream::Create()); }

// All bytes of `stream` from its start.
inline std::string ReadAll(IStream* stream) {
  std::string out;
  stream->Rewind();
  char buffer[4096];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// Ends a filter made by the factory when the test leaves the scope.
class FilterHolder {
 public:
  explicit FilterHolder(IFilter* filter) : m_filter(filter) {}
  ~FilterHolder() {
    if (m_filter) m_filter->Destroy();
  }
  FilterHolder(const FilterHolder&) = delete;
  FilterHolder& operator=(const FilterHolder&) = delete;
  IFilter* operator->() const { return m_filter; }
  IFilter* Get() const { return m_filter; }

 private:
  IFilter* m_filter;
};

// Equal bytes; on a difference, the sizes and the first differing offset instead of a dump.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const size_t common = std::min(actual.size(), expected.size());
  size_t at = 0;
  while (at < common && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " and " << expected.size() << ", first difference at " << at;
}

// What one filter run gave: the bytes written (also those before an error) and the error.
struct Outcome {
  std::string out;
  EngineErrorCode error = 0;
};

// Decodes (or encodes) `input` with `filter`, which it ends; `params` are set first when given.
inline Outcome RunFilter(IFilter* filter, std::string_view input, bool encode = false,
                         IFilterParams* params = nullptr) {
  FilterHolder holder(filter);
  if (params) holder->SetParams(params);
  ISmartPtr<IStream> in = MakeStream(input);
  ISmartPtr<IStream> out = EmptyStream();
  Outcome outcome;
  try {
    if (encode) {
      holder->Encode(in.Get(), out.Get());
    } else {
      holder->Decode(in.Get(), out.Get());
    }
  } catch (const IException& e) {
    outcome.error = e.GetCode();
  }
  outcome.out = ReadAll(out.Get());
  return outcome;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace TestUtil
}  // namespace Filters
}  // namespace TQ
