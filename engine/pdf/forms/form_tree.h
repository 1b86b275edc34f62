#pragma once
// The dictionary rules of the field tree shared by the form, its group nodes and the repair:
// partial and full names, which nodes are groups, lookups by name, creation of a path of
// nodes and removal from the arrays that list nodes. Every walk along Parent or down Kids is
// guarded: a chain that loops ends where it returns, and a walk goes at most
// CWalkGuard::kMaxDepth levels deep.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IFormNode;
class CFormFields;

namespace FormTree {

// "T" decoded to UTF-16; false without a string "T".
bool GetPartialName(IDictionary* node, WString& name);
// The full name (partial names from the top down, joined by "."); false when the node or an
// ancestor has no partial name or an empty one.
bool GetFullName(IDictionary* node, WString& name);
ISmartPtr<IStr> FullNameString(IDictionary* node);
ISmartPtr<IStr> PartialNameString(IDictionary* node);
// Writes "T" as a PDF text string.
void SetPartialName(IDictionary* node, const WString& name);

// A node with Kids of which some kid has Kids or has both FT and T.
bool IsGroupDictionary(IDictionary* node);

// A dictionary that Fields or Kids may name but that is no field or widget: the form's own
// dictionary, the catalog, a page tree node or a page. It is skipped and never written into.
bool IsNoFieldNode(IDictionary* node, IDictionary* form);

// A kid of a field that is neither a widget nor a named node but lists widgets of its own: a
// nameless node between a field and its widgets.
bool IsWidgetHolder(IDictionary* kid);
// The widget dictionaries of a terminal field in Kids order, those below nameless holders in
// their place, each once; a merged field/widget is its own only widget.
tq_vector<IDictionary*> WidgetDictionaries(IDictionary* field);
// True when the Kids of the field list a nameless holder or an entry that is no field: its
// widgets are then those WidgetDictionaries hands out, not its Kids as they stand.
bool HasWidgetHolder(IDictionary* field);

// Splits off the first partial name: leading full stops are skipped, a rest of exactly "."
// becomes empty.
void SplitFirstName(const WString& name, WString& first, WString& rest);

// The last entry of `kids` whose partial name is `name`; null when none.
IDictionary* FindKidByName(IArray* kids, const WString& name);
// The first entry of `kids` whose partial name is `name`; -1 when none.
int32_t FindKidIndex(IArray* kids, const WString& name);
// The position of the first entry of `array` that resolves to `item`; -1 when none.
int32_t IndexIn(IArray* array, IDictionary* item);
// Removes the first entry that resolves to `item`; false when there is none.
bool RemoveFrom(IArray* array, IDictionary* item);
void Append(IArray* array, IDictionary* item);

// The dictionary at `index`, or null when the entry is none or cannot be read (an object that
// does not parse costs that entry only).
IDictionary* DictionaryAt(IArray* array, uint32_t index);

// The kid array of a node: "Fields" of the form's dictionary, "Kids" of any other node.
IArray* GetKidArray(IDictionary* node, IDictionary* form);
// The same, made when missing.
IArray* GetOrCreateKidArray(IDictionary* node, IDictionary* form);
// The parent's kid array of `node`: the Kids of its Parent, or Fields for a top-level node.
IArray* GetHolderArray(IDictionary* node, IDictionary* form);

// Points "Parent" of `kid` at `parent` when it is missing or names a dictionary whose Kids do
// not list the kid, so that a kid listed by two parents keeps the one it names.
void MendParent(IDictionary* kid, IDictionary* parent);

// The dictionary of the node of that full name, found from the form's Fields down; null when
// no node has it. Kids met on the way get their Parent mended.
IDictionary* FindNodeDictionary(IDictionary* form, const WString& fullName);

// Makes the dictionaries of a new terminal field of that full name (groups on the way where
// missing); null when the name is empty, exists or passes through a terminal node.
IDictionary* CreateFieldPath(IDictionary* form, const WString& fullName);

// True when no top-level entry of Fields has that partial name.
bool IsNameFree(IDictionary* form, const WString& name);

// True when `node` is `ancestor` or lies below it along Parent.
bool IsSelfOrBelow(IDictionary* node, IDictionary* ancestor);

// The node object of a dictionary with a reference: a group node, or the field object of a
// terminal node (which gets FT Btn and Ff 65536 when it inherits no FT). With
// `expectedParent`, the dictionary's Parent is mended first.
ISmartPtr<IFormNode> GetFormNode(IDictionary* node, IDictionary* expectedParent);

// The inherited FT by its first character: B 1, T 2, C 4, S 8, anything else 0.
int32_t InheritedFieldType(IDictionary* node);
// The keys that belong to the field part of a merged field/widget dictionary.
bool IsFieldKey(const AString& key);

// The form of the document the dictionary belongs to; null without one.
CFormFields* FormOf(IDictionary* node);
// That form's dictionary; null without one.
IDictionary* FormDictionaryOf(IDictionary* node);

// Removes a widget dictionary from the Annots of the page its P names.
void RemoveFromPage(IDictionary* widget);
// Removes every widget of a terminal field from its page, those below nameless holders too.
void RemoveWidgetsFromPages(IDictionary* field);

}  // namespace FormTree
}  // namespace PDF
}  // namespace TQ
