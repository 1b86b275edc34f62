#pragma once
// The viewer's in-page controls of form widgets. The viewer's editing machinery is not part of
// this build: every control refuses to be made, and the fields hand out none.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

// A field that takes the date picked in a calendar control.
class IDateTimeTarget {
 public:
  virtual void OnDatePicked(const DateRecord& date) = 0;

 protected:
  ~IDateTimeTarget() = default;
};

// Push buttons, check boxes and radio buttons; `kind` is the button kind.
class CControlButton final : public CRefCounter<IRefObject> {
 public:
  CControlButton(PDF::IWidget*, int32_t) { ThrowEngineError(ErrorNotImplemented); }
};

// The date picker of a date field, opened at `date`.
class CControlCalendar final : public CRefCounter<IRefObject> {
 public:
  CControlCalendar(PDF::IWidget*, const DateRecord&) { ThrowEngineError(ErrorNotImplemented); }
};

class CControlCombo final : public CRefCounter<IRefObject> {
 public:
  explicit CControlCombo(PDF::IWidget*) { ThrowEngineError(ErrorNotImplemented); }
};

class CControlList final : public CRefCounter<IRefObject> {
 public:
  explicit CControlList(PDF::IWidget*) { ThrowEngineError(ErrorNotImplemented); }
};

class CControlText final : public CRefCounter<IRefObject> {
 public:
  explicit CControlText(PDF::IWidget*) { ThrowEngineError(ErrorNotImplemented); }
};

}  // namespace Controls
}  // namespace TQ
