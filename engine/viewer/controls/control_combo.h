#pragma once
// The in-page control of a combo-box widget.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

class CControlCombo final : public CRefCounter<IRefObject> {
 public:
  explicit CControlCombo(PDF::IWidget*) { ThrowEngineError(ErrorNotImplemented); }
};

}  // namespace Controls
}  // namespace TQ
