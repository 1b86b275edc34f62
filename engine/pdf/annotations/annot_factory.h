#pragma once
// The one way to the object of an annotation dictionary: the object already attached to it,
// or a new object of the class that serves its kind.

#include <cstdint>

namespace TQ {
namespace PDF {

class IDictionary;
class IAnnot;

// The object attached to `dictionary`, whatever `kind` asks; else a new object of the class of
// `kind` (0: the kind of the dictionary), attached to it. A new object over a dictionary
// without a Subtype name writes the kind's "Subtype" and "Type" /Annot. Borrowed: the
// dictionary holds the reference. Null for a null dictionary. Widgets are made by the form's
// field factory. An attached object that is no annotation raises ErrorInvalidFormat.
IAnnot* CreateAnnotObject(IDictionary* dictionary, uint32_t kind);

}  // namespace PDF
}  // namespace TQ
