/*
 * Every call throws ErrorNotImplemented, whatever the dictionary, so no object is returned.
 */
#include "engine/pdf/document/annot_object.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

ISmartPtr<IAnnot> CreateAnnotObject(IDictionary*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace PDF
}  // namespace TQ
