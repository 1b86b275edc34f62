#pragma once
// A bounded reader of ASN.1 encodings (DER, and BER's indefinite lengths where a structure is
// only walked): headers are checked against the bytes that remain, and nesting is limited, so
// that a hostile encoding ends the walk instead of reading past its end or recursing without end.

#include <cstddef>
#include <cstdint>

namespace TQ::Encoders {

struct DerElement {
  uint8_t identifier = 0;          // the first byte: class, constructed bit and tag number (< 31)
  const uint8_t* start = nullptr;  // the header's first byte
  const uint8_t* content = nullptr;
  size_t length = 0;             // of the content (without end-of-contents octets)
  const uint8_t* end = nullptr;  // after the whole element
  bool indefinite = false;

  bool Is(uint8_t id) const { return identifier == id; }
  size_t Size() const { return static_cast<size_t>(end - start); }
};

class CDerReader {
 public:
  static constexpr int kMaxDepth = 64;

  CDerReader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}

  bool AtEnd() const { return m_p >= m_end; }
  // The next element; false at the end, for a tag number above 30, a length past the end or
  // nesting of indefinite lengths beyond kMaxDepth. Long-form lengths may carry leading zeros.
  bool Next(DerElement& element) { return Read(m_p, m_end, element, 0) && (m_p = element.end, true); }
  // A reader over an element's content.
  static CDerReader Inside(const DerElement& element) { return CDerReader(element.content, element.length); }

 private:
  static bool Read(const uint8_t* p, const uint8_t* end, DerElement& element, int depth) {
    if (depth > kMaxDepth || p >= end) return false;
    element = DerElement{};
    element.start = p;
    element.identifier = *p++;
    if ((element.identifier & 0x1F) == 0x1F || p >= end) return false;
    const uint8_t first = *p++;
    size_t length = 0;
    if (first == 0x80) {
      // Indefinite: constructed only, the content runs to the end-of-contents octets.
      if (!(element.identifier & 0x20)) return false;
      element.indefinite = true;
      element.content = p;
      const uint8_t* q = p;
      while (true) {
        if (end - q >= 2 && q[0] == 0 && q[1] == 0) {
          element.length = static_cast<size_t>(q - p);
          element.end = q + 2;
          return true;
        }
        DerElement child;
        if (!Read(q, end, child, depth + 1)) return false;
        q = child.end;
      }
    }
    if (first & 0x80) {
      // Leading zero octets are skipped, as the cryptography library's decoder does: a walk
      // that checks a structure before the library decodes it must read the same lengths.
      int count = first & 0x7F;
      if (end - p < count) return false;
      while (count > 0 && *p == 0) ++p, --count;
      if (count > static_cast<int>(sizeof(size_t))) return false;
      for (; count > 0; --count) length = length << 8 | *p++;
    } else {
      length = first;
    }
    if (length > static_cast<size_t>(end - p)) return false;
    element.content = p;
    element.length = length;
    element.end = p + length;
    return true;
  }

  const uint8_t* m_p;
  const uint8_t* m_end;
};

}  // namespace TQ::Encoders
