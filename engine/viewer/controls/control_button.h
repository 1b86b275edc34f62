#pragma once
// The in-page control of push buttons, check boxes and radio buttons; `kind` is the button kind.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

class CControlButton final : public CRefCounter<IRefObject> {
 public:
  CControlButton(PDF::IWidget*, int32_t) { ThrowEngineError(ErrorNotImplemented); }
};

}  // namespace Controls
}  // namespace TQ
