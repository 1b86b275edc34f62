/*
 * Answers a one-argument CreateFieldObject call by raising ErrorNotImplemented, whatever the
 * dictionary, null included.
 */
#include "engine/pdf/forms/fields/field_object_factory.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

IAnnot* CreateFieldObject(IDictionary*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace PDF
}  // namespace TQ
