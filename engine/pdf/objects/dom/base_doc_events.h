#pragma once
// The receiver of a document's events (its public document object). The object layer only
// fires simple events through it: 3 when the document is first modified (the value is the
// reason), the page events of the document structure, and the fonts of CJK character
// collections. The document object builds the matching document event for each call, gives it to
// its user's handler and runs its own default handling when the handler left it unhandled.

#include <cstdint>

namespace TQ {

class IDocEvent;
class IRefObject;

class IBaseDocEvents {
 public:
  enum EventCode : int32_t { EventModified = 3 };

  // Fires the event `code` with one value; true when the receiver handled it.
  virtual bool FireEvent(int32_t code, int32_t value) = 0;
  // Delivers a ready-made event, with the receiver as its source.
  virtual bool OnEvent(IDocEvent*) { return false; }
  // Fires the event `code` without values.
  virtual bool FireCodeEvent(int32_t code) { return FireEvent(code, 0); }
  // Fires the event `code` with two values and a text.
  virtual bool FireTextEvent(int32_t code, int32_t, int32_t, const char16_t*) { return FireCodeEvent(code); }
  // Kept for the receivers that answer a query: the document has nothing to answer.
  virtual int32_t QueryEvent() { return -1; }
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
