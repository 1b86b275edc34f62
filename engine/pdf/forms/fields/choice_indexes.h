#pragma once
// The selected indexes (I) of a multi-select list, written from its selection.

namespace TQ::PDF {

class IFieldChoice;

// A multi-select list's I becomes the sorted indexes of its selected options, or goes when
// none is selected, so that readers tell apart options that share an export value. Combo
// boxes and single-select lists are left as they are.
void WriteSelectedIndexes(IFieldChoice* field);

}  // namespace TQ::PDF
