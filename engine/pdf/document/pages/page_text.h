#pragma once
// Settings of a page's text queries.

#include <cstdint>

namespace TQ {
namespace PDF {

struct TextOptions {
  // The extractor flags (TextExtractFlag), passed on unchanged.
  uint32_t flags = 0;
  // Annotation kinds (AnnotKind bits) whose appearances are read after the content, as drawing
  // shows them over it; 0 reads the content alone.
  uint32_t annotations = 0;
};

}  // namespace PDF
}  // namespace TQ
