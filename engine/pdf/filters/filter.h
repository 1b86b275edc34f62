#pragma once
// The interface of every stream filter: bytes of one engine stream in, transformed bytes out.

namespace TQ {

class IStream;

namespace Filters {

class IFilterParams;

class IFilter {
 public:
  // Keeps `params` (not counted: the caller keeps it alive while the filter runs). Null means
  // every parameter takes its default.
  virtual void SetParams(IFilterParams* params) = 0;
  // Reads encoded bytes from `in` and writes the decoded bytes to `out`.
  virtual void Decode(IStream* in, IStream* out) = 0;
  // Reads plain bytes from `in` and writes the encoded bytes to `out`.
  virtual void Encode(IStream* in, IStream* out) = 0;
  // Deletes the filter; the owner calls it exactly once.
  virtual void Destroy() = 0;

 protected:
  ~IFilter() = default;
};

}  // namespace Filters
}  // namespace TQ
