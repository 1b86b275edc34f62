#pragma once
// What the form and its tree ask of the field objects: the object of a terminal node, its
// field dictionary and the few field operations the form runs over all of its fields.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IBaseDocEvents;
namespace PDF {

class IDictionary;
class IFormNode;
class IFormField;

// The field object of a terminal field dictionary as a node, with a reference.
ISmartPtr<IFormNode> TerminalNode(IDictionary* field);
// The field object of a terminal field dictionary, with a reference.
ISmartPtr<IFormField> FieldObject(IDictionary* field);
// The field dictionary of a field object; null for null.
IDictionary* FieldDictionaryOf(IFormField* field);
// Tells the object attached to a widget dictionary, if any, that its field dictionary is now
// `field`.
void RebindWidget(IDictionary* widget, IDictionary* field);

// The operations the form runs over its fields, by field dictionary.
// Offers the field's calculate event to the sink and applies the value it gives.
void RunCalculateEvent(IBaseDocEvents* sink, IDictionary* field);
void ResetFieldValue(IDictionary* field);
// The UpdateAppearance of every widget of the field.
void UpdateFieldAppearances(IDictionary* field, bool remove);
// The defaults of a new widget by its field's kind.
void InitWidgetDefaultsOf(IDictionary* widget);

}  // namespace PDF
}  // namespace TQ
