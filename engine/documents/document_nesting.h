#pragma once
// Documents that show the pages of other documents (fragments, composites) ask their sources for
// page counts and resolutions, which may ask their own sources in turn. A chain of them that
// loops back, or one nested absurdly deep, would recurse without end; each such call holds a
// CDocumentNesting for its duration, and the one that goes past the limit raises
// ErrorInvalidParam.

#include <cstdint>

#include "engine/foundation/errors.h"

namespace TQ {

constexpr uint32_t kMaxDocumentNesting = 64;

class CDocumentNesting {
 public:
  CDocumentNesting() {
    if (++Depth() > kMaxDocumentNesting) {
      --Depth();
      ThrowEngineError(ErrorInvalidParam);
    }
  }
  ~CDocumentNesting() { --Depth(); }
  CDocumentNesting(const CDocumentNesting&) = delete;
  CDocumentNesting& operator=(const CDocumentNesting&) = delete;

 private:
  static uint32_t& Depth() {
    thread_local uint32_t depth = 0;
    return depth;
  }
};

}  // namespace TQ
