#pragma once
// The factory of field objects and the small dictionary rules every field class shares.

#include <cstdint>
#include <string_view>

namespace TQ {
namespace PDF {

class IDictionary;
class IAnnot;
class IFormField;
class IWidget;

// The field object of a field or widget dictionary (borrowed: the dictionary holds it); null
// for a null dictionary. `field` names the field dictionary the dictionary is to be a widget
// of; without it the field is the dictionary itself when it has T, else its Parent. A field
// type other than button, text, choice or signature raises ErrorInvalidFormat.
IFormField* CreateFieldObject(IDictionary* dictionary, IDictionary* field = nullptr);
// The same object as the annotation the annotation factory hands out for a widget.
IAnnot* CreateWidgetObject(IDictionary* widget);
// The widget face of a field object.
IWidget* WidgetOf(IFormField* field);

// The inherited FT by its first character: B 1, T 2, C 4, S 8, anything else 0.
int32_t FieldTypeCode(IDictionary* field);
// The keys that belong to the field part of a merged field/widget dictionary.
bool IsFieldKey(std::string_view key);
// Widget `index` of a field: Kids[index] (counted through nameless holders of widgets), or
// the field itself for 0 when it has no Kids.
IDictionary* GetKidDictionary(IDictionary* field, uint32_t index);
// The number of widgets GetKidDictionary hands out.
uint32_t GetWidgetDictionaryCount(IDictionary* field);
// A field dictionary without Kids that has a Rect array.
bool IsMergedWidget(IDictionary* field);
// Runs the form's calculation when the document's form has automatic calculation on.
void RecalculateIfEnabled(IDictionary* widget);

}  // namespace PDF
}  // namespace TQ
