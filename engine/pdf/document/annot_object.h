#pragma once
// The annotation object attached to an annotation dictionary, and the form field behind a
// widget, as far as the object layer uses them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/forms/fields/field_interfaces.h"

namespace TQ {
namespace PDF {

constexpr uint32_t kAnnotKindWidget = AnnotKindWidget;

}  // namespace PDF
}  // namespace TQ
