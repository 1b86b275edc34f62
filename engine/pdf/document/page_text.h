#pragma once
// Settings of a page's text queries.

#include <cstdint>

namespace TQ {
namespace PDF {

struct TextOptions {
  // The extractor flags (TextExtractFlag), passed on unchanged.
  uint32_t flags = 0;
};

}  // namespace PDF
}  // namespace TQ
