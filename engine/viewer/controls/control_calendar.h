#pragma once
// The date picker of a date field, opened at `date`.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

class CControlCalendar final : public CRefCounter<IRefObject> {
 public:
  CControlCalendar(PDF::IWidget*, const DateRecord&) { ThrowEngineError(ErrorNotImplemented); }
};

}  // namespace Controls
}  // namespace TQ
