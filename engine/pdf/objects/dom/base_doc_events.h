#pragma once
// The receiver of a document's events (its public document object). The object layer only
// fires simple events through it: 3 when the document is first modified (the value is the
// reason), the page events of the document structure, and the fonts of CJK character
// collections.

#include <cstdint>

namespace TQ {

class IRefObject;

class IBaseDocEvents {
 public:
  enum EventCode : int32_t { EventModified = 3 };

  // Fires the event `code` with one value; true when the receiver handled it.
  virtual bool FireEvent(int32_t code, int32_t value) = 0;
  // A font object of a Chinese, Japanese or Korean character collection was made: whether the
  // CJK resource package is there, whether the font itself can be drawn (embedded, or a font the
  // application has), the collection's "Registry-Ordering" and the font object (borrowed).
  // Receivers that do not care keep the default.
  virtual void OnCJKFont(bool /*hasCJKPackage*/, bool /*available*/, const char16_t* /*ordering*/,
                         IRefObject* /*font*/) {}

 protected:
  ~IBaseDocEvents() = default;
};

}  // namespace TQ
