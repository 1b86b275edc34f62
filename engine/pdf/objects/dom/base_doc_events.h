#pragma once
// The receiver of a document's events (its public document object). The object layer only
// fires simple events through it: 3 when the document is first modified (the value is the
// reason), and the page events of the document structure.

#include <cstdint>

namespace TQ {

class IBaseDocEvents {
 public:
  enum EventCode : int32_t { EventModified = 3 };

  // Fires the event `code` with one value; true when the receiver handled it.
  virtual bool FireEvent(int32_t code, int32_t value) = 0;

 protected:
  ~IBaseDocEvents() = default;
};

}  // namespace TQ
