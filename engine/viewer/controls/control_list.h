#pragma once
// The in-page control of a list-box widget.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

class CControlList final : public CRefCounter<IRefObject> {
 public:
  explicit CControlList(PDF::IWidget*) { ThrowEngineError(ErrorNotImplemented); }
};

}  // namespace Controls
}  // namespace TQ
